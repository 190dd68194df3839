/*
 * Checks the typed layer over the jobs and job_linhas tables: text keys must convert to enums and
 * back without loss, and typed reads and writes must agree with the raw columns. The ChavesDoJob
 * tests are pure conversions and touch no database. The others work on banco_: they create a job,
 * feed its id to the later calls that insert, change or mark lines, and then read the result back.
 * A plain SELECT of the same row often serves as the reference for the typed struct, so a column
 * lost in conversion shows up as a difference.
 */
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "armazenamento/registros_job.hpp"

namespace {

// Neither banco_ nor pasta_ is declared here; both are inherited from BancoTeste. The class adds
// helpers that insert a job and read a raw row.
class RegistrosJob : public BancoTeste {
protected:
    // The values are fixed because tests assert on them: tenant 3, turma 12, "MED 2026", 6144
    // bytes and status validando. Changing one here means changing those expectations too. Calling
    // it twice gives two jobs that differ in identity but not in content, which the update test
    // relies on.
    std::int64_t novoJob() {
        auto id = criarJob(banco_, {{"destino", "formandos"},
                                    {"destino_nome", "Formandos"},
                                    {"tenant_id", 3},
                                    {"tenant_nome", "Colação Sul"},
                                    {"turma_id", 12},
                                    {"turma_nome", "MED 2026"},
                                    {"arquivo_nome", "alunos.csv"},
                                    {"arquivo_tamanho", 6144},
                                    {"total_linhas", 4},
                                    {"modo", "upsert"},
                                    {"status", "validando"},
                                    {"config_json", {{"modo", "upsert"}}},
                                    {"usuario_nome", "Ana"}});
        // EXPECT is used because gtest's ASSERT macros need a function returning void. On failure
        // the error is recorded and 0 is returned, so the calling test carries on with that id.
        EXPECT_TRUE(id) << id.error().mensagem;
        return id.value_or(0);
    }
    // The table name is formatted into the SQL because a bound parameter cannot stand for an
    // identifier, while the id is bound. The first value() unwraps the query result and the second
    // the optional row, so the caller must pass the id of a row that exists.
    Registro linhaGuardada(const char* tabela, std::int64_t id) {
        return banco_.consultarUm(fmt::format("SELECT * FROM {} WHERE id = ?", tabela), {id}).value().value();
    }
};

}  // namespace

TEST(ChavesDoJob, StatusEEstagiosIdaEVolta) {
    // The flags say which of the three parsers must accept the key. No row sets more than one, so
    // the families do not overlap; a row with all three false must be refused everywhere.
    struct Caso {
        std::string_view chave;
        bool job, linha, estagio;
    };
    const Caso casos[] = {
        {"rascunho", true, false, false},  {"validando", true, false, false}, {"pronto", true, false, false},
        {"executando", true, false, false}, {"pausado", true, false, false},  {"cancelado", true, false, false},
        {"concluido", true, false, false}, {"pendente", false, true, false},  {"ok", false, true, false},
        {"duplicado", false, true, false}, {"erro", false, true, false},      {"ignorado", false, true, false},
        {"filtro", false, false, true},    {"mapeamento", false, false, true}, {"lookup", false, false, true},
        {"validacao", false, false, true}, {"gravacao", false, false, true},  {"rollback", false, false, true},
        // Desconhecidas: grafia diferente, vazio, forma de outra tela.
        {"Pendente", false, false, false}, {"", false, false, false},         {"concluida", false, false, false},
        {"envio", false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.chave));
        // All three parsers run on every key, not just the one expected to accept it. For "ok"
        // this proves that the line parser takes it and also that the job and stage parsers reject
        // it.
        const auto job = statusJobDeChave(c.chave);
        const auto linha = statusLinhaDeChave(c.chave);
        const auto estagio = estagioDeChave(c.chave);
        ASSERT_EQ(job.has_value(), c.job);
        ASSERT_EQ(linha.has_value(), c.linha);
        ASSERT_EQ(estagio.has_value(), c.estagio);
        // Writing the enum back must give the exact input text, since that text is what the tables
        // store.
        if (job) {
            EXPECT_EQ(chaveStatusJob(*job), c.chave);
        }
        if (linha) {
            EXPECT_EQ(chaveStatusLinha(*linha), c.chave);
        }
        if (estagio) {
            EXPECT_EQ(chaveEstagio(*estagio), c.chave);
        }
    }
}

