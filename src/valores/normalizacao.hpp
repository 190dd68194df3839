#pragma once
// Texto normal de um valor pelo tipo do campo de destino, e o valor tipado
// que vai no payload. Funções puras, seguras entre threads; nenhuma lança.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

std::string normalizarPorTipo(std::string_view texto, const CampoDestino& campo);

// Hora "HH:MM:SS" a partir de "7h", "1430", "25:10"...; sem dígito no início
// o texto volta como veio.
std::string normalizarHora(std::string_view texto);

// Número, booleano, texto ou nada (monostate: o campo fica fora do payload).
using ValorTipado = std::variant<std::monostate, double, bool, std::string>;

ValorTipado tipificarValor(std::string_view texto, const CampoDestino& campo);

// O valor tipado como JSON; números inteiros (até 2^53) saem como inteiros.
// monostate vira null (quem monta o payload deixa o campo de fora antes).
Json valorTipadoParaJson(const ValorTipado& valor);
