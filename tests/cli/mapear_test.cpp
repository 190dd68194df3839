// rozidurevo-cli mapear e templates: o programa de verdade sobre um banco em
// pasta temporária (ROZIDUREVO_DADOS), conferindo saída, avisos e códigos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>


#include "apoio/pasta_temporaria.hpp"
#include "armazenamento/banco.hpp"
#include "apoio/executar_cli.hpp"
#include "comum/json.hpp"

namespace fs = std::filesystem;

namespace {

class Mapear : public ::testing::Test {
protected:
    Mapear() { ::setenv("ROZIDUREVO_DADOS", pasta_.c_str(), 1); }
    ~Mapear() override { ::unsetenv("ROZIDUREVO_DADOS"); }
    static std::string dados(const char* nome) { return std::string(DIR_DADOS_TESTE) + "/" + nome; }
    Json json(const cli_teste::Saida& s) {
        EXPECT_EQ(s.codigo, 0) << s.err;
        return Json::parse(s.out, nullptr, false);
    }

    PastaTemporaria temporaria_{"rozidurevo-mapear"};
    const fs::path pasta_ = temporaria_.caminho();
};

const Json* entrada(const Json& saida, const std::string& campo) {
    for (const auto& m : saida["mapeamentos"])
        if (m["campo"] == campo) return &m;
    return nullptr;
}

}  // namespace

TEST_F(Mapear, PropostaEmJsonEEmTexto) {
    const Json j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--json"}));
    ASSERT_TRUE(j.is_object());
    const Json* nome = entrada(j, "nome_completo");
    ASSERT_TRUE(nome);
    EXPECT_EQ((*nome)["origem"], Json::parse(R"({"tipo":"coluna","indice":0})"));
    EXPECT_EQ((*nome)["confianca"], 0.99);
    const Json* cpf = entrada(j, "cpf");
    ASSERT_TRUE(cpf);
    EXPECT_EQ((*cpf)["origem"]["indice"], 2);
    EXPECT_EQ((*cpf)["transformacoes"][0]["tipo"], "cpf_limpar");
    EXPECT_EQ(j["naoMapeadas"], Json::array());  // «Obs» é alias de observacoes
    EXPECT_EQ(j["obrigatoriosSemColuna"], Json::parse(R"(["codigo_turma_id"])"));
    EXPECT_EQ(j["casamentos"]["cpf"], "semelhante");
    EXPECT_EQ(j["casamentos"]["email_pessoal"], "conteudo");

    const auto texto = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv")});
    EXPECT_EQ(texto.codigo, 0) << texto.err;
    EXPECT_NE(texto.out.find("nome_completo"), std::string::npos);
    EXPECT_NE(texto.out.find("0 · Nome"), std::string::npos) << texto.out;
    EXPECT_NE(texto.out.find("0,990"), std::string::npos);
    EXPECT_NE(texto.out.find("\nObrigatórios sem coluna: codigo_turma_id\n"), std::string::npos) << texto.out;
}

TEST_F(Mapear, AprenderLembraNaProximaProposta) {
    auto s = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--aprender",
                                  "telefone_celular=Celular", "--json"});
    Json j = json(s);
    EXPECT_EQ((*entrada(j, "telefone_celular"))["origem"]["indice"], 3);
    EXPECT_FALSE(entrada(j, "telefone_celular")->contains("confianca"));
    // Próximo arquivo: o alias aprendido vence com confiança 1.
    j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_reordenado.csv"), "--json"}));
    EXPECT_EQ((*entrada(j, "telefone_celular"))["origem"]["indice"], 2);
    EXPECT_EQ((*entrada(j, "telefone_celular"))["confianca"], 1);
    EXPECT_EQ(j["casamentos"]["telefone_celular"], "aprendido");

    for (const auto& [args, mensagem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--aprender", "nao_existe=Celular"}, "O destino \"formandos\" não tem o campo \"nao_existe\"."},
             {{"--aprender", "telefone=Fax"}, "O arquivo não tem a coluna \"Fax\"."},
             {{"--aprender", "sem_igual"}, "Use --aprender CAMPO=COLUNA (recebido: \"sem_igual\")."}}) {
        std::vector<std::string> todos{"mapear", "formandos", dados("formandos_mapear.csv")};
        todos.insert(todos.end(), args.begin(), args.end());
        const auto r = cli_teste::executar(todos);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_EQ(r.err, mensagem + "\n");
    }
}

