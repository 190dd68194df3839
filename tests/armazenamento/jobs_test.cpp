/*
 * Checks the life of a job record: creation with defaults, updates limited to permitted columns,
 * listings per tenant, the search for interrupted jobs, deletion with its dependents, the log, and
 * the check that must pass before sending. The tests act through the storage functions and then
 * look at the stored columns with plain SQL, so they pin the database contents as well as the
 * returned values. Ids are predictable because each test starts with an empty database.
 */
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "armazenamento/preparacao_completa.hpp"

namespace {

class Jobs : public BancoTeste {
protected:
    // The defaults suit tests that need just some job of tenant 3; a failed creation is reported
    // and comes back as 0.
    std::int64_t novoJob(const std::string& status = "rascunho", std::int64_t tenant = 3) {
        auto id = criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", tenant}, {"status", status}});
        EXPECT_TRUE(id) << id.error().mensagem;
        return id.value_or(0);
    }
    // The first value() unwraps the query result and the second the optional row, so this is meant
    // for ids that exist.
    Registro job(std::int64_t id) { return banco_.consultarUm("SELECT * FROM jobs WHERE id = ?", {id}).value().value(); }
    std::vector<std::int64_t> ids(const Resultado<std::vector<Job>>& jobs) {
        EXPECT_TRUE(jobs) << jobs.error().mensagem;
        std::vector<std::int64_t> r;
        for (const auto& j : jobs.value()) r.push_back(j.id);
        return r;
    }
    // Same reading for raw records, where the id has to be taken from a named column and must hold
    // an integer.
    std::vector<std::int64_t> ids(const Resultado<Registros>& linhas, const char* coluna = "id") {
        EXPECT_TRUE(linhas) << linhas.error().mensagem;
        std::vector<std::int64_t> r;
        for (const auto& l : linhas.value()) r.push_back(l[coluna].get<std::int64_t>());
        return r;
    }
};

}  // namespace

TEST_F(Jobs, CriarAplicaPadroesENullParaAusentes) {
    auto id = criarJob(banco_, {{"destino", "formandos"},
                                {"tenant_id", 3},
                                {"arquivo_nome", "alunos.csv"},
                                {"config_json", {{"modo", "criar"}}},
                                {"resumo_json", "ignorado"}});
    ASSERT_TRUE(id) << id.error().mensagem;
    EXPECT_EQ(*id, 1);
    const Registro j = job(1);
    EXPECT_EQ(j["ambiente"], "producao");
    EXPECT_EQ(j["total_linhas"], 0);
    EXPECT_EQ(j["modo"], "criar");
    EXPECT_EQ(j["status"], "rascunho");
    // This is the first reading of the test clock, so the check also fails if opening the database
    // starts to consume a reading.
    EXPECT_EQ(j["criado_em"], "2026-03-01T10:00:00.000Z");
    // An object passed for a _json column is stored as compact JSON text.
    EXPECT_EQ(j["config_json"], R"({"modo":"criar"})");
    EXPECT_TRUE(j["template_id"].is_null());
    EXPECT_TRUE(j["resumo_json"].is_null());  // fora das colunas de criação
    EXPECT_TRUE(j["iniciado_em"].is_null());

    // A missing required column is left to the database constraint, whose message reaches the
    // caller unchanged.
    EXPECT_EQ(criarJob(banco_, {{"tenant_id", 3}}).error().mensagem, "NOT NULL constraint failed: jobs.destino");
    EXPECT_EQ(criarJob(banco_, {{"destino", "x"}}).error().mensagem, "NOT NULL constraint failed: jobs.tenant_id");
}

