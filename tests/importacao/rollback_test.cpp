// Rollback de um job: ordem das exclusões, 404 como removido, falhas
// coletadas, segunda passada sem efeito e registros só atualizados mantidos.
#include <gtest/gtest.h>

#include "importacao/apoio_executor.hpp"
#include "importacao/ciclo_job.hpp"

using namespace teste_executor;

namespace {

// Puts a line in the state an earlier run would have left: status, server record id and stage,
// with no error text. A misspelt status or stage key makes value() throw, so the test stops there.
// The ASSERT leaves only this helper, not the test that called it.
void marcar(Cenario& c, std::int64_t linha, const char* status, const char* id, const char* estagio = "gravacao") {
    ASSERT_TRUE(atualizarLinhaJob(c.banco, c.jobId, linha,
                                  AtualizacaoLinha{statusLinhaDeChave(status).value(), id, std::nullopt,
                                                   estagioDeChave(estagio).value(), false}));
}

}  // namespace

// Of the five marked lines, only 2, 5 and 9 qualify for deletion: they are "ok" and were written
// in the "gravacao" stage. The unmarked lines have no record to remove.
TEST(Rollback, ApagaDoFimParaOComecoEMantemOsAtualizados) {
    Cenario c(linhasFormandos(9));  // linhas 2..10
    marcar(c, 2, "ok", "12");
    // Has a record id but is "duplicado", so having an id is not enough: no request for 13 may be
    // sent.
    marcar(c, 3, "duplicado", "13");
    marcar(c, 5, "ok", "15");
    marcar(c, 7, "ok", "17", "atualizacao");  // registro que já existia e só foi atualizado
    marcar(c, 9, "ok", "19");
    // Replies are used in request order, and requests run from the last line to the first: 19 gets
    // the 200, 15 the 404 and 12 the last 200. The 404 still counts, which is why removidos is 3.
    c.transporte->responder(200, R"({"removido": true})");
    c.transporte->responder(404, R"({"message": "Registro não encontrado."})");
    c.transporte->responder(200, R"({"removido": true})");
    std::vector<std::pair<std::int64_t, std::int64_t>> progresso;
    auto r = desfazerImportacao(c.banco, c.cliente, c.jobId, destinoFormandos(),
                                {{}, [&](std::int64_t f, std::int64_t t) { progresso.emplace_back(f, t); }});
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->removidos, 3);
    EXPECT_TRUE(r->falhas.empty());
    EXPECT_EQ(r->atualizadosMantidos, 1);
    // Fatal because the loop below indexes three requests.
    ASSERT_EQ(c.transporte->enviadas.size(), 3u);
    const std::vector<std::string> esperadas{"/formandos/19", "/formandos/15", "/formandos/12"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.transporte->enviadas[i].metodo, "DELETE");
        EXPECT_TRUE(c.transporte->enviadas[i].url.ends_with(esperadas[i])) << c.transporte->enviadas[i].url;
        EXPECT_FALSE(acharCabecalho(c.transporte->enviadas[i].cabecalhos, "X-Import-Key"));
    }
    EXPECT_EQ(progresso.back(), (std::pair<std::int64_t, std::int64_t>{3, 3}));
    // A removed line leaves "ok" and also loses its record id, so nothing in it points at the
    // deleted record any more.
    for (std::int64_t l : {2, 5, 9}) {
        auto linha = c.linha(l);
        EXPECT_EQ(linha["status"], "ignorado");
        EXPECT_EQ(linha["erro"], "Removido pelo rollback");
        EXPECT_EQ(linha["estagio"], "rollback");
        EXPECT_TRUE(linha["registro_id"].is_null());
    }
    EXPECT_EQ(c.linha(7)["status"], "ok");
    EXPECT_EQ(c.linha(3)["status"], "duplicado");
    auto log = c.log();
    EXPECT_EQ(log.front(), "Rollback iniciado: 3 registro(s)");
    EXPECT_EQ(log.back(), "Rollback concluído: 3 removido(s), 0 falha(s)");

    // Uma segunda passada não acha mais nada para apagar.
    auto segunda = desfazerImportacao(c.banco, c.cliente, c.jobId, destinoFormandos());
    ASSERT_TRUE(segunda);
    EXPECT_EQ(segunda->removidos, 0);
    EXPECT_EQ(c.transporte->enviadas.size(), 3u);
}

