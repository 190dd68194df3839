#pragma once
// Relatório de uma execução em XLSX: aba "Erros" (linha, etapa, erro e os
// campos dos payloads como colunas) e aba "Duplicados" (linha e chave), até
// 10000 linhas de cada. Devolve os bytes; quem chama escolhe onde salvar.
// Erros: a falha do banco ou do escritor como mensagem. Seguro entre threads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "armazenamento/jobs.hpp"
#include "importacao/simulacao.hpp"

inline constexpr std::int64_t kLinhasRelatorio = 10000;

Resultado<std::vector<unsigned char>> gerarRelatorioExecucao(Banco& banco, std::int64_t jobId);

// "relatorio-importacao-{jobId}.xlsx"
std::string nomeRelatorioExecucao(std::int64_t jobId);

// Relatório de erros de uma simulação: aba "Erros" (linha e as mensagens da
// linha unidas por " | ", das linhas com erro que a simulação guardou) e aba
// "Resumo" (um grupo de problemas por linha: tipo, campo, ocorrências e a
// primeira mensagem). Não toca no banco nem no servidor.
Resultado<std::vector<unsigned char>> gerarRelatorioSimulacao(const Simulacao& simulacao);

// "erros-{chave}.xlsx"; sem destino, "erros-importacao.xlsx".
std::string nomeRelatorioSimulacao(std::string_view chaveDestino);
