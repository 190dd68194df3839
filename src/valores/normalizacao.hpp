#pragma once
// Texto normal de um valor pelo tipo do campo de destino, e o valor tipado
// que vai no payload. Funções puras, seguras entre threads; nenhuma lança.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "comum/numero_texto.hpp"

// `escrita` diz como um número foi escrito (SeparadorDecimal, comum/numero_texto.hpp)
// e vale para os tipos inteiro, decimal, moeda e percentual. Quem prepara as linhas
// passa a marca da célula da grade (BlocoGrade::separador, origem/grade.hpp) quando o
// valor é o texto da célula tal como veio, e a escrita que a cadeia de tratativas
// devolve (CadeiaTratativas::aplicar com escrita: Ponto depois de uma regra de
// número); um valor montado por fórmula, constante ou concatenação, ou mudado por
// uma tratativa de texto, é texto de pessoa e vai com Adivinhar.
std::string normalizarPorTipo(std::string_view texto, const CampoDestino& campo,
                              SeparadorDecimal escrita = SeparadorDecimal::Adivinhar);

// Hora "HH:MM:SS" a partir de "7h", "1430", "25:10"...; sem dígito no início
// o texto volta como veio.
std::string normalizarHora(std::string_view texto);

// Número, booleano, texto ou nada (monostate: o campo fica fora do payload).
using ValorTipado = std::variant<std::monostate, double, bool, std::string>;

ValorTipado tipificarValor(std::string_view texto, const CampoDestino& campo);

// O valor tipado como JSON; números inteiros (até 2^53) saem como inteiros.
// monostate vira null (quem monta o payload deixa o campo de fora antes).
Json valorTipadoParaJson(const ValorTipado& valor);
