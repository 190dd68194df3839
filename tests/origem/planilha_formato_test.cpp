#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "origem/planilha/formato_numero.hpp"
#include "origem/planilha/formato_secao.hpp"
#include "origem/planilha/formato_geral.hpp"

using planilha::FormatoNumero;
using planilha::textoGeral;
using planilha::textoGeralDireto;

// Casos conferidos com a biblioteca de referência (SheetJS) em geração diferencial.
TEST(FormatoNumero, ConfereComATabelaDeReferencia) {
    std::ifstream in(std::string(DIR_DADOS_TESTE) + "/planilhas/formatos.tsv");
    ASSERT_TRUE(in.good());
    std::string linha;
    int casos = 0;
    while (std::getline(in, linha)) {
        if (linha.empty() || linha[0] == '#') continue;
        // For a row "0.0", tab, "2", tab, "2.0", t1 is 3 and t2 is 5, so the value is the one
        // character at 4. Everything after the second tab is expected text, spaces included.
        const auto t1 = linha.find('\t'), t2 = linha.find('\t', t1 + 1);
        const std::string codigo = linha.substr(0, t1), valor = linha.substr(t1 + 1, t2 - t1 - 1);
        const std::string esperado = linha.substr(t2 + 1);
        EXPECT_EQ(FormatoNumero(codigo).numero(std::stod(valor), false), esperado) << codigo << " | " << valor;
        ++casos;
    }
    // Without this floor, an emptied or cut-down table would pass with hardly a comparison made.
    EXPECT_GT(casos, 2000);
}

// Onde a referência erra e o Excel mostra outra coisa, vale o Excel.
TEST(FormatoNumero, DivergenciasDeliberadasDaReferencia) {
    struct Caso {
        const char* codigo;
        double v;
        const char* esperado;
    } casos[] = {
        {"0", -1.5, "-2"},                    // arredondamento simétrico (a referência dá -1)
        {"0.00", -0.0004, "-0.00"},           // o Excel mostra o sinal de zero negativo
        {"00-000", 123456789, "123456-789"},  // dígitos a mais vão para o primeiro marcador
        {"General\" un\"", 12, "12 un"},      // literais ao lado de General aparecem
        {"##0.0E+0", 999.995, "1.0E+3"},      // engenharia sem "1000.E+0"
        {"0.00%", 1e20, "10000000000000000000000.00%"},
        {"[$-416]#,##0.00", 1234.5, "1,234.50"},  // código de localidade sem símbolo não vira "$"
    };
    for (const auto& c : casos) EXPECT_EQ(FormatoNumero(c.codigo).numero(c.v, false), c.esperado) << c.codigo;
}

TEST(FormatoNumero, TextoGeralEmOnzeCaracteres) {
    // Twelve digits exceed the eleven characters, so an exponent form is used, itself eleven long.
    // The next value fits exactly, its sign counted.
    EXPECT_EQ(planilha::textoGeral(123456789012.0), "1.23457E+11");
    EXPECT_EQ(planilha::textoGeral(-2147483648.0), "-2147483648");
    EXPECT_EQ(planilha::textoGeral(0.1 + 0.2), "0.3");
    EXPECT_EQ(planilha::textoGeral(1e-7), "0.0000001");
    EXPECT_EQ(planilha::textoGeral(1.5e-10), "1.5E-10");
    EXPECT_EQ(planilha::textoGeral(2.5e-5), "0.000025");
    EXPECT_EQ(FormatoNumero("0;-0;;@").texto("abc"), "abc");
    EXPECT_EQ(FormatoNumero("\"Nome: \"@").texto("Ana"), "Nome: Ana");
    EXPECT_TRUE(FormatoNumero("dd/mm/yyyy").ehData());
    EXPECT_FALSE(FormatoNumero("#,##0.00").ehData());
    // The d inside the bracketed colour must not be taken for a day.
    EXPECT_FALSE(FormatoNumero("[Red]0.00").ehData());
}

