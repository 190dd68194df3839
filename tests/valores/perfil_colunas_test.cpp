// Perfil das colunas de uma pasta de trabalho: as células de número têm a marca de
// como foram escritas, e o perfil não adivinha os separadores delas.
#include <gtest/gtest.h>

#include <filesystem>

#include "origem/grade.hpp"
#include "valores/perfil_colunas.hpp"

TEST(PerfilColunas, CelulasDeNumeroPelaMarca) {
    const auto dados = std::filesystem::path(DIR_RAIZ) / "tests/importacao/dados/numeros";
    for (const char* arquivo : {"regras.xlsx", "regras.xlsb", "regras.xls", "regras.ods"}) {
        SCOPED_TRACE(arquivo);
        ConfigOrigem config;
        config.caminho = (dados / arquivo).string();
        config.formato = "planilha";
        auto grade = abrirOrigem(config);
        ASSERT_TRUE(grade) << grade.error().mensagem;
        auto perfil = perfilarGrade(**grade);
        ASSERT_TRUE(perfil);
        ASSERT_EQ(perfil->colunas.size(), 5u);
        EXPECT_EQ(perfil->colunas[2].tipo, TipoConteudo::numero);   // faturamento
        EXPECT_EQ(perfil->colunas[4].tipo, TipoConteudo::inteiro);  // faixa: "1,234" é mil duzentos e trinta e quatro
    }
    // Texto de pessoa continua adivinhado.
    const struct {
        const char* valor;
        SeparadorDecimal escrita;
        TipoConteudo tipo;
    } casos[] = {
        {"1,234", SeparadorDecimal::Ponto, TipoConteudo::inteiro},
        {"1,234.00", SeparadorDecimal::Ponto, TipoConteudo::numero},
        {"1.234", SeparadorDecimal::Virgula, TipoConteudo::inteiro},
        {"12,5%", SeparadorDecimal::Virgula, TipoConteudo::numero},
        {"1234", SeparadorDecimal::Adivinhar, TipoConteudo::inteiro},
        {"1,234", SeparadorDecimal::Adivinhar, TipoConteudo::numero},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(tipoDoValor(c.valor, c.escrita), c.tipo);
    }
}
