// Um valor produzido que passaria de 1 MB, por uma tratativa ou por uma fórmula, é
// o erro da linha naquele campo: do CSV ao que o servidor local guarda, a linha não
// vai, e a entrada que "mascarar" esconderia nunca sai do computador.
#include <gtest/gtest.h>

#include "importacao/apoio_cli_servidor.hpp"

using namespace teste_executor;

TEST(ValorLongo, ETratadoComoErroDaLinhaNoCampo) {
    CliContraServidor c;
    const std::string segredo = std::string(10'750, '7') + "SEGREDO";  // 10,5 KB
    const std::string grande(600'000, 'a');                          // a fórmula dobra: 1,2 MB
    const std::string csv = "CPF;Nome;Email;Obs;Grande\n"
                            "529.982.247-25;Ana Souza;ana@x.com;" + segredo + ";\n"
                            "111.444.777-35;Bia Lima;bia@x.com;curta;" + grande + "\n"
                            "390.533.447-05;Caio Reis;caio@x.com;curta;a\n";
    auto coluna = [](const char* campo, int indice, Json cadeia = Json::array()) {
        return Json{{"campo", campo}, {"origem", {{"tipo", "coluna"}, {"indice", indice}}},
                    {"transformacoes", std::move(cadeia)}, {"ativo", true}};
    };
    const Json config{
        {"mapeamentos",
         {coluna("cpf", 0, Json::array({{{"tipo", "cpf_limpar"}}})), coluna("nome_completo", 1),
          coluna("email_pessoal", 2),
          // 100 caracteres de máscara por caractere: 10,5 KB viram mais de 1 MB.
          coluna("observacoes", 3,
                 Json::array({{{"tipo", "mascarar"}, {"params", {{"manter", 4}, {"caractere", std::string(100, '#')}}}}})),
          Json{{"campo", "nome_social"},
               {"origem", {{"tipo", "expressao"}, {"expressao", "SUBSTITUIR({Grande}; \"a\"; \"aa\")"}}},
               {"ativo", true}}}}};
    const auto r = c.rodar({"importar", "formandos", c.arquivo("longo.csv", csv), "--turma", "1",
                            "--config-importacao", c.arquivo("config.json", config.dump())});
    const std::string saida = r.out + r.err;
    EXPECT_EQ(r.codigo, 3) << saida.substr(0, 4000);  // concluída com linhas com erro
    EXPECT_NE(saida.find("Valor longo demais (mais de 1 MB)"), std::string::npos) << saida.substr(0, 4000);
    EXPECT_NE(saida.find("\"erro\": 2"), std::string::npos) << saida.substr(0, 4000);

    const auto gravados = c.gravados("formandos");
    std::vector<std::string> cpfs;
    for (const auto& [id, dados] : gravados) {
        cpfs.push_back(dados.value("cpf", std::string()));
        EXPECT_EQ(dados.dump().find("SEGREDO"), std::string::npos);
    }
    EXPECT_EQ(cpfs, std::vector<std::string>{"39053344705"});
}
