// As chaves já vistas numa passada: a mesma resposta (nova, ou a linha da
// primeira ocorrência) com as chaves em memória, já no disco desde a primeira
// ou indo para o disco no meio, e a memória com teto.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "importacao/conjunto_chaves.hpp"

namespace {

// Chaves com repetidas perto e longe da primeira vez, vazia, com byte nulo,
// só diferentes na caixa ou no último byte, e uma longa.
std::vector<std::string> chavesDeTeste() {
    std::vector<std::string> chaves;
    for (int i = 0; i < 5000; ++i) {
        chaves.push_back(fmt::format("cpf:{:011}", 10000000000LL + i * 7919));
        if (i % 17 == 3) chaves.push_back(fmt::format("cpf:{:011}", 10000000000LL + (i / 2) * 7919));
        if (i % 101 == 50) chaves.push_back(chaves[static_cast<std::size_t>(i)]);
    }
    chaves.insert(chaves.begin() + 100, "");
    chaves.insert(chaves.begin() + 2000, std::string("a\0b", 3));
    chaves.insert(chaves.begin() + 2001, std::string("a\0c", 3));
    chaves.insert(chaves.begin() + 3000, "Nome:Ana");
    chaves.insert(chaves.begin() + 3001, "nome:ana");
    chaves.push_back(std::string(100'000, 'x'));
    chaves.push_back(std::string(100'000, 'x') + "y");
    chaves.push_back("");
    chaves.push_back(std::string("a\0c", 3));
    chaves.push_back(std::string(100'000, 'x'));
    return chaves;
}

}  // namespace

TEST(ConjuntoChaves, MesmaRespostaEmMemoriaENoDisco) {
    const auto chaves = chavesDeTeste();
    // A resposta esperada: a linha da primeira vez de cada chave.
    std::unordered_map<std::string, std::int64_t> primeiras;
    std::vector<std::optional<std::int64_t>> esperado;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        auto [it, nova] = primeiras.try_emplace(chaves[i], static_cast<std::int64_t>(i) + 2);
        esperado.push_back(nova ? std::nullopt : std::optional(it->second));
    }

    struct Caso {
        const char* nome;
        std::size_t limite;
        bool vaiAoDisco;
    };
    for (const Caso caso : {Caso{"em memória", ConjuntoChaves::kLimiteMemoriaPadrao, false},
                            Caso{"no disco desde a primeira", 0, true},
                            Caso{"vai ao disco no meio", 40'000, true}}) {
        SCOPED_TRACE(caso.nome);
        ConjuntoChaves conjunto(caso.limite);
        std::size_t noDiscoDesde = chaves.size();
        for (std::size_t i = 0; i < chaves.size(); ++i) {
            auto r = conjunto.registrar(chaves[i], static_cast<std::int64_t>(i) + 2);
            ASSERT_TRUE(r) << r.error().mensagem;
            ASSERT_EQ(*r, esperado[i]) << "chave " << i;
            if (conjunto.emDisco() && noDiscoDesde == chaves.size()) noDiscoDesde = i;
            // O teto vale o tempo todo, não só no fim.
            ASSERT_LE(conjunto.bytes(), caso.limite);
        }
        EXPECT_EQ(conjunto.emDisco(), caso.vaiAoDisco);
        EXPECT_EQ(conjunto.tamanho(), primeiras.size());
        // No caso do meio, há chaves antes e depois da ida ao disco.
        if (caso.limite == 40'000) {
            EXPECT_GT(noDiscoDesde, 100u);
            EXPECT_LT(noDiscoDesde, chaves.size() / 2);
        }
        if (caso.vaiAoDisco) {
            EXPECT_EQ(conjunto.bytes(), 0u);
        }
    }
}
