#pragma once
// Apoio aos testes diferenciais contra o Node.js: roda um script uma vez com
// um lote de entradas em JSON e devolve o JSON que ele escreveu.
#include <map>
#include <optional>
#include <string>

#include "comum/json.hpp"

namespace texto_teste {

// true quando há um executável "node" no PATH.
bool temNode();

// Roda `script` no node; o script lê o lote em process.argv[2] e escreve a
// resposta em process.argv[3] (as funções ler() e escrever(v) já existem).
// `ambiente` acrescenta variáveis (ex.: TZ). nullopt quando o node falha.
std::optional<Json> rodarNode(const std::string& script, const Json& entradas,
                              const std::map<std::string, std::string>& ambiente = {});

}  // namespace texto_teste
