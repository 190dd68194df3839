/*
 * Compares the project's JSON text writer with the JSON library's own output on thousands of
 * random values, then checks how JSON and C++ values turn into SQL values. The random generators
 * produce nested arrays and objects, extreme integers and strings with broken UTF-8, since that is
 * where two writers are likely to disagree.
 */
#include <gtest/gtest.h>

#include <random>

#include "armazenamento/valor_sql.hpp"

namespace {

// Texto aleatório com ASCII, controles, aspas, acentos, emoji e bytes soltos
// (sequências UTF-8 inválidas, truncadas, longas demais e surrogates).
std::string textoAleatorio(std::mt19937& rng) {
    static const std::vector<std::string> pedacos{
        "a", "Z", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f", "\x7f", "ç", "ã", "€", "😀", "\xc3", "\xff",
        "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xef\xbb\xbf", "\u2028", "\xf0\x9f\x98"};
    // Joins 0 to 12 pieces, so a broken sequence may sit next to valid text or end the string, and
    // empty strings occur too.
    std::uniform_int_distribution<std::size_t> tamanho(0, 12), qual(0, pedacos.size() - 1);
    std::string s;
    for (std::size_t n = tamanho(rng); n > 0; --n) s += pedacos[qual(rng)];
    return s;
}

Json valorAleatorio(std::mt19937& rng, int profundidade) {
    // Arrays and objects are drawn only at depths 0 to 2; from depth 3 on the range stops at 5,
    // leaving scalars, which ends the recursion.
    std::uniform_int_distribution<int> tipo(0, profundidade > 2 ? 5 : 7);
    switch (tipo(rng)) {
        case 0: return nullptr;
        case 1: return std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        case 2: return std::uniform_int_distribution<std::int64_t>(INT64_MIN, INT64_MAX)(rng);
        case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        // The largest unsigned 64-bit value does not fit in a signed one, so it exercises the
        // unsigned path.
        case 4: return std::uint64_t{18446744073709551615ULL};
        case 5: return textoAleatorio(rng);
        case 6: {
            Json a = Json::array();
            for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
                a.push_back(valorAleatorio(rng, profundidade + 1));
            return a;
        }
        default: {
            Json o = Json::object();
            for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
                o[textoAleatorio(rng)] = valorAleatorio(rng, profundidade + 1);
            return o;
        }
    }
}

}  // namespace

TEST(ValorSql, TextoJsonIgualAoDaBibliotecaComSubstituicao) {
    // The fixed seed repeats the same sequence on each run, so the index printed on failure can be
    // reproduced.
    std::mt19937 rng(20260301);
    for (int i = 0; i < 20000; ++i) {
        const Json v = valorAleatorio(rng, 0);
        // The replace handler matters: the library's default one throws on invalid UTF-8.
        ASSERT_EQ(textoJson(v), v.dump(-1, ' ', false, Json::error_handler_t::replace)) << i;
    }
    EXPECT_EQ(textoJson(Json{{"a", 1.0}, {"b", 1e21}, {"c", "x\xff"}}), "{\"a\":1.0,\"b\":1e+21,\"c\":\"x\xef\xbf\xbd\"}");
}

TEST(ValorSql, DeJson) {
    EXPECT_TRUE(ValorSql::deJson(nullptr).nulo());
    EXPECT_EQ(ValorSql::deJson(true), ValorSql(1));
    EXPECT_EQ(ValorSql::deJson(-5), ValorSql(-5));
    EXPECT_EQ(ValorSql::deJson(2.5), ValorSql(2.5));
    EXPECT_EQ(ValorSql::deJson("x"), ValorSql("x"));
    EXPECT_EQ(ValorSql::deJson(Json{{"a", {1, 2}}}), ValorSql(R"({"a":[1,2]})"));
    EXPECT_TRUE(ValorSql(std::optional<int>{}).nulo());
    EXPECT_EQ(ValorSql(std::optional<std::string>{"y"}), ValorSql("y"));
}
