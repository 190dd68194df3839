#pragma once
// Leitura tolerante de membros JSON das configurações guardadas: um membro
// ausente, nulo ou de tipo errado dá nullopt e o chamador fica com o padrão.
// Funções puras, sem estado.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comum/json.hpp"

namespace json_apoio {

// Inteiro de um número JSON (um double só quando é inteiro e cabe em 64 bits).
std::optional<std::int64_t> comoInteiro(const Json& v);
// Texto de um texto JSON; número vira o texto do número e booleano "true"/"false".
std::optional<std::string> comoTexto(const Json& v);

std::optional<std::int64_t> inteiro(const Json& objeto, std::string_view chave);
std::optional<std::string> texto(const Json& objeto, std::string_view chave);
std::optional<bool> booleano(const Json& objeto, std::string_view chave);

}  // namespace json_apoio
