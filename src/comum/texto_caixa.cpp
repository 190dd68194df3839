// Caixa alta/baixa e dobra (sem acento, sem caixa) com ICU na localidade raiz.
// Texto só ASCII — e, na dobra, só latino até U+024F — segue por caminhos
// rápidos sem ICU, com o mesmo resultado.
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"

namespace {

bool ehAscii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t bloco;
        std::memcpy(&bloco, p, 8);
        if (bloco & 0x8080808080808080ULL) return false;
        p += 8;
        n -= 8;
    }
    while (n--)
        if (static_cast<unsigned char>(*p++) >= 0x80) return false;
    return true;
}

char minusculaAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char maiusculaAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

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
        while (corte < s.size() && (static_cast<unsigned char>(s[corte]) & 0xC0) == 0x80) --corte;
        saida += f(s.substr(0, corte));
        s.remove_prefix(corte);
    }
    return saida;
}

std::string dobrarIcu(std::string_view s) {
    UErrorCode estado = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(estado);
    if (U_FAILURE(estado)) return minusculas(s);
    const icu::UnicodeString decomposto = nfd->normalize(paraIcu(s), estado);
    if (U_FAILURE(estado)) return minusculas(s);
    icu::UnicodeString semMarcas;
    const int32_t n = decomposto.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = decomposto.charAt(i);
        if (c < 0x0300 || c > 0x036F) semMarcas.append(c);
    }
    semMarcas.toLower(icu::Locale::getRoot());
    return deIcu(semMarcas);
}

// Dobra de cada ponto de código abaixo de U+0250, calculada uma vez pelo
// caminho ICU. Vale caractere a caractere porque nenhum resultado guarda
// marca combinante (nada a reordenar) e a caixa baixa desses caracteres não
// depende de contexto; um caractere sem essa garantia fica marcado e manda
// o texto inteiro para o caminho ICU.
constexpr char32_t kLimiteTabela = 0x250;

struct DobraLatina {
    std::array<std::string, kLimiteTabela> texto;
    std::array<bool, kLimiteTabela> serve{};
};

const DobraLatina& tabelaDobra() {
    static const DobraLatina tabela = [] {
        DobraLatina t;
        for (char32_t c = 0; c < kLimiteTabela; ++c) {
            std::string original;
            utf8::codificar(original, c);
            t.texto[c] = dobrarIcu(original);
            bool serve = true;
            const auto* p = reinterpret_cast<const unsigned char*>(t.texto[c].data());
            const auto* fim = p + t.texto[c].size();
            while (p < fim)
                if (u_getCombiningClass(static_cast<UChar32>(utf8::decodificar(p, fim))) != 0) serve = false;
            t.serve[c] = serve;
        }
        return t;
    }();
    return tabela;
}

}  // namespace

std::string maiusculas(std::string_view s) {
    if (ehAscii(s)) {
        std::string saida(s);
        for (char& c : saida) c = maiusculaAscii(c);
        return saida;
    }
    return emPartes(s, [](std::string_view parte) {
        icu::UnicodeString u = paraIcu(parte);
        u.toUpper(icu::Locale::getRoot());
        return deIcu(u);
    });
}

std::string minusculas(std::string_view s) {
    if (ehAscii(s)) {
        std::string saida(s);
        for (char& c : saida) c = minusculaAscii(c);
        return saida;
    }
    return emPartes(s, [](std::string_view parte) {
        icu::UnicodeString u = paraIcu(parte);
        u.toLower(icu::Locale::getRoot());
        return deIcu(u);
    });
}

std::string dobrar(std::string_view s) {
    std::string saida(s.size(), '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* fim = p + s.size();
    std::size_t n = 0;
    // Caminho ASCII: o mais comum, sem tabela nem ICU.
    while (p < fim && *p < 0x80) saida[n++] = minusculaAscii(static_cast<char>(*p++));
    if (p == fim) return saida;
    saida.resize(n);
    const DobraLatina& tabela = tabelaDobra();
    while (p < fim) {
        if (*p < 0x80) {
            saida.push_back(minusculaAscii(static_cast<char>(*p++)));
            continue;
        }
        const unsigned char b = *p;
        if (b >= 0xC2 && b <= 0xC9 && fim - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const char32_t c = ((b & 0x1F) << 6) | (p[1] & 0x3F);
            if (tabela.serve[c]) {
                saida += tabela.texto[c];
                p += 2;
                continue;
            }
        }
        return emPartes(s, dobrarIcu);
    }
    return saida;
}
