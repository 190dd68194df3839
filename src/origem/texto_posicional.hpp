#pragma once
// Arquivos de largura fixa: corte de uma linha pelo layout (posições e
// tamanhos contam unidades UTF-16), decimais implícitas com vírgula, filtro
// por tipo de registro e layout automático pelas colunas em branco.
// Nada aqui falha; funções puras, seguras entre threads. Posições e tamanhos
// de qualquer valor (até os limites do int64) nunca estouram a aritmética.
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

// Limites de um layout que o leitor aceita: posições e tamanhos até um bilhão
// de caracteres (em módulo) e decimais implícitas até 30.
inline constexpr std::int64_t kMaxPosicaoLayout = 1'000'000'000;
inline constexpr std::int64_t kMaxDecimaisLayout = 30;

// nullopt quando o layout e o filtro cabem nos limites; senão a mensagem para o
// usuário que nomeia a primeira coluna fora deles.
std::optional<std::string> problemaLayoutPosicional(const std::vector<ColunaPosicional>& layout,
                                                    const std::optional<FiltroRegistro>& filtro);

bool registroPassaFiltro(std::string_view linha, const std::optional<FiltroRegistro>& filtro);

std::vector<ColunaPosicional> detectarLayoutPosicional(const std::vector<std::string>& linhas,
                                                       std::size_t maxCampos = 60);
