#pragma once
// Testes diferenciais das regras de texto: o executor de scripts do Node comum a todos os testes.
#include "apoio/node.hpp"

namespace texto_teste {
using apoio_teste::rodarNode;
using apoio_teste::temNode;
}  // namespace texto_teste
