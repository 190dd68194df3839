#pragma once
// Arquivos de largura fixa: corte de uma linha pelo layout (posições e
// tamanhos contam unidades UTF-16), decimais implícitas com vírgula, filtro
// por tipo de registro e layout automático pelas colunas em branco.
// Nada aqui falha; funções puras, seguras entre threads.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "origem/config_origem.hpp"

std::vector<std::string> cortarCamposPosicionais(std::string_view linha,
                                                 const std::vector<ColunaPosicional>& layout);
void cortarCamposPosicionaisEm(std::string_view linha, const std::vector<ColunaPosicional>& layout,
                               std::vector<std::string>& celulas);

// Aplica `decimaisImplicitas` a um valor já aparado: "0000012345", 2 -> "123,45".
std::string aplicarDecimaisImplicitas(std::string_view valor, std::int64_t decimais);

bool registroPassaFiltro(std::string_view linha, const std::optional<FiltroRegistro>& filtro);

std::vector<ColunaPosicional> detectarLayoutPosicional(const std::vector<std::string>& linhas,
                                                       std::size_t maxCampos = 60);