TEST_F(Jobs, AtualizarGravaSoColunasDaListaFixa) {
    const auto id = novoJob();
    // One call covers three kinds of value: text is stored as it is, nullptr becomes NULL and an
    // object becomes JSON text.
    ASSERT_TRUE(atualizarJob(banco_, id, {{"status", "executando"}, {"iniciado_em", "2026-03-02T00:00:00.000Z"},
                                          {"arquivo_nome", nullptr}, {"resumo_json", {{"ok", 1}}}}));
    Registro j = job(id);
    EXPECT_EQ(j["status"], "executando");
    EXPECT_EQ(j["iniciado_em"], "2026-03-02T00:00:00.000Z");
    EXPECT_TRUE(j["arquivo_nome"].is_null());
    EXPECT_EQ(j["resumo_json"], R"({"ok":1})");

    // An update with no columns succeeds and changes nothing.
    EXPECT_TRUE(atualizarJob(banco_, id, Json::object()));
    // The second name is a piece of SQL: column names must match the list exactly, because they
    // can't be bound as parameters.
    for (const char* coluna : {"id", "status = 'x', destino", "inexistente"}) {
        // A permitted column travels with the refused one, so the later check on modo shows that
        // the call is refused as a whole and not written in part.
        auto r = atualizarJob(banco_, id, {{"modo", "atualizar"}, {coluna, 1}});
        ASSERT_FALSE(r) << coluna;
        EXPECT_NE(r.error().mensagem.find("Coluna não permitida"), std::string::npos);
    }
    EXPECT_EQ(job(id)["modo"], "criar");  // nada gravado
}

