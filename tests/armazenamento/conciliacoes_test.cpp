/*
 * Exercises the storage of spaces that group jobs as ordered loads and join them with links. The
 * fixture creates jobs and spaces, the tests change them through the storage functions, and the
 * rows are then read back. The clock moves 1 ms per reading, so equal or different timestamps show
 * whether a reading was shared or a new one was taken. Some tests set a space to validado right
 * before a step to see whether that step sends it back to rascunho.
 */
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"

namespace {

class Conciliacoes : public BancoTeste {
protected:
    std::int64_t novoJob() { return criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", 3}}).value(); }
    std::int64_t novoEspaco(const std::string& nome = "Espaço") {
        return criarConciliacao(banco_, {.nome = nome, .tenantId = 3}).value();
    }
    // The outer value() unwraps the query result and the inner one the row, so the id must exist.
    Registro espaco(std::int64_t id) {
        return banco_.consultarUm("SELECT * FROM conciliacoes WHERE id = ?", {id}).value().value();
    }
    void marcarValidado(std::int64_t id) { ASSERT_TRUE(atualizarConciliacao(banco_, id, {{"status", "validado"}})); }
    // (job_id, ordem) das cargas.
    std::vector<std::pair<std::int64_t, std::int64_t>> cargas(std::int64_t id) {
        std::vector<std::pair<std::int64_t, std::int64_t>> r;
        // The rows get a name so that they outlive the loop; before C++23, looping straight over
        // value() of the temporary result would read destroyed rows.
        const Registros lista = listarCargas(banco_, id).value();
        for (const auto& c : lista) r.emplace_back(c["id"], c["ordem"]);
        return r;
    }
    using Pares = std::vector<std::pair<std::int64_t, std::int64_t>>;
};

}  // namespace

// Texts are trimmed, and a description made of blanks becomes NULL. The first space is the oldest,
// but its update gives it the newest atualizado_em, so it is listed ahead of c and b; the space of
// tenant 9 is filtered out.
TEST_F(Conciliacoes, CriarAparaTextosEListarPorAlteracaoMaisRecente) {
    auto id = criarConciliacao(banco_, {.nome = "  Formatura 2026 ", .descricao = " \t ", .tenantId = 3,
                                        .tenantNome = "Velaro", .ambiente = "producao"});
    ASSERT_TRUE(id) << id.error().mensagem;
    const Registro e = espaco(*id);
    EXPECT_EQ(e["nome"], "Formatura 2026");
    EXPECT_TRUE(e["descricao"].is_null());
    EXPECT_EQ(e["status"], "rascunho");
    EXPECT_EQ(e["tenant_nome"], "Velaro");
    // Equal only if creation uses one clock reading for both columns.
    EXPECT_EQ(e["criado_em"], e["atualizado_em"]);
    EXPECT_EQ(espaco(criarConciliacao(banco_, {.nome = "b", .descricao = " x ", .tenantId = 3}).value())["descricao"], "x");
    novoEspaco("c");
    criarConciliacao(banco_, {.nome = "outro tenant", .tenantId = 9}).value();
    ASSERT_TRUE(atualizarConciliacao(banco_, *id, {{"descricao", "mudou"}}));
    auto lista = listarConciliacoes(banco_, 3);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 3u);
    EXPECT_EQ((*lista)[0]["id"], *id);
    EXPECT_EQ((*lista)[1]["nome"], "c");
}

// An empty object succeeds without touching atualizado_em, while a real change renews it. The
// caller may set finalizado_em, but not the id or the other two timestamps, and a key carrying SQL
// text is refused like an unknown name.
TEST_F(Conciliacoes, AtualizarSoColunasDaListaFixa) {
    const auto id = novoEspaco();
    const std::string antes = espaco(id)["atualizado_em"];
    ASSERT_TRUE(atualizarConciliacao(banco_, id, Json::object()));
    EXPECT_EQ(espaco(id)["atualizado_em"], antes);
    ASSERT_TRUE(atualizarConciliacao(banco_, id, {{"status", "concluido"}, {"finalizado_em", "2026-03-02T00:00:00.000Z"}}));
    EXPECT_EQ(espaco(id)["status"], "concluido");
    EXPECT_NE(espaco(id)["atualizado_em"], antes);
    for (const char* coluna : {"id", "atualizado_em", "criado_em", "nome = 'x' --"})
        EXPECT_FALSE(atualizarConciliacao(banco_, id, {{coluna, "x"}})) << coluna;
}

// A new load gets the highest ordem in the space plus one, not the count plus one. After j2
// leaves, 1 and 3 remain, so j4 gets 4; a count would give 3 and collide with j3. Adding j1 again
// replaces its 1 with 5.
TEST_F(Conciliacoes, CargasRecebemOrdemCrescenteEVoltamARascunho) {
    const auto e = novoEspaco();
    const auto j1 = novoJob(), j2 = novoJob(), j3 = novoJob(), j4 = novoJob();
    for (auto j : {j1, j2, j3}) ASSERT_TRUE(adicionarCarga(banco_, e, j));
    EXPECT_EQ(cargas(e), (Pares{{j1, 1}, {j2, 2}, {j3, 3}}));
    marcarValidado(e);
    ASSERT_TRUE(retirarCarga(banco_, e, j2));
    EXPECT_EQ(espaco(e)["status"], "rascunho");
    ASSERT_TRUE(adicionarCarga(banco_, e, j4));
    EXPECT_EQ(cargas(e), (Pares{{j1, 1}, {j3, 3}, {j4, 4}}));
    ASSERT_TRUE(adicionarCarga(banco_, e, j1));  // já no espaço: vai para o fim
    EXPECT_EQ(cargas(e), (Pares{{j3, 3}, {j4, 4}, {j1, 5}}));

    auto linhas = listarCargas(banco_, e).value();
    EXPECT_EQ(linhas[0]["conciliacao_id"], e);
    EXPECT_EQ(linhas[0]["destino"], "formandos");
    EXPECT_EQ(linhas[0].size(), 25u);  // 23 colunas do job + conciliacao_id + ordem
}

