/*
 * Checks the job history that one tenant sees: its order, the row counts per status, paging, the
 * conciliation area a job belongs to, and the lookup of a single job. Jobs and rows are written to
 * the temporary database of BancoTeste and read back through listarHistorico or jobDoHistorico.
 * Expected positions rest on creation order, because the newest job comes first.
 */
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/historico.hpp"

namespace {

class Historico : public BancoTeste {
protected:
    // Keys in extra replace the defaults, since update overwrites. A failed creation is reported
    // and yields 0 instead of stopping the test.
    std::int64_t novoJob(std::int64_t tenant, const Json& extra = Json::object()) {
        Json j = {{"destino", "formandos"}, {"tenant_id", tenant}};
        j.update(extra);
        auto id = criarJob(banco_, j);
        EXPECT_TRUE(id) << id.error().mensagem;
        return id.value_or(0);
    }
    // Numbers the rows from 1 in the order of the list. An ASSERT here leaves this helper, not the
    // calling test.
    void linhas(std::int64_t job, const std::vector<std::string>& status) {
        std::vector<LinhaPreparada> ls;
        for (std::size_t i = 0; i < status.size(); ++i) {
            LinhaPreparada l;
            l.linha = static_cast<std::int64_t>(i) + 1;
            // An unknown key goes in as pendente for the moment; the second loop then writes the
            // real text, as with "estranho" below.
            l.status = statusLinhaDeChave(status[i]).value_or(StatusLinha::pendente);
            ls.push_back(l);
        }
        ASSERT_TRUE(inserirLinhasJob(banco_, job, ls));
        // Um status que esta versão não conhece só entra por fora dos tipos.
        for (std::size_t i = 0; i < status.size(); ++i) {
            if (statusLinhaDeChave(status[i])) continue;
            ASSERT_TRUE(banco_.executarSql("UPDATE job_linhas SET status = ? WHERE job_id = ? AND linha = ?",
                                           {status[i], job, static_cast<std::int64_t>(i) + 1}));
        }
    }
};

}  // namespace

// Cada job com as contagens das suas linhas, do mais novo para o mais antigo;
// os do outro tenant nem aparecem nem entram nas contagens.
TEST_F(Historico, JobsDoTenantComContagensEmUmaConsulta) {
    const auto a = novoJob(3, {{"destino_nome", "Formandos"}, {"arquivo_nome", "a.csv"}, {"ambiente", "homologacao"}});
    const auto outro = novoJob(9);
    const auto b = novoJob(3, {{"status", "pausado"}, {"turma_nome", "3º A"}});
    const auto vazio = novoJob(3);
    // Seven rows, two of them ok, so a count that mixed up statuses or picked up the other
    // tenant's three ok rows would differ.
    linhas(a, {"ok", "ok", "erro", "duplicado", "pendente", "ignorado", "estranho"});
    linhas(outro, {"ok", "ok", "ok"});
    linhas(b, {"pendente", "pendente", "erro"});

    auto h = listarHistorico(banco_, 3);
    ASSERT_TRUE(h) << h.error().mensagem;
    ASSERT_EQ(h->size(), 3u);
    EXPECT_EQ((*h)[0].id, vazio);
    EXPECT_EQ((*h)[1].id, b);
    EXPECT_EQ((*h)[2].id, a);

    const JobHistorico& ja = (*h)[2];
    EXPECT_EQ(ja.nomeDestino(), "Formandos");
    EXPECT_EQ(ja.arquivoNome, "a.csv");
    EXPECT_EQ(ja.ambiente, "homologacao");
    EXPECT_EQ(ja.status, "rascunho");
    EXPECT_EQ(ja.modo, "criar");
    // The unknown status has its own entry in outros and still counts in the total: 1 + 2 + 1 + 1
    // + 1 + 1 = 7.
    ResumoJob esperado{.total = 7, .pendente = 1, .ok = 2, .duplicado = 1, .erro = 1, .ignorado = 1, .outros = {{"estranho", 1}}};
    EXPECT_EQ(ja.linhas, esperado);
    EXPECT_FALSE(ja.conciliacaoId);

    EXPECT_EQ((*h)[1].linhas, (ResumoJob{.total = 3, .pendente = 2, .erro = 1}));
    EXPECT_EQ((*h)[1].turmaNome, "3º A");
    EXPECT_EQ((*h)[1].nomeDestino(), "formandos");  // sem nome, a chave
    // A job with no rows stays in the list with zero counts.
    EXPECT_EQ((*h)[0].linhas, ResumoJob{});

    auto deOutro = listarHistorico(banco_, 9);
    ASSERT_TRUE(deOutro);
    ASSERT_EQ(deOutro->size(), 1u);
    EXPECT_EQ(deOutro->front().linhas.ok, 3);
}

TEST_F(Historico, PaginasSemRepetirNemPular) {
    std::vector<std::int64_t> criados;
    for (int i = 0; i < 7; ++i) {
        criados.push_back(novoJob(3));
        linhas(criados.back(), {"ok"});
    }
    std::vector<std::int64_t> vistos;
    // Offsets 0, 3 and 6 give pages of 3, 3 and 1 jobs; the short page ends the loop.
    for (std::int64_t desloc = 0;; desloc += 3) {
        auto p = listarHistorico(banco_, 3, 3, desloc);
        ASSERT_TRUE(p) << p.error().mensagem;
        for (const auto& j : *p) {
            vistos.push_back(j.id);
            EXPECT_EQ(j.linhas.ok, 1);
        }
        if (p->size() < 3) break;
    }
    EXPECT_EQ(vistos, std::vector<std::int64_t>(criados.rbegin(), criados.rend()));
}

TEST_F(Historico, CargaDeConciliacaoTrazONomeDaArea) {
    const auto carga = novoJob(3);
    const auto solto = novoJob(3);
    auto area = criarConciliacao(banco_, {.nome = "Formatura 2027", .tenantId = 3});
    ASSERT_TRUE(area) << area.error().mensagem;
    ASSERT_TRUE(adicionarCarga(banco_, *area, carga));
    auto h = listarHistorico(banco_, 3);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->size(), 2u);
    EXPECT_EQ((*h)[1].id, carga);
    EXPECT_EQ((*h)[1].conciliacaoId, *area);
    EXPECT_EQ((*h)[1].conciliacaoNome, "Formatura 2027");
    EXPECT_EQ((*h)[0].id, solto);
    EXPECT_FALSE((*h)[0].conciliacaoNome);
}

TEST_F(Historico, UmJobSoDoProprioTenant) {
    const auto meu = novoJob(3);
    const auto alheio = novoJob(9);
    linhas(meu, {"erro", "erro"});
    auto j = jobDoHistorico(banco_, 3, meu);
    ASSERT_TRUE(j && *j);
    EXPECT_EQ((*j)->linhas.erro, 2);
    auto a = jobDoHistorico(banco_, 3, alheio);
    ASSERT_TRUE(a);
    // Another tenant's job gives success with an empty value, the same answer as an id that
    // doesn't exist.
    EXPECT_FALSE(*a);
    auto nenhum = jobDoHistorico(banco_, 3, 999);
    ASSERT_TRUE(nenhum);
    EXPECT_FALSE(*nenhum);
}
