// O teste rápido de UTF-8 e a varredura de linhas contra o teste estrito de comum.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "comum/codificacao.hpp"
#include "nativo/utf8_rapido.hpp"
#include "nativo/varredura_linhas.hpp"

TEST(Utf8Rapido, IgualAoTesteEstritoEmEntradasGeradas) {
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
