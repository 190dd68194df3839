#pragma once
// Como o rozidurevo-cli grava um relatório em XLSX no caminho que a pessoa deu:
// os bytes (ou a falha de gerá-los) vão para o arquivo pelo comando de arquivo
// do host, e a mensagem diz onde ficou.
#include <ostream>
#include <string>
#include <vector>

#include "comum/erro.hpp"

// Falha ao gerar ou ao gravar: FalhaOperacao com a mensagem (saída 1).
void salvarRelatorioCli(const std::string& caminho, const Resultado<std::vector<unsigned char>>& bytes,
                        std::ostream& aviso);
