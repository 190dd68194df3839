// Cargas de conciliação contra o servidor local: uma carga em "upsert" acha
// os registros existentes mesmo sem a conferência ligada, e reabrir erros de
// uma carga não desbloqueia um espaço cujas linhas a preparação recusou.
#include <gtest/gtest.h>

#include "conciliacao/analise.hpp"
#include "conciliacao/apoio_conciliacao.hpp"
#include "conciliacao/importacao_conciliacao.hpp"
#include "importacao/apoio_servidor.hpp"

using namespace teste_conciliacao;

namespace {

const std::string kSemConferir =
    Json{{"regras", {{"paralelismo", 1}, {"verificarExistentes", false}}}}.dump();

std::string turmaComNome(int i, const std::string& nome) {
    Json t = Json::parse(turma(i));
    t["nome_turma"] = nome;
    return t.dump();
}

}  // namespace

TEST(DesfechosConciliacao, CargaEmUpsertAtualizaSemAConferencia) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    {
        Espaco primeiro;
        primeiro.carga("turmas", {{turma(1), "codigo:t1"}});
        auto r = importarConciliacao(primeiro.banco, c.cliente, primeiro.id, catalogoEmbutido());
        ASSERT_TRUE(r) << r.error().mensagem;
        ASSERT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    }
    ASSERT_EQ(registrosNoServidor(servidor, "turmas").size(), 1u);

    Espaco e;
    const auto job = e.carga("turmas", {{turmaComNome(1, "Turma Renomeada"), "codigo:t1"}, {turma(2), "codigo:t2"}},
                             kSemConferir);
    ASSERT_TRUE(atualizarJob(e.banco, job, Json{{"modo", "upsert"}}));
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    ASSERT_EQ(r->cargas.size(), 1u);
    EXPECT_EQ(r->cargas[0].resumo.ok, 2);
    EXPECT_EQ(r->cargas[0].resumo.duplicado, 0);
    const auto turmas = registrosNoServidor(servidor, "turmas");
    ASSERT_EQ(turmas.size(), 2u);
    EXPECT_EQ(turmas[0].second["nome_turma"], "Turma Renomeada");
    EXPECT_EQ(e.linha(job, 2)["estagio"], "atualizacao");
}

// Uma linha que a validação recusou bloqueia o espaço; reabrir os erros da
// carga não a devolve à fila, então o espaço continua bloqueado e nada vai.
TEST(DesfechosConciliacao, ReabrirErrosNaoDesbloqueiaOEspaco) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    Espaco e;
    const auto job = e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2", "erro"}});
    ASSERT_TRUE(e.banco.executarSql(
        "UPDATE job_linhas SET estagio = 'validacao', erro = 'Campo obrigatório' WHERE job_id = ? AND linha = 3",
        {job}));
    ASSERT_FALSE(analisarConciliacao(e.banco, e.id)->pronta);

    auto reaberta = reabrirErros(e.banco, job);
    ASSERT_TRUE(reaberta);
    EXPECT_EQ(reaberta->reabertas, 0);
    EXPECT_EQ(reaberta->paraCorrigir, 1);
    EXPECT_FALSE(analisarConciliacao(e.banco, e.id)->pronta);
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, kMensagemPendencias);
    EXPECT_TRUE(registrosNoServidor(servidor, "turmas").empty());
}

// A sessão que expira no meio de uma carga interrompe a importação com a
// mensagem da sessão, não com "terminou com 0 erro(s)"; depois de entrar de
// novo, importar outra vez termina.
TEST(DesfechosConciliacao, SessaoExpiradaInterrompeEImportarDeNovoTermina) {
    teste::ServidorLocal servidor({"--roteiro", "ok,expirar"});
    teste::Conectado c(servidor);
    Espaco e;
    const std::string umaPorVez = Json{{"regras", {{"paralelismo", 1}, {"usarLote", false}}}}.dump();
    e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2"}, {turma(3), "codigo:t3"}}, umaPorVez);
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::interrompida);
    EXPECT_EQ(r->mensagem, std::string(kMensagemSessaoExpirada) + " (carga “Turmas”)");
    ASSERT_EQ(r->cargas.size(), 1u);
    EXPECT_EQ(r->cargas[0].resumo.erro, 0);
    EXPECT_EQ(r->cargas[0].resumo.pendente, 2);

    c.provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 3u);
}