TEST(ChavesDoJob, MarcaDeEnvio) {
    // An empty marca means the text is not a send mark and deChave must return nothing.
    struct Caso {
        std::string_view estagio;
        std::optional<MarcaEnvio> marca;
    };
    // Plain "envio" is a mark without a batch, equal to a default MarcaEnvio, while "envio:lote:7"
    // carries 7. The whole suffix has to be a number: "7x", "-" and nothing after the colon are
    // refused. "envios" shows that starting with "envio" is not enough.
    const Caso casos[] = {
        {"envio", MarcaEnvio{}},
        {"envio:lote:7", MarcaEnvio{7}},
        {"envio:lote:100001", MarcaEnvio{100001}},
        {"envio:lote:", std::nullopt},
        {"envio:lote:7x", std::nullopt},
        {"envio:lote:-", std::nullopt},
        {"envios", std::nullopt},
        {"gravacao", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.estagio));
        const auto marca = MarcaEnvio::deChave(c.estagio);
        // Comparing the optionals checks presence and content together, so a wrongly accepted key
        // fails as clearly as a wrong batch number.
        EXPECT_EQ(marca, c.marca);
        if (marca) {
            EXPECT_EQ(marca->chave(), c.estagio);
        }
    }
    // In a LinhaJob the stage is kept as text, so the same field can hold a stage key such as
    // "validacao" or a send mark. marcaEnvio() interprets that text, and a fresh line with no
    // stage gives no mark.
    LinhaJob l;
    EXPECT_FALSE(l.marcaEnvio());
    l.estagio = "envio:lote:3";
    EXPECT_EQ(l.marcaEnvio(), MarcaEnvio{3});
}

TEST_F(RegistrosJob, JobLidoEhALinhaComoGuardada) {
    const auto id = novoJob();
    auto job = obterJob(banco_, id);
    ASSERT_TRUE(job) << job.error().mensagem;
    // There are two levels to check: the outer result says the query worked, the inner optional
    // says a row was found. Both must hold before the double dereference below.
    ASSERT_TRUE(job->has_value());
    const Job& j = **job;
    EXPECT_EQ(j.id, id);
    EXPECT_EQ(j.status, StatusJob::validando);
    EXPECT_EQ(j.tenantId, 3);
    EXPECT_EQ(j.turmaId, 12);
    EXPECT_EQ(j.turmaNome, "MED 2026");
    EXPECT_EQ(j.arquivoTamanho, 6144);
    // The config went in as a nested JSON object and comes back as compact text, without spaces.
    EXPECT_EQ(j.configJson, R"({"modo":"upsert"})");
    EXPECT_FALSE(j.templateId);
    EXPECT_FALSE(j.iniciadoEm);
    // A forma de registro é a linha lida do banco, coluna a coluna (o que `historico --json` mostra).
    EXPECT_EQ(paraRegistro(j), linhaGuardada("jobs", id));

    // An id that was not created is a successful read with no row, not an error.
    auto nenhum = obterJob(banco_, id + 1);
    ASSERT_TRUE(nenhum);
    EXPECT_FALSE(nenhum->has_value());
}

