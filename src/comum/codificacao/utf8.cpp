// UTF-8: validação estrita e decodificação leniente pela regra da subparte
// máxima (cada trecho malformado mais longo possível vira um U+FFFD).
#include <cstring>

#include "comum/codificacao.hpp"
#include "comum/texto_utf8.hpp"
#include "comum/codificacao/interno.hpp"

namespace {

// Faixa aceita para o segundo byte de uma sequência iniciada por `lider`
// (os demais bytes de continuação aceitam 0x80–0xBF). Devolve o número de
// bytes de continuação esperados, 0 para líder inválido.
inline int faixaSegundo(unsigned char lider, unsigned char& min, unsigned char& max) {
    min = 0x80;
    max = 0xBF;
    if (lider >= 0xC2 && lider <= 0xDF) return 1;
    if (lider >= 0xE0 && lider <= 0xEF) {
        if (lider == 0xE0) min = 0xA0;
        if (lider == 0xED) max = 0x9F;
        return 2;
    }
    if (lider >= 0xF0 && lider <= 0xF4) {
        if (lider == 0xF0) min = 0x90;
        if (lider == 0xF4) max = 0x8F;
        return 3;
    }
    return 0;
}

// Comprimento da sequência válida que começa em p (1 para ASCII), ou o
// negativo do tamanho da subparte máxima malformada (0 nunca ocorre).
// `cortada` indica que a subparte malformada só o é porque a entrada acabou.
inline long medirSequencia(const unsigned char* p, const unsigned char* fim, bool& cortada) {
    cortada = false;
    unsigned char b = *p;
    if (b < 0x80) return 1;
    unsigned char min, max;
    int resto = faixaSegundo(b, min, max);
    if (resto == 0) return -1;
    long n = 1;
    for (int i = 0; i < resto; ++i, ++n) {
        if (p + n == fim) {
            cortada = true;
            return -n;
        }
        unsigned char c = p[n];
        if (c < min || c > max) return -n;
        min = 0x80;
        max = 0xBF;
    }
    return n;
}

inline bool blocoAscii(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool utf8Valido(Bytes bytes, bool toleraCorteNoFim) {
    const unsigned char* p = bytes.data();
    const unsigned char* fim = p + bytes.size();
    while (p < fim) {
        if (fim - p >= 8 && blocoAscii(p)) {
            p += 8;
            continue;
        }
        bool cortada;
        long n = medirSequencia(p, fim, cortada);
        if (n < 0) return toleraCorteNoFim && cortada;
        p += n;
    }
    return true;
}

namespace codificacao_interno {

void anexarUtf8(std::string& s, char32_t cp) { utf8::codificar(s, cp); }

void decodificarUtf8(Bytes bytes, std::string& saida) {
    const unsigned char* p = bytes.data();
    const unsigned char* fim = p + bytes.size();
    // Caso comum: tudo válido, cópia direta.
    if (utf8Valido(bytes, false)) {
        saida.append(reinterpret_cast<const char*>(p), bytes.size());
        return;
    }
    saida.reserve(saida.size() + bytes.size() + 16);
    const unsigned char* inicioValido = p;
    while (p < fim) {
        if (fim - p >= 8 && blocoAscii(p)) {
            p += 8;
            continue;
        }
        bool cortada;
        long n = medirSequencia(p, fim, cortada);
        if (n > 0) {
            p += n;
            continue;
        }
        saida.append(reinterpret_cast<const char*>(inicioValido), static_cast<std::size_t>(p - inicioValido));
        saida.append("\xEF\xBF\xBD");
        p += -n;
        inicioValido = p;
    }
    saida.append(reinterpret_cast<const char*>(inicioValido), static_cast<std::size_t>(p - inicioValido));
}

}  // namespace codificacao_interno
