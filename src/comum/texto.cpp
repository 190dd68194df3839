// Comprimento, fatias, conversão UTF-16 e aparas sobre texto UTF-8.
#include "comum/texto.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "comum/texto_utf8.hpp"

namespace {

using Byte = unsigned char;

const Byte* inicioDe(std::string_view s) {
    // Bytes are read as unsigned: where char is signed, bytes from 0x80 up would be negative and
    // pass the "< 0x80" tests as ASCII.
    return reinterpret_cast<const Byte*>(s.data());
}

// Avança p sobre bytes ASCII, oito de cada vez, e devolve quantos pulou.
std::size_t pularAscii(const Byte*& p, const Byte* fim) {
    const Byte* origem = p;
    while (fim - p >= 8) {
        std::uint64_t bloco;
        std::memcpy(&bloco, p, 8);
        // The mask tests the high bit of all eight bytes at once, whatever the byte order; on a
        // hit, the byte loop below finds the exact place to stop. The memcpy above allows p to be
        // unaligned.
        if (bloco & 0x8080808080808080ULL) break;
        p += 8;
    }
    while (p < fim && *p < 0x80) ++p;
    return static_cast<std::size_t>(p - origem);
}

// Tamanho em bytes do espaço em branco que começa em p (0 se não há).
std::size_t espacoNoInicio(const Byte* p, const Byte* fim) {
    const auto resta = fim - p;
    if (resta <= 0) return 0;
    const Byte b = p[0];
    if (b < 0x80) return (b == 0x20 || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
    if (resta >= 2 && b == 0xC2 && p[1] == 0xA0) return 2;
    if (resta < 3) return 0;
    const Byte b1 = p[1], b2 = p[2];
    // The lead byte selects the candidates: E1 9A 80 is U+1680, E2 80 xx covers U+2000 to U+200A,
    // U+2028, U+2029 and U+202F, E2 81 9F is U+205F, E3 80 80 is U+3000 and EF BB BF is U+FEFF.
    // Keep this set equal to the one in ehEspacoBranco.
    switch (b) {
        case 0xE1:
            return (b1 == 0x9A && b2 == 0x80) ? 3 : 0;
        case 0xE2:
            if (b1 == 0x80)
                return ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) ? 3
                                                                                              : 0;
            return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;
        case 0xE3:
            return (b1 == 0x80 && b2 == 0x80) ? 3 : 0;
        case 0xEF:
            return (b1 == 0xBB && b2 == 0xBF) ? 3 : 0;
        default:
            return 0;
    }
}

// Tamanho em bytes do espaço em branco que termina em fim (0 se não há).
// Um byte inicial nunca é byte de continuação, então os sufixos abaixo são
// sempre decodificados como o próprio espaço, seja o que for que os preceda.
std::size_t espacoNoFim(const Byte* inicio, const Byte* fim) {
    const auto tem = fim - inicio;
    if (tem <= 0) return 0;
    if (fim[-1] < 0x80) return espacoNoInicio(fim - 1, fim);
    // The result must equal the window's full length: a plain space followed by a stray
    // continuation byte returns 1 here, which does not describe a space ending at fim.
    if (tem >= 2 && espacoNoInicio(fim - 2, fim) == 2) return 2;
    if (tem >= 3 && espacoNoInicio(fim - 3, fim) == 3) return 3;
    return 0;
}

// Requires c >= 0x10000, otherwise the subtraction wraps around. For U+1F600, v is 0xF600: the top
// bits give 0xD83D and the low ten bits give 0xDE00.
void unidadesDe(char32_t c, char16_t& alta, char16_t& baixa) {
    const char32_t v = c - 0x10000;
    alta = static_cast<char16_t>(0xD800 + (v >> 10));
    baixa = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
}

}  // namespace

std::u16string paraUtf16(std::string_view s) {
    std::u16string saida;
    // The byte count is enough for well-formed text: sequences of one to three bytes give one unit
    // and those of four bytes give two.
    saida.reserve(s.size());
    const Byte* p = inicioDe(s);
    const Byte* fim = p + s.size();
    while (p < fim) {
        const char32_t c = utf8::decodificar(p, fim);
        if (c < 0x10000) {
            saida.push_back(static_cast<char16_t>(c));
        } else {
            char16_t alta, baixa;
            unidadesDe(c, alta, baixa);
            saida.push_back(alta);
            saida.push_back(baixa);
        }
    }
    return saida;
}

std::string deUtf16(std::u16string_view s) {
    std::string saida;
    saida.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Inverse of unidadesDe: each half carries ten bits. The extra ++i consumes the low
            // half so that it is not encoded again on its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        utf8::codificar(saida, c);  // surrogate isolado vira U+FFFD
    }
    return saida;
}

std::size_t comprimentoUtf16(std::string_view s) {
    const Byte* p = inicioDe(s);
    const Byte* fim = p + s.size();
    std::size_t n = 0;
    while (p < fim) {
        n += pularAscii(p, fim);
        // The ASCII run may have reached the end, so p is tested again before decoding.
        if (p < fim) n += utf8::unidades(utf8::decodificar(p, fim));
    }
    return n;
}

