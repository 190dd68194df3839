// textoDeNumero, textoFixo e os formatos pt-BR: casos de referência e
// comparação com o Node.js sobre muitos valores gerados.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "comum/numero_texto.hpp"
#include "texto_node.hpp"

namespace {

using texto_teste::rodarNode;
using texto_teste::temNode;

// Writes the 64 bits as 16 digits with the highest first, so 1.0 gives 3ff0000000000000. JSON has
// no form for NaN or infinity, and a decimal text would depend on the very kind of conversion
// under test; the bits carry each value unchanged.
std::string hexDe(double v) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string s(16, '0');
    for (int i = 0; i < 16; ++i)
        s[static_cast<std::size_t>(15 - i)] = kHex[(bits >> (4 * i)) & 0xF];
    return s;
}

// DataView writes and reads in big-endian by default, so the two calls agree on byte order
// whatever the machine.
constexpr const char* kLerDouble =
    "const dv = new DataView(new ArrayBuffer(8));\n"
    "const dbl = (h) => { dv.setBigUint64(0, BigInt('0x' + h)); return dv.getFloat64(0); };\n";

// Doubles que exercitam a conversão: padrões de bits aleatórios (inclui NaN,
// infinitos, subnormais), inteiros, potências de dez e seus vizinhos nas
// fronteiras da notação exponencial, frações decimais curtas.
std::vector<double> doublesGerados() {
    // The random values come from one seeded stream, so a new draw added in the middle changes the
    // ones after it.
    std::mt19937_64 gerador(20261215);
    std::vector<double> v{0.0,
                          -0.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::lowest(),
                          std::numeric_limits<double>::epsilon(),
                          9007199254740991.0,
                          9007199254740993.0,
                          0.1 + 0.2,
                          123456789012345680000.0,
                          5e-324,
                          1.7976931348623157e308};
    // Random bits spread the values evenly over the exponents, so very large and very small
    // numbers are frequent. About 1 in 2048 has an exponent of all ones and is NaN or infinity.
    for (int i = 0; i < 60000; ++i) v.push_back(std::bit_cast<double>(gerador()));
    std::uniform_int_distribution<std::int64_t> inteiro(-(std::int64_t{1} << 62),
                                                        std::int64_t{1} << 62);
    for (int i = 0; i < 10000; ++i) {
        const auto n = inteiro(gerador);
        // The shift of 0 to 61 bits varies the length of the number; without it nearly all would
        // have 18 or 19 digits.
        v.push_back(static_cast<double>(n >> (gerador() % 62)));
    }
    // Goes past both ends of the range: 10^-330 is already zero as a double, and 10^310 is
    // infinity.
    for (int e = -330; e <= 310; ++e) {
        const double p = std::pow(10.0, e);
        for (double base : {1.0, 1.5, 2.5, 9.999999999999999, 1.2345678901234567}) {
            const double x = base * p;
            v.push_back(x);
            v.push_back(-x);
            v.push_back(std::nextafter(x, 0.0));
            v.push_back(std::nextafter(x, HUGE_VAL));
        }
    }
    // Walks 50 doubles down from the boundary and then stores 100 in a row: 50 below it, the
    // boundary itself and 49 above. For 1e21 this covers the last values written in full and the
    // first with an exponent.
    for (double fronteira : {1e21, 1e-6, 1e-7, 1e20, 1e-5}) {
        double x = fronteira;
        for (int i = 0; i < 50; ++i) x = std::nextafter(x, 0.0);
        for (int i = 0; i < 100; ++i, x = std::nextafter(x, HUGE_VAL)) v.push_back(x);
    }
    std::uniform_int_distribution<int> centavos(-10'000'000, 10'000'000);
    // The division by 1000 can leave a 5 in the third decimal, as in 1005 / 1000 = 1.005, where
    // rounding to two places depends on whether the binary value or the short text is used.
    for (int i = 0; i < 5000; ++i) {
        v.push_back(centavos(gerador) / 100.0);
        v.push_back(centavos(gerador) / 1000.0);
    }
    // Números como se digitam (até 8 casas, perto de 1e9 também) e os doubles
    // vizinhos, que não têm forma curta com poucas casas.
    std::uniform_int_distribution<std::int64_t> digitados(1, 99'999'999'999'999);
    for (int i = 0; i < 20000; ++i) {
        const int casas = static_cast<int>(gerador() % 9);
        // The modulus, from 2^2 to 2^49, varies the number of digits, and the division places the
        // decimal point: 123456 with casas = 2 gives 1234.56.
        double x = static_cast<double>(digitados(gerador) % (std::int64_t{1} << (gerador() % 48 + 2))) /
                   std::pow(10.0, casas);
        if (i % 7 == 0) x = 1e9 - x / 1e6;
        v.push_back(x);
        v.push_back(-x);
        v.push_back(std::nextafter(x, 0.0));
        v.push_back(std::nextafter(x, HUGE_VAL));
    }
    for (int i = 0; i < 5000; ++i) {  // subnormais
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which makes
        // the double subnormal, or zero if the fraction is zero too.
        v.push_back(std::bit_cast<double>(gerador() & 0x800FFFFFFFFFFFFFULL));
    }
    return v;
}

