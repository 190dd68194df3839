#pragma once
// Apoio dos testes de leitura de planilhas: fixtures de tests/origem/dados/planilhas
// e a matriz lida como vetores de texto, para comparar com o esperado.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "origem/planilha.hpp"

namespace apoio_planilha {

using Matriz = std::vector<std::vector<std::string>>;

inline std::vector<unsigned char> fixture(const std::string& nome) {
    std::ifstream in(std::string(DIR_DADOS_TESTE) + "/planilhas/" + nome, std::ios::binary);
    EXPECT_TRUE(in.good()) << nome;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Matriz matriz(const PlanilhaLida& p) {
    Matriz m;
    for (std::size_t l = 0; l < p.matriz.linhas(); ++l) m.push_back(p.matriz.linha(l));
    return m;
}

inline Matriz ler(const std::vector<unsigned char>& b, std::optional<std::string> aba = std::nullopt,
                  std::optional<std::string> intervalo = std::nullopt) {
    auto r = lerPlanilha(b, aba, intervalo);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().mensagem);
    return r ? matriz(*r) : Matriz{};
}

inline std::string erro(const std::vector<unsigned char>& b) {
    auto r = lerPlanilha(b);
    return r ? "" : r.error().mensagem;
}

}  // namespace apoio_planilha
