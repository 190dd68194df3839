#pragma once
// Leitura de números escritos por pessoas: moeda e unidades, padrão brasileiro
// e americano, separadores adivinhados, parênteses contábeis e percentuais.
// Funções puras e sem estado (seguras entre threads); nenhuma lança: o que não
// se lê volta como veio. Resultados numéricos saem com textoDeNumero.
#include <optional>
#include <string>
#include <string_view>

#include "comum/numero_texto.hpp"

// Número inicial do texto como o parseFloat do JavaScript: ignora espaço em
// branco inicial, aceita sinal, "Infinity", dígitos, fração e expoente; o resto
// é ignorado. Sem número no início: nullopt.
std::optional<double> lerNumeroInicial(std::string_view texto);

// Inteiro inicial em base 10 como parseInt(texto, 10): sinal e dígitos.
std::optional<double> lerInteiroInicial(std::string_view texto);

// Arredonda ao inteiro mais próximo, metades para +infinito (Math.round).
double arredondarMeioParaCima(double valor);

// Remove "R$", "US$", "€", "%", "kg", "cm", "mm", "m²", "un." e "un" (sem
// distinguir caixa) e todo espaço em branco. Um "$" sozinho fica.
std::string limparMoeda(std::string_view texto);

// Ponto = milhar, vírgula = decimal: "1.234,56" -> "1234.56"; "(150,00)" -> "-150".
std::string numeroPadraoBr(std::string_view texto);

// Vírgula = milhar, ponto = decimal: "1,234.56" -> "1234.56".
std::string numeroPadraoUs(std::string_view texto);

// Separadores adivinhados pela posição e pelos três dígitos finais.
std::string interpretarNumero(std::string_view texto);

// O número de um texto cuja escrita é conhecida (SeparadorDecimal, comum/numero_texto.hpp):
// Adivinhar é interpretarNumero; Virgula é numeroPadraoBr; Ponto lê a célula de
// planilha mostrada pelo formato: sinal "-" ou parênteses contábeis, dígitos com
// vírgula de milhar, ponto decimal, expoente "E+05", e ignora símbolos de moeda,
// "%" e outros literais ("-R$ 1,234.50" -> "-1234.5", "1.234" -> "1.234",
// "$(12.00)" -> "-12"). Um texto com "/" ou ":" (fração, hora) ou sem dígitos
// cai na adivinhação.
std::string interpretarNumero(std::string_view texto, SeparadorDecimal escrita);

// "(150,00)" -> "-150,00"; o resto volta como veio.
std::string parentesesNegativo(std::string_view texto);

// O valor de um texto de número como uma planilha o entende: com "%", a fração
// ("12.50%" sob Ponto -> 0.125); senão numeroInterpretado. nullopt quando não é número.
std::optional<double> valorDoNumero(std::string_view texto, SeparadorDecimal escrita = SeparadorDecimal::Adivinhar);

// "7,5%" -> "0.075"; sem "%" o número vale como está ("12,5" -> "12.5").
std::string percentualParaDecimal(std::string_view texto,
                                  SeparadorDecimal escrita = SeparadorDecimal::Adivinhar);

// interpretarNumero lido como número; nullopt quando não é número.
std::optional<double> numeroInterpretado(std::string_view texto,
                                         SeparadorDecimal escrita = SeparadorDecimal::Adivinhar);
