// Leitura das tabelas de texto do catálogo: a notação e a recusa de tabelas malformadas.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogo/leitura_tabelas.hpp"

// Feeds short inline tables to the two catalogue text readers and checks the structures they
// build, then feeds them broken tables and expects std::logic_error. A field table yields one
// entry per destination with its fields in written order. A destination table opens a group with
// "==" and then describes one destination per row, with cells split by "|".
TEST(LeituraTabelas, NotacaoDeCampos) {
    const auto t = lerTabelaCampos("d (3): a cpf * aux; b texto sens ≤255; c cpf_cnpj\n");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].destino, "d");
    ASSERT_EQ(t[0].campos.size(), 3u);
    const auto& a = t[0].campos[0];
    // The marks may follow the type freely: "*" makes the field required and "aux" auxiliary.
    // Flags not written stay off, and the size limit stays empty.
    EXPECT_TRUE(a.obrigatorio && a.auxiliar && !a.sensivel && !a.tamanhoMax);
    EXPECT_EQ(a.tipo, TipoCampo::cpf);
    const auto& b = t[0].campos[1];
    EXPECT_TRUE(!b.obrigatorio && b.sensivel);
    EXPECT_EQ(b.tamanhoMax, 255);
    EXPECT_EQ(t[0].campos[2].tipo, TipoCampo::cpfCnpj);
}

TEST(LeituraTabelas, NotacaoDeDestinos) {
    const auto t = lerTabelaDestinos(
        "== M\n"
        "x | X | Desc | turma: opcional TurmaId | chaves: a+b or c | rotas: sem excluir | aviso: Cuidado: sim.\n");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].grupo, "M");
    EXPECT_EQ(t[0].escopo->turma, ExigenciaTurma::opcional);
    EXPECT_EQ(t[0].escopo->campoTurma, "TurmaId");
    // "+" joins the columns of one composite key and "or" starts an alternative key, so "a+b or c"
    // gives {a, b} and {c}.
    EXPECT_EQ(t[0].chavesNaturais, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
    EXPECT_FALSE(t[0].endpoints.excluir);
    EXPECT_TRUE(t[0].endpoints.atualizar);
    // The first colon ends the attribute name; later ones belong to the value.
    EXPECT_EQ(t[0].aviso, "Cuidado: sim.");
}

TEST(LeituraTabelas, TabelaMalformadaEhDefeito) {
    // One defect per table: wrong count, unknown type, unknown mark, non-numeric limit, missing
    // count, missing type.
    for (const char* campos : {"d (2): a texto\n", "d (1): a textinho\n", "d (1): a texto obrig\n",
                               "d (1): a texto ≤x\n", "d: a texto\n", "d (1): a\n"}) {
        EXPECT_THROW(lerTabelaCampos(campos), std::logic_error) << campos;
    }
    for (const char* destinos : {"x | X | D\n", "== M\nx | X\n", "== M\nx | X | D | turma: talvez t\n",
                                 "== M\nx | X | D | rotas: sem tudo\n", "== M\nx | X | D | cor: azul\n"}) {
        EXPECT_THROW(lerTabelaDestinos(destinos), std::logic_error) << destinos;
    }
}
