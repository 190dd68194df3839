/*
 * Runs the real command-line program through the shell and checks its exit code, its JSON output
 * and its error text. The helper feeds standard input from a temporary file, captures both output
 * streams in others and parses standard output one line at a time. The tests then compare the
 * parsed lines or the exact message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comum/json.hpp"

namespace {

namespace fs = std::filesystem;

struct Saida {
    int codigo;
    std::vector<Json> linhas;
    std::string erro;
};

// The arguments reach the shell unescaped, so callers must quote JSON themselves.
Saida rodar(const std::string& argumentos, const std::string& entrada) {
    // The process id keeps test processes running in parallel out of each other's folders.
    const fs::path pasta = fs::temp_directory_path() / ("cli_valores_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    // The temporary stream is closed at the end of this statement, so the input is on disk before
    // the command starts.
    std::ofstream(pasta / "entrada.txt") << entrada;
    const std::string comando = std::string(ROZIDUREVO_CLI) + " valores " + argumentos + " < " +
                                (pasta / "entrada.txt").string() + " > " + (pasta / "saida.txt").string() + " 2> " +
                                (pasta / "erro.txt").string();
    const int estado = std::system(comando.c_str());
    // system() returns a wait status, not the exit code; an exit with 1 typically arrives as 256.
    Saida s{WEXITSTATUS(estado), {}, {}};
    std::ifstream out(pasta / "saida.txt");
    for (std::string linha; std::getline(out, linha);) s.linhas.push_back(Json::parse(linha));
    std::stringstream erro;
    erro << std::ifstream(pasta / "erro.txt").rdbuf();
    s.erro = erro.str();
    fs::remove_all(pasta);
    return s;
}

TEST(CliValores, UmaLinhaJsonPorValor) {
    // Three lines go in: a valid CPF, an invalid one ending in CRLF, and an empty one, which still
    // yields its own output line with a null value.
    const Saida s = rodar("--tipo cpf", "123.456.789-09\n111.111.111-11\r\n\n");
    ASSERT_EQ(s.codigo, 0) << s.erro;
    ASSERT_EQ(s.linhas.size(), 3u);
    EXPECT_EQ(s.linhas[0]["normal"], "12345678909");
    EXPECT_EQ(s.linhas[0]["valor"], "12345678909");
    EXPECT_TRUE(s.linhas[0]["problemas"].empty());
    EXPECT_EQ(s.linhas[1]["entrada"], "111.111.111-11");
    EXPECT_EQ(s.linhas[1]["problemas"][0]["codigo"], "cpf_invalido");
    EXPECT_TRUE(s.linhas[2]["valor"].is_null());
}

TEST(CliValores, CadeiaDeTratativasETipoNumerico) {
    const Saida s = rodar(R"(--tipo moeda --tratativas '[{"tipo":"multiplicar","params":{"fator":"0,01"}}]')",
                          "15000\nabc\n");
    ASSERT_EQ(s.codigo, 0) << s.erro;
    ASSERT_EQ(s.linhas.size(), 2u);
    // 15000 times 0,01 is 150, given as text in "tratado" and as a number in "valor".
    EXPECT_EQ(s.linhas[0]["tratado"], "150");
    EXPECT_EQ(s.linhas[0]["valor"], 150);
    EXPECT_EQ(s.linhas[1]["problemas"][0]["mensagem"], "Valor numérico inválido: abc");
}

TEST(CliValores, OpcoesInvalidasSaemComMensagem) {
    EXPECT_EQ(rodar("--tipo xyz", "").erro, "Tipo de campo desconhecido: xyz\n");
    EXPECT_EQ(rodar("--tipo cpf --tratativas '[{\"tipo\":\"nada\"}]'", "").erro, "Tratativa desconhecida: nada\n");
    const Saida s = rodar("--destino nao_existe --campo x", "");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.erro, "Destino não encontrado: nao_existe\n");
}

}  // namespace
