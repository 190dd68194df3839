// O teste rápido de UTF-8 e a varredura de linhas (AVX2, SSE2 e escalar) contra o
// teste estrito de UTF-8 de comum, em entradas geradas.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "comum/codificacao.hpp"
#include "nativo/utf8_rapido.hpp"
#include "nativo/varredura_linhas.hpp"

TEST(VarreduraLinhas, CaminhosSimdEEscalarIguaisAoTesteEstrito) {
    std::mt19937 gerador(7);
    // Bytes escolhidos perto das fronteiras das faixas do UTF-8.
    const unsigned char pool[] = {'a',  '\n', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEE,
                                  0xEF, 0xBB, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    for (int k = 0; k < 200000; ++k) {
        std::vector<unsigned char> v(gerador() % 200);
        const bool quaseAscii = k % 2;
        for (auto& b : v) b = quaseAscii && gerador() % 4 ? 'x' : pool[gerador() % std::size(pool)];
        const bool esperado = utf8Valido(Bytes(v.data(), v.size()), false);
        ASSERT_EQ(utf8ValidoRapido(v.data(), v.size()), esperado)
            << testing::PrintToString(std::string(v.begin(), v.end()));

        // A varredura só deixa ir direto o que é UTF-8 válido sem U+FEFF, e para antes
        // da primeira linha que não é.
        std::vector<std::size_t> fins;
        auto r = varrerLinhas(v.data(), v.size(), 1000, ModoVarredura::Utf8, fins);
        std::size_t ini = 0;
        for (std::size_t fim : fins) {
            ASSERT_EQ(v[fim - 1], '\n');
            ASSERT_TRUE(utf8Valido(Bytes(v.data() + ini, fim - ini), false));
            ini = fim;
        }
        ASSERT_EQ(r.consumidos, ini);
        // Os caminhos SSE2 e escalar dão exatamente o mesmo, em todo modo.
        for (auto modo : {ModoVarredura::Utf8, ModoVarredura::Ascii, ModoVarredura::ByteUnico}) {
            std::vector<std::size_t> melhor, sse2, escalar;
            const std::uint64_t max = 1 + gerador() % 5;
            auto a = varrerLinhas(v.data(), v.size(), max, modo, melhor);
            auto b = varrerLinhas(v.data(), v.size(), max, modo, sse2, SimdVarredura::Sse2);
            auto c = varrerLinhas(v.data(), v.size(), max, modo, escalar, SimdVarredura::Escalar);
            ASSERT_EQ(melhor, escalar);
            ASSERT_EQ(sse2, escalar);
            ASSERT_EQ(a.consumidos, c.consumidos);
            ASSERT_EQ(b.consumidos, c.consumidos);
            ASSERT_EQ(a.parouEmIndireto, c.parouEmIndireto);
            ASSERT_EQ(b.parouEmIndireto, c.parouEmIndireto);
        }
        const std::size_t proxima = std::find(v.begin() + ini, v.end(), '\n') - v.begin();
        if (proxima < v.size()) {
            const Bytes linha(v.data() + ini, proxima + 1 - ini);
            const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
            const bool bom = std::search(linha.begin(), linha.end(), std::begin(kBom),
                                         std::end(kBom)) != linha.end();
            ASSERT_TRUE(r.parouEmIndireto);
            ASSERT_TRUE(!utf8Valido(linha, false) || bom);
        }
    }
}
