/*
 * Pins the text-to-number rules: the fixed Brazilian and American readings, the reading that
 * guesses the separators, and the helpers for currency, parentheses, percentages and leading
 * numbers. Results are mostly compared as text, because the callers get a canonical string, or the
 * original input when no number is found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "valores/numeros.hpp"

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

// Dots are dropped and the comma is the decimal mark, so 1234.56 turns into 123456. With several
// commas the last one wins: 1,2,3 gives 12.3.
TEST(NumeroPadraoBr, CasosDoPadraoBrasileiro) {
    const Caso casos[] = {
        {"1.234,56", "1234.56"}, {"(150,00)", "-150"},  {"R$ 1.500,00", "1500"}, {"12,", "12"},
        {"1234.56", "123456"},   {"-3,5", "-3.5"},     {"", ""},                {"abc", "abc"},
        {",,,", ",,,"},          {",5", "0.5"},         {"1,2,3", "12.3"},       {"R$", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(numeroPadraoBr(c.entrada), c.esperado) << c.entrada;
}

// Only the leading number counts, so 0x10 stops at the x and gives 0. Parentheses don't mean
// negative here, and the text is returned as is.
TEST(NumeroPadraoUs, CasosDoPadraoAmericano) {
    const Caso casos[] = {
        {"1,234.56", "1234.56"}, {"US$ 3.99", "3.99"}, {"(150,00)", "(150,00)"}, {"-2.5e3", "-2500"},
        {"abc", "abc"},          {"1e400", "Infinity"}, {"0x10", "0"},         {"-0", "0"},
    };
    for (const auto& c : casos) EXPECT_EQ(numeroPadraoUs(c.entrada), c.esperado) << c.entrada;
}

// A lone separator followed by three digits marks thousands (1.234 gives 1234); otherwise it is
// decimal (1,5 gives 1.5). When both kinds appear, the later one is the decimal mark.
TEST(InterpretarNumero, SeparadoresAdivinhados) {
    const Caso casos[] = {
        {"1.234", "1234"},     {"1,234", "1234"},       {"1,5", "1.5"},  {"12.50", "12.5"},
        {"1,234,567.89", "1234567.89"}, {"abc", "abc"}, {"", ""},        {"   ", ""},
        {"1.234.567,89", "1234567.89"}, {"R$ 10", "10"}, {"7,5%", "7.5"}, {"10 kg", "10"},
        {"x.123", "0"},        {",,,", ",,,"},          {"1e400", "Infinity"}, {"-0", "0"},
        {"0x10", "0"},         {"Infinity", "Infinity"},
    };
    for (const auto& c : casos) EXPECT_EQ(interpretarNumero(c.entrada), c.esperado) << c.entrada;
}

// Células de número de planilha: o texto veio do formato, com ponto decimal; a
// adivinhação não se aplica. Células de ODS brasileiro: vírgula decimal.
TEST(InterpretarNumero, EscritaConhecidaDaCelula) {
    // In "1 1/2" the space is dropped and reading stops at the slash, which leaves 11. Exponents
    // are expanded, so 2.5E-03 gives 0.0025.
    const struct {
        SeparadorDecimal escrita;
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {SeparadorDecimal::Ponto, "1.234", "1.234"},          {SeparadorDecimal::Ponto, "1,234.5", "1234.5"},
        {SeparadorDecimal::Ponto, "-R$ 1,234.50", "-1234.5"}, {SeparadorDecimal::Ponto, "$(1,234.00)", "-1234"},
        {SeparadorDecimal::Ponto, "(12.5)", "-12.5"},          {SeparadorDecimal::Ponto, "12.50%", "12.5"},
        {SeparadorDecimal::Ponto, "1.23457E+11", "123457000000"}, {SeparadorDecimal::Ponto, "2.5E-03", "0.0025"},
        {SeparadorDecimal::Ponto, "1,234", "1234"},            {SeparadorDecimal::Ponto, " 1.234 kg", "1.234"},
        {SeparadorDecimal::Ponto, "-", "-"},                   {SeparadorDecimal::Ponto, "1 1/2", "11"},
        {SeparadorDecimal::Virgula, "1,234", "1.234"},         {SeparadorDecimal::Virgula, "R$ 1.234,56", "1234.56"},
        {SeparadorDecimal::Virgula, "1.000", "1000"},          {SeparadorDecimal::Adivinhar, "1.234", "1234"},
    };
    for (const auto& c : casos) EXPECT_EQ(interpretarNumero(c.entrada, c.escrita), c.esperado) << c.entrada;
    EXPECT_EQ(percentualParaDecimal("12.50%", SeparadorDecimal::Ponto), "0.125");
    EXPECT_EQ(percentualParaDecimal("1.234%", SeparadorDecimal::Ponto), "0.01234");
    // Without a known separator 1.234 is guessed as 1234, so the same text gives 12.34 instead of
    // 0.01234.
    EXPECT_EQ(percentualParaDecimal("1.234%"), "12.34");
}

TEST(LimparMoeda, RemoveSimbolosUnidadesEEspacos) {
    // Only symbols, units and spaces go; the separators stay for the number reader to interpret.
    EXPECT_EQ(limparMoeda("R$ 1.500,00"), "1.500,00");
    EXPECT_EQ(limparMoeda("us$ 3"), "3");
    EXPECT_EQ(limparMoeda("\xE2\x82\xAC 5 KG"), "5");
    EXPECT_EQ(limparMoeda("2 m\xC2\xB2"), "2");
    EXPECT_EQ(limparMoeda("3 un. 4 UN"), "34");
    EXPECT_EQ(limparMoeda("$ 5"), "$5");        // o "$" sozinho fica
    EXPECT_EQ(limparMoeda("1\xC2\xA0" "000"), "1000");  // NBSP é espaço
    EXPECT_EQ(limparMoeda("kkgg"), "kg");      // uma passada só
}

TEST(ParentesesEPercentual, Regras) {
    EXPECT_EQ(parentesesNegativo(" (150,00) "), "-150,00");
    EXPECT_EQ(parentesesNegativo("( 7 )"), "-7");
    EXPECT_EQ(parentesesNegativo("150"), "150");
    EXPECT_EQ(percentualParaDecimal("7,5%"), "0.075");
    EXPECT_EQ(percentualParaDecimal("12,5"), "12.5");
    EXPECT_EQ(percentualParaDecimal("abc"), "abc");
    EXPECT_EQ(percentualParaDecimal(""), "");
}

TEST(LeituraInicial, ComoParseFloatEParseInt) {
    EXPECT_EQ(lerNumeroInicial("  12.5abc"), 12.5);
    EXPECT_EQ(lerNumeroInicial(".5"), 0.5);
    EXPECT_EQ(lerNumeroInicial("5."), 5.0);
    // An exponent without digits is ignored instead of spoiling the number before it.
    EXPECT_EQ(lerNumeroInicial("1e"), 1.0);
    EXPECT_EQ(lerNumeroInicial("-Infinityx"), -INFINITY);
    EXPECT_EQ(lerNumeroInicial("1e-400"), 0.0);
    EXPECT_FALSE(lerNumeroInicial("."));
    EXPECT_FALSE(lerNumeroInicial("e5"));
    EXPECT_FALSE(lerNumeroInicial(""));
    EXPECT_EQ(lerInteiroInicial("12.7"), 12.0);
    EXPECT_EQ(lerInteiroInicial("-3x"), -3.0);
    EXPECT_FALSE(lerInteiroInicial("x3"));
    EXPECT_EQ(arredondarMeioParaCima(2.5), 3.0);
    // Ties go towards positive infinity, so -2.5 gives -2 and not -3.
    EXPECT_EQ(arredondarMeioParaCima(-2.5), -2.0);
    // Adding 0.5 to this value rounds to exactly 1.0 in a double, so a plain floor(x + 0.5) would
    // wrongly give 1.
    EXPECT_EQ(arredondarMeioParaCima(0.49999999999999994), 0.0);
}

TEST(EntradaHostil, UmMegabyteDeDigitosEUtf8Invalido) {
    const std::string digitos(1 << 20, '9');
    // A million nines exceed the range of a double, and the result follows JavaScript's spelling
    // of infinity.
    EXPECT_EQ(interpretarNumero(digitos), "Infinity");
    EXPECT_EQ(numeroPadraoBr(digitos), "Infinity");
    // The closest double to 0.999... with this many digits is 1.0 itself.
    EXPECT_EQ(lerNumeroInicial("0." + digitos), 1.0);
    // Sequência inválida (um surrogate codificado) não é espaço nem número.
    EXPECT_EQ(interpretarNumero("\xED\xA0\x80" "12"), "\xED\xA0\x80" "12");
    // After the digits the invalid bytes are mere trailing text; before them, as above, they
    // prevent a reading.
    EXPECT_EQ(interpretarNumero("12\xED\xA0\x80"), "12");
    EXPECT_EQ(numeroPadraoBr("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

}  // namespace
