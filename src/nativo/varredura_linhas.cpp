#include "nativo/varredura_linhas.hpp"

#if defined(__x86_64__)
#define ROZIDUREVO_VARREDURA_SIMD 1
#include <immintrin.h>
#endif

namespace {

inline bool continuacao(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Tamanho da sequência UTF-8 válida em p[0..] (p[0] >= 0x80), ou 0 se inválida,
// cortada pelo fim ou se for U+FEFF (EF BB BF).
inline std::size_t sequenciaDireta(const unsigned char* p, std::size_t resto) {
    const unsigned char b = p[0];
    if (b < 0xC2) return 0;
    if (b < 0xE0) return resto >= 2 && continuacao(p[1]) ? 2 : 0;
    if (b < 0xF0) {
        if (resto < 3) return 0;
        const unsigned char min = b == 0xE0 ? 0xA0 : 0x80, max = b == 0xED ? 0x9F : 0xBF;
        if (p[1] < min || p[1] > max || !continuacao(p[2])) return 0;
        if (b == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return 0;
        return 3;
    }
    if (b < 0xF5) {
        if (resto < 4) return 0;
        const unsigned char min = b == 0xF0 ? 0x90 : 0x80, max = b == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < min || p[1] > max || !continuacao(p[2]) || !continuacao(p[3])) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

namespace {

#if defined(ROZIDUREVO_VARREDURA_SIMD)

// Máscaras de um bloco (bit i = byte i): bytes altos (>= 0x80), quebras 0x0A,
// continuações (80..BF) e líderes de 2 bytes (C2..DF).
struct Mascaras {
    std::uint64_t alto, quebras, cont, lider2;
};

// Comparações sem sinal via xor 0x80 (80..FF viram 00..7F com sinal).
struct CargaSse2 {
    static constexpr std::size_t kLargura = 32;
    static Mascaras metade(const unsigned char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i s = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
        auto bits = [](__m128i m) {
            return static_cast<std::uint64_t>(_mm_movemask_epi8(m)) & 0xFFFF;
        };
        Mascaras m;
        m.alto = bits(v);
        m.quebras = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        m.cont = bits(_mm_cmplt_epi8(s, _mm_set1_epi8(0x40))) & m.alto;
        m.lider2 = bits(_mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(0x41)),
                                      _mm_cmplt_epi8(s, _mm_set1_epi8(0x60))));
        return m;
    }
    static Mascaras carregar(const unsigned char* p) {
        const Mascaras a = metade(p), b = metade(p + 16);
        return {a.alto | b.alto << 16, a.quebras | b.quebras << 16, a.cont | b.cont << 16,
                a.lider2 | b.lider2 << 16};
    }
};

struct CargaAvx2 {
    static constexpr std::size_t kLargura = 64;
    __attribute__((target("avx2"))) static Mascaras metade(const unsigned char* p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i s = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
        auto bits = [](__m256i m) __attribute__((target("avx2"))) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
        };
        Mascaras m;
        m.alto = bits(v);
        m.quebras = bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
        m.cont = bits(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x40), s)) & m.alto;
        m.lider2 = bits(_mm256_and_si256(_mm256_cmpgt_epi8(s, _mm256_set1_epi8(0x41)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x60), s)));
        return m;
    }
    __attribute__((target("avx2"))) static Mascaras carregar(const unsigned char* p) {
        const Mascaras a = metade(p), b = metade(p + 32);
        return {a.alto | b.alto << 32, a.quebras | b.quebras << 32, a.cont | b.cont << 32,
                a.lider2 | b.lider2 << 32};
    }
};
#endif

// Carga nula: só o caminho escalar (arquiteturas sem SIMD conhecido).
struct CargaEscalar {
    static constexpr std::size_t kLargura = 0;
};

