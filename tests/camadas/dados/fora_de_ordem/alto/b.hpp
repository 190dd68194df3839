#pragma once
// Camada de cima incluindo a de baixo: permitido.
#include "baixo/a.hpp"
