/*
 * Runs the command-line program as a child process with "valores" as its first argument, feeds
 * values on standard input and checks what it prints. The tests go through rodar, which parses one
 * JSON document per output line, so the number of parsed lines is also the number of answers. Bad
 * options are checked by the exact error text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apoio/processo.hpp"
#include "comum/json.hpp"

namespace {

struct Saida {
    int codigo;
    std::vector<Json> linhas;
    std::string erro;
};

Saida rodar(const std::vector<std::string>& argumentos, const std::string& entrada) {
    std::vector<std::string> args{ROZIDUREVO_CLI, "valores"};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    const auto r = apoio_teste::rodarProcesso(args, {.entrada = entrada});
    Saida s{r.codigo, {}, r.err};
    std::istringstream out(r.out);
    for (std::string linha; std::getline(out, linha);) s.linhas.push_back(Json::parse(linha));
    return s;
}

TEST(CliValores, UmaLinhaJsonPorValor) {
    const Saida s = rodar({"--tipo", "cpf"}, "123.456.789-09\n111.111.111-11\r\n\n");
    ASSERT_EQ(s.codigo, 0) << s.erro;
    // The empty third line still gets an answer, with a null "valor". ASSERT stops here on a
    // mismatch, since the indexing below would run past the end.
    ASSERT_EQ(s.linhas.size(), 3u);
    EXPECT_EQ(s.linhas[0]["normal"], "12345678909");
    EXPECT_EQ(s.linhas[0]["valor"], "12345678909");
    EXPECT_TRUE(s.linhas[0]["problemas"].empty());
    EXPECT_EQ(s.linhas[1]["entrada"], "111.111.111-11");
    EXPECT_EQ(s.linhas[1]["problemas"][0]["codigo"], "cpf_invalido");
    EXPECT_TRUE(s.linhas[2]["valor"].is_null());
}

TEST(CliValores, CadeiaDeTratativasETipoNumerico) {
    const Saida s = rodar({"--tipo", "moeda", "--tratativas", R"([{"tipo":"multiplicar","params":{"fator":"0,01"}}])"},
                          "15000\nabc\n");
    ASSERT_EQ(s.codigo, 0) << s.erro;
    ASSERT_EQ(s.linhas.size(), 2u);
    EXPECT_EQ(s.linhas[0]["tratado"], "150");
    // 15000 × 0,01 = 150: "tratado" is the chain's text, while "valor" is already a JSON number.
    EXPECT_EQ(s.linhas[0]["valor"], 150);
    EXPECT_EQ(s.linhas[1]["problemas"][0]["mensagem"], "Valor numérico inválido: abc");
}

TEST(CliValores, OpcoesInvalidasSaemComMensagem) {
    EXPECT_EQ(rodar({"--tipo", "xyz"}, "").erro, "Tipo de campo desconhecido: xyz\n");
    EXPECT_EQ(rodar({"--tipo", "cpf", "--tratativas", R"([{"tipo":"nada"}])"}, "").erro, "Tratativa desconhecida: nada\n");
    const Saida s = rodar({"--destino", "nao_existe", "--campo", "x"}, "");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.erro, "Destino não encontrado: nao_existe\n");
}

}  // namespace
