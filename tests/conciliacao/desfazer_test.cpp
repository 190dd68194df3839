// O aviso antes de desfazer uma carga de referência: quantos registros das
// cargas dependentes apontam para ids que ela criou.
#include <gtest/gtest.h>

#include "conciliacao/apoio_conciliacao.hpp"
#include "conciliacao/desfazer_carga.hpp"

using namespace teste_conciliacao;

namespace {

std::string formandoNaTurma(int i, Json turmaId) {
    Json f = Json::parse(formando(i, 1));
    if (!turmaId.is_null()) f["codigo_turma_id"] = std::move(turmaId);
    return f.dump();
}

void nomear(Espaco& e, std::int64_t job, const char* nome) {
    ASSERT_TRUE(e.banco.executarSql("UPDATE jobs SET destino_nome = ? WHERE id = ?", {nome, job}));
}

}  // namespace

TEST(AvisoDesfazer, ContaOsDependentesQueApontamParaIdsCriados) {
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"},
                                           {turma(2), "codigo:t2", "ok", "11"},
                                           {turma(3), "codigo:t3", "ok", "12"},
                                           {turma(4), "codigo:t4"}});
    // A turma 12 já existia e só foi atualizada: desfazer não a apaga.
    ASSERT_TRUE(e.banco.executarSql(
        "UPDATE job_linhas SET estagio = 'atualizacao' WHERE job_id = ? AND linha = 4", {turmas}));
    const auto formandos =
        e.carga("formandos", {{formandoNaTurma(1, 10), "cpf:1", "ok", "501"},
                              {formandoNaTurma(2, 11), "cpf:2"},
                              {formandoNaTurma(3, "11"), "cpf:3", "erro"},
                              {formandoNaTurma(4, 12), "cpf:4"},
                              {formandoNaTurma(5, 10), "cpf:5", "ignorado"},
                              {formandoNaTurma(6, 10), "cpf:6", "duplicado", "77"},
                              {formandoNaTurma(7, nullptr), "cpf:7"},
                              {"não é json", std::nullopt}});
    const auto outros = e.carga("formandos", {{formandoNaTurma(8, 10), "cpf:8"}});
    const auto semVinculo = e.carga("formandos", {{formandoNaTurma(9, 10), "cpf:9"}});
    nomear(e, turmas, "Turmas");
    nomear(e, formandos, "Formandos");
    nomear(e, outros, "Formandos da segunda chamada");
    // Dois vínculos para o mesmo campo não contam a linha duas vezes.
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
    e.vincular(formandos, "nome_completo", turmas, "nome_turma", "codigo_turma_id", false);
    e.vincular(outros, "turma_codigo", turmas, "codigo", "codigo_turma_id");

    auto aviso = avisoDesfazerCarga(e.banco, turmas);
    ASSERT_TRUE(aviso) << aviso.error().mensagem;
    EXPECT_EQ(aviso->carga, "Turmas");
    ASSERT_EQ(aviso->dependentes.size(), 2u);
    EXPECT_EQ(aviso->dependentes[0].jobId, formandos);
    EXPECT_EQ(aviso->dependentes[0].registros,
              3);  // linhas 2, 3 e 4 (ok, pendente, erro com o id como texto)
    EXPECT_EQ(aviso->dependentes[1].jobId, outros);
    EXPECT_EQ(aviso->dependentes[1].registros, 1);
    EXPECT_EQ(
        mensagemAvisoDesfazer(*aviso),
        "3 registros de Formandos apontam para registros de Turmas criados por esta carga; 1 "
        "registro de "
        "Formandos da segunda chamada aponta para registros de Turmas criados por esta carga");

    // A dependente não é referência de ninguém; um job fora de espaço também não.
    for (const auto job : {formandos, semVinculo}) {
        SCOPED_TRACE(job);
        auto vazio = avisoDesfazerCarga(e.banco, job);
        ASSERT_TRUE(vazio);
        EXPECT_TRUE(vazio->vazio());
        EXPECT_EQ(mensagemAvisoDesfazer(*vazio), "");
    }
    const auto solto = *criarJob(e.banco, Json{{"destino", "turmas"}, {"tenant_id", 1}});
    EXPECT_TRUE(avisoDesfazerCarga(e.banco, solto)->vazio());
}

// Uma referência que ainda não criou nada não tem para onde apontar.
TEST(AvisoDesfazer, ReferenciaSemIdsCriadosNaoAvisa) {
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}});
    const auto formandos = e.carga("formandos", {{formandoNaTurma(1, 10), "cpf:1"}});
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
    EXPECT_TRUE(avisoDesfazerCarga(e.banco, turmas)->vazio());
}
