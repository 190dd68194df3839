/*
 * Fixes the behaviour of the spreadsheet-like formula language and of the conditions applied to
 * cells. Most formula checks go through two helpers: one builds a row that can be read by header
 * or by position, the other evaluates and folds failures into the text, so values and messages are
 * compared alike. Other checks call the compile, validate and evaluate functions directly, to
 * cover reuse across rows and the limits on size and nesting.
 */
#include <gtest/gtest.h>

#include "valores/condicao.hpp"
#include "valores/expressao.hpp"

namespace {

// Stores each cell twice, under its header and in porIndice, because {Nome} and {1} are separate
// ways to reach it. The order of the pairs is the column order.
ContextoExpressao linha(const std::vector<std::pair<std::string, std::string>>& celulas) {
    ContextoExpressao c;
    for (const auto& [cab, valor] : celulas) {
        c.definirColuna(cab, valor);
        c.porIndice.push_back(valor);
    }
    return c;
}

// A failure becomes text starting with "ERRO: ", so one string comparison covers both outcomes.
std::string avaliar(std::string_view expressao, const ContextoExpressao& c = {}) {
    const auto r = avaliarExpressao(expressao, c);
    return r ? *r : "ERRO: " + r.error().mensagem;
}

TEST(Expressao, OperadoresEConversoes) {
    EXPECT_EQ(avaliar("{Quantidade} * {Preço}", linha({{"Quantidade", "3"}, {"Preço", "12,50"}})), "37.5");
    EXPECT_EQ(avaliar("{A} + {B}", linha({{"A", "12"}, {"B", "3"}})), "15");
    // + adds only when both sides read as numbers; otherwise it joins the texts. The other
    // arithmetic operators take such text as 0, hence 'x' - 1 gives -1.
    EXPECT_EQ(avaliar("{A} + {B}", linha({{"A", "12"}, {"B", "abc"}})), "12abc");
    EXPECT_EQ(avaliar("\"R$ \" + {Valor}", linha({{"Valor", "10"}})), "R$ 10");
    EXPECT_EQ(avaliar("10 / 0"), "0");
    EXPECT_EQ(avaliar("10 % 0"), "0");
    EXPECT_EQ(avaliar("-7 % 3"), "-1");
    EXPECT_EQ(avaliar("10 / 4"), "2.5");
    EXPECT_EQ(avaliar("1 = 1"), "1");
    // Evaluation ends at the first complete expression and what follows is ignored. A single = is
    // no operator, so "1 = 1" also gives 1.
    EXPECT_EQ(avaliar("1 2"), "1");
    EXPECT_EQ(avaliar("{A} > 5", linha({{"A", "10"}})), "Sim");
    EXPECT_EQ(avaliar("'abc' < 'abd'"), "Sim");
    EXPECT_EQ(avaliar("'B' == 'b'"), "Sim");
    EXPECT_EQ(avaliar("(1 < 2) == 1"), "Sim");
    // A comparison equals 1 when compared, but shows as "Sim" and is joined as text by +.
    EXPECT_EQ(avaliar("(1 < 2) + 1"), "Sim1");
    // An unquoted number takes one decimal mark, so reading stops at the comma. Quoted text
    // follows the Brazilian form instead: '1.500,50' is 1500.5.
    EXPECT_EQ(avaliar("1.234,56"), "1.234");
    EXPECT_EQ(avaliar("2 + 3 * 4 - -1"), "15");
    EXPECT_EQ(avaliar("--2"), "2");
    EXPECT_EQ(avaliar("'1.500,50' * 2"), "3001");
    EXPECT_EQ(avaliar("' 1.5' + '2'"), "3.5");
    EXPECT_EQ(avaliar("'a-b-1' * 1"), "0");
    EXPECT_EQ(avaliar("   "), "");
    EXPECT_EQ(avaliar("'x' - 1"), "-1");
}

TEST(Expressao, ColunasPorNomeEPosicao) {
    ContextoExpressao c = linha({{"Nome", "Ana"}, {"NOME", "Bia"}, {"Idade", "30"}});
    // Headers that differ only in case resolve to the first one, while defining the very same
    // header again, as with X below, replaces its value.
    EXPECT_EQ(avaliar("{nome}", c), "Ana");
    EXPECT_EQ(avaliar("{ NOME }", c), "Ana");  // o primeiro cabeçalho igual sem caixa
    EXPECT_EQ(avaliar("{1}", c), "Ana");
    EXPECT_EQ(avaliar("{3}", c), "30");
    EXPECT_EQ(avaliar("{4}", c), "");
    // Positions start at 1; zero, a position past the end and an unknown name all give empty text
    // instead of a failure.
    EXPECT_EQ(avaliar("{0}", c), "");
    EXPECT_EQ(avaliar("{Outro}", c), "");
    ContextoExpressao repetido;
    repetido.definirColuna("X", "primeira");
    repetido.definirColuna("X", "segunda");
    EXPECT_EQ(avaliar("{x}", repetido), "segunda");
}

TEST(Expressao, Funcoes) {
    const ContextoExpressao c = linha({{"Pago", "SIM"}});
    EXPECT_EQ(avaliar("SE({Pago} == \"sim\"; \"Quitado\"; \"Pendente\")", c), "Quitado");
    EXPECT_EQ(avaliar("se(0; 'a')"), "");
    EXPECT_EQ(avaliar("SE('não'; 1; 2)"), "2");
    EXPECT_EQ(avaliar("SE(1; 2 > 1)"), "Sim");
    EXPECT_EQ(avaliar("ESQUERDA(\"abcdef\"; 2)"), "ab");
    // A negative count drops that many characters from the far end: ESQUERDA removes the last two,
    // DIREITA the first two.
    EXPECT_EQ(avaliar("ESQUERDA(\"abcdef\"; -2)"), "abcd");
    EXPECT_EQ(avaliar("ESQUERDA(\"abcdef\")"), "");
    EXPECT_EQ(avaliar("DIREITA(\"abcdef\"; 2)"), "ef");
    EXPECT_EQ(avaliar("DIREITA(\"abc\"; 0)"), "");
    EXPECT_EQ(avaliar("DIREITA(\"abcdef\"; -2)"), "cdef");
    EXPECT_EQ(avaliar("DIREITA(\"abc\"; 9)"), "abc");
    EXPECT_EQ(avaliar("EXT(\"abcdef\"; 2; 3)"), "bcd");
    // Position -1 becomes offset -2, counted from the end, so only "ef" is left of the three
    // characters asked for.
    EXPECT_EQ(avaliar("EXT(\"abcdef\"; -1; 3)"), "ef");
    EXPECT_EQ(avaliar("EXT(\"abcdef\"; 2)"), "");
    EXPECT_EQ(avaliar("EXT(\"abcdef\"; 2,9; 2,9)"), "bc");
    // Length is counted in UTF-16 units as in JS: four for the letters and two for the emoji.
    EXPECT_EQ(avaliar("TAMANHO('ação😀')"), "6");
    EXPECT_EQ(avaliar("CONCAT(1; 'a'; 2 > 1; SE(0; 1))"), "1aSim");
    EXPECT_EQ(avaliar("SUBSTITUIR('a-b-c'; '-'; '+')"), "a+b+c");
    EXPECT_EQ(avaliar("SUBSTITUIR('abc'; ''; '.')"), "a.b.c");
    EXPECT_EQ(avaliar("NUM('R$ 1.234,5')"), "1234.5");
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1. Halves round
    // towards positive infinity, which is why -2,5 becomes -2 and 2,5 becomes 3.
    EXPECT_EQ(avaliar("ARRED(1,005; 2)"), "1");
    EXPECT_EQ(avaliar("ARRED(2,5)"), "3");
    EXPECT_EQ(avaliar("ARRED(-2,5)"), "-2");
    EXPECT_EQ(avaliar("ABS(-3)"), "3");
    EXPECT_EQ(avaliar("MIN(3; '1,5'; 2)"), "1.5");
    EXPECT_EQ(avaliar("MAX()"), "-Infinity");
    EXPECT_EQ(avaliar("MIN()"), "Infinity");
    EXPECT_EQ(avaliar("VAZIO('  ')"), "Sim");
    EXPECT_EQ(avaliar("PADRAO(''; 'x')"), "x");
    EXPECT_EQ(avaliar("PADRAO('a'; 'x')"), "a");
    EXPECT_EQ(avaliar("SOMENTENUM('(11) 9876-5432')"), "1198765432");
    EXPECT_EQ(avaliar("MAIUSC('ação')"), "AÇÃO");
    EXPECT_EQ(avaliar("MINUSC('AÇÃO')"), "ação");
    EXPECT_EQ(avaliar("ARRUMAR('  a  ')"), "a");
    EXPECT_EQ(nomesFuncoesExpressao().size(), 18u);
    EXPECT_EQ(nomesFuncoesExpressao().front(), "SE");
    EXPECT_EQ(nomesFuncoesExpressao().back(), "SOMENTENUM");
}

TEST(Expressao, MensagensDeFalha) {
    EXPECT_EQ(avaliar("{Valor"), "ERRO: Referência de coluna sem '}' de fechamento.");
    EXPECT_EQ(avaliar("'abc"), "ERRO: Texto sem aspas de fechamento.");
    EXPECT_EQ(avaliar("SOMA(1;2)"), "ERRO: Função desconhecida: SOMA");
    EXPECT_EQ(avaliar("soma(1)"), "ERRO: Função desconhecida: soma");
    EXPECT_EQ(avaliar("1 +"), "ERRO: Expressão incompleta.");
    EXPECT_EQ(avaliar("*2"), "ERRO: Expressão incompleta.");
    EXPECT_EQ(avaliar(")"), "ERRO: Expressão incompleta.");
    EXPECT_EQ(avaliar("SE(1;)"), "ERRO: Expressão incompleta.");
    EXPECT_EQ(avaliar("(1 + 2"), "ERRO: Esperado ')' na expressão.");
    EXPECT_EQ(avaliar("SE(1; 2"), "ERRO: Esperado ')' na expressão.");
    EXPECT_EQ(avaliar("SE 1"), "ERRO: Esperado '(' na expressão.");
    // The part after a complete expression is not evaluated, yet it is still split into tokens, so
    // an open quote there fails the whole formula.
    EXPECT_EQ(avaliar("1 + 2 'aberto"), "ERRO: Texto sem aspas de fechamento.");
    EXPECT_EQ(validarExpressao("{A} * {2}", {"A", "B"}), std::nullopt);
    EXPECT_EQ(validarExpressao("{A} *", {"A"}), "Expressão incompleta.");
}

// Limits must answer with a message before deep nesting can exhaust the call stack. 199 levels
// still work, and function calls count as nesting too.
TEST(Expressao, EntradasHostisFalhamComMensagem) {
    const std::string parenteses = std::string(100000, '(') + "1" + std::string(100000, ')');
    const auto r = avaliarExpressao(parenteses, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "Expressão aninhada demais (mais de 200 níveis de parênteses).");
    const std::string chamadas = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "ABS(";
        return s + "1" + std::string(5000, ')');
    }();
    EXPECT_FALSE(avaliarExpressao(chamadas, {}));
    EXPECT_EQ(avaliar(std::string(199, '(') + "7" + std::string(199, ')')), "7");
    // Longas cadeias sem aninhamento não usam a pilha.
    std::string soma = "1";
    for (int i = 0; i < 100000; ++i) soma += "+1";
    EXPECT_EQ(avaliar(soma), "100001");
    // An odd number of minus signs leaves the value negative; chains like this are long but not
    // nested.
    EXPECT_EQ(avaliar(std::string(100001, '-') + "3"), "-3");
    // 10 << 20 is 10,485,760 characters, well over the limit of one million.
    const std::string literal = "'" + std::string(10 << 20, 'x') + "'";
    const auto grande = avaliarExpressao(literal, {});
    ASSERT_FALSE(grande);
    EXPECT_EQ(grande.error().mensagem, "Expressão longa demais (mais de 1.000.000 de caracteres).");
}