// A job is a load of one space at a time, so adding j5 to B takes it out of A. Nothing is
// renumbered: the load left in A keeps ordem 2, while j5 starts at 1 in the empty B.
TEST_F(Conciliacoes, AdicionarJobDeOutroEspacoOMoveParaCa) {
    const auto a = novoEspaco("A"), b = novoEspaco("B");
    const auto j5 = novoJob(), outro = novoJob();
    ASSERT_TRUE(adicionarCarga(banco_, a, j5));
    ASSERT_TRUE(adicionarCarga(banco_, a, outro));
    // The positional values are conciliacaoId, nome, jobDependenteId, campoOrigem,
    // jobReferenciaId, campoReferencia and campoDestino; obrigatorio keeps its default.
    ASSERT_TRUE(criarVinculo(banco_, {a, "v", j5, "x", outro, "id", "y"}));
    ASSERT_TRUE(adicionarCarga(banco_, b, j5));
    EXPECT_EQ(cargas(a), (Pares{{outro, 2}}));
    EXPECT_EQ(cargas(b), (Pares{{j5, 1}}));
    EXPECT_EQ(listarVinculos(banco_, a)->size(), 1u);  // os vínculos de A ficam até serem removidos
    // Uma inserção simples (sem substituir) esbarra no UNIQUE de job_id.
    auto r = banco_.executarSql("INSERT INTO conciliacao_cargas (conciliacao_id, job_id, ordem, criado_em) VALUES (?, ?, 1, 'x')",
                                {a, j5});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "UNIQUE constraint failed: conciliacao_cargas.job_id");
}

// j2 is the dependent side of the first link and the reference side of the second, so the removal
// has to match both columns.
TEST_F(Conciliacoes, RetirarCargaLevaOsVinculosQueACitam) {
    const auto e = novoEspaco();
    const auto j1 = novoJob(), j2 = novoJob(), j3 = novoJob();
    for (auto j : {j1, j2, j3}) ASSERT_TRUE(adicionarCarga(banco_, e, j));
    ASSERT_TRUE(criarVinculo(banco_, {e, "dependente", j2, "x", j1, "id", "y"}));
    ASSERT_TRUE(criarVinculo(banco_, {e, "referencia", j3, "x", j2, "id", "y"}));
    ASSERT_TRUE(criarVinculo(banco_, {e, "fica", j3, "x", j1, "id", "y"}));
    ASSERT_TRUE(retirarCarga(banco_, e, j2));
    auto vinculos = listarVinculos(banco_, e);
    ASSERT_EQ(vinculos->size(), 1u);
    EXPECT_EQ((*vinculos)[0]["nome"], "fica");
}

// Links are accepted between jobs that were not added as loads of the space. Creating a link or
// deleting an existing one reopens the space; a refused link or an unknown id leaves its status
// alone.
TEST_F(Conciliacoes, VinculosCriadosEmOrdemComObrigatorioPadrao) {
    const auto e = novoEspaco();
    const auto j1 = novoJob(), j2 = novoJob();
    marcarValidado(e);
    auto igual = criarVinculo(banco_, {e, "x", j1, "a", j1, "b", "c"});
    ASSERT_FALSE(igual);
    EXPECT_EQ(igual.error().mensagem, "A carga dependente e a carga de referência devem ser diferentes");
    EXPECT_EQ(espaco(e)["status"], "validado");  // nada gravado

    auto v1 = criarVinculo(banco_, {e, "  Turma  ", j2, "turma_nome", j1, "nome", "turma_id"});
    auto v2 = criarVinculo(banco_, {.conciliacaoId = e, .nome = "opcional", .jobDependenteId = j2, .campoOrigem = "a",
                                    .jobReferenciaId = j1, .campoReferencia = "b", .campoDestino = "c",
                                    .obrigatorio = false});
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(espaco(e)["status"], "rascunho");
    auto lista = listarVinculos(banco_, e).value();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0]["id"], *v1);
    EXPECT_EQ(lista[0]["nome"], "Turma");
    EXPECT_EQ(lista[0]["obrigatorio"], 1);
    EXPECT_EQ(lista[1]["obrigatorio"], 0);

    marcarValidado(e);
    ASSERT_TRUE(excluirVinculo(banco_, 999));
    EXPECT_EQ(espaco(e)["status"], "validado");  // não existia: nada muda
    ASSERT_TRUE(excluirVinculo(banco_, *v1));
    EXPECT_EQ(espaco(e)["status"], "rascunho");
    EXPECT_EQ(listarVinculos(banco_, e)->size(), 1u);
}

// Counting whole tables works because this test's database started empty.
TEST_F(Conciliacoes, ExcluirEspacoLevaCargasEVinculosMasNaoOsJobs) {
    const auto e = novoEspaco();
    const auto j1 = novoJob(), j2 = novoJob();
    ASSERT_TRUE(adicionarCarga(banco_, e, j1));
    ASSERT_TRUE(adicionarCarga(banco_, e, j2));
    ASSERT_TRUE(criarVinculo(banco_, {e, "v", j2, "x", j1, "id", "y"}));
    ASSERT_TRUE(excluirConciliacao(banco_, e));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM conciliacao_cargas"), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM conciliacao_vinculos"), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM jobs"), 2);
}
