#pragma once
// O que `simular` e `importar` mostram de uma simulação para uma pessoa: os
// problemas agrupados por campo, com linhas e exemplos.
#include <ostream>

#include "importacao/simulacao.hpp"

// Nada quando não há grupos.
void escreverProblemasSimulacao(std::ostream& o, const Simulacao& s);

