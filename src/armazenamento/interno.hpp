#pragma once
// Auxiliares internos das operações do banco local (não fazem parte da interface).
#include <span>
#include <string>
#include <string_view>

#include "armazenamento/valor_sql.hpp"
#include "comum/erro.hpp"

// Descarta o valor de um resultado, mantendo a falha.
template <class T>
Resultado<void> semValor(const Resultado<T>& r) {
    if (!r) return std::unexpected(r.error());
    return {};
}

// UPDATE de uma linha parcial (coluna -> valor) restrito a uma lista fixa de
// colunas do próprio programa: nenhum nome vindo de fora entra no texto SQL.
struct AtualizacaoParcial {
    std::string atribuicoes;  // "a = ?, b = ?"
    ValoresSql valores;       // na ordem das atribuições
};

// Recusa a linha que não é objeto ou que traz coluna fora de `permitidas`.
Resultado<AtualizacaoParcial> montarAtualizacaoParcial(std::string_view tabela, const Json& parcial,
                                                       std::span<const std::string_view> permitidas);