TEST(Rollback, FalhasSaoColetadasEDestinoSemExclusaoRecusa) {
    Cenario c(linhasFormandos(3));
    marcar(c, 2, "ok", "12");
    marcar(c, 3, "ok", "13");
    c.transporte->responder(500, R"({"message": "banco fora"})");
    c.transporte->responder(200, "{}");
    auto r = desfazerImportacao(c.banco, c.cliente, c.jobId, destinoFormandos());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->removidos, 1);
    ASSERT_EQ(r->falhas.size(), 1u);
    EXPECT_EQ(r->falhas[0].linha, 3);
    EXPECT_EQ(r->falhas[0].erro, "banco fora");
    // The failed line keeps "ok" instead of being marked as removed, since its record may still be
    // on the server.
    EXPECT_EQ(c.linha(3)["status"], "ok");
    auto nivel = c.banco.consultarUm("SELECT nivel FROM job_log WHERE job_id = ? ORDER BY id DESC LIMIT 1", {c.jobId});
    EXPECT_EQ((**nivel)["nivel"], "erro");

    // Works on a copy of the destination with only the delete endpoint taken away, so the refusal
    // can come from nothing else.
    Destino semExclusao = destinoFormandos();
    semExclusao.endpoints.excluir.reset();
    auto recusa = desfazerImportacao(c.banco, c.cliente, c.jobId, semExclusao);
    ASSERT_FALSE(recusa);
    EXPECT_EQ(recusa.error().mensagem, "O destino \"" + semExclusao.nome +
                                           "\" não permite exclusão pela API, então esta importação não pode ser "
                                           "desfeita automaticamente.");
}

// All the steps alter the same job row, so their order matters: each one has to undo the previous
// obstacle before setting up its own.
TEST(CicloJob, ConfigDoJobRecusaIncompletoECargaEUsaPadroes) {
    Cenario c(linhasFormandos(1));
    // An unreadable config_json is not an error: the job falls back to parallelism 3, continuing
    // on errors and batches of 100.
    ASSERT_TRUE(c.banco.executarSql("UPDATE jobs SET config_json = 'não é json', arquivo_hash = NULL WHERE id = ?",
                                    {c.jobId}));
    auto cfg = configDoJob(c.banco, c.job(), catalogoEmbutido());
    ASSERT_TRUE(cfg) << cfg.error().mensagem;
    EXPECT_EQ(cfg->paralelismo, 3);
    EXPECT_EQ(cfg->politicaErro, PoliticaErro::continuar);
    EXPECT_EQ(cfg->tamanhoLote, 100);
    EXPECT_EQ(cfg->hashArquivo, std::to_string(c.jobId));  // sem hash, as chaves começam pelo id do job

    ASSERT_TRUE(c.banco.executarSql("UPDATE jobs SET status = 'validando' WHERE id = ?", {c.jobId}));
    auto incompleto = configDoJob(c.banco, c.job(), catalogoEmbutido());
    ASSERT_FALSE(incompleto);
    EXPECT_NE(incompleto.error().mensagem.find("Importe o arquivo de novo"), std::string::npos);

    // The status goes back to "pronto" first; otherwise the incomplete preparation could be what
    // causes the refusal, not the unknown destination.
    ASSERT_TRUE(c.banco.executarSql("UPDATE jobs SET status = 'pronto', destino = 'sumiu' WHERE id = ?", {c.jobId}));
    auto semDestino = configDoJob(c.banco, c.job(), catalogoEmbutido());
    ASSERT_FALSE(semDestino);
    EXPECT_EQ(semDestino.error().mensagem,
              "O destino \"sumiu\" não existe mais no catálogo desta versão do aplicativo.");

    ASSERT_TRUE(c.banco.executarSql("UPDATE jobs SET destino = 'formandos' WHERE id = ?", {c.jobId}));
    ASSERT_TRUE(c.banco.executarSql(
        "INSERT INTO conciliacoes (nome, tenant_id, criado_em, atualizado_em) VALUES ('c', 1, 'x', 'x')"));
    // Relies on the conciliacoes row inserted just above having received id 1.
    ASSERT_TRUE(c.banco.executarSql(
        "INSERT INTO conciliacao_cargas (conciliacao_id, job_id, criado_em) VALUES (1, ?, 'x')", {c.jobId}));
    auto carga = configDoJob(c.banco, c.job(), catalogoEmbutido());
    ASSERT_FALSE(carga);
    // Same job and same data as the refused call, so the option alone makes the difference.
    EXPECT_TRUE(configDoJob(c.banco, c.job(), catalogoEmbutido(), {.permitirCargaConciliacao = true}));
}
