// Escrita de grades em CSV e JSON Lines: cada regra de aspas e do CSV do Excel
// byte a byte, inclusive com células maiores que o buffer e linhas que cruzam
// a fronteira dele.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "origem/saida_grade.hpp"

namespace {

std::string escrever(const std::vector<std::vector<std::string>>& linhas, OpcoesSaida opcoes) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    auto escritor = escritorTexto(fileno(f), opcoes);
    for (const auto& l : linhas) escritor->linha(l);
    EXPECT_TRUE(escritor->concluir().has_value());
    std::string texto;
    std::rewind(f);
    char bloco[65536];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, f)) > 0;) texto.append(bloco, n);
    std::fclose(f);
    return texto;
}

struct Caso {
    std::vector<std::string> celulas;
    std::string csv;    // CSV comum
    std::string excel;  // CSV do Excel (origem que escreve números com ponto), sem a marca UTF-8
};

TEST(SaidaGrade, AspasSoOndePrecisaEApostrofoAntesDeFormula) {
    const std::vector<Caso> casos = {
        {{"a", "b"}, "a,b\n", "a;b\n"},
        {{"", "", ""}, ",,\n", ";;\n"},
        {{"x,y", "x;y"}, "\"x,y\",x;y\n", "x,y;\"x;y\"\n"},
        {{"diz \"oi\"", "\""}, "\"diz \"\"oi\"\"\",\"\"\"\"\n", "\"diz \"\"oi\"\"\";\"\"\"\"\n"},
        {{"um\ndois", "cr\rlf\r\n"}, "\"um\ndois\",\"cr\rlf\r\n\"\n", "\"um\ndois\";\"cr\rlf\r\n\"\n"},
        {{"  lados  ", "\ttab"}, "  lados  ,\ttab\n", "  lados  ;'\ttab\n"},
        {{"=1+2", "+55 11 9999", "-3,5%", "@SOMA", "-x"}, "=1+2,+55 11 9999,\"-3,5%\",@SOMA,-x\n",
         "'=1+2;+55 11 9999;-3,5%;'@SOMA;'-x\n"},
        {{"\r=1", "=a;b"}, "\"\r=1\",=a;b\n", "\"'\r=1\";\"'=a;b\"\n"},
        {{"1234.5", "-0.25", "1e3", "1.2.3", "José"}, "1234.5,-0.25,1e3,1.2.3,José\n",
         "1234,5;-0,25;1e3;1.2.3;José\n"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(escrever({c.celulas}, {}), c.csv) << c.celulas.front();
        OpcoesSaida excel;
        excel.excel = true;
        excel.numerosComPonto = true;
        EXPECT_EQ(escrever({c.celulas}, excel), "\xEF\xBB\xBF" + c.excel) << c.celulas.front();
    }
}

TEST(SaidaGrade, CelulasMaioresQueOBufferECruzandoAFronteira) {
    // Uma célula de 3 MiB com aspas espalhadas e muitas linhas que enchem o buffer várias vezes.
    std::string grande(3u << 20, 'a');
    for (std::size_t i = 0; i < grande.size(); i += 100000) grande[i] = '"';
    std::string esperado = "\"";
    for (char ch : grande) {
        if (ch == '"') esperado.push_back('"');
        esperado.push_back(ch);
    }
    esperado += "\",fim\n";
    std::vector<std::vector<std::string>> linhas = {{grande, "fim"}};
    for (int i = 0; i < 50000; ++i) {
        linhas.push_back({"linha " + std::to_string(i), "com \"aspas\"", "a,b"});
        esperado += "linha " + std::to_string(i) + ",\"com \"\"aspas\"\"\",\"a,b\"\n";
    }
    EXPECT_EQ(escrever(linhas, {}), esperado);
}

TEST(SaidaGrade, JsonLinesUmArrayPorLinha) {
    OpcoesSaida o;
    o.formato = FormatoSaida::jsonl;
    EXPECT_EQ(escrever({{"a", "b\"c"}, {"", "x\ny"}}, o), "[\"a\",\"b\\\"c\"]\n[\"\",\"x\\ny\"]\n");
}

}  // namespace
