#pragma once
// Números escritos como texto.
#include <cstdint>
#include <string>

// Conversão Number-to-String do ECMAScript: menor forma decimal que relê o
// mesmo double, ponto decimal, sem separador de milhar, notação exponencial
// fora de [1e-6, 1e21); "NaN", "Infinity", "-Infinity"; −0 dá "0".
std::string textoDeNumero(double valor);

// Agrupamento de milhar do português do Brasil: 1234567 -> "1.234.567".
std::string formatarInteiroBr(std::int64_t valor);

// Número com casas decimais fixas no formato brasileiro: (1234.5, 2) -> "1.234,50".
std::string formatarDecimalBr(double valor, int casas);
