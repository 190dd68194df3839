/*
 * Checks the bytes gerarPlanilha returns without the project's own sheet reader. The simpler cases
 * look at the result, its first bytes or the error message; the protection case unpacks the ZIP
 * and searches the raw XML. There a cell's style index, taken from the sheet part, is looked up in
 * a list of locks built from the styles part, so that list must keep the order of the file.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "origem/planilha/zip.hpp"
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
    // The two names differ only in case, so the duplicate check has to ignore case; the message
    // quotes the second spelling.
    auto r = gerarPlanilha({AbaPlanilha{"Erros", {}, {}}, AbaPlanilha{"erros", {}, {}}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem, "Nome de aba repetido: \"erros\".");
}

namespace {

// Trava de cada estilo de célula (cellXfs de styles.xml), na ordem dos índices.
std::vector<bool> estilosTravados(const std::string& estilos) {
    std::vector<bool> r;
    const auto inicio = estilos.find("<cellXfs");
    const auto fim = estilos.find("</cellXfs>");
    // Only the cellXfs block is kept: styles.xml can also hold xf entries under cellStyleXfs, and
    // counting those would shift every index.
    std::string xfs = estilos.substr(inicio, fim - inicio);
    for (std::size_t p = xfs.find("<xf "); p != std::string::npos;) {
        const auto proximo = xfs.find("<xf ", p + 1);
        // A missing locked="0" counts as locked, the OOXML default. For the last xf, proximo is
        // npos and substr simply runs to the end.
        r.push_back(xfs.substr(p, proximo - p).find("locked=\"0\"") == std::string::npos);
        p = proximo;
    }
    return r;
}

// Célula ("A2") -> índice do estilo, das células da folha.
std::map<std::string, std::size_t> estilosDasCelulas(const std::string& folha) {
    std::map<std::string, std::size_t> r;
    // The s attribute is optional: r="B2" s="3" maps B2 to 3, while a cell without s falls back to
    // style 0.
    const std::regex celula(R"re(<c r="([A-Z]+[0-9]+)"(?: s="([0-9]+)")?)re");
    for (auto it = std::sregex_iterator(folha.begin(), folha.end(), celula); it != std::sregex_iterator(); ++it)
        r[(*it)[1]] = (*it)[2].matched ? std::stoul((*it)[2]) : 0;
    return r;
}

}  // namespace

TEST(GerarPlanilha, AbaProtegidaTravaSoAsColunasPedidas) {
    // Column index 0 is A. C2 holds an empty string and B3 no value, so both kinds of blank must
    // still be written with an unlocked style.
    AbaPlanilha a{"Corrigir",
                  {{std::string("Linha"), std::string("CPF"), std::string("Nome")},
                   {4.0, std::string("007"), std::string()},
                   {5.0, std::monostate{}, std::string("Bia")}},
                  std::vector<double>{10},
                  ProtecaoAba{{0}}};
    auto bytes = gerarPlanilha({a, AbaPlanilha{"Livre", {{std::string("x")}}, {}}});
    ASSERT_TRUE(bytes) << bytes.error().mensagem;
    planilha::ArquivoZip zip(*bytes);
    const std::string folha = zip.lerTudo("xl/worksheets/sheet1.xml");
    const auto travados = estilosTravados(zip.lerTudo("xl/styles.xml"));
    EXPECT_NE(folha.find("<sheetProtection"), std::string::npos) << folha;
    EXPECT_EQ(folha.find("password"), std::string::npos) << folha;  // sem senha
    const auto celulas = estilosDasCelulas(folha);
    // Toda célula da coluna A travada; as de B e C, inclusive as vazias, livres.
    for (const char* c : {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}) {
        SCOPED_TRACE(c);
        // These two asserts stop the test before at() could throw or the unchecked travados[]
        // could read past its end.
        ASSERT_TRUE(celulas.contains(c)) << folha;
        ASSERT_LT(celulas.at(c), travados.size());
        EXPECT_EQ(travados[celulas.at(c)], c[0] == 'A');
    }
    // As colunas também levam o estilo, para as células que o usuário preencher depois.
    EXPECT_NE(folha.find("<col min=\"2\" max=\"2\""), std::string::npos) << folha;
    // The second sheet asks for no protection, so the first sheet's must not leak into it.
    EXPECT_EQ(zip.lerTudo("xl/worksheets/sheet2.xml").find("<sheetProtection"), std::string::npos);
}