// Compara a resposta do node com a nossa, listando até 10 diferenças.
template <class Entrada, class Nossa>
void compararLote(const std::vector<Entrada>& entradas, const Json& doNode, Nossa&& nossa) {
    // A failed ASSERT leaves only this function, not the test that called it, so callers make it
    // their last step.
    ASSERT_TRUE(doNode.is_array());
    ASSERT_EQ(doNode.size(), entradas.size());
    int diferencas = 0;
    for (std::size_t i = 0; i < entradas.size() && diferencas < 10; ++i) {
        const std::string obtido = nossa(entradas[i]);
        const std::string esperado = doNode[i].template get<std::string>();
        if (obtido != esperado) {
            ++diferencas;
            ADD_FAILURE() << "entrada " << Json(entradas[i]).dump() << ": obtido «" << obtido
                          << "», node «" << esperado << "»";
        }
    }
}

TEST(TextoDeNumero, CasosDeReferencia) {
    // Full notation is expected from 1e-6 up to just below 1e21, and an exponent outside that
    // range. The digits are the fewest that read back as the same double: 0.1 + 0.2 needs 17 of
    // them. 9007199254740993 has no double of its own, so the literal is already the neighbour
    // ending in 2.
    const std::vector<std::pair<double, const char*>> casos{
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {1.0, "1"},
        {-42.0, "-42"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(textoDeNumero(valor), esperado) << esperado;
}

TEST(TextoDeNumero, IgualAoStringDoJavaScript) {
    EXIGIR_NODE();
    const auto valores = doublesGerados();
    Json lote = Json::array();
    for (double v : valores) lote.push_back(hexDe(v));
    const auto resposta =
        rodarNode(std::string(kLerDouble) + "escrever(ler().map(h => String(dbl(h))));", lote);
    ASSERT_TRUE(resposta);
    // Same order as lote, so index i pairs with the node's answer. Comparing hex strings instead
    // of doubles lets a failure message show the exact bits, even for NaN.
    std::vector<std::string> hexes;
    for (double v : valores) hexes.push_back(hexDe(v));
    compararLote(hexes, *resposta, [](const std::string& h) {
        return textoDeNumero(std::bit_cast<double>(std::stoull(h, nullptr, 16)));
    });
}

// Rounding looks at the exact binary value, not at the digits as typed: 1.005 is stored as
// 1.00499..., so two places give 1.00.
TEST(TextoFixo, CasosDeReferencia) {
    EXPECT_EQ(textoFixo(1.25, 1), "1.3");    // empate exato: para longe do zero
    EXPECT_EQ(textoFixo(1.05, 1), "1.1");    // 1.05 é um pouco mais que 1.05
    EXPECT_EQ(textoFixo(1.005, 2), "1.00");  // 1.005 é um pouco menos que 1.005
    // The sign stays when a negative number rounds to zero, but negative zero itself shows none,
    // as in toFixed.
    EXPECT_EQ(textoFixo(-0.04, 1), "-0.0");
    EXPECT_EQ(textoFixo(-0.0, 2), "0.00");
    EXPECT_EQ(textoFixo(0.5, 0), "1");
    EXPECT_EQ(textoFixo(999.96, 1), "1000.0");
    EXPECT_EQ(textoFixo(1e21, 2), "1e+21");
    EXPECT_EQ(textoFixo(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(textoFixo(5e-324, 3), "0.000");
}

TEST(TextoFixo, IgualAoToFixedDoJavaScript) {
    EXIGIR_NODE();
    std::mt19937_64 gerador(7);
    std::vector<Json> entradas;
    const auto valores = doublesGerados();
    for (std::size_t i = 0; i < valores.size(); i += 3)
        entradas.push_back(Json::array({hexDe(valores[i]), static_cast<int>(gerador() % 21)}));
    // 1/64 has six decimals, so 0 to 5 places can fall exactly on a tie: 8/64 = 0.125 with two
    // places gives 0.13. Such ties are rare among random doubles.
    for (int i = 0; i < 20000; ++i) {  // frações binárias curtas: empates exatos
        const double v =
            static_cast<double>(static_cast<std::int64_t>(gerador() % 2000000) - 1000000) / 64.0;
        entradas.push_back(Json::array({hexDe(v), static_cast<int>(gerador() % 7)}));
    }
    const auto resposta = rodarNode(
        std::string(kLerDouble) + "escrever(ler().map(([h, c]) => dbl(h).toFixed(c)));", entradas);
    ASSERT_TRUE(resposta);
    compararLote(entradas, *resposta, [](const Json& e) {
        return textoFixo(std::bit_cast<double>(std::stoull(e[0].get<std::string>(), nullptr, 16)),
                         e[1].get<int>());
    });
}

TEST(FormatarInteiroBr, AgrupaDeTresEmTres) {
    // The smallest int64 has no positive counterpart in the same type, so negating it before
    // grouping would overflow. -123456 checks that no point follows the sign when the first group
    // is full.
    const std::vector<std::pair<std::int64_t, const char*>> casos{
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {-1000, "-1.000"},
        {1234567, "1.234.567"},
        {-123456, "-123.456"},
        {std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807"},
        {std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808"},
    };
    for (const auto& [valor, esperado] : casos) EXPECT_EQ(formatarInteiroBr(valor), esperado);
}

TEST(FormatarInteiroBr, IgualAoIntlPtBr) {
    EXIGIR_NODE();
    std::mt19937_64 gerador(11);
    std::vector<std::int64_t> valores;
    for (int i = 0; i < 5000; ++i)
        valores.push_back(static_cast<std::int64_t>(gerador()) >> (gerador() % 64));
    Json lote = Json::array();
    // Sent as text and read with BigInt because a JavaScript number can lose digits above 2^53.
    for (auto v : valores) lote.push_back(std::to_string(v));
    const auto resposta =
        rodarNode("escrever(ler().map(s => BigInt(s).toLocaleString('pt-BR')));", lote);
    ASSERT_TRUE(resposta);
    compararLote(valores, *resposta, [](std::int64_t v) { return formatarInteiroBr(v); });
}

// Unlike textoFixo, the rounding here works on the shortest decimal text, so 1.005 gives 1,01 here
// and 1.00 there. There is also no switch to an exponent at 1e21.
TEST(FormatarDecimalBr, CasosDeReferencia) {
    EXPECT_EQ(formatarDecimalBr(1234.5, 2), "1.234,50");
    EXPECT_EQ(formatarDecimalBr(1.005, 2), "1,01");  // a forma curta "1.005" arredonda para cima
    EXPECT_EQ(formatarDecimalBr(2.5, 0), "3");
    EXPECT_EQ(formatarDecimalBr(-2.5, 0), "-3");
    // The carry adds a digit, so grouping has to come after rounding.
    EXPECT_EQ(formatarDecimalBr(999999.996, 2), "1.000.000,00");
    EXPECT_EQ(formatarDecimalBr(-0.001, 2), "0,00");  // zero arredondado sai sem sinal
    EXPECT_EQ(formatarDecimalBr(-0.0, 1), "0,0");
    EXPECT_EQ(formatarDecimalBr(0.000001, 3), "0,000");
    EXPECT_EQ(formatarDecimalBr(1e21, 0), "1.000.000.000.000.000.000.000");
    EXPECT_EQ(formatarDecimalBr(12.3456, -1), "12");  // casas negativas contam como 0
    EXPECT_EQ(formatarDecimalBr(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(formatarDecimalBr(-std::numeric_limits<double>::infinity(), 2), "-∞");
}

// The script removes a leading minus only when the rest is zeros, points and commas, so -0,00
// becomes 0,00 while -0,01 keeps its sign.
TEST(FormatarDecimalBr, IgualAoIntlPtBr) {
    EXIGIR_NODE();
    std::mt19937_64 gerador(13);
    std::vector<Json> entradas;
    const auto valores = doublesGerados();
    for (std::size_t i = 0; i < valores.size(); i += 4) {
        // NaN and infinity are left out of the comparison; the reference cases above cover them.
        if (!std::isfinite(valores[i])) continue;
        entradas.push_back(Json::array({hexDe(valores[i]), static_cast<int>(gerador() % 9)}));
    }
    // Intl escreve "-0,00" para um negativo que arredonda a zero; nós, "0,00".
    const auto resposta =
        rodarNode(std::string(kLerDouble) +
                      "const fmts = {};\n"
                      "const fmt = (c) => fmts[c] || (fmts[c] = new Intl.NumberFormat('pt-BR',"
                      " {minimumFractionDigits: c, maximumFractionDigits: c}));\n"
                      "escrever(ler().map(([h, c]) => fmt(c).format(dbl(h))"
                      ".replace(/^-(?=[0.,]*$)/, '')));",
                  entradas);
    ASSERT_TRUE(resposta);
    compararLote(entradas, *resposta, [](const Json& e) {
        return formatarDecimalBr(
            std::bit_cast<double>(std::stoull(e[0].get<std::string>(), nullptr, 16)),
            e[1].get<int>());
    });
}

}  // namespace