TEST_F(Jobs, ListarDoMaisNovoParaOMaisAntigoComLimite) {
    for (int i = 0; i < 5; ++i) novoJob();
    // Ids run from 1 to 5 here, so newest first is 5 down to 1, and a limit of 2 keeps 5 and 4.
    EXPECT_EQ(ids(listarJobs(banco_, 3)), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(ids(listarJobs(banco_, 3, 2)), (std::vector<std::int64_t>{5, 4}));
}

TEST_F(Jobs, ListagensMostramSoOsJobsDoTenant) {
    const auto meu = novoJob("pausado", 3);
    const auto outro = novoJob("pausado", 4);
    // Without a pending row neither job would count as interrupted, and the tenant filter of
    // jobsInterrompidos would go untested.
    for (auto id : {meu, outro}) ASSERT_TRUE(inserirLinhasJob(banco_, id, {{.linha = 1}}));
    EXPECT_EQ(ids(listarJobs(banco_, 3)), (std::vector<std::int64_t>{meu}));
    EXPECT_EQ(ids(listarJobs(banco_, 4)), (std::vector<std::int64_t>{outro}));
    EXPECT_EQ(ids(jobsInterrompidos(banco_, 3)), (std::vector<std::int64_t>{meu}));
    EXPECT_EQ(ids(jobsInterrompidos(banco_, 4)), (std::vector<std::int64_t>{outro}));
    EXPECT_TRUE(ids(listarJobs(banco_, 5)).empty());
}

TEST_F(Jobs, InterrompidosSaoPausadosOuExecutandoComLinhaPendente) {
    const auto pausadoComPendente = novoJob("pausado");
    const auto pausadoTerminado = novoJob("pausado");
    const auto executando = novoJob("executando");
    const auto cancelado = novoJob("cancelado");
    for (auto id : {pausadoComPendente, executando, cancelado})
        ASSERT_TRUE(inserirLinhasJob(banco_, id, {{.linha = 1}, {.linha = 2, .status = StatusLinha::ok}}));
    ASSERT_TRUE(inserirLinhasJob(banco_, pausadoTerminado, {{.linha = 1, .status = StatusLinha::ok}, {.linha = 2, .status = StatusLinha::erro}}));
    // The finished job drops out for lack of a pending row and the cancelled one because of its
    // status. The executing job is listed since no execution was taken for it here; a live owner
    // would hide it. It comes first because it was created later.
    EXPECT_EQ(ids(jobsInterrompidos(banco_, 3)), (std::vector<std::int64_t>{executando, pausadoComPendente}));
}

TEST_F(Jobs, ExcluirLevaLinhasLogCargasEVinculos) {
    const auto a = novoJob();
    const auto b = novoJob();
    for (auto id : {a, b}) {
        ASSERT_TRUE(inserirLinhasJob(banco_, id, {{.linha = 1}}));
        ASSERT_TRUE(registrarLog(banco_, id, "info", "x"));
    }
    const auto espaco = criarConciliacao(banco_, {.nome = "E", .tenantId = 3}).value();
    const auto outro = criarConciliacao(banco_, {.nome = "F", .tenantId = 3}).value();
    ASSERT_TRUE(adicionarCarga(banco_, espaco, a));
    ASSERT_TRUE(adicionarCarga(banco_, espaco, b));
    const auto c = novoJob();
    ASSERT_TRUE(adicionarCarga(banco_, outro, c));
    // Job a appears in v1 and v2 on opposite sides of the link, so deletion has to look at both
    // job columns. v3 joins c and b and must survive.
    ASSERT_TRUE(criarVinculo(banco_, {espaco, "v1", b, "x", a, "id", "y"}));
    ASSERT_TRUE(criarVinculo(banco_, {espaco, "v2", a, "x", b, "id", "y"}));
    ASSERT_TRUE(criarVinculo(banco_, {outro, "v3", c, "x", b, "id", "y"}));

    ASSERT_TRUE(excluirJob(banco_, a));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM jobs WHERE id = ?", {a}), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM job_linhas WHERE job_id = ?", {a}), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM job_log WHERE job_id = ?", {a}), 0);
    // The conciliation area itself stays, with b as its remaining load.
    EXPECT_EQ(ids(listarCargas(banco_, espaco)), (std::vector<std::int64_t>{b}));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM conciliacao_vinculos"), 1);  // só v3, que não cita a
    EXPECT_EQ(valor("SELECT COUNT(*) FROM job_linhas WHERE job_id = ?", {b}), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM job_log WHERE job_id = ?", {b}), 1);
    EXPECT_TRUE(excluirJob(banco_, a));  // de novo: nada a fazer
}

TEST_F(Jobs, LogMaisNovoPrimeiroComLimite) {
    const auto id = novoJob();
    for (const char* m : {"um", "dois", "tres"}) ASSERT_TRUE(registrarLog(banco_, id, "aviso", m));
    auto log = listarLog(banco_, id, 2);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ((*log)[0]["mensagem"], "tres");
    EXPECT_EQ((*log)[1]["mensagem"], "dois");
    EXPECT_EQ((*log)[0]["nivel"], "aviso");
    EXPECT_TRUE((*log)[0]["detalhe_json"].is_null());
    // Without a limit argument the three entries fit in the default, so the earlier 2 came from
    // the limit.
    EXPECT_EQ(listarLog(banco_, id)->size(), 3u);
}

TEST_F(Jobs, SoUmaPreparacaoCompletaPodeSerEnviada) {
    // The declared total is 3 but two rows get stored, so the job fails first on its status and,
    // once that is changed, on the row count.
    auto id = criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", 1}, {"status", "validando"}, {"total_linhas", 3}});
    ASSERT_TRUE(id);
    ASSERT_TRUE(inserirLinhasJob(banco_, *id, {LinhaPreparada{.linha = 2}, LinhaPreparada{.linha = 3}}));
    // Preparação em curso, cancelada ou morta: continua "validando".
    auto r = exigirPreparacaoCompleta(banco_, *id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, fmt::format("A preparação do job {} não terminou (2 linha(s) guardada(s)): ele não "
                                              "pode ser enviado. Prepare o arquivo de novo.",
                                              *id));
    // "pronto" com menos linhas guardadas que o total também é recusado.
    ASSERT_TRUE(atualizarJob(banco_, *id, {{"status", "pronto"}}));
    r = exigirPreparacaoCompleta(banco_, *id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem,
              fmt::format("O job {} está incompleto: 2 de 3 linhas preparadas. Prepare o arquivo de novo.", *id));
    // With the total lowered to 2 the stored rows match it, and the status is already "pronto", so
    // both conditions hold.
    ASSERT_TRUE(atualizarJob(banco_, *id, {{"total_linhas", 2}}));
    EXPECT_TRUE(exigirPreparacaoCompleta(banco_, *id));
    // Depois de iniciado o envio, o job continua aceito.
    ASSERT_TRUE(atualizarJob(banco_, *id, {{"status", "pausado"}}));
    EXPECT_TRUE(exigirPreparacaoCompleta(banco_, *id));
    EXPECT_EQ(exigirPreparacaoCompleta(banco_, 999).error().mensagem, "Job 999 não encontrado.");
}
