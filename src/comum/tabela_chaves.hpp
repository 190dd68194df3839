#pragma once
// Tabelas de chaves dos `enum class` guardados ou trocados como texto: a chave
// de um valor e o valor de uma chave, por busca na tabela (poucos itens).
// Uma chave fora da tabela não tem valor (nullopt); um valor fora dela, chave vazia.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

template <class E, std::size_t N>
using TabelaChaves = std::array<std::pair<E, std::string_view>, N>;

template <class E, std::size_t N>
constexpr std::string_view chaveDe(const TabelaChaves<E, N>& tabela, E valor) {
    for (const auto& [e, chave] : tabela)
        if (e == valor) return chave;
    return {};
}

template <class E, std::size_t N>
constexpr std::optional<E> valorDe(const TabelaChaves<E, N>& tabela, std::string_view chave) {
    for (const auto& [e, c] : tabela)
        if (c == chave) return e;
    return std::nullopt;
}
