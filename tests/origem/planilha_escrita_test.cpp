/*
 * Exercises gerarPlanilha through its result alone: a valid tab must give bytes that open with the
 * ZIP signature, and unacceptable tab names must give an error instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "origem/planilha_escrita.hpp"

namespace {

std::string comoTexto(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(GerarPlanilha, ProduzZipXlsx) {
    AbaPlanilha a{"Dados", {{std::string("id"), std::string("nome")}, {1.0, std::string("=1+1")}}, std::vector<double>{10, 20}};
    auto r = gerarPlanilha({a});
    ASSERT_TRUE(r.has_value()) << r.error().mensagem;
    ASSERT_GT(r->size(), 100u);
    EXPECT_EQ(comoTexto(*r).substr(0, 2), "PK");
}

TEST(GerarPlanilha, RecusaNomesInvalidosERepetidos) {
    for (std::string nome : {"a:b", "a/b", "a?b", "a*b", "[x]", "a\\b", ""}) {
        auto r = gerarPlanilha({AbaPlanilha{nome, {}, {}}});
        EXPECT_FALSE(r.has_value()) << nome;
    }
    // The names differ only in letter case, so uniqueness has to ignore case; the message quotes
    // the second one.
    auto r = gerarPlanilha({AbaPlanilha{"Erros", {}, {}}, AbaPlanilha{"erros", {}, {}}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem, "Nome de aba repetido: \"erros\".");
}
