/*
 * Pins how raw cell text becomes canonical text for its field type, how that text becomes a typed
 * value, and how the typed value is written as JSON. The stages are tested apart, so the typing
 * tests feed text directly, without normalising it first.
 */
#include <gtest/gtest.h>

#include "valores/normalizacao.hpp"

namespace {

CampoDestino campo(TipoCampo tipo) { return campoOpcional("c", "C", tipo, {"c"}); }

TEST(NormalizarPorTipo, CadaTipo) {
    struct Caso {
        TipoCampo tipo;
        const char* entrada;
        const char* esperado;
    };
    // Text that can't be read comes back as it was ("abc" as inteiro), so a later stage can still
    // report it. For cpfCnpj the digit count picks the width: 10 digits are padded to 11, 12
    // digits to 14. Dates are only rearranged, so 31/02 survives as 2026-02-31. Serial 46249.75 is
    // a day plus three quarters, hence 18:00. Hour 25 is capped at 23, and -2,5 rounds up to -2.
    const Caso casos[] = {
        {TipoCampo::cpf, " 123.456.789-09 ", "12345678909"},
        {TipoCampo::cnpj, "12.345.678/0001-95", "12345678000195"},
        {TipoCampo::cpfCnpj, "123456789012", "00123456789012"},
        {TipoCampo::cpfCnpj, "1234567890", "01234567890"},
        {TipoCampo::cep, "1310-100", "01310100"},
        {TipoCampo::email, " Maria@Gmail.CON ", "maria@gmail.con"},
        {TipoCampo::telefone, "(11) 98765-4321", "11987654321"},
        {TipoCampo::uf, "São Paulo", "SP"},
        {TipoCampo::booleano, "Ativo", "true"},
        {TipoCampo::booleano, "talvez", "true"},
        {TipoCampo::data, "15/08/2026", "2026-08-15"},
        {TipoCampo::data, "31/02/2026", "2026-02-31"},
        {TipoCampo::data, "não é data", "não é data"},
        {TipoCampo::datahora, "46249.75", "2026-08-15 18:00:00"},
        {TipoCampo::hora, "7h", "07:00:00"},
        {TipoCampo::hora, "1430", "14:30:00"},
        {TipoCampo::hora, "25:10", "23:10:00"},
        {TipoCampo::hora, "8.15:30x", "08:15:30"},
        {TipoCampo::hora, "meio-dia", "meio-dia"},
        {TipoCampo::inteiro, "1.234,5", "1235"},
        {TipoCampo::inteiro, "-2,5", "-2"},
        {TipoCampo::inteiro, "abc", "abc"},
        {TipoCampo::moeda, "(1,234.56)", "-1234.56"},
        {TipoCampo::decimal, "R$ 1.500,00", "1500"},
        {TipoCampo::percentual, "7,5%", "0.075"},
        {TipoCampo::percentual, "12,5", "12.5"},
        {TipoCampo::texto, "  Ana   Paula ", "Ana Paula"},
        {TipoCampo::textoLongo, "a\n\nb", "a b"},
        {TipoCampo::enumeracao, "  Ativo  ", "Ativo"},
        {TipoCampo::url, " site.com ", "site.com"},
        {TipoCampo::cpf, "   ", ""},
        {TipoCampo::data, "", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(normalizarPorTipo(c.entrada, campo(c.tipo)), c.esperado)
            << c.entrada << " como " << chaveTipo(c.tipo);
}

TEST(TipificarValor, NumerosBooleanosListasEJson) {
    // Typing truncates 12.7 to 12, while normalisation rounds 1.234,5 to 1235.
    EXPECT_EQ(tipificarValor("12.7", campo(TipoCampo::inteiro)), ValorTipado(12.0));
    EXPECT_EQ(tipificarValor("abc", campo(TipoCampo::inteiro)), ValorTipado());
    EXPECT_EQ(tipificarValor("1234.5", campo(TipoCampo::moeda)), ValorTipado(1234.5));
    EXPECT_EQ(tipificarValor("  ", campo(TipoCampo::texto)), ValorTipado());
    EXPECT_EQ(tipificarValor("SIM", campo(TipoCampo::booleano)), ValorTipado(true));
    EXPECT_EQ(tipificarValor("false", campo(TipoCampo::booleano)), ValorTipado(false));
    EXPECT_EQ(tipificarValor("a; b,,c", campo(TipoCampo::lista)), ValorTipado(std::string("a,b,c")));
    EXPECT_EQ(tipificarValor(R"({ "a": 1 })", campo(TipoCampo::json)), ValorTipado(std::string(R"({"a":1})")));
    // Keys given as b, 2, 1 come out as 1, 2, b, and 1.50 shrinks to 1.5.
    EXPECT_EQ(tipificarValor(R"({"b":1.50,"2":[true,null],"1":"x\n"})", campo(TipoCampo::json)),
              ValorTipado(std::string(R"({"1":"x\n","2":[true,null],"b":1.5})")));
    EXPECT_EQ(tipificarValor("{nao json", campo(TipoCampo::json)), ValorTipado(std::string("{nao json")));
    // Nesting this deep must neither overflow the stack nor throw; the unparsable text is kept.
    EXPECT_EQ(tipificarValor(std::string(100000, '['), campo(TipoCampo::json)),
              ValorTipado(std::string(100000, '[')));
}

TEST(TipificarValor, CorteEmUnidadesUtf16) {
    CampoDestino c = campo(TipoCampo::texto);
    c.tamanhoMax = 3;
    EXPECT_EQ(tipificarValor("abcdef", c), ValorTipado(std::string("abc")));
    // The emoji takes two UTF-16 units, so a limit of 3 keeps only its first half, which is
    // written as U+FFFD.
    EXPECT_EQ(tipificarValor("ab\xF0\x9F\x98\x80", c), ValorTipado(std::string("ab\xEF\xBF\xBD")));
    EXPECT_EQ(tipificarValor("abc", c), ValorTipado(std::string("abc")));
}

TEST(ValorTipadoParaJson, InteirosFicamInteiros) {
    // The value is a double, yet a whole number must print without ".0".
    EXPECT_EQ(valorTipadoParaJson(12.0).dump(), "12");
    EXPECT_EQ(valorTipadoParaJson(1.5).dump(), "1.5");
    EXPECT_EQ(valorTipadoParaJson(true).dump(), "true");
    EXPECT_EQ(valorTipadoParaJson(std::string("a")).dump(), "\"a\"");
}

}  // namespace
