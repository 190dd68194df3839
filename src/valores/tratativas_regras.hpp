#pragma once
// Registro interno das regras de tratativas: cada arquivo de regras expõe a
// sua lista (chave -> função) e regraDaTratativa junta todas.
#include <span>
#include <string>
#include <string_view>

#include "comum/json.hpp"
#include "comum/numero_texto.hpp"

using RegraTratativa = std::string (*)(std::string_view valor, const Json& params);

struct RegraNomeada {
    std::string_view tipo;
    RegraTratativa regra;
};

std::span<const RegraNomeada> regrasDeTexto();
std::span<const RegraNomeada> regrasDeNumeroEData();
std::span<const RegraNomeada> regrasDeDocumento();

// As regras que leem um número, na forma que recebe a escrita conhecida do valor
// (SeparadorDecimal): com Ponto ou Virgula o número é lido pela escrita, não pela
// convenção da regra ("numero_br" de uma célula "12,800.75" marcada Ponto dá
// 12800.75). A saída, quando muda o valor, é o texto de textoDeNumero.
using RegraNumerica = std::string (*)(std::string_view valor, const Json& params, SeparadorDecimal escrita);
struct RegraNumericaNomeada {
    std::string_view tipo;
    RegraNumerica regra;
};
std::span<const RegraNumericaNomeada> regrasNumericas();
// nullptr quando a chave não é de regra que lê número.
RegraNumerica regraNumericaDaTratativa(std::string_view tipo);
// Regras que só tiram símbolos ou espaços de volta do número e mantêm a sua
// escrita ("trim", "remover_moeda", "parenteses_negativo").
bool tratativaMantemEscrita(std::string_view tipo);

// nullptr para chave desconhecida.
RegraTratativa regraDaTratativa(std::string_view tipo);

// Partículas de nomes próprios ("de", "da", "dos"...), em minúsculas.
bool ehParticulaDeNome(std::string_view palavra);
