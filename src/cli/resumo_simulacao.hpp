#pragma once
// O que `simular` e `importar` mostram de uma simulação para uma pessoa: os
// problemas agrupados por campo (com linhas e exemplos) e a gravação do
// relatório de erros em XLSX.
#include <ostream>
#include <string>

#include "importacao/simulacao.hpp"

// Nada quando não há grupos.
void escreverProblemasSimulacao(std::ostream& o, const Simulacao& s);

// Grava o relatório de erros em `caminho` e diz onde; uma falha de escrita é
// FalhaOperacao com a mensagem do sistema.
void gravarRelatorioSimulacao(const Simulacao& s, const std::string& caminho, std::ostream& aviso);