TEST(Expressao, CompiladaUmaVezAvaliadaEmMuitasLinhas) {
    const auto e = compilarExpressao("{1} & {2}");
    ASSERT_TRUE(e);  // "&" encerra a expressão
    EXPECT_EQ(e->avaliar(linha({{"a", "x"}, {"b", "y"}})), "x");
    const auto soma = compilarExpressao("NUM({1}) + NUM({2})");
    ASSERT_TRUE(soma);
    EXPECT_EQ(soma->avaliar(linha({{"a", "1"}, {"b", "2"}})), "3");
    // The row has no second column, so {2} is empty, NUM gives 0 and the sum is 10. The compiled
    // formula keeps nothing from the row before.
    EXPECT_EQ(soma->avaliar(linha({{"a", "10"}})), "10");
}

TEST(Condicao, OsDezOperadores) {
    EXPECT_TRUE(avaliarCondicao("  Pago ", "igual", "pago"));
    EXPECT_TRUE(avaliarCondicao("", "contem", ""));
    EXPECT_TRUE(avaliarCondicao("1.500,00", "maior", "1000"));
    // Text that is not a number counts as 0 in maior and menor, so "abc" is below 1.
    EXPECT_TRUE(avaliarCondicao("abc", "menor", "1"));
    EXPECT_TRUE(avaliarCondicao("ABC", "diferente", "ab"));
    EXPECT_TRUE(avaliarCondicao("Pagamento", "nao_contem", "x"));
    EXPECT_TRUE(avaliarCondicao("Pagamento", "comeca_com", "PAG"));
    EXPECT_TRUE(avaliarCondicao("Pagamento", "termina_com", "MENTO"));
    EXPECT_TRUE(avaliarCondicao("  ", "vazio", ""));
    EXPECT_TRUE(avaliarCondicao("x", "preenchido", ""));
    // An unknown operator answers false instead of failing.
    EXPECT_FALSE(avaliarCondicao("x", "outro", "x"));
    EXPECT_TRUE(avaliarCondicao("1,234.5", "maior", "1234"));
    const auto& ops = operadoresCondicao();
    // The positions checked here make the order of the operator list part of what must not change.
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(ops[0].rotulo, "é igual a");
    EXPECT_EQ(ops[3].chave, "nao_contem");
    EXPECT_EQ(ops[7].rotulo, "está preenchido");
    EXPECT_EQ(ops[9].rotulo, "é menor que");
}

}  // namespace