TEST_F(RegistrosJob, AtualizacaoTipadaGravaComoAColunaAColuna) {
    // Both jobs start with the same content, so after equivalent updates any difference comes from
    // the update path: typed fields for one, column names for the other.
    const auto tipado = novoJob();
    const auto porColunas = novoJob();
    ASSERT_TRUE(atualizarJob(banco_, tipado,
                             AtualizacaoJob{.status = StatusJob::concluido,
                                            .totalLinhas = 9,
                                            .iniciadoEm = "2026-03-02T00:00:00.000Z",
                                            .finalizadoEm = "2026-03-02T00:01:00.000Z",
                                            .resumoJson = R"({"ok":9})",
                                            .arquivoHash = "abc"}));
    ASSERT_TRUE(atualizarJob(banco_, porColunas,
                             Json{{"status", "concluido"},
                                  {"total_linhas", 9},
                                  {"iniciado_em", "2026-03-02T00:00:00.000Z"},
                                  {"finalizado_em", "2026-03-02T00:01:00.000Z"},
                                  {"resumo_json", R"({"ok":9})"},
                                  {"arquivo_hash", "abc"}}));
    Registro a = linhaGuardada("jobs", tipado);
    Registro b = linhaGuardada("jobs", porColunas);
    // The id and creation time belong to each row and may differ. Everything left, including
    // columns the updates did not mention, has to match.
    a.erase("id"), a.erase("criado_em"), b.erase("id"), b.erase("criado_em");
    EXPECT_EQ(a, b);

    // Só o que foi dado muda; a mudança vazia não grava nada.
    ASSERT_TRUE(atualizarJob(banco_, tipado, AtualizacaoJob{.status = StatusJob::pausado}));
    EXPECT_EQ(linhaGuardada("jobs", tipado)["status"], "pausado");
    // The second update set just the status, so the finishing time from the first one must
    // survive. An unset field means "leave the column alone", not "write null".
    EXPECT_EQ(linhaGuardada("jobs", tipado)["finalizado_em"], "2026-03-02T00:01:00.000Z");
    int instrucoes = 0;
    // A second connection to the same database file, with a callback that counts what it is told
    // of. The counter is declared first because the callback captures it by reference and must not
    // outlive it.
    Banco contado(pasta_.caminho() / "rozidurevo.db", {{}, [&](std::string_view) { ++instrucoes; }});
    // Opening the connection may itself run statements, so the count at this point is the
    // baseline. The empty update has to succeed and leave it unchanged.
    const int daAbertura = instrucoes;
    EXPECT_TRUE(atualizarJob(contado, tipado, AtualizacaoJob{}));
    EXPECT_EQ(instrucoes, daAbertura);
}

TEST_F(RegistrosJob, StatusDesconhecidoFalhaALeituraEmVezDeVirarOutro) {
    const auto id = novoJob();
    // The job needs a line, otherwise the job_linhas update below would match nothing and there
    // would be no bad row to read.
    ASSERT_TRUE(inserirLinhasJob(banco_, id, {{.linha = 1}}));
    // Raw SQL is used because the typed update takes a StatusJob, which cannot express
    // 'arquivado'.
    ASSERT_TRUE(banco_.executarSql("UPDATE jobs SET status = 'arquivado' WHERE id = ?", {id}));
    ASSERT_TRUE(banco_.executarSql("UPDATE job_linhas SET status = 'enviando' WHERE job_id = ?", {id}));
    auto job = obterJob(banco_, id);
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error().mensagem, "Status desconhecido em jobs: \"arquivado\".");
    auto linha = obterLinhaJob(banco_, id, 1);
    ASSERT_FALSE(linha);
    EXPECT_EQ(linha.error().mensagem, "Status desconhecido em job_linhas: \"enviando\".");
    // One unreadable line fails the whole list; it is not skipped or replaced by a default.
    EXPECT_FALSE(linhasDoJob(banco_, id));
}

