// As regras de exibição da seção Conciliação, sem janela: a tabela das tags,
// o resumo de um payload, o texto do editor, os textos da checagem e o que
// cada estado do espaço permite.
#include <gtest/gtest.h>

#include "telas/conciliacao/regras_conciliacao.hpp"

TEST(RegrasConciliacao, TagDeCadaStatus) {
    struct Caso {
        const char* status;
        const char* rotulo;
        TomStatus tom;
    };
    // The match is on the exact text: "pronta" gives "Pronta", "pronto" gives "Preparada" and
    // "pendente" gives "Pronto", while "concluida" and "concluido" share one label. Similar
    // spellings cannot be merged.
    const Caso casos[] = {
        {"rascunho", "Rascunho", TomStatus::info},
        {"pronta", "Pronta", TomStatus::ok},
        {"pronto", "Preparada", TomStatus::ok},
        {"importando", "Importando", TomStatus::alerta},
        {"executando", "Executando", TomStatus::alerta},
        {"concluida", "Concluída", TomStatus::ok},
        {"concluido", "Concluída", TomStatus::ok},
        {"erro", "Erro", TomStatus::erro},
        {"pendente", "Pronto", TomStatus::ok},
        {"ignorado", "Ignorado", TomStatus::info},
        {"duplicado", "Duplicado", TomStatus::alerta},
        {"ok", "Importado", TomStatus::ok},
        // Fora da tabela: o próprio texto, no tom info.
        {"pausado", "pausado", TomStatus::info},
        {"validando", "validando", TomStatus::info},
    };
    for (const auto& c : casos) {
        // All cases share one assertion, so the trace is what names the status that failed.
        SCOPED_TRACE(c.status);
        EXPECT_EQ(tagDeStatus(c.status), (TagStatus{c.rotulo, c.tom}));
    }
}

// The fields are filled one at a time and the earlier ones stay set, so each check proves
// precedence: `destinoNome` wins over `destino`, which wins over the number in `jobId`.
TEST(RegrasConciliacao, NomeDaCarga) {
    Carga c;
    c.jobId = 7;
    EXPECT_EQ(nomeDaCarga(c), "Carga 7");
    c.destino = "turmas";
    EXPECT_EQ(nomeDaCarga(c), "turmas");
    c.destinoNome = "Turmas";
    EXPECT_EQ(nomeDaCarga(c), "Turmas");
}

TEST(RegrasConciliacao, ResumoETextoDoEditor) {
    // As cinco primeiras entradas, na ordem guardada; número e null pelo texto.
    EXPECT_EQ(resumoDoPayload(R"({"a":"x","b":2,"c":null,"d":true,"e":1.5,"f":"fora"})"),
              "a: x · b: 2 · c:  · d: true · e: 1.5");
    // The last three are valid JSON but not objects, and they get the same text as the malformed
    // one.
    for (const char* invalido : {"{oops", "[1,2]", "42", "\"texto\""}) {
        SCOPED_TRACE(invalido);
        EXPECT_EQ(resumoDoPayload(std::string(invalido)), "JSON inválido");
    }
    // An absent payload gives an empty summary, distinct from an invalid one.
    EXPECT_EQ(resumoDoPayload(std::nullopt), "");
    // Indentado com dois espaços; cru quando não é JSON.
    EXPECT_EQ(textoParaEditor(R"({"nome":"Ana","cpf":"1"})"),
              "{\n  \"nome\": \"Ana\",\n  \"cpf\": \"1\"\n}");
    EXPECT_EQ(textoParaEditor(std::string("{oops")), "{oops");
}

