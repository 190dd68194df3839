#pragma once
// Camada de baixo que inclui a de cima e uma frente: dois achados.
#include <string>
#include "baixo/outro.hpp"
#include "local.hpp"
  #  include "alto/b.hpp"
#include "frente/x.hpp"
// #include "alto/comentado.hpp"
