// Caixa alta/baixa e dobra (sem acento, sem caixa) com ICU na localidade raiz.
// Texto só ASCII, ou só latino até U+024F, segue por caminhos rápidos sem
// ICU, com o mesmo resultado.
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"

namespace {

char minusculaAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char maiusculaAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// ICU trabalha com comprimentos int32; textos maiores que isso não existem
// como valor de célula, mas não devem derrubar nada: são tratados em partes
// cortadas em fronteira de ponto de código.
icu::UnicodeString paraIcu(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string deIcu(const icu::UnicodeString& u) {
    std::string saida;
    u.toUTF8String(saida);
    return saida;
}

template <class Funcao>
std::string emPartes(std::string_view s, Funcao&& f) {
    constexpr std::size_t kParte = INT32_MAX / 4;
    if (s.size() <= kParte) return f(s);
    std::string saida;
    while (!s.empty()) {
        std::size_t corte = std::min(kParte, s.size());
        // Recua até três bytes de continuação para não partir um caractere.
        for (int recuo = 0;
             recuo < 3 && corte < s.size() && (static_cast<unsigned char>(s[corte]) & 0xC0) == 0x80;
             ++recuo)
            --corte;
        saida += f(s.substr(0, corte));
        s.remove_prefix(corte);
    }
    return saida;
}

std::string minusculasIcu(std::string_view s) {
    icu::UnicodeString u = paraIcu(s);
    u.toLower(icu::Locale::getRoot());
    return deIcu(u);
}

std::string maiusculasIcu(std::string_view s) {
    icu::UnicodeString u = paraIcu(s);
    u.toUpper(icu::Locale::getRoot());
    return deIcu(u);
}

std::string dobrarIcu(std::string_view s) {
    UErrorCode estado = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(estado);
    if (U_FAILURE(estado)) return minusculasIcu(s);
    const icu::UnicodeString decomposto = nfd->normalize(paraIcu(s), estado);
    if (U_FAILURE(estado)) return minusculasIcu(s);
    icu::UnicodeString semMarcas;
    const int32_t n = decomposto.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = decomposto.charAt(i);
        if (c < 0x0300 || c > 0x036F) semMarcas.append(c);
    }
    semMarcas.toLower(icu::Locale::getRoot());
    return deIcu(semMarcas);
}

// Resultado de cada ponto de código abaixo de U+0250, calculado uma vez pelo
// caminho ICU. Vale caractere a caractere: a caixa desses caracteres não
// depende de contexto na localidade raiz (o sigma final é grego) e, na dobra,
// um resultado sem marca combinante não tem o que reordenar. Um caractere
// sem essa garantia fica marcado e manda o texto inteiro para o ICU.
constexpr char32_t kLimiteTabela = 0x250;

struct TabelaLatina {
    std::array<std::string, kLimiteTabela> texto;
    std::array<bool, kLimiteTabela> serve{};
};

TabelaLatina montarTabela(std::string (*icu)(std::string_view)) {
    TabelaLatina t;
    for (char32_t c = 0; c < kLimiteTabela; ++c) {
        std::string original;
        utf8::codificar(original, c);
        t.texto[c] = icu(original);
        bool serve = true;
        const auto* p = reinterpret_cast<const unsigned char*>(t.texto[c].data());
        const auto* fim = p + t.texto[c].size();
        while (p < fim)
            if (u_getCombiningClass(static_cast<UChar32>(utf8::decodificar(p, fim))) != 0)
                serve = false;
        t.serve[c] = serve;
    }
    return t;
}

// Caminho comum das três conversões: ASCII byte a byte, latino pela tabela,
// o resto pelo ICU.
template <char (*ascii)(char)>
std::string converter(std::string_view s, const TabelaLatina& (*tabela)(),
                      std::string (*icu)(std::string_view)) {
    std::string saida(s.size(), '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* fim = p + s.size();
    std::size_t n = 0;
    while (p < fim && *p < 0x80) saida[n++] = ascii(static_cast<char>(*p++));
    if (p == fim) return saida;
    saida.resize(n);
    const TabelaLatina& t = tabela();
    while (p < fim) {
        if (*p < 0x80) {
            saida.push_back(ascii(static_cast<char>(*p++)));
            continue;
        }
        const unsigned char b = *p;
        if (b >= 0xC2 && b <= 0xC9 && fim - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const char32_t c = ((b & 0x1F) << 6) | (p[1] & 0x3F);
            // O byte inicial 0xC9 chega a U+027F, além da tabela.
            if (c < kLimiteTabela && t.serve[c]) {
                saida += t.texto[c];
                p += 2;
                continue;
            }
        }
        return emPartes(s, icu);
    }
    return saida;
}

const TabelaLatina& tabelaDobra() {
    static const TabelaLatina t = montarTabela(dobrarIcu);
    return t;
}
const TabelaLatina& tabelaMinusculas() {
    static const TabelaLatina t = montarTabela(minusculasIcu);
    return t;
}
const TabelaLatina& tabelaMaiusculas() {
    static const TabelaLatina t = montarTabela(maiusculasIcu);
    return t;
}

}  // namespace

std::string maiusculas(std::string_view s) {
    return converter<maiusculaAscii>(s, tabelaMaiusculas, maiusculasIcu);
}

std::string minusculas(std::string_view s) {
    return converter<minusculaAscii>(s, tabelaMinusculas, minusculasIcu);
}

std::string dobrar(std::string_view s) {
    return converter<minusculaAscii>(s, tabelaDobra, dobrarIcu);
}
