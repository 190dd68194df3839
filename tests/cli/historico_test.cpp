// rozidurevo-cli historico: roda o programa de verdade sobre um banco em pasta
// temporária (ROZIDUREVO_DADOS), com a entrada no servidor local (--email e a
// senha pela entrada padrão), e confere saída, erros e código de saída.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "apoio/servidor_local.hpp"
#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/jobs.hpp"
#include "apoio/executar_cli.hpp"

namespace fs = std::filesystem;

namespace {

// The -1 in codigo marks a run that never filled it in; rodar replaces all three fields with what
// the process returned.
struct Execucao {
    int codigo = -1;
    std::string saida;
    std::string erros;
};

// Binary mode keeps the bytes as they are on disk, so a test can compare content exactly. A file
// that can't be opened yields an empty string, because the iterator over a failed stream is
// already at its end.
std::string lerArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Google Test builds a new fixture object per test, so each test has its own server and temporary
// folder and no job leaks into another. The database isn't created here: a test calls semear,
// writes the file itself, or leaves it absent.
class Historico : public ::testing::Test {
protected:
    // `argumentos` separados por espaços, depois de "historico". Sem cofre: a
    // sessão vem de --email, com a senha pela entrada padrão.
    Execucao rodar(const std::string& argumentos, const char* email = teste::emailDemo) {
        std::vector<std::string> args{ROZIDUREVO_CLI, "historico"};
        // Splits on whitespace, so "2 --json" becomes two arguments and "" adds none. An argument
        // that itself contains a space can't be passed through this helper.
        std::istringstream palavras(argumentos);
        for (std::string p; palavras >> p;) args.push_back(p);
        args.insert(args.end(), {"--email", email});
        // The newline ends the password line that the program reads from standard input. The two
        // empty session variables keep the run away from the desktop's own session, and TZ=UTC
        // stops the printed dates from depending on the machine's time zone.
        auto r = apoio_teste::rodarProcesso(
            args, {.entrada = std::string(teste::senhaDemo) + "\n",
                   .ambiente = {"ROZIDUREVO_DADOS=" + pasta_.string(), "ROZIDUREVO_API_URL=" + servidor_.url(),
                                "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "TZ=UTC"}});
        return {r.codigo, std::move(r.out), std::move(r.err)};
    }

    // Três jobs; o segundo com 301 linhas em erro, 2 pendentes e 105 entradas de log.
    void semear() {
        // This connection lives until semear returns, so it is closed before a test starts the
        // program on the same file. The ASSERT macros need a void function, and a failure here
        // leaves semear but not the calling test.
        Banco banco(pasta_ / "rozidurevo.db");
        ASSERT_TRUE(banco.aberto());
        // The order fixes the ids the tests rely on: formandos is 1, turmas is 2 and eventos is 3.
        for (const char* destino : {"formandos", "turmas", "eventos"})
            ASSERT_TRUE(criarJob(banco, {{"destino", destino}, {"destino_nome", std::string("Nome ") + destino},
                                         {"tenant_id", 1}, {"arquivo_nome", "alunos.csv"}, {"status", "concluido"}}));
        // Puts the id into the day, so job 2 is dated 2026-03-02 and the order by date is known.
        // It works for one-digit ids; an id of 10 would give the day "010".
        ASSERT_TRUE(banco.executarSql("UPDATE jobs SET criado_em = '2026-03-0' || id || 'T12:00:00.000Z'"));
        std::vector<LinhaPreparada> linhas;
        for (int i = 1; i <= 303; ++i)
            linhas.push_back({.linha = i, .status = i <= 301 ? "erro" : "pendente", .erro = fmt::format("falha {}", i),
                              .estagio = "validacao"});
        ASSERT_TRUE(inserirLinhasJob(banco, 2, linhas));
        // 105 entries are five more than the 100 the detail shows, so "evento 1" to "evento 5"
        // must drop out.
        for (int i = 1; i <= 105; ++i) ASSERT_TRUE(registrarLog(banco, 2, "info", fmt::format("evento {}", i)));
    }

    // Members are initialised in the order declared, so temporaria_ has to stay above pasta_,
    // which takes its path from it.
    teste::ServidorLocal servidor_;
    PastaTemporaria temporaria_{"rozidurevo-cli"};
    const fs::path pasta_ = temporaria_.caminho();
};

}  // namespace

TEST_F(Historico, SemImportacoes) {
    auto texto = rodar("");
    EXPECT_EQ(texto.codigo, 0) << texto.erros;
    EXPECT_EQ(texto.saida, "Nenhuma importação registrada.\n");
    auto json = rodar("--json");
    EXPECT_EQ(json.codigo, 0);
    // With --json an empty history is still valid JSON, an empty array, and not the sentence
    // printed in text mode.
    EXPECT_EQ(Json::parse(json.saida), Json::array());
}

TEST_F(Historico, ListaOsMaisRecentesComContagens) {
    semear();
    auto json = rodar("--json");
    ASSERT_EQ(json.codigo, 0) << json.erros;
    const Json lista = Json::parse(json.saida);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0]["id"], 3);
    EXPECT_EQ(lista[1]["id"], 2);
    // Comparing the dumped text also fixes the order of the keys and the presence of the zero
    // counts. The parts add up to the total: 2 + 301 = 303.
    EXPECT_EQ(lista[1]["resumo"].dump(), R"({"total":303,"pendente":2,"ok":0,"duplicado":0,"erro":301,"ignorado":0})");
    EXPECT_EQ(lista[1]["arquivo_nome"], "alunos.csv");
    EXPECT_EQ(lista[1]["criado_em"], "2026-03-02T12:00:00.000Z");