TEST_F(Mapear, TemplateSalvoReligaPorNomeEmOutraOrdem) {
    auto s = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--delimitador", ";",
                                  "--salvar-template", "Mensal"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("Template salvo: Mensal (id 1)"), std::string::npos) << s.out;

    const Json j = json(cli_teste::executar(
        {"mapear", "formandos", dados("formandos_reordenado.csv"), "--template", "Mensal", "--json"}));
    EXPECT_EQ((*entrada(j, "nome_completo"))["origem"]["indice"], 5);
    EXPECT_EQ((*entrada(j, "cpf"))["origem"]["indice"], 3);
    EXPECT_EQ((*entrada(j, "nome_completo"))["confianca"], 0.99);
    EXPECT_EQ(j["semColuna"], Json::array());

    const Json lista = json(cli_teste::executar({"templates", "--json"}));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["nome"], "Mensal");
    EXPECT_EQ(lista[0]["usos"], 1);
    EXPECT_EQ(cli_teste::executar({"templates", "favorito", "Mensal"}).codigo, 0);
    EXPECT_EQ(json(cli_teste::executar({"templates", "--json"}))[0]["favorito"], true);
    const auto texto = cli_teste::executar({"templates"});
    EXPECT_NE(texto.out.find("★ Mensal · Formandos · 1 uso(s)"), std::string::npos) << texto.out;
    EXPECT_EQ(cli_teste::executar({"templates", "remover", "Mensal"}).codigo, 0);
    EXPECT_EQ(cli_teste::executar({"templates"}).out, "Nenhum template salvo.\n");
    const auto semTemplate = cli_teste::executar({"templates", "remover", "Mensal"});
    EXPECT_EQ(semTemplate.codigo, 1);
    EXPECT_EQ(semTemplate.err, "Não há template chamado \"Mensal\".\n");
}

TEST_F(Mapear, EntradasRuins) {
    auto r = cli_teste::executar({"mapear", "nao_existe", dados("formandos_mapear.csv")});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.err, "O destino \"nao_existe\" não existe no catálogo.\n");

    // Templates guardados estragados: destino sumido, JSON ilegível, fórmula que não compila.
    {
        Banco banco(pasta_ / "rozidurevo.db");
        ASSERT_TRUE(banco.aberto());
        const std::string agora = "2026-01-01T00:00:00.000Z";
        for (const auto& [nome, destino, config] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"Velho", "destino_removido", "{}"},
                 {"Estragado", "formandos", "{não é json"},
                 {"Formula", "formandos",
                  R"({"destino":"formandos","mapeamentos":[{"campo":"observacoes","origem":{"tipo":"expressao","expressao":"SE({Nome}"},"transformacoes":[]}]})"}})
            ASSERT_TRUE(banco.executarSql("INSERT INTO templates (nome, destino, config_json, criado_em, atualizado_em) "
                                          "VALUES (?, ?, ?, ?, ?)",
                                          {nome, destino, config, agora, agora}));
    }
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Velho"});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.err, "O template \"Velho\" é do destino \"destino_removido\", que não existe mais no catálogo.\n");
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Estragado", "--json"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.err.find("A configuração guardada do template \"Estragado\" está ilegível"), std::string::npos) << r.err;
    EXPECT_TRUE(entrada(Json::parse(r.out), "nome_completo"));  // cai na proposta automática
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Formula"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.err.find("A fórmula do campo \"observacoes\" não compila"), std::string::npos) << r.err;
    // Nada guardado mudou além da contagem de usos.
    Banco banco(pasta_ / "rozidurevo.db");
    auto cfg = banco.consultarUm("SELECT config_json FROM templates WHERE nome = 'Estragado'");
    EXPECT_EQ(cfg.value().value()["config_json"], "{não é json");
}

TEST_F(Mapear, CabecalhosHostis) {
    // Repetidos, vazios, de 5.000 caracteres e 2.000 colunas.
    const fs::path arquivo = pasta_ / "hostil.csv";
    {
        std::ofstream f(arquivo, std::ios::binary);
        std::string cab = "Nome;Nome;;" + std::string(5000, 'x') + ";CPF";
        for (int i = 0; i < 2000; ++i) cab += ";col" + std::to_string(i);
        f << cab << "\nAna;Bia;;z;123.456.789-09\n";
    }
    const auto r = cli_teste::executar({"mapear", "formandos", arquivo.string(), "--json"});
    ASSERT_EQ(r.codigo, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ((*entrada(j, "nome_completo"))["origem"]["indice"], 0);
    EXPECT_EQ((*entrada(j, "cpf"))["origem"]["indice"], 4);
    EXPECT_GT(j["naoMapeadas"].size(), 2000u);
}
