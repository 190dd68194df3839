// `rozidurevo-cli host COMANDO 'JSON'`: chama um comando de arquivo do host pela
// mesma ponte da interface e imprime o resultado JSON (saída 0) ou o texto de
// erro em stderr (saída 1).
#include <iostream>
#include <memory>
#include <string>

#include "cli/comandos.hpp"
#include "comum/json.hpp"
#include "nativo/registro_comandos.hpp"

namespace {

struct OpcoesHost {
    std::string comando;
    std::string argumentos = "{}";
};

void executarHost(const OpcoesHost& o) {
    Json argumentos;
    try {
        argumentos = Json::parse(o.argumentos);
    } catch (const Json::exception& e) {  // sintaxe ou número além do double (1e400)
        std::cerr << "JSON inválido nos argumentos: " << e.what() << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    auto resultado = chamarHost(o.comando, argumentos);
    if (!resultado) {
        std::cerr << resultado.error().mensagem << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    std::cout << resultado->dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

const RegistroComando registro([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesHost>();
    auto* sub = app.add_subcommand(
        "host", "Chama um comando de arquivo do host (arquivo_info, arquivo_ler_linhas, ...)");
    sub->add_option("comando", opcoes->comando, "Nome do comando")->required();
    sub->add_option("argumentos", opcoes->argumentos,
                    "Registro JSON de argumentos nomeados (padrão: {})");
    sub->callback([opcoes] { executarHost(*opcoes); });
});

}  // namespace
