// Entradas de mapeamento e origens de valor: ida e volta pelo JSON guardado,
// padrões do editor e leitura tolerante de JSON estragado.
#include <gtest/gtest.h>

#include "mapeamento/mapeamento.hpp"

namespace {

// The comparison happens on JSON: m is written, read and written again. A test using this helper
// sees a difference only if it shows up in the saved form, so a member that paraJson leaves out
// would go unnoticed here.
Json idaEVolta(const Mapeamento& m) { return paraJson(mapeamentoDeJson(paraJson(m))); }

}  // namespace

TEST(OrigemValorJson, CadaTipoVaiEVoltaComSeusMembros) {
    // The right-hand column is the stored format, so changing a key or a type name here means that
    // mappings already saved would no longer match. The pair {0, 2, 2} shows that repeated indices
    // are kept, and condicional({}) that an absent senao adds no member.
    const std::vector<std::pair<OrigemValor, const char*>> casos = {
        {OrigemValor::coluna(3), R"({"tipo":"coluna","indice":3})"},
        {OrigemValor::constante(" x "), R"({"tipo":"constante","valor":" x "})"},
        {OrigemValor::concatenar({0, 2, 2}, ", "), R"({"tipo":"concat","indices":[0,2,2],"separador":", "})"},
        {OrigemValor::fatiar(1, ",", -1), R"({"tipo":"fatia","indice":1,"separador":",","parte":-1})"},
        {OrigemValor::deExpressao("{A} + 1"), R"({"tipo":"expressao","expressao":"{A} + 1"})"},
        {OrigemValor::condicional({{2, "vazio", "", "Pendente"}, {2, "igual", "PAGO", "Quitado"}}, "Outro"),
         R"({"tipo":"condicional","regras":[{"indice":2,"operador":"vazio","valor":"","entao":"Pendente"},)"
         R"({"indice":2,"operador":"igual","valor":"PAGO","entao":"Quitado"}],"senao":"Outro"})"},
        {OrigemValor::condicional({}), R"({"tipo":"condicional","regras":[]})"},
        {OrigemValor::naoImportar(), R"({"tipo":"vazio"})"},
    };
    // Two checks are needed. The first pins the exact saved shape; the second reads that shape and
    // writes it again. With the round trip alone, a key misspelled in both writer and reader would
    // still pass.
    for (const auto& [origem, esperado] : casos) {
        const Json j = paraJson(origem);
        EXPECT_EQ(j, Json::parse(esperado)) << esperado;
        EXPECT_EQ(paraJson(origemValorDeJson(j)), j) << esperado;
    }
}

// A type this code does not know keeps its name when saved again, so it is not turned into
// "vazio". Its other members are not kept: "x":1 is gone from the output.
TEST(OrigemValorJson, TipoDesconhecidoVoltaComOMesmoTipo) {
    const OrigemValor o = origemValorDeJson(Json::parse(R"({"tipo":"planilha_externa","x":1})"));
    EXPECT_EQ(o.tipo, TipoOrigem::desconhecido);
    EXPECT_EQ(paraJson(o), Json::parse(R"({"tipo":"planilha_externa"})"));
}

TEST(OrigemValorJson, MembrosAusentesOuErradosFicamComPadraoDoEditor) {
    // A concat without indices reads as the editor's starting state, one index 0 and a space as
    // separator, not as an empty list.
    const OrigemValor concat = origemValorDeJson(Json::parse(R"({"tipo":"concat"})"));
    EXPECT_EQ(concat.indices, std::vector<std::int64_t>{0});
    EXPECT_EQ(concat.separador, " ");
    // Wrong types are not converted: the index "2" is a string and the part 1.5 is not whole, so
    // both fall back to 0. The separator is simply absent and becomes a space.
    const OrigemValor fatia = origemValorDeJson(Json::parse(R"({"tipo":"fatia","indice":"2","parte":1.5})"));
    EXPECT_EQ(fatia.indice, 0);
    EXPECT_EQ(fatia.parte, 0);
    EXPECT_EQ(fatia.separador, " ");
    // A number written as 4.0 has no fraction and is accepted as index 4, unlike the 1.5 above.
    EXPECT_EQ(origemValorDeJson(Json::parse(R"({"tipo":"coluna","indice":4.0})")).indice, 4);
    // Input that is not an object, or an object without a type, reads as an empty origin instead
    // of failing.
    EXPECT_EQ(origemValorDeJson(Json(42)).tipo, TipoOrigem::vazio);
    EXPECT_EQ(origemValorDeJson(Json::parse("{}")).tipo, TipoOrigem::vazio);
    EXPECT_EQ(OrigemValor::padraoDoEditor(TipoOrigem::condicional).senao, std::optional<std::string>(""));
    EXPECT_EQ(rotuloTipoOrigem(TipoOrigem::condicional), "Condicional (se… então…)");
    EXPECT_EQ(tipoOrigemDeChave("fatia"), TipoOrigem::fatia);
}