TEST(FormatoNumero, TextoGeralDiretoSoQuandoIgualAoConvertido) {
    // Todo texto aceito como já pronto é exatamente o que textoGeral daria ao número.
    std::uint64_t semente = 77;
    auto sortear = [&] { return semente = semente * 6364136223846793005ull + 1442695040888963407ull; };
    int aceitos = 0;
    for (int k = 0; k < 200000; ++k) {
        const std::uint64_t r = sortear();
        double v;
        // Four shapes take turns: up to 44 bits over 10^0 to 10^13, signed 32-bit integers, up to
        // five digits over 10^0 to 10^8, and raw bit patterns. Only the last can be NaN or
        // infinite, hence the filter below.
        switch (k % 4) {
        case 0: v = static_cast<double>(static_cast<std::int64_t>(r >> 20)) / std::pow(10.0, static_cast<int>(r % 14)); break;
        case 1: v = static_cast<double>(static_cast<std::int32_t>(r >> 32)); break;
        case 2: v = static_cast<double>(r % 100000) / std::pow(10.0, static_cast<int>(r % 9)); break;
        default: std::memcpy(&v, &r, 8); break;
        }
        if ((r >> 7) & 1) v = -v;
        if (!std::isfinite(v)) continue;
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as v, so s and
        // textoGeral(v) describe the same number. It adds no terminator, so the string is built
        // from the end pointer.
        const auto fim = std::to_chars(buf, buf + sizeof buf, v).ptr;
        const std::string s(buf, fim);
        // A refusal is not a failure here; only a wrong acceptance is. The count after the loop
        // stops a function that refuses nearly everything from passing.
        if (!textoGeralDireto(s)) continue;
        ++aceitos;
        ASSERT_EQ(s, textoGeral(v)) << s;
    }
    EXPECT_GT(aceitos, 50000);
    for (const char* s : {"0", "-1", "0.5", "-0.0001", "12345678901", "2147483648", "0.001"}) EXPECT_TRUE(textoGeralDireto(s)) << s;
    // Several of these are valid numbers in a spelling General would not give, such as 1.50 or 01.
    for (const char* s : {"", "-0", "00", "01", "1.", "1.50", ".5", "0.00001", "1e5", "+1", "123456789012", "1.5 "})
        EXPECT_FALSE(textoGeralDireto(s)) << s;
}

TEST(FormatoNumero, FormaSimplesIgualAoCaminhoGeral) {
    // A apresentação direta das seções simples dá o mesmo que a montagem token a token.
    const char* codigos[] = {"0", "00", "000000", "#", "#,##0", "#,##0.00", "#,###", "0.0", "0.", "#.00", "0%", "0.00%",
                             "0.0%%", "\"R$ \"#,##0.00", "[$R$-416] #,##0.00", "#,##0.00_)", "[Red]0.00", "#,##0 \"un\"",
                             "##0.000", "#,#,##0.0", "\\(0.00\\)", "0.000000000000000"};
    std::uint64_t semente = 99;
    auto sortear = [&] { return semente = semente * 6364136223846793005ull + 1442695040888963407ull; };
    std::vector<double> valores = {0, -0.0, 0.5, -0.5, 0.004, -0.004, 0.005, 1, -1, 999.995, 1234.5, -1234.5, 1e15, 1e21, 1e22, -3e-9};
    for (int k = 0; k < 400; ++k) {
        const std::uint64_t r = sortear();
        // The shift leaves at most 48 bits, so generated values are not negative; negative cases
        // come from the fixed list above.
        valores.push_back(static_cast<double>(static_cast<std::int64_t>(r >> 16)) / std::pow(10.0, static_cast<int>(r % 16)));
    }
    for (const char* c : codigos) {
        FormatoNumero::Secao s;
        ASSERT_TRUE(planilha::compilarSecao(c, s)) << c;
        // If the flag were off, both sides below would take the general route and the comparison
        // would prove nothing.
        ASSERT_TRUE(s.simples) << c;
        FormatoNumero::Secao geral = s;
        // Only the flag differs between the two copies, so a mismatch points to the route taken
        // and not to compilation.
        geral.simples = false;
        for (double v : valores)
            for (bool sinal : {true, false})
                ASSERT_EQ(planilha::aplicarNumero(s, v, sinal), planilha::aplicarNumero(geral, v, sinal)) << c << " " << v;
    }
    // These must compile yet stay off the direct route: trailing commas, optional decimals,
    // fractions, exponents, text, General, a leading ?, and literals between digits or before the
    // percent sign.
    for (const char* c : {"0,", "#,##0,", "0.#", "0.0?", "# ?/?", "0.00E+00", "0 \"x\" 0", "0\"x\"%", "@", "General", "?0"}) {
        FormatoNumero::Secao s;
        ASSERT_TRUE(planilha::compilarSecao(c, s)) << c;
        EXPECT_FALSE(s.simples) << c;
    }
}

// Notação científica com a mantissa pedindo 10^expoente além do double: o menor
// subnormal com 22 dígitos inteiros pede 10^-345. A mantissa sai dos dígitos do
// número, nunca de "Infinity" nem de bytes além do texto.
TEST(FormatoNumero, CientificaNosLimitesDoDouble) {
    const double menor = std::numeric_limits<double>::denorm_min();
    struct Caso {
        const char* codigo;
        double v;
        const char* esperado;
    } casos[] = {
        {"0000000000000000000000.000000000000E+00", menor, "4940656458412470000000.000000000000E-345"},
        {"0.000000000000E+00", menor, "4.940656458412E-324"},
        {"0.000000000000000000E+00", std::numeric_limits<double>::max(), "1.797693134862320000E+308"},
        {"00000000000000000000000000000000000000000.00E+00", 1e300, "10000000000000000000000000000000000000000.00E+260"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(FormatoNumero(c.codigo).numero(c.v, false), c.esperado);
    }
}
