#pragma once
// Números escritos como texto, no formato do ECMAScript ou no brasileiro.
// Funções puras: seguras entre threads, nunca lançam.
#include <cstdint>
#include <string>

// Conversão Number-to-String do ECMAScript: menor forma decimal que relê o
// mesmo double, ponto decimal, sem separador de milhar, notação exponencial
// fora de [1e-6, 1e21); "NaN", "Infinity", "-Infinity"; −0 dá "0".
std::string textoDeNumero(double valor);

// Number.prototype.toFixed do ECMAScript: `casas` (0 a 100) decimais,
// arredondando o valor binário exato com a metade para longe do zero
// (1.25 -> "1.3"); |valor| >= 1e21 e não finitos saem como textoDeNumero.
std::string textoFixo(double valor, int casas);

// Agrupamento de milhar do português do Brasil: 1234567 -> "1.234.567".
std::string formatarInteiroBr(std::int64_t valor);

// Número com casas decimais fixas no formato brasileiro: (1234.5, 2) -> "1.234,50".
// Arredonda a menor forma decimal do valor com a metade para longe do zero
// (1.005 -> "1,01", como Intl.NumberFormat); um resultado zero sai sem sinal;
// NaN -> "NaN", infinitos -> "∞" e "-∞". `casas` fica entre 0 e 100.
std::string formatarDecimalBr(double valor, int casas);
