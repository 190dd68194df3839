#pragma once
// Números escritos como texto, no formato do ECMAScript ou no brasileiro.
// Funções puras: seguras entre threads, nunca lançam.
#include <cstdint>
#include <string>

// Como o texto de um número foi escrito, quando quem o escreveu sabe:
// - Adivinhar: texto digitado por alguém (CSV, célula de texto, JSON); quem lê
//   adivinha os separadores pela posição ("1.234,56" é brasileiro).
// - Ponto: célula de número de planilha mostrada pelo seu formato nas convenções
//   do inglês dos Estados Unidos: ponto decimal e vírgula de milhar ("1.234" é
//   um vírgula dois três quatro; "1,234.5" é mil duzentos e trinta e quatro e meio),
//   com símbolos de moeda, "%" e notação científica como o formato os pôs.
// - Virgula: célula de número cujo texto veio com vírgula decimal e ponto de
//   milhar (ODS salvo num escritório brasileiro).
// A grade de origem (origem/grade.hpp) marca assim cada célula; os leitores de
// números de valores/numeros.hpp e normalizarPorTipo honram a marca.
enum class SeparadorDecimal : std::uint8_t { Adivinhar, Ponto, Virgula };

// Conversão Number-to-String do ECMAScript: menor forma decimal que relê o
// mesmo double, ponto decimal, sem separador de milhar, notação exponencial
// fora de [1e-6, 1e21); "NaN", "Infinity", "-Infinity"; −0 dá "0".
std::string textoDeNumero(double valor);

// Number.prototype.toFixed do ECMAScript: `casas` (0 a 100) decimais,
// arredondando o valor binário exato com a metade para longe do zero
// (1.25 -> "1.3"); |valor| >= 1e21 e não finitos saem como textoDeNumero.
std::string textoFixo(double valor, int casas);

// Number.prototype.toPrecision (`digitos` de 1 a 100) e toExponential (`casas`
// de 0 a 100) do ECMAScript: o valor binário exato arredondado com a metade para
// cima; não finitos saem como textoDeNumero.
std::string textoPrecisao(double valor, int digitos);
std::string textoExponencial(double valor, int casas);

// O valor arredondado primeiro a 15 algarismos significativos (o que uma planilha
// guarda e mostra: o double 2.67499999… vale 2.675) e depois a `casas` decimais,
// metade para longe do zero: (2.675, 2) -> "2.68", (0.045, 2) -> "0.05". Sem notação
// exponencial e sem teto de casas (além da precisão saem zeros); não finitos saem
// como textoDeNumero.
std::string textoFixoQuinzeAlgarismos(double valor, int casas);

// Agrupamento de milhar do português do Brasil: 1234567 -> "1.234.567".
std::string formatarInteiroBr(std::int64_t valor);

// Número com casas decimais fixas no formato brasileiro: (1234.5, 2) -> "1.234,50".
// Arredonda a menor forma decimal do valor com a metade para longe do zero
// (1.005 -> "1,01", como Intl.NumberFormat); um resultado zero sai sem sinal;
// NaN -> "NaN", infinitos -> "∞" e "-∞". `casas` fica entre 0 e 100.
std::string formatarDecimalBr(double valor, int casas);
