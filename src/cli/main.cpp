// rozidurevo-cli: monta o App, deixa cada cmd_*.cpp registrar seu subcomando
// e entrega a análise e os códigos de saída a executarCli (interface_pt.hpp),
// que põe a ajuda e os erros em português para todos os subcomandos.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/banco.hpp"
#include "nativo/arquivos.hpp"

#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"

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

int executarCli(CLI::App& app, int argc, char** argv) {
    prepararEmPortugues(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        std::cerr << traduzirErroCli(app, e) << '\n' << dicaAjuda(app) << '\n';
        return codigo_saida::kUsoIncorreto;
    } catch (const ErroUso& e) {
        std::cerr << e.what() << '\n' << dicaAjuda(app) << '\n';
        return codigo_saida::kUsoIncorreto;
    } catch (const FalhaOperacao& e) {
        std::cerr << e.what() << '\n';
        return codigo_saida::kFalha;
    } catch (const std::bad_alloc&) {
        std::cerr << "Memória insuficiente para concluir a operação.\n";
        return codigo_saida::kFalha;
    }
    return codigoSaidaCli();
}

int main(int argc, char** argv) {
    CLI::App app{"Velaro Rozidurevo — importação de dados pela linha de comando", "rozidurevo-cli"};
    app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
    app.set_version_flag("--versao", ROZIDUREVO_VERSAO, "Mostra a versão e sai");
    app.option_defaults()->group("Opções")->always_capture_default();
    app.group("Subcomandos");
    app.require_subcommand(1);
    registrarTodosComandos(app);
    // Nenhum arquivo gravado por um comando cai sobre o banco local, mesmo antes de ele existir.
    if (auto banco = caminhoBancoPadrao()) protegerArquivoDeBanco(*banco);
    // Com ROZIDUREVO_PROXY definido, uma linha diz se e como o proxy é usado.
    if (proxyExplicito())
        if (auto aviso = clienteApi().avisoProxy()) std::cerr << *aviso << '\n';
    return executarCli(app, argc, argv);
}
