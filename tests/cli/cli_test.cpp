// rozidurevo-cli de verdade sobre os exemplos e fixtures: códigos de saída,
// saída padrão e mensagens de erro dos subcomandos host e inspecionar.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apoio/executar_cli.hpp"
#include "comum/json.hpp"

namespace {

using cli_teste::executar;
using cli_teste::lerArquivo;

const std::string kFormandos = std::string(DIR_RAIZ) + "/exemplos/formandos-windows1252.csv";

}  // namespace

TEST(CliHost, ResultadoJsonNaSaidaPadrao) {
    // dump builds the JSON argument, so quotes or backslashes in the path are escaped.
    auto s = executar({"host", "arquivo_info", Json{{"caminho", kFormandos}}.dump()});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err, "");
    auto info = Json::parse(s.out);
    EXPECT_EQ(info["nome"], "formandos-windows1252.csv");
    EXPECT_EQ(info["encoding"], "windows-1252");
    EXPECT_EQ(info["linhas"], 50);
    // The key order is part of the output: caminho has to come first.
    EXPECT_EQ(info.begin().key(), "caminho");

    auto j = executar({"host", "arquivo_ler_linhas",
                       Json{{"caminho", kFormandos}, {"inicio", 1}, {"quantidade", 1}}.dump()});
    ASSERT_EQ(j.codigo, 0) << j.err;
    EXPECT_EQ(Json::parse(j.out)["linhas"][0],
              "Nome;CPF;Data de nascimento;Curso;Turma;Valor do contrato;Valor pago;Observação");
}

TEST(CliHost, ErrosVaoParaStderrComSaida1) {
    struct Caso {
        std::vector<std::string> args;
        std::string erro;
    };
    // Each case fails at a different point: opening the file, finding the command, checking an
    // argument's value, and finding a required argument when no JSON is given at all.
    const Caso casos[] = {
        {{"host", "arquivo_info", R"({"caminho":"/nao/existe.csv"})"},
         "Arquivo inacessível: arquivo ou pasta não encontrado\n"},
        {{"host", "arquivo_apagar", "{}"}, "Comando desconhecido: arquivo_apagar\n"},
        {{"host", "arquivo_ler_linhas", R"({"caminho":"/a","inicio":-1,"quantidade":1})"},
         "Argumento inválido em arquivo_ler_linhas: inicio deve ser um inteiro sem sinal\n"},
        {{"host", "arquivo_info"}, "Argumento ausente em arquivo_info: caminho\n"},
    };
    for (const auto& c : casos) {
        auto s = executar(c.args);
        EXPECT_EQ(s.codigo, 1) << c.args[1];
        EXPECT_EQ(s.err, c.erro);
        // An error leaves stdout empty, so a script reading it does not take the message for a
        // result.
        EXPECT_EQ(s.out, "");
    }
    auto quebrado = executar({"host", "arquivo_info", "{caminho:"});
    EXPECT_EQ(quebrado.codigo, 1);
    // rfind limited to position 0 is a starts-with test. Only the prefix is fixed, as further
    // detail on the bad JSON may follow it.
    EXPECT_EQ(quebrado.err.rfind("JSON inválido nos argumentos: ", 0), 0u) << quebrado.err;
}

TEST(CliInspecionar, FatosEPrimeirasLinhasDecodificadas) {
    auto s = executar({"inspecionar", kFormandos});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("Arquivo:  formandos-windows1252.csv\n"), std::string::npos) << s.out;
    // 5.212 bytes divided by 1.024 is about 5,09, shown as 5,1; the dot groups thousands and the
    // comma marks decimals.
    EXPECT_NE(s.out.find("Tamanho:  5,1 KB (5.212 bytes)\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Encoding: windows-1252\n"), std::string::npos);
    EXPECT_NE(s.out.find("BOM:      não\n"), std::string::npos);
    EXPECT_NE(s.out.find("Linhas:   50\n"), std::string::npos);
    EXPECT_NE(s.out.find("  1 | RELAÇÃO DE FORMANDOS 2026 – Velaro Formaturas"), std::string::npos)
        << s.out;
}

TEST(CliInspecionar, JsonPlanilhaEErro) {
    auto j =
        executar({"inspecionar", std::string(DIR_RAIZ) + "/exemplos/contatos-utf8.csv", "--json"});
    ASSERT_EQ(j.codigo, 0) << j.err;
    auto saida = Json::parse(j.out);
    std::vector<std::string> campos;
    // The expected order is not alphabetical, so this holds only while Json keeps the keys as they
    // were written.
    for (auto it = saida.begin(); it != saida.end(); ++it) campos.push_back(it.key());
    EXPECT_EQ(campos, (std::vector<std::string>{"config", "info", "cabecalhos", "dicaLeitura", "linhas"}));
    EXPECT_EQ(saida["info"]["encoding"], "UTF-8");
    EXPECT_EQ(saida["config"]["delimitador"], ",");
    EXPECT_FALSE(saida["cabecalhos"].empty());

    // Um .XLSX que não é planilha: os fatos saem, a leitura falha com a mensagem do leitor.
    const std::string planilha = DIR_DADOS_TESTE "/resumo.XLSX";
    auto p = executar({"inspecionar", planilha});
    EXPECT_EQ(p.codigo, 1);
    EXPECT_EQ(p.err, "Arquivo de planilha inválido ou corrompido.\n");

    auto e = executar({"inspecionar", "/nao/existe.csv"});
    EXPECT_EQ(e.codigo, 1);
    EXPECT_EQ(e.err, "Arquivo inacessível: arquivo ou pasta não encontrado\n");
    // A folder does exist, so it gets a message of its own instead of the not-found one.
    auto pasta = executar({"inspecionar", DIR_DADOS_TESTE});
    EXPECT_EQ(pasta.codigo, 1);
    EXPECT_EQ(pasta.err, "Falha ao ler: é uma pasta, não um arquivo\n");
}
