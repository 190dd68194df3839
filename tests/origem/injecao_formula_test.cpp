// Injeção de fórmula: um relatório ou modelo escrito a partir de valores que
// começam com "=", "+", "-", "@", tab ou CR nunca vira fórmula ao ser aberto
// numa planilha. Confere o XML escrito: toda célula de texto é texto (inline ou
// compartilhado) e não há elemento <f> em parte alguma.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "origem/planilha/zip.hpp"
#include "origem/planilha_escrita.hpp"

namespace {

std::size_t contar(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

TEST(InjecaoFormula, TextoQueLembraFormulaFicaTexto) {
    const std::vector<std::string> perigosos = {
        "=1+2", "=HYPERLINK(\"http://x\";\"clique\")", "+5511999990000", "-2+3", "@SUM(A1:A9)",
        "\t=1+1", "\r=1+1", "=cmd|' /C calc'!A0", "=", "+", "-", "@"};
    std::vector<std::vector<ValorCelula>> linhas;
    for (const auto& p : perigosos) linhas.push_back({std::string(p), 1.0});
    auto bytes = gerarPlanilha({AbaPlanilha{"Relatório", linhas, std::nullopt}});
    ASSERT_TRUE(bytes.has_value()) << bytes.error().mensagem;

    planilha::ArquivoZip zip(*bytes);
    const std::string folha = zip.lerTudo("xl/worksheets/sheet1.xml");
    ASSERT_FALSE(folha.empty());
    EXPECT_EQ(folha.find("<f>"), std::string::npos) << folha;
    EXPECT_EQ(folha.find("<f "), std::string::npos) << folha;
    // Cada valor perigoso é uma célula de texto; cada número, uma célula numérica.
    EXPECT_EQ(contar(folha, "t=\"inlineStr\"") + contar(folha, "t=\"s\""), perigosos.size()) << folha;
    for (const char* visivel : {">=1+2<", ">+5511999990000<", ">-2+3<", ">@SUM(A1:A9)<"})
        EXPECT_NE(folha.find(visivel), std::string::npos) << visivel;
    // Nenhuma outra parte do pacote traz fórmula (nomes definidos, cadeia de cálculo).
    EXPECT_FALSE(zip.existe("xl/calcChain.xml"));
    EXPECT_EQ(zip.lerTudo("xl/workbook.xml").find("definedName"), std::string::npos);
}

}  // namespace
