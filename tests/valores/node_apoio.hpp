#pragma once
// Testes diferenciais dos valores contra o Node.js, sobre o executor comum a
// todos os testes; aqui os scripts também têm bem(s) (toWellFormed) à mão.
#include <string>

#include "apoio/node.hpp"

namespace valores_teste {

using apoio_teste::temNode;

// O script lê o lote com ler() e responde com escrever(v). Textos com
// surrogates soltos devem ser passados por bem() (toWellFormed) antes.
inline std::optional<Json> rodarNode(const std::string& script, const Json& entradas) {
    return apoio_teste::rodarNode(
        "const bem = (s) => (typeof s === 'string' ? s.toWellFormed() : s);\n" + script, entradas);
}

}  // namespace valores_teste
