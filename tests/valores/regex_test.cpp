/*
 * Checks that regex replacement, search and validation behave as in JavaScript, including its
 * looser legacy syntax and UTF-16 stepping. Failures come back as values, either an invalid
 * pattern or an exceeded limit, so the tests read the result before its content. Further tests
 * cover runaway patterns, use from several threads, and the two replacements that take plain text
 * instead of a pattern.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "valores/regex_js.hpp"

namespace {

// Folds a failure into a marker string, so a broken pattern shows up as a plain text mismatch.
std::string troca(std::string_view texto, std::string_view padrao, std::string_view para) {
    const auto r = substituirRegex(texto, padrao, para);
    return r ? *r : "<falha>";
}

TEST(RegexJs, SubstituicaoComOsPadroesDoJs) {
    EXPECT_EQ(troca("Turma 2026/1", R"((\d{4})/(\d))", "$2-$1"), "Turma 1-2026");
    EXPECT_EQ(troca("abc", "b", "[$&|$`|$'|$$]"), "a[b|a|c|$]c");
    // With one group, $0 and $2 stay literal, $10 means group 1 followed by "0", and $01 is group
    // 1.
    EXPECT_EQ(troca("abc", "(b)", "$0$2$10$01"), "a$0$2b0bc");
    // An unknown name expands to nothing once the pattern has named groups; without named groups,
    // as in the next case, $<x> stays literal.
    EXPECT_EQ(troca("abc", "(?<x>b)", "<$<x>|$<y>|$<x>"), "a<b||bc");
    EXPECT_EQ(troca("abc", "b", "$<x>"), "a$<x>c");
    EXPECT_EQ(troca("abc", "x*", "-"), "-a-b-c-");
    // One match takes the three letters and a second, empty one follows at the end.
    EXPECT_EQ(troca("aaa", "a*", "-"), "--");
    EXPECT_EQ(troca("aa", "a*?", "-"), "-a-a-");
    EXPECT_EQ(troca("\xF0\x9F\x98\x80", "", "-"), "-\xEF\xBF\xBD-\xEF\xBF\xBD-");  // anda por unidades UTF-16
    EXPECT_EQ(troca("a.b", ".", "x"), "xxx");
    EXPECT_EQ(troca("a\nb", ".", "x"), "x\nx");
    EXPECT_EQ(troca("a\xC2\xA0" "b", R"(\s)", "_"), "a_b");
    // The byte order mark counts as whitespace, so \S skips it.
    EXPECT_EQ(troca("a\xEF\xBB\xBF" "b", R"([\S])", "_"), "_\xEF\xBB\xBF_");
    EXPECT_EQ(troca("x\n", "x$", "y"), "x\n");  // $ só no fim
    EXPECT_EQ(troca("a1b2", R"([^\d])", ""), "12");
}

TEST(RegexJs, DialetoDoAnexoB) {
    EXPECT_EQ(troca("a{b}", "{b}", "x"), "ax");
    EXPECT_EQ(troca("a]", "]", "x"), "ax");
    EXPECT_EQ(troca("aez", R"(\e\z)", "x"), "ax");  // escapes de identidade
    EXPECT_EQ(troca("a\x01" "b", R"(\1)", "x"), "axb");  // sem grupo, \1 é octal
    EXPECT_EQ(troca("aa", R"((a)\1)", "x"), "x");
    EXPECT_EQ(troca("a8", R"(\8)", "x"), "ax");
    EXPECT_EQ(troca("xA", R"(\x41)", "y"), "xy");
    EXPECT_EQ(troca("xg", R"(\xg)", "y"), "y");  // \x sem dois dígitos é a letra x
    EXPECT_EQ(troca("\xC3\xA9", R"(\u00e9)", "e"), "e");
    EXPECT_EQ(troca("a\tb", R"(\cI)", "_"), "a_b");
    // Without a control letter after it, \c matches a backslash and then a c.
    EXPECT_EQ(troca("a\\cb", R"(\c)", "_"), "a_b");
    // A class such as \d can't bound a range, so the hyphen is literal: digits, "-" and "z" match.
    EXPECT_EQ(troca("a-1z", R"([\d-z])", "_"), "a___");
    EXPECT_EQ(troca("ab", "[]", "_"), "ab");
    EXPECT_EQ(troca("ab", "[^]", "_"), "__");
    EXPECT_EQ(troca("a\x0b" "b", R"(\v)", "_"), "a_b");
    EXPECT_EQ(troca("ab", R"((?<=a)b)", "_"), "a_");
    EXPECT_EQ(troca("ab", R"(\k)", "_"), "ab");
    // Without named groups \k is just the letter k.
    EXPECT_EQ(troca("kk", R"(\k)", "_"), "__");
    EXPECT_EQ(troca("aa", R"((?<n>a)\k<n>)", "_"), "_");
}

TEST(RegexJs, PadroesInvalidosNoJs) {
    // A lookahead may be repeated but a lookbehind may not, which is why (?<=a)* is here and
    // (?=a)* is in the valid list below.
    for (const char* p : {"(", "[", "a**", "a++", "a{2}{3}", "*", "(?i)a", "(?>a)", "a{3,2}", "\\", "(?<=a)*",
                          "^*", "\\b+", "(?P<n>a)", "a)", "{2}", "(?<n>a)\\k<m>"}) {
        EXPECT_FALSE(regexValida(p)) << p;
        const auto r = substituirRegex("a", p, "x");
        EXPECT_TRUE(!r && r.error() == FalhaRegex::padraoInvalido) << p;
    }
    for (const char* p : {"a{,5}", "a{", "(?=a)*", "a??", "a{2}?", "[a-]", "(?:a|)+"}) EXPECT_TRUE(regexValida(p)) << p;
}

TEST(RegexJs, BuscaComGrupos) {
    const auto r = buscarRegex("Contrato nº 4471/2026", R"((\d+)/(\d+)(x)?)");
    ASSERT_TRUE(r && *r);
    const auto& g = (*r)->grupos;
    // The whole match plus three groups; a group that took no part keeps its slot as an empty
    // optional.
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0], "4471/2026");
    EXPECT_EQ(g[1], "4471");
    EXPECT_EQ(g[2], "2026");
    EXPECT_FALSE(g[3]);
    const auto nada = buscarRegex("abc", R"(\d)");
    // The outer value says the search ran, the inner one whether it found something.
    ASSERT_TRUE(nada);
    EXPECT_FALSE(*nada);
    EXPECT_EQ(testarRegex("abc", "b"), true);
    EXPECT_EQ(testarRegex("abc", "^b"), false);
}

TEST(RegexJs, PadraoCatastroficoParaNoLimite) {
    // The nested repetition can split 40 letters in exponentially many ways, and the "!" makes
    // each of them fail.
    const std::string texto = std::string(40, 'a') + "!";
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = testarRegex(texto, "^(a+)+$");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), FalhaRegex::limiteExcedido);
    EXPECT_LT(ms.count(), 5000);
    // Texto longo com um padrão comum não esbarra nos limites.
    const std::string longo(200000, 'x');
    // The limit must still allow 200000 rounds of a group that never needs much backtracking.
    EXPECT_EQ(troca(longo + "1", R"(^(x|y)*\d$)", "ok"), "ok");
}

TEST(RegexJs, CacheCompartilhadoEntreThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> erros{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // The offset t makes the threads request the same 300 patterns at nearly the same
                // time.
                const std::string padrao = "(\\d+)-" + std::to_string((i + t) % 300);
                const std::string texto = "12-" + std::to_string((i + t) % 300);
                if (troca(texto, padrao, "$1") != "12") ++erros;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(erros.load(), 0);
}

TEST(Substituicao, IgnorandoCasoELiteral) {
    EXPECT_EQ(substituirIgnorandoCaso("RUA X, rua Y", "rua", "R."), "R. X, R. Y");
    EXPECT_EQ(substituirIgnorandoCaso("Straße STRASSE", "ß", "ss"), "Strasse STRASSE");  // ß não vira SS
    EXPECT_EQ(substituirIgnorandoCaso("ÉCOLE école", "éCOLE", "x"), "x x");
    EXPECT_EQ(substituirIgnorandoCaso("K \xE2\x84\xAA", "k", "x"), "x \xE2\x84\xAA");  // sinal Kelvin não é k
    // "$$" is still expanded to "$" here, whereas substituirLiteral below leaves "$&" untouched.
    EXPECT_EQ(substituirIgnorandoCaso("aaa", "aa", "$$"), "$a");
    // An empty search text inserts between characters only, not at the ends.
    EXPECT_EQ(substituirLiteral("abc", "", "-"), "a-b-c");
    EXPECT_EQ(substituirLiteral("", "", "-"), "");
    EXPECT_EQ(substituirLiteral("a.b.c", ".", "$&"), "a$&b$&c");
}

}  // namespace
