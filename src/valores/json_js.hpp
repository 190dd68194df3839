#pragma once
// JSON escrito como o JSON.stringify do JavaScript: compacto, números pela
// conversão Number-to-String, chaves que são índices de array primeiro (em
// ordem crescente) e as demais na ordem de inserção. Função pura.
#include <optional>
#include <string>
#include <string_view>

#include "comum/json.hpp"

std::string jsonCompactoJs(const Json& valor);

// JSON.parse: nullopt quando o texto não é JSON.
std::optional<Json> lerJsonJs(std::string_view texto);

// A chave é um índice canônico de array ("0", "17"; não "01" nem "-1")?
bool ehIndiceArray(std::string_view chave);