TEST(RegrasConciliacao, TextosDaChecagem) {
    AnaliseConciliacao a;
    a.cargas = 2;
    a.prontos = 3;
    EXPECT_EQ(mensagemBloqueio(a), std::nullopt);  // nada a corrigir e nada pronto: nenhuma caixa
    a.erros = 1;
    a.payloadsInvalidos = 1;
    a.pendenciasVinculo = 1234;
    a.duplicadosEntreCargas = 1;
    // The 2 records are 1 error plus 1 invalid payload, the same sum that `comErro` returns below.
    // Thousands are grouped with a dot, so 1234 reads 1.234.
    EXPECT_EQ(mensagemBloqueio(a),
              "A importação está bloqueada: corrija 2 registro(s), 1.234 vínculo(s) e 1 "
              "duplicidade(s) entre cargas.");
    EXPECT_EQ(comErro(a), 2);
    AnaliseConciliacao pronta;
    pronta.pronta = true;
    EXPECT_EQ(mensagemBloqueio(pronta), std::nullopt);

    AnaliseVinculo v;
    v.conciliados = 1500;
    EXPECT_EQ(resultadoDoVinculo(v).texto, "1.500 conciliados");
    EXPECT_FALSE(resultadoDoVinculo(v).pendente);
    // Missing and ambiguous links add up, 2 + 1 = 3, and any pending one replaces the text of the
    // 1500 reconciled, which are still set here.
    v.ausentes = 2;
    v.ambiguos = 1;
    EXPECT_EQ(resultadoDoVinculo(v).texto, "3 pendência(s)");
    EXPECT_TRUE(resultadoDoVinculo(v).pendente);

    BloqueiosCarga b;
    b.carga = "Formandos";
    b.total = 2;
    // `total` counts all the blocked rows and `linhas` holds the ones at hand. With 2 of 2 the
    // title has no suffix; with 1200 against 2 it says that only the first 2 are shown.
    b.linhas.resize(2);
    EXPECT_EQ(textoTituloBloqueios(b), "Formandos · 2 linha(s) bloqueiam a importação");
    b.total = 1200;
    EXPECT_EQ(textoTituloBloqueios(b),
              "Formandos · 1.200 linha(s) bloqueiam a importação (mostrando as primeiras 2)");
}

TEST(RegrasConciliacao, PermissoesPorEstado) {
    struct Caso {
        const char* status;
        bool importando, pronta;
        std::size_t cargas;
        // The braces in the table fill this struct in the order its fields are declared, so
        // reordering those fields changes what every row expects.
        PermissoesArea esperado;
    };
    // An import in progress overrides the status: "pronta" goes from five permissions to none. For
    // "concluida" the `pronta` flag makes no difference, as its two rows expect the same.
    const Caso casos[] = {
        {"rascunho", false, false, 0, {true, true, false, true, false}},
        {"rascunho",
         false,
         false,
         1,
         {true, true, false, true, false}},  // uma carga: sem "Novo vínculo"
        {"pronta", false, true, 2, {true, true, true, true, true}},
        {"erro", false, true, 2, {true, true, true, true, true}},  // importável de novo
        {"pronta", true, true, 2, {false, false, false, false, false}},
        {"concluida", false, true, 2, {true, false, false, false, false}},  // só leitura
        {"concluida", false, false, 2, {true, false, false, false, false}},
    };
    for (const auto& c : casos) {
        // The two "rascunho" rows differ only in the number of loads and the two "pronta" rows
        // only in `importando`, so the status alone would not tell which one failed.
        SCOPED_TRACE(std::string(c.status) + (c.importando ? " importando" : "") +
                     " cargas=" + std::to_string(c.cargas));
        const auto p = permissoesDaArea(c.status, c.importando, c.pronta, c.cargas);
        // Compared field by field, so a failure names the permission and the remaining ones are
        // still checked.
        EXPECT_EQ(p.conferir, c.esperado.conferir);
        EXPECT_EQ(p.adicionarCarga, c.esperado.adicionarCarga);
        EXPECT_EQ(p.importar, c.esperado.importar);
        EXPECT_EQ(p.alterar, c.esperado.alterar);
        EXPECT_EQ(p.novoVinculo, c.esperado.novoVinculo);
    }
}
