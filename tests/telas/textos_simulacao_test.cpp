// Os textos do passo Simulação, sem janela: botões, duração, valores sem
// vínculo, linhas de um grupo, chips de mudança e a comparação.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "telas/assistente/textos_simulacao.hpp"

TEST(TextosSimulacao, BotoesEPercentual) {
    EXPECT_EQ(textoBotaoSimular(false, false, 0), "Iniciar simulação");
    EXPECT_EQ(textoBotaoSimular(true, false, 0), "Simular de novo");
    // While the simulation runs, the progress text wins over "Simular de novo", even though the
    // first flag is also true; the percentage shows up only in this state.
    EXPECT_EQ(textoBotaoSimular(true, true, 42), "Simulando… 42%");
    EXPECT_EQ(textoBotaoConferir(false, false), "Conferir agora");
    EXPECT_EQ(textoBotaoConferir(true, false), "Conferir de novo");
    EXPECT_EQ(textoBotaoConferir(true, true), "Conferindo…");
    struct Caso {
        std::int64_t feitas, total;
        int percentual;
    };
    // The edges of the calculation: 0 of 0 gives 0 with no division, 5 of 3 is held at 100, and
    // the rest round to the nearest whole number. So 999999 of 1000000 already reads 100 before
    // the end, and 2000 of 1000000 (0.2%) still reads 0.
    for (const Caso c : {Caso{0, 0, 0}, Caso{1, 3, 33}, Caso{2, 3, 67}, Caso{5, 3, 100}, Caso{999999, 1000000, 100},
                         Caso{2000, 1000000, 0}}) {
        SCOPED_TRACE(std::to_string(c.feitas) + "/" + std::to_string(c.total));
        EXPECT_EQ(percentualSimulacao(c.feitas, c.total), c.percentual);
    }
}

TEST(TextosSimulacao, DuracaoOcorrenciasELinhas) {
    // Milliseconds become seconds with one decimal: 1250 is 1.25 and the half goes up to 1,3.
    // Times above a minute stay in seconds, as 61234 shows.
    EXPECT_EQ(rotuloLinhasAnalisadas(1250), "Linhas analisadas em 1,3s");
    EXPECT_EQ(rotuloLinhasAnalisadas(40), "Linhas analisadas em 0,0s");
    EXPECT_EQ(rotuloLinhasAnalisadas(61234), "Linhas analisadas em 61,2s");
    EXPECT_EQ(textoOcorrencias(1), "1 linha");
    EXPECT_EQ(textoOcorrencias(1234), "1.234 linhas");
    EXPECT_EQ(textoCorrigiveis(3), "3 corrigível(is) automaticamente");
    EXPECT_EQ(tituloProblemas(2), "Problemas encontrados (2 tipos)");
    EXPECT_EQ(tituloCorrecoes(1500, 1200), "Correções aplicadas automaticamente (1.500 em 1.200 linha(s))");
    GrupoProblema g;
    g.linhas = {2, 5, 9};
    g.ocorrencias = 3;
    // Three stored lines for three occurrences: the list is complete and ends without an ellipsis.
    EXPECT_EQ(textoLinhasGrupo(g), "Linhas: 2, 5, 9");
    g.ocorrencias = 40;  // só as 25 primeiras são guardadas
    EXPECT_EQ(textoLinhasGrupo(g), "Linhas: 2, 5, 9…");
}

TEST(TextosSimulacao, SemVinculoChipsEComparacao) {
    const Destino& formandos = *acharDestino(catalogoEmbutido(), "formandos");
    PendentesCampo p{"curso", {"A", "B", "C"}};
    // The label is read from the catalogue, so rewording it there does not break these checks.
    const std::string rotulo = acharCampo(formandos, "curso")->rotulo;
    EXPECT_EQ(linhaSemVinculo(p, formandos), rotulo + ": A, B, C");
    p.valores = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    // Twelve values: the first ten are written out and the other two are only counted.
    EXPECT_EQ(linhaSemVinculo(p, formandos), rotulo + ": a, b, c, d, e, f, g, h, i, j e mais 2");
    p.campo = "sem_rotulo";
    p.valores = {"x"};
    // When the destination has no such field, the key itself stands in for the label.
    EXPECT_EQ(linhaSemVinculo(p, formandos), "sem_rotulo: x");

    // A missing old value and an empty one read the same.
    EXPECT_EQ(chipMudanca(std::nullopt, "novo"), "(vazio) → novo");
    EXPECT_EQ(chipMudanca(std::string(), "novo"), "(vazio) → novo");
    EXPECT_EQ(chipMudanca(std::string("velho"), "novo"), "velho → novo");
    // The limit counts characters, not bytes: "á" takes two bytes in UTF-8, yet four letters are
    // kept on both sides. The next check shows that a text of exactly four is not cut.
    EXPECT_EQ(chipMudanca(std::string("abcdefgh"), "ábcdefgh", 4), "abcd… → ábcd…");
    EXPECT_EQ(chipMudanca(std::string("abcd"), "x", 4), "abcd → x");
    // The count is not printed; it only chooses between "nothing would change" and "everything
    // would be created".
    EXPECT_EQ(textoSemMudancas(2), "Os registros existentes já estão iguais à planilha: nada seria alterado.");
    EXPECT_EQ(textoSemMudancas(0), "Nenhum registro da planilha existe no sistema: tudo seria criado.");
    // No notice when the sample covers all the existing records.
    EXPECT_EQ(textoAmostraComparada(1000, 1000), std::nullopt);
    EXPECT_EQ(textoAmostraComparada(1500, 1000),
              "A comparação detalhada usa os primeiros 1.000 registros existentes. A execução vale para todos, com as "
              "mesmas regras de campo escolhidas aqui.");

    RegrasImportacao r;
    EXPECT_FALSE(mostraComparacao(formandos, r));  // criar, repetidos ignorados
    r.aoDuplicar = AoDuplicar::atualizar;
    EXPECT_TRUE(mostraComparacao(formandos, r));
    // Back to the defaults, so that upsert is tested alone, without the duplicate option set
    // above.
    r = {};
    r.modo = ModoImportacao::upsert;
    EXPECT_TRUE(mostraComparacao(formandos, r));
    Destino semValores = formandos;
    // The rules still ask for upsert, so only the absence of this endpoint can turn the comparison
    // off. The change is made on a copy, leaving the catalogue as it was.
    semValores.endpoints.valores.reset();
    EXPECT_FALSE(mostraComparacao(semValores, r));

    ResultadoLinha linha;
    linha.numeroLinha = 7;
    EXPECT_EQ(rotuloLinhaAmostra(linha), "Linha 7");
    linha.problemas.push_back(Problema{.campo = "cpf", .severidade = Severidade::erro});
    EXPECT_EQ(rotuloLinhaAmostra(linha), "Linha 7 (com erro)");
    EXPECT_EQ(jsonDoPayload(Json{{"a", 1}}), "{\n  \"a\": 1\n}");
}
