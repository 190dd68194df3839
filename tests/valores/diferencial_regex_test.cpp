// Expressões regulares contra o próprio JavaScript: padrões gerados com os
// recursos que usuários escrevem, sobre textos gerados, comparando a troca
// global, o primeiro casamento com seus grupos e a rejeição de padrões.
#include <gtest/gtest.h>

#include <random>

#include "node_apoio.hpp"
#include "valores/regex_js.hpp"

namespace {

// Builds random patterns by recursive descent: alternativa joins sequences, sequencia joins terms,
// and termo may open a group that calls back into either of them. The nesting level passed along
// bounds the recursion.
class GeradorPadroes {
public:
    explicit GeradorPadroes(unsigned semente) : rng_(semente) {}

    std::string padrao() {
        // Group numbers start again with each pattern, so backreferences point only at groups of
        // the same pattern.
        grupos_ = 0;
        std::string p;
        if (chance(0.15)) p += "^";
        p += alternativa(0);
        if (chance(0.15)) p += "$";
        return p;
    }

    // Joins 0 to 14 pieces, so the empty text occurs too. Some pieces are multi-byte UTF-8,
    // including a four-byte character that JavaScript counts as two UTF-16 units.
    std::string texto() {
        static const std::vector<std::string> pedacos = {
            "a", "b", "A", "B", "z", "1", "2", "9", "0", " ", "-", "_", ".", "/", "\n", "\t", "x", "ab", "12",
            "\xC3\xA9", "\xC3\x87", "\xE2\x82\xAC", "\xC2\xA0", "\xF0\x9F\x98\x80", "$", "(", ")", "\\", "aa", "2026"};
        std::string s;
        const int n = inteiro(0, 14);
        for (int i = 0; i < n; ++i) s += pedacos[static_cast<std::size_t>(inteiro(0, static_cast<int>(pedacos.size()) - 1))];
        return s;
    }

    std::string substituto() {
        // Mixes valid references with ones that may have no group. "$0" is plain text in
        // JavaScript, and "$10" means group 1 followed by "0" when there are fewer than ten
        // groups.
        static const std::vector<std::string> opcoes = {"", "x", "[$&]", "$1", "$2-$1", "$$", "<$`|$'>", "$10",
                                                        "$01", "$<n>", "$0", "$9", "\xC3\xA9"};
        return opcoes[static_cast<std::size_t>(inteiro(0, static_cast<int>(opcoes.size()) - 1))];
    }

private:
    std::mt19937 rng_;
    int grupos_ = 0;

