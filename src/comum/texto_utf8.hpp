#pragma once
// Decodificação UTF-8 passo a passo, compartilhada pelas regras de texto.
// Segue o decodificador do WHATWG Encoding Standard: cada subparte maximal
// malformada vira um único U+FFFD e o byte que a interrompeu é relido.
#include <cstddef>
#include <string>

namespace utf8 {

inline constexpr char32_t kSubstituto = 0xFFFD;

// Lê um ponto de código a partir de p (p < fim) e avança p.
// `valido` fica false quando o resultado é um U+FFFD de substituição.
inline char32_t decodificar(const unsigned char*& p, const unsigned char* fim, bool& valido) {
    unsigned b = *p++;
    valido = true;
    if (b < 0x80) return b;
    int faltam;
    char32_t cp;
    unsigned menor = 0x80, maior = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        faltam = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) menor = 0xA0;
        if (b == 0xED) maior = 0x9F;
        faltam = 2;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) menor = 0x90;
        if (b == 0xF4) maior = 0x8F;
        faltam = 3;
        cp = b & 0x07;
    } else {
        valido = false;
        return kSubstituto;
    }
    while (faltam-- > 0) {
        if (p == fim || *p < menor || *p > maior) {
            valido = false;
            return kSubstituto;
        }
        cp = (cp << 6) | (*p++ & 0x3F);
        menor = 0x80;
        maior = 0xBF;
    }
    return cp;
}

inline char32_t decodificar(const unsigned char*& p, const unsigned char* fim) {
    bool valido;
    return decodificar(p, fim, valido);
}

// Acrescenta o ponto de código em UTF-8 (surrogates e valores além de U+10FFFF
// viram U+FFFD).
inline void codificar(std::string& saida, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kSubstituto;
    if (c < 0x80) {
        saida.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        saida.push_back(static_cast<char>(0xC0 | (c >> 6)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        saida.push_back(static_cast<char>(0xE0 | (c >> 12)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        saida.push_back(static_cast<char>(0xF0 | (c >> 18)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Quantas unidades UTF-16 o ponto de código ocupa.
inline std::size_t unidades(char32_t c) {
    return c >= 0x10000 ? 2 : 1;
}

}  // namespace utf8
