// Uma execução por job e o job do seu tenant: dois executores no mesmo
// processo, dois processos do rozidurevo-cli de verdade (um deles morto com
// kill -9) e uma conta de outro tenant, contra o servidor local de verdade.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "apoio/servidor_local.hpp"
#include "armazenamento/execucoes_job.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/executor_job.hpp"
#include "importacao/reserva_execucao.hpp"

using namespace teste_executor;
using namespace std::chrono_literals;

namespace {

using Ambiente = teste::AmbienteCli;
using teste::aguardar;

// Opens its own connection to the file, so it sees what another process has committed. A failed
// query and a missing row both give false, which lets a polling caller simply try again.
bool temDono(const std::filesystem::path& arquivo, std::int64_t job) {
    Banco banco(arquivo);
    auto r = banco.consultarUm("SELECT 1 FROM job_execucoes WHERE job_id = ?", {job});
    return r && *r;
}

}  // namespace

// The reservation is taken when the executor is created, not when it runs: executar() is never
// called here, yet the second executor and the rollback are already refused.
TEST(ExecucaoUnica, DoisExecutoresNoMesmoProcessoNaoRodamOMesmoJob) {
    Cenario c(linhasFormandos(2));
    const Registro job = *lerJob(c.banco, c.jobId);
    auto primeiro = criarExecutorDoJob(c.banco, c.cliente, job, catalogoEmbutido());
    ASSERT_TRUE(primeiro) << primeiro.error().mensagem;
    // Outra janela, o histórico ou um rollback enquanto o primeiro vive.
    auto segundo = criarExecutorDoJob(c.banco, c.cliente, job, catalogoEmbutido());
    ASSERT_FALSE(segundo);
    EXPECT_EQ(segundo.error().mensagem, kMensagemJobEmAndamento);
    auto rollback = desfazerImportacao(c.banco, c.cliente, c.jobId, destinoFormandos());
    ASSERT_FALSE(rollback);
    EXPECT_EQ(rollback.error().mensagem, kMensagemJobEmAndamento);
    EXPECT_TRUE(jobsInterrompidos(c.banco, 1)->empty());
    // Creating an executor and refusing the other two attempts must not produce a single request.
    EXPECT_TRUE(c.transporte->enviadas.empty());

    // This destroys the executor held inside the result, and the reservation goes with it. The
    // creation on the next line succeeds only because of that.
    primeiro->reset();  // o executor terminou: o job fica livre
    EXPECT_TRUE(criarExecutorDoJob(c.banco, c.cliente, job, catalogoEmbutido()));
}

TEST(ExecucaoUnica, AReservaSeRenovaEnquantoVive) {
    Cenario c(linhasFormandos(1));
    // The 5 ms argument makes renewals frequent enough to be observed within the wait below.
    auto reserva = reservarExecucao(c.banco, c.jobId, 5ms);
    ASSERT_TRUE(reserva);
    // Both value() calls throw if the query fails or the row is gone, so this may only be called
    // while the reservation is alive.
    auto renovado = [&] {
        return c.banco.consultarUm("SELECT renovado_em FROM job_execucoes WHERE job_id = ?", {c.jobId})
            .value()
            .value()["renovado_em"];
    };
    const Json primeira = renovado();
    EXPECT_TRUE(aguardar([&] { return renovado() != primeira; }));
    reserva->reset();
    // Releasing deletes the row at once instead of leaving it to go stale. The query has no job
    // filter, so the whole table must be empty.
    EXPECT_FALSE(c.banco.consultarUm("SELECT 1 FROM job_execucoes").value());
}

TEST(ExecucaoUnica, SegundoProcessoERecusadoEOMortoNaoSeguraOJob) {
    Ambiente a;
    const auto job = a.criarJobLocal(linhasFormandos(3));
    const std::string id = std::to_string(job);

    // O primeiro retomar reserva o job e fica esperando a senha.
    const auto primeiro = teste::iniciarComEntradaAberta(
        {ROZIDUREVO_CLI, "retomar", id, "--email", teste::emailDemo}, a.ambiente());
    // The other commands may only start once the child's row is visible; otherwise one of them
    // could win the reservation and the refusals below would not be tested.
    ASSERT_TRUE(aguardar([&] { return temDono(a.arquivoBanco, job); }));
    {
        Banco banco(a.arquivoBanco);
        EXPECT_TRUE(jobsInterrompidos(banco, 1)->empty()) << "um envio em andamento não está interrompido";
    }
    const std::vector<std::vector<std::string>> tentativas{{"retomar", id}, {"reprocessar", id}, {"desfazer", id}};
    for (const auto& t : tentativas) {
        SCOPED_TRACE(t.front());
        auto [codigo, saida] = a.cli(t);
        EXPECT_EQ(codigo, 1) << saida;
        EXPECT_NE(saida.find("Esta importação já está em andamento neste computador."), std::string::npos) << saida;
    }
    // Zero also covers the first process, which holds the job but is still waiting for its
    // password.
    EXPECT_EQ(a.noServidor(), 0u);

    // Morto com kill -9 segurando a reserva: a próxima tentativa toma o job.
    kill(primeiro.pid, SIGKILL);
    // SIGKILL runs no destructors, so the row stays behind. Reaping the child matters too: until
    // waitpid returns, a zombie keeps its pid, and a check for a living process could still find
    // it.
    waitpid(primeiro.pid, nullptr, 0);
    // Held open until now so that the child blocked on reading the password instead of reaching
    // end of input.
    close(primeiro.entrada);
    {
        Banco banco(a.arquivoBanco);
        auto interrompidos = jobsInterrompidos(banco, 1);
        // The same job that was absent from this list while its owner lived must appear now,
        // although nobody cleaned up the row.
        ASSERT_EQ(interrompidos->size(), 1u);
        EXPECT_EQ((*interrompidos)[0].id, job);
    }
    auto [codigo, saida] = a.cli({"retomar", id, "--json"});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_EQ(a.noServidor(), 3u);
    EXPECT_FALSE(temDono(a.arquivoBanco, job)) << "quem termina solta o job";
}

