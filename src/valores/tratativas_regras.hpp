#pragma once
// Registro interno das regras de tratativas: cada arquivo de regras expõe a
// sua lista (chave -> função) e regraDaTratativa junta todas.
#include <span>
#include <string>
#include <string_view>

#include "comum/json.hpp"

using RegraTratativa = std::string (*)(std::string_view valor, const Json& params);

struct RegraNomeada {
    std::string_view tipo;
    RegraTratativa regra;
};

std::span<const RegraNomeada> regrasDeTexto();
std::span<const RegraNomeada> regrasDeNumeroEData();
std::span<const RegraNomeada> regrasDeDocumento();

// nullptr para chave desconhecida.
RegraTratativa regraDaTratativa(std::string_view tipo);

// Partículas de nomes próprios ("de", "da", "dos"...), em minúsculas.
bool ehParticulaDeNome(std::string_view palavra);
