// A importação sobrevive a kill -9: o rozidurevo-cli de verdade importa um CSV
// para o servidor local de verdade e é morto em instantes sorteados — na
// simulação, na preparação ou no envio — e cada morte é seguida de `retomar`
// (ou, se o job ficou incompleto, de `retomar` recusando e de uma nova
// importação do arquivo) até o fim. No fim o servidor tem exatamente um
// registro por linha pronta, as contagens locais batem com ele e o banco local
// segue íntegro depois de cada morte.
//
// Tamanho: 20000 linhas e 20 mortes, em lote de 100 com paralelismo 4 e linha
// a linha com paralelismo 4.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "armazenamento/preparacao_completa.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> ambiente(const teste::ServidorLocal& s, const std::filesystem::path& dados) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "ROZIDUREVO_DADOS=" + dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
            "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
}

// Inicia o rozidurevo-cli com a senha na entrada padrão.
pid_t iniciar(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return teste::iniciarEmSegundoPlano(args, env, std::string(teste::senhaDemo) + "\n");
}

int esperar(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// O job mais recente e se ele terminou de ser preparado (0 quando não há job).
std::pair<std::int64_t, bool> ultimoJob(const std::filesystem::path& dados) {
    Banco banco(dados / "rozidurevo.db");
    auto j = banco.consultarUm("SELECT id FROM jobs ORDER BY id DESC LIMIT 1");
    if (!j || !*j) return {0, false};
    const auto id = (**j)["id"].get<std::int64_t>();
    return {id, exigirPreparacaoCompleta(banco, id).has_value()};
}

void matarERetomar(bool lote, int linhas, int mortes) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    const auto csv = pasta.caminho() / "formandos.csv";
    std::ofstream(csv, std::ios::binary) << csvFormandos(linhas);
    const auto env = ambiente(servidor, dados);
    const std::vector<std::string> importar{ROZIDUREVO_CLI, "importar",      "formandos",          csv.string(),
                                            "--turma",      "1",             "--paralelismo",      "4",
                                            "--lote",       lote ? "100" : "1", "--email",         teste::emailDemo};
    auto retomar = [&](std::int64_t id) {
        return std::vector<std::string>{ROZIDUREVO_CLI, "retomar", std::to_string(id), "--email", teste::emailDemo};
    };
    std::int64_t jobId = 0;  // o job preparado por inteiro, quando já há um
    int incompletos = 0;
    std::mt19937 sorteio(12345 + linhas + lote);
    std::uniform_int_distribution<int> instante(150, 1200);
    for (int i = 0; i < mortes; ++i) {
        pid_t pid = iniciar(jobId ? retomar(jobId) : importar, env);
        std::this_thread::sleep_for(std::chrono::milliseconds(instante(sorteio)));
        kill(pid, SIGKILL);
        esperar(pid);
        {
            Banco banco(dados / "rozidurevo.db");
            auto integridade = banco.consultarUm("PRAGMA integrity_check");
            ASSERT_TRUE(integridade && *integridade);
            EXPECT_EQ((**integridade).begin().value(), "ok") << "depois da morte " << i;
        }
        if (jobId) continue;
        auto [ultimo, completo] = ultimoJob(dados);
        if (completo) {
            jobId = ultimo;
        } else if (ultimo && incompletos++ == 0) {
            // Morto na preparação: o job incompleto não pode ser retomado.
            auto [codigo, saida] = teste::rodar(retomar(ultimo), std::string(teste::senhaDemo) + "\n", env);
            EXPECT_EQ(codigo, 1) << saida;
            EXPECT_NE(saida.find("Importe o arquivo de novo"), std::string::npos) << saida;
        }
    }
    if (!jobId) {
        ASSERT_EQ(esperar(iniciar(importar, env)), 0);
        jobId = ultimoJob(dados).first;
    } else {
        ASSERT_EQ(esperar(iniciar(retomar(jobId), env)), 0);
    }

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
    for (const auto& l : *comRegistro) locais.insert(*l.registroId);
    EXPECT_EQ(locais, noServidor);
}

}  // namespace

TEST(Retomada, KillMenos9EmLote) { matarERetomar(true, 20000, 20); }

TEST(Retomada, KillMenos9LinhaALinha) { matarERetomar(false, 20000, 20); }
