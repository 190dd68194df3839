#pragma once
// Relatório de uma execução em XLSX: aba "Erros" (linha, etapa, erro e os
// campos dos payloads como colunas) e aba "Duplicados" (linha e chave), até
// 10000 linhas de cada. Devolve os bytes; quem chama escolhe onde salvar.
// Erros: a falha do banco ou do escritor como mensagem. Seguro entre threads.
#include <cstdint>
#include <string>
#include <vector>

#include "armazenamento/jobs.hpp"

inline constexpr std::int64_t kLinhasRelatorio = 10000;

Resultado<std::vector<unsigned char>> gerarRelatorioExecucao(Banco& banco, std::int64_t jobId);

// "relatorio-importacao-{jobId}.xlsx"
std::string nomeRelatorioExecucao(std::int64_t jobId);
