#pragma once
// Registro dos subcomandos do rozidurevo-cli. Cada arquivo cmd_*.cpp declara
// um RegistroComando estático que acrescenta seu subcomando ao App; o main só
// monta o App e despacha. Ajuda e erros em português e a convenção de códigos
// de saída (0 sucesso, 1 falha, 2 uso incorreto, 3/4 importação, 130 Ctrl-C)
// valem para todo subcomando sem nada a fazer: ver cli/interface_pt.hpp.
#include <CLI/CLI.hpp>
#include <functional>

struct RegistroComando {
    using Registrador = std::function<void(CLI::App&)>;
    explicit RegistroComando(Registrador registrar);
};

void registrarTodosComandos(CLI::App& app);

// Código de saída que um subcomando deixa para o main devolver.
int& codigoSaidaCli();
