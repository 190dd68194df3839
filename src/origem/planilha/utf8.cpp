/*
 * Encodes, decodes and trims UTF-8 text one code point at a time. Writing goes through anexarUtf8
 * and reading through proximo, so both sides agree on what is valid and on U+FFFD as the
 * replacement. The converters from UTF-16 and Latin-1 feed anexarUtf8 directly, while cortarUtf16
 * and apararBranco use proximo only to find boundaries and return the original bytes.
 */
#include "origem/planilha/utf8.hpp"

namespace planilha {

void anexarUtf8(std::string& s, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte carries the high bits and each following byte six more: U+00E9 gives 0xC3
        // 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Decodifica um ponto de código em s[i..]; avança i. Sequência inválida: U+FFFD e avança 1.
char32_t proximo(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n = 0;
    // `minimo` is the smallest code point that needs this length. It rejects overlong forms: E0 80
    // 80 decodes to 0, below 0x800.
    char32_t c = 0, minimo = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 1; c = b0 & 0x1F; minimo = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 2; c = b0 & 0x0F; minimo = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 3; c = b0 & 0x07; minimo = 0x10000; }
    else { ++i; return 0xFFFD; }
    // A sequence cut short by the end of the text consumes one byte only, so the bytes after it
    // are examined again on their own.
    if (i + n >= s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += n + 1;
    return c;
}

}  // namespace

std::string utf8Valido(std::string_view s) {
    bool limpo = true;
    for (unsigned char b : s)
        if (b >= 0x80) { limpo = false; break; }
    // Pure ASCII needs no decoding and is copied as it is.
    if (limpo) return std::string(s);
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = proximo(s, i);
        if (c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;  // também proibidos no XML
        anexarUtf8(r, c);
    }
    return r;
}

std::string cortarUtf16(std::string_view s, std::size_t limite) {
    std::size_t unidades = 0, i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        char32_t c = proximo(s, j);
        // Code points from U+10000 up take two UTF-16 units. With limit 3, "ab" followed by an
        // emoji stops at "ab", since 2 + 2 exceeds 3. An invalid byte counts as one unit.
        std::size_t u = c >= 0x10000 ? 2 : 1;
        if (unidades + u > limite) break;
        unidades += u;
        i = j;
    }
    return std::string(s.substr(0, i));
}

std::string minusculasAscii(std::string_view s) {
    std::string r(s);
    // Bytes of multibyte characters fall outside 'A' to 'Z' and stay untouched.
    for (char& ch : r)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return r;
}

// Reads 2 × `unidades` bytes from p, which need not be aligned.
std::string deUtf16le(const unsigned char* p, std::size_t unidades) {
    std::string r;
    r.reserve(unidades);
    for (std::size_t k = 0; k < unidades; ++k) {
        char32_t u = p[2 * k] | (p[2 * k + 1] << 8);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < unidades) {
            char32_t v = p[2 * k + 2] | (p[2 * k + 3] << 8);
            // Only a valid pair consumes the second unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = U+1F600. After a lone high surrogate, the next unit is read on its own.
            if (v >= 0xDC00 && v <= 0xDFFF) {
                anexarUtf8(r, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++k;
                continue;
            }
        }
        anexarUtf8(r, u);
    }
    return r;
}

std::string deLatin1(const unsigned char* p, std::size_t n) {
    std::string r;
    r.reserve(n);
    // Latin-1 byte values equal their code points, so 0x80 and above become two bytes.
    for (std::size_t k = 0; k < n; ++k) anexarUtf8(r, p[k]);
    return r;
}

}  // namespace planilha

namespace planilha {

namespace {

bool ehBranco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Ponto de código que termina em s[fim-1] e o seu início.
char32_t anterior(std::string_view s, std::size_t fim, std::size_t& ini) {
    ini = fim - 1;
    while (ini > 0 && (static_cast<unsigned char>(s[ini]) & 0xC0) == 0x80 && fim - ini < 4) --ini;
    std::size_t j = ini;
    const char32_t c = proximo(s, j);
    // The sequence must end exactly at `fim`. Otherwise the last byte counts as one invalid
    // character, which is not blank and stops the trimming.
    if (j != fim) {
        ini = fim - 1;
        return 0xFFFD;
    }
    return c;
}

}  // namespace

// The result is a view into s, so the storage behind s must outlive it. Blanks inside the text
// remain, and an all-blank text gives an empty view.
std::string_view apararBranco(std::string_view s) {
    // Caso comum: as duas pontas são ASCII visível.
    const auto visivel = [](char c) { return c > 0x20 && c < 0x7F; };
    if (s.empty() || (visivel(s.front()) && visivel(s.back()))) return s;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!ehBranco(proximo(s, j))) break;
        i = j;
    }
    std::size_t fim = s.size();
    while (fim > i) {
        std::size_t ini = 0;
        if (!ehBranco(anterior(s, fim, ini))) break;
        fim = ini;
    }
    return s.substr(i, fim - i);
}

}  // namespace planilha