// Positions count UTF-16 units and fim is exclusive; a fim beyond the text simply stops at its
// end. With "a", U+1F600, "b", the slice (2, 4) starts inside the pair and gives U+FFFD followed
// by "b".
std::string fatiarUtf16(std::string_view s, std::size_t inicio, std::size_t fim) {
    std::string saida;
    if (fim <= inicio) return saida;
    const Byte* p = inicioDe(s);
    const Byte* limite = p + s.size();
    std::size_t pos = 0;
    // Caminha até a posição inicial; se ela cai no meio de um par de
    // surrogates, a metade baixa isolada entra como U+FFFD.
    while (p < limite && pos < inicio) {
        if (*p < 0x80) {
            // One ASCII byte is one unit, so the same number bounds both the units still to skip
            // and the bytes left to read.
            const auto pulo =
                std::min<std::size_t>(inicio - pos, static_cast<std::size_t>(limite - p));
            const Byte* q = p;
            std::size_t ascii = 0;
            while (ascii < pulo && *q < 0x80) ++q, ++ascii;
            p = q;
            pos += ascii;
            continue;
        }
        const char32_t c = utf8::decodificar(p, limite);
        pos += utf8::unidades(c);
        // pos already counts the low half just written, so the second loop goes on from the next
        // character.
        if (pos > inicio) utf8::codificar(saida, utf8::kSubstituto);
    }
    const Byte* trecho = p;  // início do trecho válido ainda não copiado
    while (p < limite && pos < fim) {
        if (*p < 0x80) {
            ++p;
            ++pos;
            continue;
        }
        // decodificar moves p, so q keeps where the character began and the pending valid stretch
        // can be copied up to there, without it.
        const Byte* q = p;
        bool valido;
        const char32_t c = utf8::decodificar(p, limite, valido);
        const std::size_t n = utf8::unidades(c);
        // A pair that crosses fim is cut: in "a", U+1F600, the slice (0, 2) copies "a", writes
        // U+FFFD and leaves pos at 3, which ends the loop.
        if (!valido || pos + n > fim) {
            saida.append(reinterpret_cast<const char*>(trecho),
                         static_cast<std::size_t>(q - trecho));
            utf8::codificar(saida, utf8::kSubstituto);  // malformado, ou metade alta isolada
            trecho = p;
        }
        pos += n;
    }
    // Valid stretches are copied in one block, so whatever came after the last replacement is
    // still pending here.
    saida.append(reinterpret_cast<const char*>(trecho), static_cast<std::size_t>(p - trecho));
    return saida;
}

// Walks from the start on each call, so calling it for every index costs quadratic time. An index
// past the end returns 0, the same as a real U+0000, so check the length when that matters.
char16_t unidadeUtf16Em(std::string_view s, std::size_t i) {
    const Byte* p = inicioDe(s);
    const Byte* fim = p + s.size();
    std::size_t pos = 0;
    while (p < fim) {
        const char32_t c = utf8::decodificar(p, fim);
        if (c < 0x10000) {
            if (pos == i) return static_cast<char16_t>(c);
            ++pos;
        } else {
            char16_t alta, baixa;
            unidadesDe(c, alta, baixa);
            if (pos == i) return alta;
            if (pos + 1 == i) return baixa;
            pos += 2;
        }
    }
    return 0;
}

bool ehEspacoBranco(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    // Leaves out the controls from U+0080 to U+009F, including U+0085, which therefore is not
    // trimmed.
    if (c < 0xA0) return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The result points into the bytes of s and must not outlive them. In an all-blank text the first
// loop reaches fim and the second finds nothing left, giving an empty view.
std::string_view aparar(std::string_view s) {
    const Byte* inicio = inicioDe(s);
    const Byte* fim = inicio + s.size();
    while (std::size_t n = espacoNoInicio(inicio, fim)) inicio += n;
    while (std::size_t n = espacoNoFim(inicio, fim)) fim -= n;
    return {reinterpret_cast<const char*>(inicio), static_cast<std::size_t>(fim - inicio)};
}

std::string minusculasAscii(std::string_view s) {
    std::string r(s);
    // Bytes of multibyte characters fall outside A to Z, so accented letters stay unchanged and
    // the UTF-8 stays intact.
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string prefixoUtf16(std::string_view s, std::size_t limite) {
    std::string saida;
    const Byte* p = inicioDe(s);
    const Byte* fim = p + s.size();
    std::size_t unidades = 0;
    while (p < fim) {
        const Byte* q = p;
        const char32_t c = utf8::decodificar(q, fim);
        // Unlike fatiarUtf16, a character that does not fit whole is left out, not replaced: "a",
        // U+1F600 with limit 2 gives just "a".
        if (unidades + utf8::unidades(c) > limite) break;
        unidades += utf8::unidades(c);
        utf8::codificar(saida, c);
        p = q;
    }
    return saida;
}

bool ehVazioOuBranco(std::string_view s) {
    return aparar(s).empty();
}

std::string juntarTextos(const std::vector<std::string>& partes, std::string_view separador) {
    std::string r;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        // The separator depends on position, not content, so empty items keep theirs: "a", "", "b"
        // joined with "," gives "a,,b".
        if (i) r += separador;
        r += partes[i];
    }
    return r;
}