    auto texto = rodar("");
    ASSERT_EQ(texto.codigo, 0) << texto.erros;
    EXPECT_NE(texto.saida.find("Nome turmas"), std::string::npos) << texto.saida;
    EXPECT_NE(texto.saida.find("02 de mar. de 2026"), std::string::npos) << texto.saida;
    // find returns a position, so the smaller one means that job 3 is printed before job 1, newest
    // first.
    EXPECT_LT(texto.saida.find("Nome eventos"), texto.saida.find("Nome formandos"));
}

TEST_F(Historico, DetalheTrazContagensErrosELogLimitados) {
    semear();
    auto json = rodar("2 --json");
    ASSERT_EQ(json.codigo, 0) << json.erros;
    const Json d = Json::parse(json.saida);
    EXPECT_EQ(d["job"]["destino"], "turmas");
    EXPECT_EQ(d["resumo"]["erro"], 301);
    ASSERT_EQ(d["erros"].size(), 300u);
    EXPECT_EQ(d["erros"][0]["linha"], 1);
    EXPECT_EQ(d["erros"][299]["linha"], 300);
    ASSERT_EQ(d["log"].size(), 100u);
    // The log comes newest first, so index 0 is the last entry semear wrote.
    EXPECT_EQ(d["log"][0]["mensagem"], "evento 105");

    auto texto = rodar("2");
    ASSERT_EQ(texto.codigo, 0) << texto.erros;
    EXPECT_NE(texto.saida.find("Importação 2 — Nome turmas (turmas)"), std::string::npos) << texto.saida;
    EXPECT_NE(texto.saida.find("Linhas com erro (as 300 primeiras de 301):"), std::string::npos);
    // The newline after "falha 1" keeps "falha 10" or "falha 100" from satisfying the check.
    EXPECT_NE(texto.saida.find("  linha 1 [validacao]: falha 1\n"), std::string::npos);
    EXPECT_NE(texto.saida.find("evento 105"), std::string::npos);
    EXPECT_EQ(texto.saida.find("evento 5\n"), std::string::npos);  // fora das 100 mais novas
}

TEST_F(Historico, OutroTenantNaoVeNemDetalhaOsJobs) {
    semear();
    {
        // The inner block closes this connection before the program runs. The new job belongs to
        // tenant 2 and gets id 4, after the three from semear.
        Banco banco(pasta_ / "rozidurevo.db");
        ASSERT_TRUE(criarJob(banco, {{"destino", "eventos"}, {"destino_nome", "Da outra escola"}, {"tenant_id", 2},
                                     {"arquivo_nome", "outra.csv"}, {"status", "concluido"}}));
    }
    auto meus = rodar("--json");
    ASSERT_EQ(meus.codigo, 0) << meus.erros;
    EXPECT_EQ(Json::parse(meus.saida).size(), 3u);

    auto outra = rodar("--json", teste::emailOutro);
    ASSERT_EQ(outra.codigo, 0) << outra.erros;
    const Json lista = Json::parse(outra.saida);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["id"], 4);
    auto texto = rodar("", teste::emailOutro);
    EXPECT_EQ(texto.saida.find("Nome turmas"), std::string::npos) << texto.saida;

    // Asking for another tenant's job by its id is refused with exit code 1, and nothing about it
    // reaches standard output.
    auto detalhe = rodar("2", teste::emailOutro);
    EXPECT_EQ(detalhe.codigo, 1);
    EXPECT_EQ(detalhe.saida, "");
    EXPECT_NE(detalhe.erros.find("A importação 2 é de outro tenant"), std::string::npos) << detalhe.erros;
}

TEST_F(Historico, ImportacaoInexistenteFalha) {
    semear();
    auto r = rodar("99");
    EXPECT_EQ(r.codigo, 1);
    // ends_with leaves room for earlier text on the error stream, while the leading newline
    // requires the message to start on its own line.
    EXPECT_TRUE(r.erros.ends_with("\nImportação 99 não encontrada.\n")) << r.erros;
    EXPECT_EQ(r.saida, "");
}

TEST_F(Historico, BancoQueNaoEhBancoFalhaComAMensagemEFicaIntacto) {
    const std::string conteudo = "isto não é um banco de dados SQLite, só texto qualquer\n";
    // The temporary stream is flushed and closed at the end of this statement, so the program
    // finds the complete file.
    std::ofstream(pasta_ / "rozidurevo.db", std::ios::binary) << conteudo;
    // Covers both ways in, the list and the detail of one job.
    for (const char* args : {"", "1 --json"}) {
        auto r = rodar(args);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_NE(r.erros.find("file is not a database"), std::string::npos) << r.erros;
        EXPECT_EQ(r.saida, "");
    }
    EXPECT_EQ(lerArquivo(pasta_ / "rozidurevo.db"), conteudo);
}