template <class Carga, ModoVarredura kModo>
ResultadoVarredura varrer(const unsigned char* p, std::size_t n, std::uint64_t maxLinhas,
                          std::vector<std::size_t>& fins) {
    ResultadoVarredura r;
    std::uint64_t registradas = 0;
    // Registra a quebra em `fim - 1`; true quando a janela encheu.
    auto registrar = [&](std::size_t fim) {
        fins.push_back(fim);
        r.consumidos = fim;
        return ++registradas == maxLinhas;
    };
    constexpr std::size_t kLargura = Carga::kLargura;
    std::size_t i = 0;
    while (i < n) {
        std::size_t fimLento = n;  // até onde o caminho escalar vai antes de voltar ao SIMD
        if constexpr (kLargura > 0) {
            if (i + kLargura <= n) {
                // Sem desvio no caso comum: o bloco vai direto se é ASCII ou (em
                // UTF-8) só tem sequências de 2 bytes bem formadas. Um líder no
                // último byte fica para a volta seguinte.
                constexpr std::uint64_t kTodos =
                    kLargura == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << kLargura) - 1;
                const Mascaras m = Carga::carregar(p + i);
                std::uint64_t quebras = m.quebras;
                std::size_t avanco = kLargura;
                std::uint64_t outros = 0;
                bool direto;
                if constexpr (kModo == ModoVarredura::ByteUnico) {
                    direto = true;
                } else if constexpr (kModo == ModoVarredura::Ascii) {
                    direto = m.alto == 0;
                } else {
                    const std::uint64_t ultimo = (m.lider2 >> (kLargura - 1)) & 1;
                    const std::uint64_t usados = kTodos >> ultimo;
                    avanco -= ultimo;
                    quebras &= usados;
                    outros = m.alto & ~(m.cont | m.lider2);
                    direto = (outros | (((m.lider2 << 1) ^ m.cont) & usados)) == 0;
                }
                if (direto) {
                    while (quebras) {
                        if (registrar(i + static_cast<std::size_t>(__builtin_ctzll(quebras)) + 1))
                            return r;
                        quebras &= quebras - 1;
                    }
                    i += avanco;
                    continue;
                }
                fimLento = i + kLargura;
                if (outros) {
                    // Um byte que as máscaras não resolvem (líder de 3 ou 4 bytes, por
                    // exemplo) na posição k: se tudo antes dele está bem formado, o
                    // trecho [0, k) vai direto e só a sequência em k passa pelo escalar.
                    const std::size_t k = static_cast<std::size_t>(__builtin_ctzll(outros));
                    const std::uint64_t antes = (std::uint64_t{1} << k) - 1;
                    const bool liderAntes = k > 0 && ((m.lider2 >> (k - 1)) & 1);
                    if (!liderAntes && (((m.lider2 << 1) ^ m.cont) & antes) == 0) {
                        quebras &= antes;
                        while (quebras) {
                            if (registrar(i + static_cast<std::size_t>(__builtin_ctzll(quebras)) +
                                          1))
                                return r;
                            quebras &= quebras - 1;
                        }
                        i += k;
                    }
                    fimLento = i + 1;
                }
            }
        }
        // Caminho escalar, um caractere por vez, até o fim do bloco.
        while (i < fimLento) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                if (c == '\n' && registrar(i + 1)) return r;
                ++i;
                continue;
            }
            std::size_t tam = kModo == ModoVarredura::ByteUnico ? 1
                              : kModo == ModoVarredura::Utf8    ? sequenciaDireta(p + i, n - i)
                                                                : 0;
            if (tam == 0) {
                r.parouEmIndireto = true;
                return r;
            }
            i += tam;
        }
    }
    return r;
}

#if defined(ROZIDUREVO_VARREDURA_SIMD)
// flatten: o laço e as cargas se fundem numa função compilada para AVX2.
template <ModoVarredura kModo>
__attribute__((target("avx2"), flatten)) ResultadoVarredura varrerAvx2(
    const unsigned char* p, std::size_t n, std::uint64_t maxLinhas,
    std::vector<std::size_t>& fins) {
    return varrer<CargaAvx2, kModo>(p, n, maxLinhas, fins);
}

bool temAvx2() {
    static const bool tem = [] {
        __builtin_cpu_init();  // pode rodar antes dos construtores da libgcc
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return tem;
}
#endif

template <ModoVarredura kModo>
ResultadoVarredura varrerCom(const unsigned char* p, std::size_t n, std::uint64_t maxLinhas,
                             std::vector<std::size_t>& fins, SimdVarredura simd) {
#if defined(ROZIDUREVO_VARREDURA_SIMD)
    if (simd == SimdVarredura::Melhor && temAvx2()) return varrerAvx2<kModo>(p, n, maxLinhas, fins);
    if (simd != SimdVarredura::Escalar) return varrer<CargaSse2, kModo>(p, n, maxLinhas, fins);
#else
    (void)simd;
#endif
    return varrer<CargaEscalar, kModo>(p, n, maxLinhas, fins);
}

}  // namespace

ResultadoVarredura varrerLinhas(const unsigned char* p, std::size_t n, std::uint64_t maxLinhas,
                                ModoVarredura modo, std::vector<std::size_t>& fins,
                                SimdVarredura simd) {
    if (maxLinhas == 0) return {};
    switch (modo) {
        case ModoVarredura::Utf8:
            return varrerCom<ModoVarredura::Utf8>(p, n, maxLinhas, fins, simd);
        case ModoVarredura::Ascii:
            return varrerCom<ModoVarredura::Ascii>(p, n, maxLinhas, fins, simd);
        case ModoVarredura::ByteUnico:
            break;
    }
    return varrerCom<ModoVarredura::ByteUnico>(p, n, maxLinhas, fins, simd);
}
