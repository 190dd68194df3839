/*
 * Scans the buffer once, leaping over ASCII runs and checking each other character against the
 * range its lead byte allows. The index stands at the start of a character whenever the outer loop
 * begins, so a continuation byte found there is an error. An empty buffer is valid.
 */
#include "nativo/utf8_rapido.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
inline bool continuacao(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

bool utf8ValidoRapido(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
#if defined(__SSE2__)
            while (i + 16 <= n) {
                int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
                // Each set bit marks a byte of 0x80 or more, so the lowest one gives the distance
                // to it: m = 0x0008 advances i by 3.
                if (m != 0) {
                    i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
                    break;
                }
                i += 16;
            }
#endif
            while (i < n && p[i] < 0x80) ++i;
            if (i == n) return true;
        }
        const unsigned char b = p[i];
        if (b < 0xC2) return false;  // continuação solta ou líder de sobrelongo
        if (b < 0xE0) {
            if (i + 1 >= n || !continuacao(p[i + 1])) return false;
            i += 2;
        } else if (b < 0xF0) {
            if (i + 2 >= n) return false;
            const unsigned char c1 = p[i + 1];
            // ED A0 80 would encode the surrogate U+D800, and E0 80 80 an overlong U+0000.
            const unsigned char min = b == 0xE0 ? 0xA0 : 0x80, max = b == 0xED ? 0x9F : 0xBF;
            if (c1 < min || c1 > max || !continuacao(p[i + 2])) return false;
            i += 3;
        } else if (b < 0xF5) {
            if (i + 3 >= n) return false;
            const unsigned char c1 = p[i + 1];
            const unsigned char min = b == 0xF0 ? 0x90 : 0x80, max = b == 0xF4 ? 0x8F : 0xBF;
            if (c1 < min || c1 > max || !continuacao(p[i + 2]) || !continuacao(p[i + 3]))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}
