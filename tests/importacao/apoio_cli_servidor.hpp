#pragma once
// Para testes de ponta a ponta: o rozidurevo-cli de verdade contra o servidor local
// de verdade, com uma pasta de dados própria, entrando pela conta de demonstração
// (--email e a senha pela entrada padrão), e a leitura do que o servidor gravou.
#include <fstream>
#include <string>
#include <vector>

#include "apoio/registros_servidor.hpp"
#include "apoio/servidor_local.hpp"
#include "apoio/executar_cli.hpp"
#include "importacao/apoio_executor.hpp"

namespace teste_executor {

struct CliContraServidor {
    teste::ServidorLocal servidor;
    Pasta pasta;

    // rozidurevo-cli <args...> --email <demo> --json, com a senha na entrada.
    cli_teste::Saida rodar(std::vector<std::string> args) {
        args.insert(args.end(), {"--email", teste::emailDemo, "--json"});
        return cli_teste::executar(
            args, {.entrada = std::string(teste::senhaDemo) + "\n",
                   .ambiente = {"ROZIDUREVO_API_URL=" + servidor.url(),
                                "ROZIDUREVO_DADOS=" + (pasta.caminho() / "dados").string(),
                                "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="}});
    }

    // Um arquivo na pasta do teste.
    std::string arquivo(const std::string& nome, const std::string& conteudo) {
        const auto caminho = pasta.caminho() / nome;
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return caminho.string();
    }

    std::vector<std::pair<std::int64_t, Json>> gravados(const std::string& destino) const {
        return teste::registrosNoServidor(servidor, destino);
    }
};

}  // namespace teste_executor
