/*
 * Counts line breaks in raw memory, either as a single byte value or as UTF-16 units. The byte
 * count handles 32 bytes per step where SSE2 exists and leaves the rest to a plain loop, which
 * does all the work elsewhere.
 */
#include "nativo/contagem_bytes.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::uint64_t contarByte(const unsigned char* p, std::size_t n, unsigned char alvo) {
    std::uint64_t total = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i vAlvo = _mm_set1_epi8(static_cast<char>(alvo));
    const __m128i zero = _mm_setzero_si128();
    // Cada iteração soma no máximo 1 por faixa de 8 bits em cada acumulador:
    // esvazia-se a cada 255 iterações com psadbw.
    while (n - i >= 32) {
        __m128i acc0 = zero, acc1 = zero;
        // For n = 10000 the first round takes 255 steps (8160 bytes), the second 57 (1824), and 16
        // bytes remain for the final loop.
        std::size_t voltas = std::min<std::size_t>((n - i) / 32, 255);
        for (std::size_t k = 0; k < voltas; ++k, i += 32) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
            // A matching byte compares as 0xFF, that is -1, so subtracting it adds one to its
            // lane.
            acc0 = _mm_sub_epi8(acc0, _mm_cmpeq_epi8(a, vAlvo));
            acc1 = _mm_sub_epi8(acc1, _mm_cmpeq_epi8(b, vAlvo));
        }
        __m128i s = _mm_add_epi64(_mm_sad_epu8(acc0, zero), _mm_sad_epu8(acc1, zero));
        total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
    }
#endif
    for (; i < n; ++i) total += p[i] == alvo;
    return total;
}

std::uint64_t contarQuebraUtf16(const unsigned char* p, std::size_t n, bool bigEndian) {
    const std::size_t iQuebra = bigEndian ? 1 : 0;  // posição do byte 0x0A dentro da unidade
    std::uint64_t total = 0;
    // Both bytes must match: in little-endian, 0A 00 counts but 00 0A, which is U+0A00, does not.
    for (std::size_t i = 0; i + 1 < n; i += 2)
        total += (p[i + iQuebra] == 0x0A) & (p[i + (1 - iQuebra)] == 0x00);
    return total;
}
