// Uma célula em branco não vira valor: do CSV ao registro que o servidor local
// guarda, por criar e depois por upsert, com as duas escolhas de "Valores vazios"
// ("Preservar o que está no sistema", o padrão, e "Apagar o valor gravado").
#include <gtest/gtest.h>

#include "importacao/apoio_cli_servidor.hpp"

using namespace teste_executor;

namespace {

// CPF, nome, e-mail, camisa personalizada (sim/não), tamanho da camisa, observações e altura.
const char* kCabecalho = "CPF;Nome;Email;Camisa;Tamanho;Obs;Altura\n";

Json configuracao(bool naoSobrescreverComVazio) {
    auto coluna = [](const char* campo, int indice, Json cadeia = Json::array()) {
        return Json{{"campo", campo}, {"origem", {{"tipo", "coluna"}, {"indice", indice}}},
                    {"transformacoes", std::move(cadeia)}, {"ativo", true}};
    };
    return Json{{"mapeamentos",
                 {coluna("cpf", 0, Json::array({{{"tipo", "cpf_limpar"}}})), coluna("nome_completo", 1),
                  coluna("email_pessoal", 2),
                  coluna("camisa_personalizada", 3,
                         Json::array({{{"tipo", "booleano"}, {"params", {{"saida", "booleano"}}}}})),
                  coluna("tamanho_camisa", 4, Json::array({{{"tipo", "trim"}}, {{"tipo", "maiusculas"}}})),
                  coluna("observacoes", 5), coluna("altura_cm", 6)}},
                {"regras",
                 {{"modo", "upsert"}, {"verificarExistentes", true},
                  {"naoSobrescreverComVazio", naoSobrescreverComVazio}}}};
}

// O registro da Ana como o servidor o guarda, sem o id da turma (a ordem dos campos não conta).
nlohmann::json daAna(CliContraServidor& c) {
    for (auto& [id, dados] : c.gravados("formandos"))
        if (dados.value("cpf", std::string()) == "52998224725") {
            dados.erase("codigo_turma_id");
            return nlohmann::json::parse(dados.dump());
        }
    return nullptr;
}

}  // namespace

TEST(CelulasVazias, NaoViramValorEApagamSoQuandoPedido) {
    CliContraServidor c;
    auto importar = [&](const std::string& linha, bool naoSobrescrever) {
        const auto csv = c.arquivo("ana.csv", std::string(kCabecalho) + linha + "\n");
        const auto config = c.arquivo("config.json", configuracao(naoSobrescrever).dump());
        const auto r = c.rodar({"importar", "formandos", csv, "--turma", "1", "--config-importacao", config});
        EXPECT_EQ(r.codigo, 0) << r.out << r.err;
    };
    const nlohmann::json completa{{"cpf", "52998224725"}, {"nome_completo", "Ana Souza"}, {"email_pessoal", "ana@x.com"},
                        {"camisa_personalizada", true}, {"tamanho_camisa", "G"}, {"observacoes", "Alergia"},
                        {"altura_cm", 170}};
    const nlohmann::json soObrigatorios{{"cpf", "52998224725"}, {"nome_completo", "Ana Souza"}, {"email_pessoal", "ana@x.com"}};

    // Criada em branco: nenhum campo vazio vai ao servidor (antes, a camisa ia false).
    importar("529.982.247-25;Ana Souza;ana@x.com;;;;", true);
    EXPECT_EQ(daAna(c), soObrigatorios);

    importar("529.982.247-25;Ana Souza;ana@x.com;Sim;g;Alergia;170", true);
    EXPECT_EQ(daAna(c), completa);

    // Preservar (o padrão): as células em branco não mexem no que está guardado.
    importar("529.982.247-25;Ana Souza;ana@x.com;;;;", true);
    EXPECT_EQ(daAna(c), completa);

    // Apagar o valor gravado: cada campo mapeado que veio em branco é apagado.
    importar("529.982.247-25;Ana Souza;ana@x.com;;;;", false);
    EXPECT_EQ(daAna(c), soObrigatorios);
}