TEST(ExecucaoUnica, JobDeOutroTenantNaoEContinuadoNemDesfeito) {
    Ambiente a;
    auto linhas = linhasFormandos(3);
    (*linhas[1].payload).erase("nome_completo");  // o servidor recusa: linha com erro para reprocessar
    const auto job = a.criarJobLocal(linhas);
    const std::string id = std::to_string(job);

    // Na conta da outra escola, nada é enviado nem muda no banco local.
    const char* comandos[] = {"retomar", "reprocessar", "desfazer", "historico"};
    for (const char* comando : comandos) {
        SCOPED_TRACE(comando);
        auto [codigo, saida] = a.cli({comando, id}, teste::emailOutro);
        EXPECT_EQ(codigo, 1) << saida;
        EXPECT_NE(saida.find("A importação " + id + " é de outro tenant"), std::string::npos) << saida;
    }
    EXPECT_EQ(a.noServidor(teste::emailOutro), 0u);
    EXPECT_EQ(a.noServidor(), 0u);

    // O dono envia; a outra conta não desfaz, e os ids locais ficam para o dono desfazer.
    auto [codigoDono, saidaDono] = a.cli({"retomar", id});
    // Of 3 rows, the one without nome_completo is refused, so 2 are stored and the exit code is 3
    // instead of 0.
    EXPECT_EQ(codigoDono, 3) << saidaDono;
    ASSERT_EQ(a.noServidor(), 2u);
    {
        teste::Conectado outra(a.servidor, teste::emailOutro);
        Banco banco(a.arquivoBanco);
        // Calls the library directly, showing that the tenant check does not depend on the command
        // line.
        auto r = desfazerImportacao(banco, outra.cliente, job, teste::destino("formandos"));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().mensagem.find("é de outro tenant"), std::string::npos);
        // The refused rollback must keep both stored ids, since the owner's undo at the end needs
        // them to bring the server from 2 records to 0.
        EXPECT_EQ(linhasComRegistro(banco, job)->size(), 2u);
        auto executor = criarExecutorDoJob(banco, outra.cliente, *lerJob(banco, job), catalogoEmbutido());
        ASSERT_FALSE(executor);
        EXPECT_NE(executor.error().mensagem.find("é de outro tenant"), std::string::npos);
    }
    const auto xlsx = a.pasta.caminho() / "relatorio.xlsx";
    auto [codigoX, saidaX] = a.cli({"relatorio", id, "--saida", xlsx.string()}, teste::emailOutro);
    EXPECT_EQ(codigoX, 1) << saidaX;
    // The refusal has to come before the output file is created, so not even an empty report
    // remains.
    EXPECT_FALSE(std::filesystem::exists(xlsx));
    EXPECT_EQ(a.noServidor(), 2u);

    auto [codigoD, saidaD] = a.cli({"desfazer", id});
    EXPECT_EQ(codigoD, 0) << saidaD;
    EXPECT_EQ(a.noServidor(), 0u);
}

TEST(ExecucaoUnica, ImportarGuardaOTenantEOUsuarioDoJob) {
    Ambiente a;
    const auto csv = a.pasta.caminho() / "formandos.csv";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the CLI reads it.
    std::ofstream(csv, std::ios::binary) << csvFormandos(2);
    auto [codigo, saida] = a.cli({"importar", "formandos", csv.string(), "--turma", "1", "--json"});
    ASSERT_EQ(codigo, 0) << saida;
    Banco banco(a.arquivoBanco);
    // No filter is needed: the import above created the only job in this fresh database.
    const Registro job = banco.consultarUm("SELECT * FROM jobs").value().value();
    EXPECT_EQ(job["tenant_id"], 1);
    EXPECT_EQ(job["tenant_nome"], "Formaturas Demo");
    EXPECT_EQ(job["usuario_nome"], "Usuário Formaturas Demo");
}
