#pragma once
// Relatório de uma execução em XLSX: aba "Erros" (linha, etapa, erro e os
// campos dos payloads como colunas), aba "Duplicados" (linha e chave), até
// 10000 linhas de cada, e aba "Corrigir" (importacao/planilha_corrigir.hpp)
// com as células de origem das linhas com erro: as guardadas na preparação
// ou, para as que falharam no envio, relidas do arquivo original se ele ainda
// está lá; um job preparado sem os cabeçalhos guardados não tem essa aba.
// Devolve os bytes; quem chama escolhe onde salvar.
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

// Só as linhas com erro de uma execução: as abas "Erros" e "Corrigir" do
// relatório acima, sem "Duplicados".
Resultado<std::vector<unsigned char>> gerarErrosExecucao(Banco& banco, std::int64_t jobId);

// "erros-importacao-{jobId}.xlsx"
std::string nomeErrosExecucao(std::int64_t jobId);

// Relatório de erros de uma simulação: aba "Erros" (linha e as mensagens da
// linha unidas por " | ", das linhas com erro que a simulação guardou), aba
// "Resumo" (um grupo de problemas por linha: tipo, campo, ocorrências e a
// primeira mensagem) e aba "Corrigir" com as células dessas linhas. Não toca
// no banco nem no servidor.
Resultado<std::vector<unsigned char>> gerarRelatorioSimulacao(const Simulacao& simulacao);

// "erros-{chave}.xlsx"; sem destino, "erros-importacao.xlsx".
std::string nomeRelatorioSimulacao(std::string_view chaveDestino);
