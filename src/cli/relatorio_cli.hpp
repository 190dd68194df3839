#pragma once
// Como o rozidurevo-cli grava um arquivo (relatório ou modelo XLSX) no caminho
// que a pessoa deu: pelo mesmo comando de arquivo do host, que grava por um
// temporário e nunca sobre o banco local; um arquivo existente só é
// substituído com --sobrescrever.
#include <CLI/CLI.hpp>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "comum/erro.hpp"

// A opção --sobrescrever de todo comando que grava um arquivo.
void adicionarOpcaoSobrescrever(CLI::App& comando, bool& sobrescrever);

// "O arquivo {caminho} já existe. Use --sobrescrever para substituí-lo."
std::string mensagemUseSobrescrever(const std::string& caminho);

// As mesmas recusas de salvarArquivoCli sem gravar nada (antes de pedir a senha).
void conferirDestinoCli(const std::string& caminho, bool sobrescrever);

// Grava os bytes; falha com FalhaOperacao e a mensagem (saída 1), e um arquivo
// que já existe sem `sobrescrever` é recusado dizendo como substituí-lo.
void salvarArquivoCli(const std::string& caminho, std::span<const unsigned char> bytes, bool sobrescrever);

// Falha ao gerar ou ao gravar: FalhaOperacao com a mensagem (saída 1).
void salvarRelatorioCli(const std::string& caminho, const Resultado<std::vector<unsigned char>>& bytes,
                        std::ostream& aviso, bool sobrescrever);
