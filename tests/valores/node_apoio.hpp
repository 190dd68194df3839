#pragma once
// Testes diferenciais contra o Node.js: roda um script uma única vez com um
// lote de entradas em JSON e devolve o JSON que ele escreveu.
#include <optional>
#include <string>

#include "comum/json.hpp"

namespace valores_teste {

bool temNode();

// O script lê o lote com ler() e responde com escrever(v). Textos com
// surrogates soltos devem ser passados por bem() (toWellFormed) antes.
std::optional<Json> rodarNode(const std::string& script, const Json& entradas);

}  // namespace valores_teste
