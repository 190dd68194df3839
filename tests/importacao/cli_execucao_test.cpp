// retomar, reprocessar, relatorio e desfazer pelo rozidurevo-cli de verdade,
// contra o servidor local, com a entrada roteirizada (--email e a senha pela
// entrada padrão, sem cofre): códigos de saída, recusas e nenhum segredo na saída.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;

namespace {

// One instance per test gives it its own server, folder and data directory. Members are
// initialised in declaration order, so pasta must stay above dados, whose path is built from it.
struct Ambiente {
    teste::ServidorLocal servidor;
    Pasta pasta;
    std::filesystem::path dados = pasta.caminho() / "dados";

    // Writes the job straight into the database file that the CLI opens later, so a test can start
    // from a chosen status without running importar. The local Banco is destroyed on return,
    // before the caller can start the CLI.
    std::int64_t criarJobLocal(std::vector<LinhaPreparada> linhas, const std::string& status = "pronto") {
        Banco banco(dados / "rozidurevo.db");
        auto id = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"modo", "criar"},
                                        {"status", status}, {"arquivo_hash", "00aa00aa00aa00aa"}});
        // A fatal ASSERT_ needs a function returning void; this one returns the id, so a failed
        // insert is recorded and the test carries on.
        EXPECT_TRUE(inserirLinhasJob(banco, id, linhas));
        return id;
    }

    // Returns the exit code and the captured output. args is taken by value, so putting the
    // program path in front leaves the caller's list untouched. With comSenha false the command
    // gets no password, which suits runs that must stop before logging in.
    std::pair<int, std::string> cli(std::vector<std::string> args, bool comSenha = true) {
        args.insert(args.begin(), ROZIDUREVO_CLI);
        return teste::rodar(args, comSenha ? std::string(teste::senhaDemo) + "\n" : std::string(),
                            {"ROZIDUREVO_API_URL=" + servidor.url(), "ROZIDUREVO_DADOS=" + dados.string(),
                             "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }
};

}  // namespace

// The commands share one job and their order matters: retomar leaves 2 rows ok and 1 in error,
// reprocessar reopens that one, and desfazer then removes the 2 that were sent.
TEST(CliExecucao, RetomarReprocessarRelatorioEDesfazer) {
    Ambiente a;
    auto linhas = linhasFormandos(3);
    (*linhas[1].payload).erase("nome_completo");  // o servidor recusa (422)
    const auto job = a.criarJobLocal(linhas);
    const std::string id = std::to_string(job);

    auto [codigo, saida] = a.cli({"retomar", id, "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigo, 3) << saida;  // concluído com linhas com erro
    EXPECT_EQ(saida.find(teste::senhaDemo), std::string::npos);
    auto inicio = saida.find('{');
    // Must be fatal: with npos, the substr below would throw. The parse takes everything from the
    // first brace to the end, so the JSON summary has to come last in the output.
    ASSERT_NE(inicio, std::string::npos) << saida;
    auto resumo = Json::parse(saida.substr(inicio));
    EXPECT_EQ(resumo["ok"], 2);
    EXPECT_EQ(resumo["erro"], 1);
    EXPECT_EQ(resumo["estado"], "concluido");

    auto [codigoR, saidaR] = a.cli({"reprocessar", id, "--email", teste::emailDemo});
    // The stored payload still lacks the name, so the reopened row fails again and the exit code
    // stays 3.
    EXPECT_EQ(codigoR, 3) << saidaR;
    EXPECT_NE(saidaR.find("1 linha(s) com erro reaberta(s)."), std::string::npos) << saidaR;

    const auto xlsx = a.pasta.caminho() / "relatorio.xlsx";
    auto [codigoX, saidaX] = a.cli({"relatorio", id, "--saida", xlsx.string(), "--email", teste::emailDemo});
    EXPECT_EQ(codigoX, 0) << saidaX;
    EXPECT_GT(std::filesystem::file_size(xlsx), 100u);

    auto [codigoD, saidaD] = a.cli({"desfazer", id, "--email", teste::emailDemo});
    EXPECT_EQ(codigoD, 0) << saidaD;
    EXPECT_NE(saidaD.find("2 removido(s), 0 falha(s)"), std::string::npos) << saidaD;
    // Repeating the undo is not an error: nothing is left to remove, so it reports 0 and still
    // exits 0.
    auto [codigoD2, saidaD2] = a.cli({"desfazer", id, "--email", teste::emailDemo});
    EXPECT_EQ(codigoD2, 0) << saidaD2;
    EXPECT_NE(saidaD2.find("0 removido(s), 0 falha(s)"), std::string::npos) << saidaD2;

    // Nada da sessão ficou em arquivo: sem --email, não há com o que entrar.
    auto [codigoS, saidaS] = a.cli({"retomar", id}, false);
    EXPECT_EQ(codigoS, 1) << saidaS;
    EXPECT_NE(saidaS.find("Nenhuma sessão ativa"), std::string::npos) << saidaS;
}

// Covers two refusals that exit 1: a job still in "validando", and an id that doesn't exist in a
// database holding a single job.
TEST(CliExecucao, RetomarJobIncompletoRecusa) {
    Ambiente a;
    const auto job = a.criarJobLocal(linhasFormandos(2), "validando");
    auto [codigo, saida] = a.cli({"retomar", std::to_string(job), "--email", teste::emailDemo});
    EXPECT_EQ(codigo, 1) << saida;
    EXPECT_NE(saida.find("Importe o arquivo de novo"), std::string::npos) << saida;
    auto [codigoN, saidaN] = a.cli({"retomar", "999", "--email", teste::emailDemo});
    EXPECT_EQ(codigoN, 1);
    EXPECT_NE(saidaN.find("Job 999 não encontrado."), std::string::npos) << saidaN;
}

// O relatório nunca cai sobre o banco local nem sobre os arquivos -wal e -shm
// dele (os comandos seguintes continuam funcionando), e um arquivo existente só
// é substituído com --sobrescrever.
TEST(CliExecucao, RelatorioNuncaSobreOBancoNemSemSobrescrever) {
    Ambiente a;
    // The job is real, so the refusals below can't come from an unknown id.
    const std::string id = std::to_string(a.criarJobLocal(linhasFormandos(2)));
    const auto banco = a.dados / "rozidurevo.db";
    for (const auto& alvo : {banco, a.dados / "rozidurevo.db-wal", a.dados / "rozidurevo.db-shm"}) {
        SCOPED_TRACE(alvo.string());
        // Three targets times two flag values give six runs; --sobrescrever must not lift this
        // refusal.
        for (bool sobrescrever : {false, true}) {
            std::vector<std::string> args{"relatorio", id, "--saida", alvo.string()};
            if (sobrescrever) args.push_back("--sobrescrever");
            // Neither --email nor a password is given, so the path has to be rejected before a
            // session is needed.
            auto [codigo, saida] = a.cli(args, false);
            EXPECT_EQ(codigo, 1) << saida;
            EXPECT_NE(saida.find("Não é possível salvar sobre um banco de dados (" + alvo.string() +
                                 "): escolha outro arquivo."),
                      std::string::npos)
                << saida;
        }
    }
    auto [codigoH, saidaH] = a.cli({"historico", "--email", teste::emailDemo});
    EXPECT_EQ(codigoH, 0) << saidaH;

    const auto xlsx = a.pasta.caminho() / "antigo.xlsx";
    // The temporary stream closes at the end of this statement, so the 6 bytes of "antigo" are on
    // disk before the CLI runs.
    std::ofstream(xlsx) << "antigo";
    auto [codigo, saida] = a.cli({"relatorio", id, "--saida", xlsx.string()}, false);
    EXPECT_EQ(codigo, 1) << saida;
    EXPECT_NE(saida.find("O arquivo " + xlsx.string() + " já existe. Use --sobrescrever para substituí-lo."),
              std::string::npos)
        << saida;
    // Still 6 bytes: the refused run neither truncated nor rewrote the file.
    EXPECT_EQ(std::filesystem::file_size(xlsx), 6u);
    auto [codigoS, saidaS] =
        a.cli({"relatorio", id, "--saida", xlsx.string(), "--sobrescrever", "--email", teste::emailDemo});
    EXPECT_EQ(codigoS, 0) << saidaS;
    // Growing from 6 bytes to over 100 shows that the old content was replaced.
    EXPECT_GT(std::filesystem::file_size(xlsx), 100u);
    // Nenhum temporário ficou para trás.
    for (const auto& e : std::filesystem::directory_iterator(a.pasta.caminho()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}
