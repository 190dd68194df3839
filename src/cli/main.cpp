#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <vector>

#include "cli/comandos.hpp"
#include "comum/erro.hpp"

namespace {
std::vector<RegistroComando::Registrador>& registradores() {
    static std::vector<RegistroComando::Registrador> lista;
    return lista;
}
}  // namespace

RegistroComando::RegistroComando(Registrador registrar) {
    registradores().push_back(std::move(registrar));
}

void registrarTodosComandos(CLI::App& app) {
    for (auto& r : registradores()) r(app);
}

int& codigoSaidaCli() {
    static int codigo = 0;
    return codigo;
}

int main(int argc, char** argv) {
    CLI::App app{"Velaro Rozidurevo — importação de dados pela linha de comando", "rozidurevo-cli"};
    app.set_version_flag("--versao", ROZIDUREVO_VERSAO);
    app.require_subcommand(1);
    registrarTodosComandos(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const FalhaOperacao& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return codigoSaidaCli();
}