    // Both ends are inclusive, which is why the callers pass size - 1 when picking from a list.
    int inteiro(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    std::string alternativa(int nivel) {
        std::string s = sequencia(nivel);
        if (chance(0.2)) s += "|" + sequencia(nivel);
        return s;
    }

    // At least one term, so no alternative is written empty, although a term such as a lookahead
    // can still match without consuming text.
    std::string sequencia(int nivel) {
        std::string s;
        const int n = inteiro(1, 4);
        for (int i = 0; i < n; ++i) s += termo(nivel);
        return s;
    }

    // Conteúdo de grupo repetido que sempre consome texto. Uma repetição que
    // casa vazio é recusada pelo JS (que então procura outra forma de casar)
    // e aceita pelo PCRE2, que para de repetir: essa diferença é conhecida.
    std::string naoVazia() {
        // The empty entry appears twice, so an atom stays without a quantifier in two of six
        // draws.
        static const std::vector<std::string> q = {"", "", "+", "{2}", "{1,3}", "+?"};
        std::string s;
        const int n = inteiro(1, 3);
        for (int i = 0; i < n; ++i) {
            s += atomo() + q[static_cast<std::size_t>(inteiro(0, static_cast<int>(q.size()) - 1))];
            // The bar goes only between two atoms; at the end it would create an empty
            // alternative, the very case this method avoids.
            if (i + 1 < n && chance(0.2)) s += "|";
        }
        return s;
    }

    std::string quantificador() {
        static const std::vector<std::string> q = {"*", "+", "?", "{2}", "{1,3}", "{0,}", "*?", "+?", "??", "{1,2}?"};
        return q[static_cast<std::size_t>(inteiro(0, static_cast<int>(q.size()) - 1))];
    }

    std::string atomo() {
        // Includes forms that are valid only without the u flag, such as a lone "{" or "]" and
        // escapes of ordinary letters, plus "[]", which never matches, and "[^]", which matches
        // any character.
        static const std::vector<std::string> a = {
            "a", "b", "A", "1", "x", ".", "\\d", "\\D", "\\w", "\\W", "\\s", "\\S", "[a-z]", "[^a-z]", "[0-9.,]",
            "[\\s\\d]", "[^\\s]", "[\\S]", "[\\d-]", "[\\w-z]", "\\.", "\\-", "\\/", "\\$", "\\(", "\\x41", "\\u00e9",
            "\\t", "\\n", "[]", "[^]", "\xC3\xA9", "\\e", "\\z", "{", "}", "]", "[\\b]", "\\0", "\\cJ", "\\u20ac",
            "[\\u00a0]", "[-a]", "[a-]", "\\k", "\xE2\x82\xAC"};
        return a[static_cast<std::size_t>(inteiro(0, static_cast<int>(a.size()) - 1))];
    }

    std::string termo(int nivel) {
        // Types 0 to 3 open groups or lookaheads only below level 2. Deeper, they fall through to
        // a plain atom, as do 8 and 9, and 5 while there is no group yet.
        const int tipo = inteiro(0, 9);
        if (nivel < 2 && tipo == 0) {
            // Grupo de captura sem quantificador: os valores capturados não
            // dependem das diferenças de repetição entre os motores.
            ++grupos_;
            return "(" + alternativa(nivel + 1) + ")";
        }
        if (nivel < 2 && tipo == 1) {
            // Counted before the content is generated, so a backreference inside may point at this
            // group while it is still open.
            ++grupos_;
            return "(?<n" + std::to_string(grupos_) + ">" + sequencia(nivel + 1) + ")";
        }
        // The only groups that get a quantifier are non-capturing ones whose content always
        // consumes text.
        if (nivel < 2 && tipo == 2) return "(?:" + naoVazia() + ")" + quantificador();
        if (nivel < 2 && tipo == 3) return std::string(chance(0.5) ? "(?=" : "(?!") + atomo() + ")";
        // The lookbehind is "a" or "ab", always of fixed length, because a variable one would be
        // rejected on our side and accepted by JavaScript.
        if (tipo == 4) return std::string(chance(0.5) ? "(?<=" : "(?<!") + "a" + (chance(0.5) ? "b" : "") + ")";
        if (tipo == 5 && grupos_ > 0) return "\\" + std::to_string(inteiro(1, grupos_));
        if (tipo == 6) return chance(0.5) ? "\\b" : "\\B";
        if (tipo == 7) return atomo() + quantificador();
        return atomo();
    }
};

TEST(DiferencialNode, ExpressoesRegulares) {
    EXIGIR_NODE();
    GeradorPadroes gerador(20260815);
    Json casos = Json::array();
    for (int i = 0; i < 4000; ++i) casos.push_back({gerador.padrao(), gerador.texto(), gerador.substituto()});
    // Padrões que o JS rejeita e alguns de sintaxe parecida.
    for (const char* p : {"a**", "(?i)a", "a{2}{3}", "(?<=a)+", "\\b*", "(?>a)", "a{,2}", "x{2,1}", "(?<a>x)(?<a>y)",
                          "[z-a]", "(?:", "\\", "a|*", "\\p{L}", "\\1(a)", "(a)\\2", "\\8\\9", "\\07",
                          "\\377\\400", "[\\1-\\3]", "\\ca\\c1", "[\\c1]"})
        casos.push_back({p, "a1b2xx\x07\x08\x01", "[$&]"});

    // Returns null for a rejected pattern, otherwise the replaced text and the groups of the first
    // match. Groups that did not take part become null, which keeps them distinct from those that
    // captured an empty string.
    const std::string script = R"(
        const casos = ler();
        escrever(casos.map(([p, t, r]) => {
            let re;
            try { re = new RegExp(p, 'g'); } catch (e) { return null; }
            const m = new RegExp(p).exec(t);
            return [bem(t.replace(re, r)), m ? Array.from(m, g => g === undefined ? null : bem(g)) : null];
        }));
    )";
    const auto resposta = valores_teste::rodarNode(script, casos);
    ASSERT_TRUE(resposta) << "node falhou";
    // Results are paired with cases by index below, so the counts must agree first.
    ASSERT_EQ(resposta->size(), casos.size());
    int divergencias = 0;
    int noLimite = 0;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const std::string padrao = casos[i][0], texto = casos[i][1], sub = casos[i][2];
        const Json& js = (*resposta)[i];
        Json nosso;
        const auto troca = substituirRegex(texto, padrao, sub);
        // This must come before the general failure branch: hitting the limit is not a rejection,
        // and treating it as null would count as a divergence.
        if (!troca && troca.error() == FalhaRegex::limiteExcedido) {
            // Quantificadores aninhados que explodem param no limite de propósito.
            ++noLimite;
            continue;
        }
        if (!troca) {
            // Null stands for a rejected pattern, the same value the script returns.
            nosso = nullptr;
        } else {
            const auto busca = buscarRegex(texto, padrao);
            Json grupos = nullptr;
            // The first test is for a failed search, the second for no match; in both cases the
            // groups stay null.
            if (busca && *busca) {
                grupos = Json::array();
                for (const auto& g : (*busca)->grupos) grupos.push_back(g ? Json(*g) : Json(nullptr));
            }
            nosso = Json::array({*troca, grupos});
        }
        // The counter goes up only on a mismatch, thanks to the short circuit, and only the first
        // ten are printed while all are counted.
        if (nosso != js && ++divergencias <= 10)
            ADD_FAILURE() << "padrão " << Json(padrao).dump() << " texto " << Json(texto).dump() << " por "
                          << Json(sub).dump() << "\n  JS:    " << js.dump() << "\n  nosso: " << nosso.dump();
    }
    EXPECT_EQ(divergencias, 0);
    // Skipped cases must stay under 1%: 4000 generated plus 22 fixed patterns give a bound of 40,
    // so at most 39 may hit the limit.
    EXPECT_LT(noLimite, static_cast<int>(casos.size()) / 100);
}

// Lookbehind de tamanho variável o JS aceita e o PCRE2 não: o padrão conta
// como inválido, e a regra deixa o valor como veio.
TEST(RegexJs, LookbehindDeTamanhoVariavelNaoCompila) {
    EXPECT_FALSE(regexValida("(?<=\\d+)x"));
    // The alternatives differ in length, 2 and 1, but each one is fixed, which is enough for it to
    // compile.
    EXPECT_TRUE(regexValida("(?<=\\d{2}|a)x"));
}

}  // namespace