TEST_F(RegistrosJob, ConsultasDeLinhasTipadas) {
    const auto id = novoJob();
    ASSERT_TRUE(inserirLinhasJob(banco_, id,
                                 {{.linha = 4, .chaveDedupe = "d", .payload = Json{{"nome", "Dora"}}},
                                  {.linha = 2, .payload = Json{{"nome", "Bia"}}, .status = StatusLinha::erro,
                                   .erro = "CPF inválido", .estagio = EstagioLinha::validacao},
                                  {.linha = 1, .chaveDedupe = "a", .payload = Json{{"nome", "Ana"}}},
                                  {.linha = 3, .status = StatusLinha::ignorado, .estagio = EstagioLinha::filtro}}));
    ASSERT_TRUE(atualizarLinhaJob(banco_, id, 1, {.status = StatusLinha::ok, .registroId = "55", .incrementaTentativa = true}));
    // The first 4 is the line number, the second the batch. Marking sets the stage to
    // "envio:lote:4" and raises envios from 0 to 1, but leaves the status pendente and the
    // attempts at 0.
    ASSERT_TRUE(marcarEnvio(banco_, id, {{4, MarcaEnvio{4}}}));

    auto todas = linhasDoJob(banco_, id);
    ASSERT_TRUE(todas) << todas.error().mensagem;
    ASSERT_EQ(todas->size(), 4u);
    struct Esperado {
        std::int64_t linha;
        StatusLinha status;
        std::optional<std::string> registroId, payload, estagio;
        std::int64_t tentativas, envios;
    };
    const Esperado esperados[] = {
        {1, StatusLinha::ok, "55", R"({"nome":"Ana"})", std::nullopt, 1, 0},
        {2, StatusLinha::erro, std::nullopt, R"({"nome":"Bia"})", "validacao", 0, 0},
        {3, StatusLinha::ignorado, std::nullopt, std::nullopt, "filtro", 0, 0},
        {4, StatusLinha::pendente, std::nullopt, R"({"nome":"Dora"})", "envio:lote:4", 0, 1},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(esperados[i].linha);
        // Indexing is valid because the size was asserted to be 4 above; position i holds line i +
        // 1.
        const LinhaJob& l = (*todas)[i];
        EXPECT_EQ(l.jobId, id);
        EXPECT_EQ(l.linha, esperados[i].linha);
        EXPECT_EQ(l.status, esperados[i].status);
        EXPECT_EQ(l.registroId, esperados[i].registroId);
        EXPECT_EQ(l.payloadJson, esperados[i].payload);
        EXPECT_EQ(l.estagio, esperados[i].estagio);
        EXPECT_EQ(l.tentativas, esperados[i].tentativas);
        EXPECT_EQ(l.envios, esperados[i].envios);
        // De volta a registro, é a linha guardada coluna a coluna (o que `historico --json` mostra).
        EXPECT_EQ(paraRegistro(l), banco_.consultarUm("SELECT * FROM job_linhas WHERE job_id = ? AND linha = ?",
                                                      {id, l.linha})
                                       .value()
                                       .value());
    }
    EXPECT_EQ((*todas)[1].erro, "CPF inválido");
    EXPECT_EQ((*todas)[3].marcaEnvio(), MarcaEnvio{4});

    auto numeros = [](const Resultado<std::vector<LinhaJob>>& r) {
        EXPECT_TRUE(r) << r.error().mensagem;
        std::vector<std::int64_t> n;
        for (const auto& l : r.value()) n.push_back(l.linha);
        return n;
    };
    EXPECT_EQ(numeros(linhasComPayloadERegistro(banco_, id)), std::vector<std::int64_t>{1});
    EXPECT_EQ(numeros(pendentesComPayload(banco_, id)), std::vector<std::int64_t>{4});

    auto uma = obterLinhaJob(banco_, id, 2);
    ASSERT_TRUE(uma && uma->has_value());
    // Reading one line must build the same struct as reading the list, field for field.
    EXPECT_EQ(**uma, (*todas)[1]);
    auto nenhuma = obterLinhaJob(banco_, id, 5);
    ASSERT_TRUE(nenhuma);
    EXPECT_FALSE(nenhuma->has_value());
}

TEST_F(RegistrosJob, EspacoDeQueOJobEhCarga) {
    const auto carga = novoJob();
    // The control case: this job is never added to a space, so the lookup must succeed with an
    // empty value and not return the other job's space.
    const auto solto = novoJob();
    auto espaco = criarConciliacao(banco_, {.nome = "Formatura", .tenantId = 3});
    ASSERT_TRUE(espaco) << espaco.error().mensagem;
    ASSERT_TRUE(adicionarCarga(banco_, *espaco, carga));
    EXPECT_EQ(conciliacaoDaCarga(banco_, carga).value(), std::optional<std::int64_t>(*espaco));
    EXPECT_EQ(conciliacaoDaCarga(banco_, solto).value(), std::nullopt);

    auto lida = obterConciliacao(banco_, *espaco);
    ASSERT_TRUE(lida && lida->has_value());
    EXPECT_EQ((**lida)["nome"], "Formatura");
    // As with jobs, a missing id gives a successful, empty result.
    EXPECT_FALSE(obterConciliacao(banco_, *espaco + 1).value().has_value());
}
