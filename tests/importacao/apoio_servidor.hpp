#pragma once
// Para testes do motor de importação: um cliente da API já autenticado no
// servidor local de verdade (tests/apoio/servidor_local.hpp) e o ambiente de
// quem roda o rozidurevo-cli de verdade contra ele, com um banco local próprio.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "api/cliente_api.hpp"
#include "api/cofre_segredos.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/apoio_executor.hpp"

namespace teste {

struct Conectado {
    explicit Conectado(ServidorLocal& s, const char* email = emailDemo)
        : cliente(std::make_shared<TransporteCurl>(), s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}})),
          provedor(cliente, cofre) {
        provedor.entrarComSenha(email, senhaDemo);
    }
    ClienteApi cliente;
    CofreEmMemoria cofre;
    ProvedorSessao provedor;
};

inline const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}

// O servidor local (com as opções dadas), uma pasta própria com o banco local
// em `dados` e o rozidurevo-cli rodando sobre os dois, sem cofre: `cli` passa os
// argumentos como estão (quem quer entrar põe --email) e a senha na entrada.
struct AmbienteArquivos {
    explicit AmbienteArquivos(std::vector<std::string> opcoesServidor = {}) : servidor(std::move(opcoesServidor)) {}

    ServidorLocal servidor;
    teste_executor::Pasta pasta;
    std::filesystem::path dados = pasta.caminho() / "dados";
    std::filesystem::path arquivoBanco = dados / "rozidurevo.db";

    // Um arquivo na pasta, com o conteúdo dado; devolve o caminho.
    std::string arquivo(const std::string& nome, const std::string& conteudo) const {
        auto caminho = pasta.caminho() / nome;
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return caminho.string();
    }
    std::vector<std::string> ambiente() const {
        return {"ROZIDUREVO_API_URL=" + servidor.url(), "ROZIDUREVO_DADOS=" + dados.string(),
                "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    }
    std::pair<int, std::string> cli(std::vector<std::string> args, bool comSenha = true) const {
        args.insert(args.begin(), ROZIDUREVO_CLI);
        return rodar(args, comSenha ? std::string(senhaDemo) + "\n" : std::string(), ambiente());
    }
    // Formandos que o servidor guarda para a conta dada.
    std::size_t noServidor(const char* email = emailDemo) {
        Conectado c(servidor, email);
        auto lista = c.cliente.chamar("/api/admin/rozidurevo/lookups/formandos");
        EXPECT_TRUE(lista.ok);
        return lista.dados["itens"].size();
    }
};

// O mesmo, entrando sempre com --email (acrescentado a cada comando).
struct AmbienteCli : AmbienteArquivos {
    using AmbienteArquivos::AmbienteArquivos;

    // Job de formandos pronto para enviar, do tenant dado, com o config_json dado.
    // No modo "criar" o envio é em lotes (a rota de lote existe); nos outros, linha a linha.
    std::int64_t criarJobLocal(std::vector<LinhaPreparada> linhas, std::int64_t tenant = 1,
                               const Json& config = Json::object(), const std::string& status = "pausado",
                               const std::string& modo = "criar") {
        Banco banco(arquivoBanco);
        auto id = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", tenant}, {"modo", modo},
                                        {"status", status}, {"arquivo_hash", "00bb00bb00bb00bb"},
                                        {"config_json", config.dump()}});
        EXPECT_TRUE(inserirLinhasJob(banco, id, linhas));
        return id;
    }
    std::vector<std::string> comando(std::vector<std::string> args, const char* email = emailDemo) const {
        args.insert(args.begin(), ROZIDUREVO_CLI);
        args.insert(args.end(), {"--email", email});
        return args;
    }
    std::pair<int, std::string> cli(std::vector<std::string> args, const char* email = emailDemo) {
        return rodar(comando(std::move(args), email), std::string(senhaDemo) + "\n", ambiente());
    }
};

// Espera (no máximo 20 s) até a condição valer; devolve se ela valeu.
template <class F>
bool aguardar(F&& condicao) {
    using namespace std::chrono_literals;
    const auto limite = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limite) {
        if (condicao()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condicao();
}

}  // namespace teste
