// O que o rozidurevo-cli diz e devolve quando o envio não termina limpo,
// contra o servidor local com falhas roteirizadas: sessão que expira no meio
// (saída 4, retomar termina), reprocessar que só reabre erros do envio, e o
// primeiro Ctrl-C durante a espera de um Retry-After enorme.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "apoio/servidor_local.hpp"
#include "api/cofre_segredos.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"

using namespace teste_executor;
using namespace std::chrono_literals;

namespace {

// Os argumentos dizem tudo, inclusive --email; a senha vai sempre na entrada.
using Ambiente = teste::AmbienteArquivos;

// O objeto JSON que termina a saída (stderr vem junto, antes).
Json resumoJson(const std::string& saida) {
    auto inicio = saida.rfind("\n{");
    if (inicio == std::string::npos) return Json();
    return Json::parse(saida.substr(inicio + 1), nullptr, false);
}

std::size_t ocorrencias(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

}  // namespace

// Uma sessão revogada no meio do envio: uma mensagem só, saída 4, nenhuma
// linha em erro; retomar (que entra de novo) termina tudo.
TEST(CliDesfechos, SessaoExpiradaNoMeioPausaERetomarTermina) {
    Ambiente a({"--roteiro", "ok,ok,expirar"});
    const auto csv = a.arquivo("f.csv", csvFormandos(20));
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--lote", "1", "--paralelismo", "1",
                                  "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigo, 4) << saida;
    EXPECT_EQ(ocorrencias(saida, "A sessão expirou. Entre de novo e retome a importação."), 1u) << saida;
    const Json r = resumoJson(saida);
    ASSERT_TRUE(r.is_object()) << saida;
    EXPECT_EQ(r["estado"], "pausado");
    EXPECT_EQ(r["erro"], 0);
    EXPECT_EQ(r["ok"], 2);
    EXPECT_EQ(r["pendente"], 18);

    auto [codigoR, saidaR] =
        a.cli({"retomar", std::to_string(r["jobId"].get<std::int64_t>()), "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoR, 0) << saidaR;
    const Json fim = resumoJson(saidaR);
    EXPECT_EQ(fim["ok"], 20) << saidaR;
    EXPECT_EQ(a.noServidor(), 20u);
}

// reprocessar devolve à fila só o que falhou no envio (aqui um 422 do
// servidor); a linha que a validação recusou (CPF de dígitos repetidos)
// continua "erro", nunca chega ao servidor, e a mensagem diz quantas são.
TEST(CliDesfechos, ReprocessarSoReabreErrosDoEnvio) {
    Ambiente a({"--roteiro", "ok,422,422"});  // o lote de uma linha recusado, e a mesma linha sozinha
    const auto csv = a.arquivo("f.csv",
                               "CPF;Nome completo;Email pessoal\n"
                               "529.982.247-25;Ana Souza;ana@x.com\n"
                               "111.444.777-35;Bia Lima;bia@x.com\n"
                               "111.111.111-11;Cau Dias;cau@x.com\n");
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--lote", "1", "--paralelismo", "1",
                                  "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigo, 3) << saida;
    const Json r = resumoJson(saida);
    ASSERT_TRUE(r.is_object()) << saida;
    EXPECT_EQ(r["ok"], 1) << saida;
    EXPECT_EQ(r["erro"], 2);

    auto [codigoR, saidaR] =
        a.cli({"reprocessar", std::to_string(r["jobId"].get<std::int64_t>()), "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoR, 3) << saidaR;  // a linha de preparação continua com erro
    EXPECT_NE(saidaR.find("1 linha(s) com erro reaberta(s). 1 linha(s) com erro de preparação"), std::string::npos)
        << saidaR;
    EXPECT_NE(saidaR.find("corrija o arquivo e importe de novo"), std::string::npos) << saidaR;
    const Json fim = resumoJson(saidaR);
    EXPECT_EQ(fim["ok"], 2) << saidaR;
    EXPECT_EQ(fim["erro"], 1);
    EXPECT_EQ(a.noServidor(), 2u);
}

// O primeiro Ctrl-C durante a espera de um Retry-After de um dia (limitada a
// 10 minutos) pausa logo: saída 4, job "pausado", linhas pendentes.
TEST(CliDesfechos, CtrlCDuranteOFreioPausaLogo) {
    Ambiente a({"--roteiro", "429:86400"});
    const auto csv = a.arquivo("f.csv", csvFormandos(3));
    const pid_t pid = teste::iniciarEmSegundoPlano(
        {ROZIDUREVO_CLI, "importar", "formandos", csv, "--turma", "1", "--lote", "1", "--paralelismo", "1", "--email",
         teste::emailDemo},
        a.ambiente(), std::string(teste::senhaDemo) + "\n");
    // Espera o aviso da espera limitada chegar ao log do job (no máximo 60 s).
    auto noFreio = [&] {
        if (!std::filesystem::exists(a.dados / "rozidurevo.db")) return false;
        Banco banco(a.dados / "rozidurevo.db");
        auto r = banco.consultarUm("SELECT COUNT(*) AS n FROM job_log WHERE mensagem LIKE '%limitada a 10 minutos%'");
        return r && *r && (**r)["n"].get<std::int64_t>() > 0;
    };
    bool chegou = false;
    for (int i = 0; i < 600 && !(chegou = noFreio()); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(chegou) << "o envio não chegou ao freio";
    kill(pid, SIGINT);
    int status = 0;
    bool terminou = false;
    for (int i = 0; i < 600 && !(terminou = waitpid(pid, &status, WNOHANG) == pid); ++i)
        std::this_thread::sleep_for(100ms);
    if (!terminou) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(terminou) << "o Ctrl-C não interrompeu a espera do freio";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 4);
    Banco banco(a.dados / "rozidurevo.db");
    auto job = *banco.consultarUm("SELECT id, status FROM jobs ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(job);
    EXPECT_EQ((*job)["status"], "pausado");
    EXPECT_EQ(resumoJob(banco, (*job)["id"].get<std::int64_t>())->pendente, 3);
}
