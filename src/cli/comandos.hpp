#pragma once
// Registro dos subcomandos do rozidurevo-cli. Cada arquivo cmd_*.cpp declara
// um RegistroComando estático que acrescenta seu subcomando ao App; o main só
// monta o App e despacha. Saída: 0 sucesso, 1 falha com a mensagem em stderr.
#include <CLI/CLI.hpp>
#include <functional>

struct RegistroComando {
    using Registrador = std::function<void(CLI::App&)>;
    explicit RegistroComando(Registrador registrar);
};

void registrarTodosComandos(CLI::App& app);

// Código de saída que um subcomando deixa para o main devolver.
int& codigoSaidaCli();
