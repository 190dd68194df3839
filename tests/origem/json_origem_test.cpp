/*
 * Turns JSON into the flat text rows of a grid. Text is parsed, the array of records is located,
 * each record is flattened into name and value pairs, and the pairs are merged under one set of
 * columns. The tests follow that path, with JSON Lines as a second way in that reads one record
 * per line.
 */
#include <gtest/gtest.h>

#include "origem/json_origem.hpp"

namespace {
// The result is dereferenced unchecked, so pass valid JSON only.
Json j(const char* t) { return *analisarJson(t); }
ColunasAchatadas par(std::initializer_list<std::pair<std::string, std::string>> l) { return l; }
}  // namespace

TEST(LocalizarArray, ComESemCaminho) {
    auto doc = j(R"({"dados":{"registros":[{"a":1},{"a":2}]}})");
    // Without a path the nested array is not found, because the search does not descend into
    // "dados".
    EXPECT_TRUE(localizarArrayRegistros(doc, "").empty());
    EXPECT_EQ(localizarArrayRegistros(doc, "dados.registros").size(), 2u);
    // Empty path segments are ignored.
    EXPECT_EQ(localizarArrayRegistros(doc, ".dados..registros.").size(), 2u);
    EXPECT_TRUE(localizarArrayRegistros(doc, "dados.nada").empty());
    // The longer array "a" is passed over because it holds numbers, not objects.
    EXPECT_EQ(localizarArrayRegistros(j(R"({"a":[1,2,3],"b":[{"x":1}]})"), "").size(), 1u);
    // A size of 2 shows that the first match, "a", is not simply taken.
    EXPECT_EQ(localizarArrayRegistros(j(R"({"a":[{}],"b":[{},{}],"c":[[],[]]})"), "").size(), 2u);
    EXPECT_EQ(localizarArrayRegistros(j(R"({"l":[[{"x":1}],[]]})"), "l.0").size(), 1u);
    EXPECT_EQ(localizarArrayRegistros(j("[1,2]"), "").size(), 2u);
    EXPECT_TRUE(localizarArrayRegistros(j("7"), "").empty());
}

TEST(AchatarJson, RegrasDeNomeEValor) {
    EXPECT_EQ(achatarJson(j(R"({"id":1,"tags":["x","y"],"end":{"uf":"SP"},"ativo":true})")),
              par({{"id", "1"}, {"tags", "x, y"}, {"end.uf", "SP"}, {"ativo", "Sim"}}));
    EXPECT_EQ(achatarJson(j(R"({"itens":[{"q":2},{"q":3}]})")),
              par({{"itens[0].q", "2"}, {"itens[1].q", "3"}}));
    // Null and an empty array still produce a column, an empty object produces none, and a null
    // inside a list leaves an empty piece before the comma.
    EXPECT_EQ(achatarJson(j(R"({"v":null,"w":[],"o":{},"m":[null,true,1.50,"t"]})")),
              par({{"v", ""}, {"w", ""}, {"m", ", true, 1.5, t"}}));
    EXPECT_EQ(achatarJson(j("5")), par({{"", "5"}}));
    EXPECT_EQ(achatarJson(j("[1,2]")), par({{"", "1, 2"}}));
    EXPECT_EQ(achatarJson(j("[{\"a\":1}]")), par({{"[0].a", "1"}}));
    EXPECT_TRUE(achatarJson(j("null")).empty());
    // Numbers print as JavaScript would print a double: digits beyond its precision become zeros.
    EXPECT_EQ(achatarJson(j(R"({"n":1e21,"f":false,"g":12345678901234567890})")),
              par({{"n", "1e+21"}, {"f", "Não"}, {"g", "12345678901234567000"}}));
}

TEST(AchatarJson, OrdemDosMembros) {
    // Índices canônicos primeiro, em ordem numérica; repetido fica na 1ª posição com o último valor.
    EXPECT_EQ(achatarJson(j(R"({"b":1,"10":2,"a":3,"2":4,"01":5,"b":6})")),
              par({{"2", "4"}, {"10", "2"}, {"b", "6"}, {"a", "3"}, {"01", "5"}}));
    // 4294967294 (2^32 - 2) is the largest array index in JavaScript, so the next number is
    // ordered as a plain name.
    EXPECT_EQ(achatarJson(j(R"({"4294967295":1,"4294967294":2})")),
              par({{"4294967294", "2"}, {"4294967295", "1"}}));
}

TEST(RegistrosParaGrade, UniaoDeColunas) {
    auto g = registrosParaGrade({j(R"({"a":1})"), j(R"({"b":2})")});
    EXPECT_EQ(g.cabecalhos, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g.linhas, (std::vector<std::vector<std::string>>{{"1", ""}, {"", "2"}}));
}

TEST(JsonLinhas, LinhasInvalidasSaoContadas) {
    auto r = lerJsonLinhas("{\"a\":1}\r\n\n{\"a\":2}\n{quebrado\n  \n");
    EXPECT_EQ(r.registros.size(), 2u);
    // Blank lines are not invalid but do count, which makes the broken line number 4.
    EXPECT_EQ(r.invalidas, (std::vector<std::size_t>{4}));
}

TEST(AnalisarJson, ErrosComMensagem) {
    auto r = analisarJson("{\"a\":");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem.rfind("JSON inválido: ", 0), 0u);
    std::string fundo(100000, '[');
    r = analisarJson(fundo);
    ASSERT_FALSE(r);
    // The text is also unclosed, yet nesting must be the error reported: depth is checked before
    // the end is reached.
    EXPECT_NE(r.error().mensagem.find("aninhamento"), std::string::npos);
    // Exactly the maximum depth is still accepted.
    std::string ok(kProfundidadeMaximaJson, '[');
    ok += std::string(kProfundidadeMaximaJson, ']');
    EXPECT_TRUE(analisarJson(ok));
    EXPECT_TRUE(analisarJson(R"({"s":"[[[[\"{{"})"));  // colchetes dentro de texto não contam
}