// historico remover: pergunta como a tela do histórico; só "s" ou "sim" remove
// (linhas, log e o job); --sim confirma sem perguntar.
TEST_F(Historico, RemoverPedeConfirmacao) {
    semear();
    // These runs get the data folder alone, with no account, password or server address: removing
    // a record is tested without signing in.
    const std::vector<std::string> ambiente{"ROZIDUREVO_DADOS=" + pasta_.string()};
    struct Caso {
        const char* nome;
        std::vector<std::string> args;
        std::optional<std::string> entrada;
        int codigo;
        bool removido;
    };
    // The cases share one database and run in this order. Job 2 must survive a refusal and a
    // missing answer before "Sim" removes it, which also shows that capitals are accepted.
    const Caso casos[] = {
        {"resposta não", {"historico", "remover", "2"}, "n\n", 1, false},
        {"sem resposta", {"historico", "remover", "2"}, std::nullopt, 1, false},
        {"inexistente", {"historico", "remover", "99", "--sim"}, std::nullopt, 1, false},
        {"sim", {"historico", "remover", "2"}, "Sim\n", 0, true},
        {"--sim", {"historico", "remover", "3", "--sim"}, std::nullopt, 0, true},
        {"em andamento", {"historico", "remover", "1", "--sim"}, std::nullopt, 1, false},
    };
    {
        // O job 1 tem uma execução viva (deste processo de teste).
        Banco banco(pasta_ / "rozidurevo.db");
        // value_or(false) makes a database error fail the assertion just like a claim that was not
        // granted. The claim stays in the database after the connection closes.
        ASSERT_TRUE(tomarExecucao(banco, 1, novoDonoExecucao()).value_or(false));
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto s = cli_teste::executar(c.args, {.entrada = c.entrada, .ambiente = ambiente});
        EXPECT_EQ(s.codigo, c.codigo) << s.err;
        // Three arguments means no --sim, so the question must appear, even when no answer is
        // supplied.
        if (c.args.size() == 3) {
            EXPECT_NE(s.err.find("Remover o registro local desta importação? Os dados já gravados no sistema não são "
                                 "afetados. [s/N]"),
                      std::string::npos)
                << s.err;
        }
        // The exact comparison also proves that no question was printed before the refusal.
        if (std::string_view(c.nome) == "em andamento") {
            EXPECT_EQ(s.err, "A importação 1 está em andamento neste computador: pause-a antes de remover o "
                             "registro.\n");
        }
        if (c.removido) {
            EXPECT_EQ(s.out, "Registro removido do histórico: importação " + c.args[2] + ".\n");
        } else {
            EXPECT_EQ(s.out, "");
        }
    }
    const Json lista = Json::parse(rodar("--json").saida);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["id"], 1);
    Banco banco(pasta_ / "rozidurevo.db");
    // Job 2 owned the 303 lines and 105 log entries, so zero in both tables shows that its removal
    // took them along. The double dereference goes through the query result and then the optional
    // row.
    EXPECT_EQ((*banco.consultarUm("SELECT COUNT(*) AS n FROM job_linhas"))->at("n"), 0);
    EXPECT_EQ((*banco.consultarUm("SELECT COUNT(*) AS n FROM job_log"))->at("n"), 0);
}

// relatorio não troca um arquivo que já existe sem --sobrescrever.
TEST_F(Historico, RelatorioNaoSobrescreveSemPedir) {
    semear();
    const std::vector<std::string> ambiente{"ROZIDUREVO_DADOS=" + pasta_.string(),
                                            "ROZIDUREVO_API_URL=" + servidor_.url(), "DBUS_SESSION_BUS_ADDRESS=",
                                            "XDG_RUNTIME_DIR="};
    const std::string senha = std::string(teste::senhaDemo) + "\n";
    const auto destino = pasta_ / "job-2.xlsx";
    std::ofstream(destino) << "planilha de antes";
    // No account or password is given here, and the exact error below shows that the existing file
    // is reported before any sign-in problem.
    auto s = cli_teste::executar({"relatorio", "2", "--saida", destino.string()}, {.ambiente = ambiente});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err, "O arquivo " + destino.string() + " já existe. Use --sobrescrever para substituí-lo.\n");
    EXPECT_EQ(lerArquivo(destino), "planilha de antes");
    s = cli_teste::executar({"relatorio", "2", "--saida", destino.string(), "--sobrescrever", "--email",
                             teste::emailDemo},
                            {.entrada = senha, .ambiente = ambiente});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // rfind with position 0 can match only at the start, so this tests the first two bytes.
    EXPECT_EQ(lerArquivo(destino).rfind("PK", 0), 0u);  // um XLSX é um zip
}
