#pragma once
// Detecção do jeito de ler um arquivo recém-escolhido: largura fixa ou não,
// delimitador e linha do cabeçalho, a partir de uma amostra pequena (16 KiB,
// 50 linhas). A detecção em si nunca falha: sem indício, vale um padrão fixo.
// Só a leitura da amostra pode falhar (erro do host, repassado sem mudança).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "origem/config_origem.hpp"

inline constexpr std::size_t kBytesAmostraDeteccao = 16384;
inline constexpr std::size_t kLinhasAmostraDeteccao = 50;

// Quebra um texto em linhas no "\n" (com "\r" opcional antes), até `maximo` linhas.
std::vector<std::string> quebrarLinhas(std::string_view texto, std::size_t maximo);

// Amostra de detecção: as primeiras 50 linhas dos primeiros 16.384 bytes
// (a última pode vir cortada). Sem caminho: lista vazia.
Resultado<std::vector<std::string>> lerAmostraDeteccao(const ConfigOrigem& config);

bool pareceLarguraFixa(const std::vector<std::string>& linhas);
std::size_t contarDelimitador(std::string_view linha, std::string_view delimitador);
std::string detectarDelimitador(const std::vector<std::string>& linhas);
// Número (1-based, linhas em branco contadas) da linha do cabeçalho na amostra.
std::size_t detectarLinhaCabecalho(const std::vector<std::string>& amostra,
                                   std::string_view delimitador);

// Opções a mesclar na ConfigOrigem de um arquivo recém-escolhido: algumas de
// formato, delimitador, linhaCabecalho, colunasPosicionais (as demais ausentes).
Resultado<ConfigOrigem> detectarConfiguracao(const ConfigOrigem& config);
// O mesmo sobre uma amostra já lida (para quem já tem as linhas).
ConfigOrigem detectarConfiguracaoDeAmostra(const ConfigOrigem& config,
                                          const std::vector<std::string>& amostra);
