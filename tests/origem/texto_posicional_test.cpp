/*
 * Checks fixed-width text, from finding the columns to cutting and converting their values.
 * Positions start at 1 and count UTF-16 units, so characters outside the basic plane take two.
 */
#include <gtest/gtest.h>

#include "origem/texto_posicional.hpp"

namespace {
// Leaving dec or trim out keeps the optional empty, which exercises the default behaviour.
ColunaPosicional col(std::int64_t ini, std::int64_t tam, std::optional<std::int64_t> dec = {},
                     std::optional<bool> trim = {}) {
    ColunaPosicional c;
    c.nome = "c";
    c.inicio = ini;
    c.tamanho = tam;
    c.decimaisImplicitas = dec;
    c.trim = trim;
    return c;
}
}  // namespace

TEST(DecimaisImplicitas, Exemplos) {
    // The value must be digits with an optional minus, otherwise it returns unchanged. "-5" with 2
    // decimals is padded to "005" and becomes "-0,05".
    const std::tuple<const char*, int, const char*> casos[] = {
        {"0000012345", 2, "123,45"}, {"-5", 2, "-0,05"},   {"7", 3, "0,007"},
        {"00000", 2, "0,00"},        {"12,50", 2, "12,50"}, {"000123", 0, "000123"},
        {"000123", 1, "12,3"},       {"-000", 2, "-0,00"},  {"", 2, ""},
        {"1 2", 2, "1 2"},           {"+12", 2, "+12"},     {"1.5", 2, "1.5"},
    };
    for (auto [v, d, esperado] : casos) EXPECT_EQ(aplicarDecimaisImplicitas(v, d), esperado) << v;
}

TEST(CortarCampos, PosicoesEmUnidadesUtf16) {
    EXPECT_EQ(cortarCamposPosicionais("abcdef", {col(1, 10)}), (std::vector<std::string>{"abcdef"}));
    // Trimming is the default; only an explicit false keeps the spaces.
    EXPECT_EQ(cortarCamposPosicionais("ab  ", {col(1, 4, {}, false)})[0], "ab  ");
    EXPECT_EQ(cortarCamposPosicionais("ab", {col(5, 2)})[0], "");
    EXPECT_EQ(cortarCamposPosicionais("ab", {col(0, 1)})[0], "a");
    // "ã" é uma unidade; o emoji são duas.
    EXPECT_EQ(cortarCamposPosicionais("ãb😀cd", {col(2, 1), col(5, 2)}),
              (std::vector<std::string>{"b", "cd"}));
    // Trimming comes before the decimals, since inner spaces would block the conversion.
    EXPECT_EQ(cortarCamposPosicionais("  0012345", {col(1, 9, 2)})[0], "123,45");
}

TEST(FiltroRegistro, ComparaPedacoAparado) {
    // Both the cut piece and the expected value are trimmed.
    FiltroRegistro f{1, 1, " 1 "};
    EXPECT_TRUE(registroPassaFiltro("1abc", f));
    EXPECT_FALSE(registroPassaFiltro("9abc", f));
    EXPECT_TRUE(registroPassaFiltro("qualquer", std::nullopt));
}

TEST(LayoutAutomatico, CamposPorColunasEmBranco) {
    auto l = detectarLayoutPosicional({"abcd  ef", "ghij  kl"});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].inicio, 1);
    EXPECT_EQ(l[0].tamanho, 4);
    EXPECT_EQ(l[1].inicio, 7);
    EXPECT_EQ(l[1].tamanho, 2);
    EXPECT_EQ(l[1].nome, "Campo 2");
    // Espaço numa linha e letra na outra: a coluna não é branca.
    EXPECT_EQ(detectarLayoutPosicional({"ab cd", "abxcd"}).size(), 1u);
    EXPECT_TRUE(detectarLayoutPosicional({"", "  "}).empty());
    std::string muitas;
    // Yields 61 fields, one above the default cap of 60.
    for (int i = 0; i < 61; ++i) muitas += "x ";
    EXPECT_EQ(detectarLayoutPosicional({muitas}).size(), 60u);
    EXPECT_EQ(detectarLayoutPosicional({muitas}, 3).size(), 3u);
}
