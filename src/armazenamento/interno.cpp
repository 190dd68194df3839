/*
 * Turns a partial JSON row into the assignments and bound values of an UPDATE, leaving the rest of
 * the statement to the caller.
 */
#include "armazenamento/interno.hpp"

#include <algorithm>

#include <fmt/format.h>

Resultado<AtualizacaoParcial> montarAtualizacaoParcial(std::string_view tabela, const Json& parcial,
                                                       std::span<const std::string_view> permitidas) {
    if (!parcial.is_object())
        return falha(fmt::format("A atualização de {} espera um objeto de colunas.", tabela));
    AtualizacaoParcial montada;
    for (const auto& [coluna, valor] : parcial.items()) {
        // O nome que entra no SQL é o da lista, nunca o recebido.
        auto it = std::find(permitidas.begin(), permitidas.end(), coluna);
        if (it == permitidas.end())
            return falha(fmt::format("Coluna não permitida na atualização de {}: \"{}\".", tabela, coluna));
        // Columns "nome" and "status" give "nome = ?, status = ?". An empty object leaves the text
        // empty, which the caller must handle.
        if (!montada.atribuicoes.empty()) montada.atribuicoes += ", ";
        montada.atribuicoes += *it;
        montada.atribuicoes += " = ?";
        montada.valores.push_back(ValorSql::deJson(valor));
    }
    return montada;
}