TEST(MapeamentoJson, EntradaCompletaVaiEVolta) {
    Mapeamento m;
    m.campo = "situacao";
    m.origem = OrigemValor::coluna(2);
    // The two treatments differ in their optional active flag. With nullopt the JSON gets no
    // "ativo" member; with false it gets one, as the expected text below shows.
    m.transformacoes = {Tratativa{"trim", Json::object(), std::nullopt},
                        Tratativa{"data_formato", Json{{"saida", "iso"}, {"ordem", "auto"}}, false}};
    m.confianca = 0.847;
    m.ativo = false;
    m.dePara = TabelaDePara{{"Ativo", "aprovado"}, {"Zeta", "z"}, {"Alfa", "a"}};
    m.nomeColuna = "Situação";
    const Json j = paraJson(m);
    // Comparing the dumped text also pins the order of the members and the way 0.847 is printed,
    // which the comparison of values is not meant to show.
    EXPECT_EQ(j.dump(),
              R"({"campo":"situacao","origem":{"tipo":"coluna","indice":2},"transformacoes":[)"
              R"({"tipo":"trim","params":{}},{"tipo":"data_formato","params":{"saida":"iso","ordem":"auto"},"ativo":false}],)"
              R"("confianca":0.847,"ativo":false,"dePara":{"Ativo":"aprovado","Zeta":"z","Alfa":"a"},)"
              R"("nomeColuna":"Situação"})");
    EXPECT_EQ(idaEVolta(m), j);
    // A ordem da tabela dePara é a da escrita.
    EXPECT_EQ(mapeamentoDeJson(j).dePara->at(1).first, "Zeta");
}

TEST(MapeamentoJson, EntradaMinimaNaoGanhaMembrosOpcionais) {
    Mapeamento m;
    m.campo = "nome";
    const Json j = paraJson(m);
    EXPECT_EQ(j.dump(), R"({"campo":"nome","origem":{"tipo":"vazio"},"transformacoes":[]})");
    const Mapeamento lido = mapeamentoDeJson(j);
    // Both checks are about absence: confianca and ativo are optionals, and an entry that says
    // nothing about being active counts as active. Replacing estaAtivo() with a plain test of
    // ativo would switch off such entries.
    EXPECT_FALSE(lido.confianca);
    EXPECT_FALSE(lido.ativo);
    EXPECT_TRUE(lido.estaAtivo());
    EXPECT_FALSE(lido.estaMapeado());
}

TEST(MapeamentoJson, SalvoTrazNomesDasColunas) {
    const std::vector<std::string> cabecalhos{"Nome", "E-mail", "Sobrenome"};
    // With three headers, index 1 has a name while 9 and 7 lie past the end. A single column out
    // of range gives a null name, but inside a concat it gives an empty string, so the names stay
    // lined up with the indices {0, 7, 2}.
    Mapeamento coluna{.campo = "email", .origem = OrigemValor::coluna(1)};
    Mapeamento alem{.campo = "x", .origem = OrigemValor::coluna(9)};
    Mapeamento concat{.campo = "nome", .origem = OrigemValor::concatenar({0, 7, 2})};
    Mapeamento constante{.campo = "k", .origem = OrigemValor::constante("1")};

    EXPECT_EQ(paraJsonSalvo(mapeamentoParaTemplate(coluna, cabecalhos))["nomeColuna"], "E-mail");
    EXPECT_TRUE(paraJsonSalvo(mapeamentoParaTemplate(coluna, cabecalhos))["nomesColunas"].is_null());
    EXPECT_TRUE(paraJsonSalvo(mapeamentoParaTemplate(alem, cabecalhos))["nomeColuna"].is_null());
    EXPECT_EQ(paraJsonSalvo(mapeamentoParaTemplate(concat, cabecalhos))["nomesColunas"],
              Json::parse(R"(["Nome","","Sobrenome"])"));
    const Json k = paraJsonSalvo(mapeamentoParaTemplate(constante, cabecalhos));
    EXPECT_TRUE(k["nomeColuna"].is_null());
    EXPECT_TRUE(k["nomesColunas"].is_null());
    // Lido de volta, null vira ausente.
    EXPECT_FALSE(mapeamentoDeJson(k).nomeColuna);
}

TEST(MapeamentoJson, ListaIgnoraItensQueNaoSaoObjetos) {
    // The 3 and the null are skipped without leaving a gap, so entry "b" lands at position 1 of
    // the result.
    const auto lista = mapeamentosDeJson(Json::parse(R"([{"campo":"a"}, 3, null, {"campo":"b","dePara":{"1":2,"x":null}}])"));
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[1].campo, "b");
    // Valor numérico vira texto; valor nulo fica de fora.
    EXPECT_EQ(*lista[1].dePara, (TabelaDePara{{"1", "2"}}));
    // A lone object at the root is not taken as a list of one; the result is empty.
    EXPECT_TRUE(mapeamentosDeJson(Json::parse(R"({"campo":"a"})")).empty());
    // The search returns a pointer into the list passed in, so it is valid only while that list
    // lives and is not reallocated. A missing field gives nullptr.
    EXPECT_EQ(acharMapeamento(lista, "b"), &lista[1]);
    EXPECT_EQ(acharMapeamento(lista, "c"), nullptr);
}
