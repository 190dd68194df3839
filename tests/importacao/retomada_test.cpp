// O envio sobrevive a kill -9: o rozidurevo-cli de verdade envia um job
// guardado ao servidor local de verdade, é morto em instantes sorteados e
// retomado até o fim. No fim o servidor tem exatamente um registro por linha
// pronta, as contagens locais batem com ele e o banco local segue íntegro.
//
// Tamanho: 20000 linhas e 20 mortes, em lote de 100 com paralelismo 4 e linha
// a linha com paralelismo 4.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "api/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> ambiente(const teste::ServidorLocal& s, const std::filesystem::path& dados) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "ROZIDUREVO_DADOS=" + dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
            "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
}

// Inicia `rozidurevo-cli retomar JOB --email ...` com a senha na entrada padrão.
pid_t iniciar(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int entrada[2];
    if (pipe(entrada)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> e = env;
    std::vector<char*> envp;
    for (auto& x : e) envp.push_back(x.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("não executou o cli");
    posix_spawn_file_actions_destroy(&acoes);
    close(entrada[0]);
    std::string senha = std::string(teste::senhaDemo) + "\n";
    [[maybe_unused]] auto n = write(entrada[1], senha.data(), senha.size());
    close(entrada[1]);
    return pid;
}

int esperar(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void matarERetomar(bool lote, int linhas, int mortes) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    std::int64_t jobId = 0;
    {
        Banco banco(dados / "rozidurevo.db");
        ASSERT_TRUE(banco.aberto());
        Json regras{{"paralelismo", 4}, {"usarLote", lote}, {"tamanhoLote", 100}};
        jobId = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"modo", "criar"},
                                      {"status", "pronto"}, {"arquivo_hash", "0123456789abcdef"},
                                      {"total_linhas", linhas},
                                      {"config_json", Json{{"regras", regras}}.dump()}});
        ASSERT_TRUE(inserirLinhasJob(banco, jobId, linhasFormandos(linhas)));
    }
    const auto env = ambiente(servidor, dados);
    const std::vector<std::string> args{ROZIDUREVO_CLI, "retomar", std::to_string(jobId), "--email", teste::emailDemo};
    std::mt19937 sorteio(12345 + linhas);
    std::uniform_int_distribution<int> instante(150, 1200);
    for (int i = 0; i < mortes; ++i) {
        pid_t pid = iniciar(args, env);
        std::this_thread::sleep_for(std::chrono::milliseconds(instante(sorteio)));
        kill(pid, SIGKILL);
        esperar(pid);
        Banco banco(dados / "rozidurevo.db");
        auto integridade = banco.consultarUm("PRAGMA integrity_check");
        ASSERT_TRUE(integridade && *integridade);
        EXPECT_EQ((**integridade).begin().value(), "ok") << "depois da morte " << i;
    }
    ASSERT_EQ(esperar(iniciar(args, env)), 0);

    Banco banco(dados / "rozidurevo.db");
    auto resumo = *resumoJob(banco, jobId);
    EXPECT_EQ(resumo.ok, linhas);
    EXPECT_EQ(resumo.pendente + resumo.erro + resumo.duplicado, 0);

    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao(cliente, cofre).entrarComSenha(teste::emailDemo, teste::senhaDemo);
    auto lista = cliente.chamar("/api/admin/rozidurevo/lookups/formandos");
    ASSERT_TRUE(lista.ok);
    EXPECT_EQ(lista.dados["itens"].size(), static_cast<std::size_t>(linhas));  // nenhum perdido, nenhum repetido
    // Os ids guardados são os do servidor.
    std::set<std::string> noServidor;
    for (const auto& item : lista.dados["itens"]) noServidor.insert(item["id"].dump());
    std::set<std::string> locais;
    auto comRegistro = linhasComRegistro(banco, jobId);
    for (const auto& l : *comRegistro) locais.insert(l["registro_id"].get<std::string>());
    EXPECT_EQ(locais, noServidor);
}

}  // namespace

TEST(Retomada, KillMenos9EmLote) { matarERetomar(true, 20000, 20); }

TEST(Retomada, KillMenos9LinhaALinha) { matarERetomar(false, 20000, 20); }
