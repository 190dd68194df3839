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
#include "origem/planilha_escrita.hpp"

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

// Returns a pointer into saida, or null when the field has no mapping. saida must outlive the
// pointer, so a temporary may be passed only if the result is used within the same expression.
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
    // «CPF do aluno» e o alias «CPF do titular» trocam uma palavra sem parentesco:
    // não contam como nome parecido; o CPF vem pelo conteúdo.
    EXPECT_EQ(j["casamentos"]["cpf"], "conteudo");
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
    // A mapping named by the user in this run carries no confidence at all; the value 1 appears
    // only when the alias is recalled for the next file.
    EXPECT_FALSE(entrada(j, "telefone_celular")->contains("confianca"));
    // Próximo arquivo: o alias aprendido vence com confiança 1.
    j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_reordenado.csv"), "--json"}));
    // Celular is at index 3 in the first file and 2 in this one, so what was learned is the column
    // name and not its position.
    EXPECT_EQ((*entrada(j, "telefone_celular"))["origem"]["indice"], 2);
    EXPECT_EQ((*entrada(j, "telefone_celular"))["confianca"], 1);
    EXPECT_EQ(j["casamentos"]["telefone_celular"], "aprendido");

    for (const auto& [args, mensagem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--aprender", "nao_existe=Celular"}, "O destino \"formandos\" não tem o campo \"nao_existe\"."},
             {{"--aprender", "telefone=Fax"}, "O arquivo não tem a coluna \"Fax\"."},
             {{"--aprender", "sem_igual"}, "Use --aprender CAMPO=COLUNA (recebido: \"sem_igual\")."}}) {
        // The shared start of the command comes first, then the arguments of the case. All three
        // mistakes give code 1, even the one with no equals sign.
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
    // Id 1 is certain only because the fixture gives each test a new database.
    EXPECT_NE(s.out.find("Template salvo: Mensal (id 1)"), std::string::npos) << s.out;

    const Json j = json(cli_teste::executar(
        {"mapear", "formandos", dados("formandos_reordenado.csv"), "--template", "Mensal", "--json"}));
    // By position this would still be 0, and cpf below would be 2. The template finds the columns
    // by name and so gives 5 and 3.
    EXPECT_EQ((*entrada(j, "nome_completo"))["origem"]["indice"], 5);
    EXPECT_EQ((*entrada(j, "cpf"))["origem"]["indice"], 3);
    EXPECT_EQ((*entrada(j, "nome_completo"))["confianca"], 0.99);
    EXPECT_EQ(j["semColuna"], Json::array());

    const Json lista = json(cli_teste::executar({"templates", "--json"}));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["nome"], "Mensal");
    // One use, from the --template run above; saving the template did not count as one.
    EXPECT_EQ(lista[0]["usos"], 1);
    EXPECT_EQ(cli_teste::executar({"templates", "favorito", "Mensal"}).codigo, 0);
    EXPECT_EQ(json(cli_teste::executar({"templates", "--json"}))[0]["favorito"], true);
    const auto texto = cli_teste::executar({"templates"});
    EXPECT_NE(texto.out.find("★ Mensal · Formandos · 1 uso(s)"), std::string::npos) << texto.out;
    EXPECT_EQ(cli_teste::executar({"templates", "remover", "Mensal"}).codigo, 0);
    EXPECT_EQ(cli_teste::executar({"templates"}).out, "Nenhum template salvo.\n");
    // The second removal finds nothing and must fail instead of passing silently.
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
        // The rows go in through SQL, so the stored text need not be anything that the program
        // would write itself. The block ends the life of this Banco before the program runs on the
        // same file.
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
    // Without its destination the template has no fields to map to, so this is the one damaged
    // template that stops the command. The other two give a warning and code 0.
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Velho"});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.err, "O template \"Velho\" é do destino \"destino_removido\", que não existe mais no catálogo.\n");
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Estragado", "--json"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.err.find("A configuração guardada do template \"Estragado\" está ilegível"), std::string::npos) << r.err;
    // The warning went to the error stream, so standard output is still pure JSON. The temporary
    // lives until the end of this expression, long enough for the null check.
    EXPECT_TRUE(entrada(Json::parse(r.out), "nome_completo"));  // cai na proposta automática
    r = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--template", "Formula"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.err.find("A fórmula do campo \"observacoes\" não compila"), std::string::npos) << r.err;
    // Nada guardado mudou além da contagem de usos.
    Banco banco(pasta_ / "rozidurevo.db");
    auto cfg = banco.consultarUm("SELECT config_json FROM templates WHERE nome = 'Estragado'");
    // Falling back to the automatic proposal must not repair or replace the unreadable text.
    EXPECT_EQ(cfg.value().value()["config_json"], "{não é json");
}

TEST_F(Mapear, CabecalhosHostis) {
    // Repetidos, vazios, de 5.000 caracteres e 2.000 colunas.
    const fs::path arquivo = pasta_ / "hostil.csv";
    {
        std::ofstream f(arquivo, std::ios::binary);
        // The indexes are Nome 0, Nome 1, an empty name 2, the long name 3 and CPF 4, with col0 to
        // col1999 at 5 to 2004. The data row fills only the first five, so the remaining columns
        // have no value in it.
        std::string cab = "Nome;Nome;;" + std::string(5000, 'x') + ";CPF";
        for (int i = 0; i < 2000; ++i) cab += ";col" + std::to_string(i);
        f << cab << "\nAna;Bia;;z;123.456.789-09\n";
    }
    const auto r = cli_teste::executar({"mapear", "formandos", arquivo.string(), "--json"});
    ASSERT_EQ(r.codigo, 0) << r.err;
    const Json j = Json::parse(r.out);
    // Of the two columns called Nome, the first one wins.
    EXPECT_EQ((*entrada(j, "nome_completo"))["origem"]["indice"], 0);
    EXPECT_EQ((*entrada(j, "cpf"))["origem"]["indice"], 4);
    // The 2000 col columns alone do not satisfy this: at least one of the second Nome, the empty
    // name and the long one must be listed as well.
    EXPECT_GT(j["naoMapeadas"].size(), 2000u);
}

// Template salvo de um arquivo e aplicado a uma cópia reordenada, com uma
// coluna renomeada, uma a menos e duas a mais: o aviso diz o que mudou antes
// do mapeamento, no texto e no JSON, e o comando para aceitar a parecida.
TEST_F(Mapear, TemplateEmArquivoQueMudouAvisaAntesDeMapear) {
    ASSERT_EQ(cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--delimitador", ";",
                                   "--salvar-template", "Mensal"})
                  .codigo,
              0);
    const std::string aviso = "Aviso: O arquivo mudou desde o template: 2 colunas novas (Curso, Cidade), 1 ausente "
                              "(Obs), 1 parecida (E-mail → Email)\n";
    const auto texto = cli_teste::executar({"mapear", "formandos", dados("formandos_mudou.csv"), "--template", "Mensal"});
    EXPECT_EQ(texto.codigo, 0) << texto.err;
    EXPECT_NE(texto.err.find(aviso), std::string::npos) << texto.err;
    EXPECT_NE(texto.err.find("Para ler \"Email\" no lugar de \"E-mail\": rozidurevo-cli mapear … --aprender "
                             "\"email_pessoal=Email\""),
              std::string::npos)
        << texto.err;

    const Json j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_mudou.csv"), "--template",
                                             "Mensal", "--json"}));
    EXPECT_EQ(j["mudancaLayout"]["novas"], (Json{"Curso", "Cidade"}));
    EXPECT_EQ(j["mudancaLayout"]["ausentes"], (Json{"Obs"}));
    EXPECT_EQ(j["mudancaLayout"]["parecidas"], (Json{{{"doTemplate", "E-mail"}, {"doArquivo", "Email"}}}));

    // O mesmo arquivo do template, só que reordenado: nada a dizer.
    const auto igual = cli_teste::executar({"mapear", "formandos", dados("formandos_reordenado.csv"), "--template",
                                            "Mensal"});
    EXPECT_EQ(igual.err.find("O arquivo mudou"), std::string::npos) << igual.err;
}

// Uma escolha errada de --aprender não fica para sempre: `aliases` mostra o
// que foi aprendido e `aliases esquecer` devolve a coluna à proposta automática.
TEST_F(Mapear, AliasesListadosEEsquecidos) {
    ASSERT_EQ(cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--aprender",
                                   "observacoes=Celular"})
                  .codigo,
              0);
    Json j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_reordenado.csv"), "--json"}));
    EXPECT_EQ(j["casamentos"]["observacoes"], "aprendido");

    const auto lista = cli_teste::executar({"aliases", "formandos"});
    ASSERT_EQ(lista.codigo, 0) << lista.err;
    EXPECT_NE(lista.out.find("Formandos (formandos)\n  \"celular\" → observacoes · 1 vez(es)"), std::string::npos)
        << lista.out;
    const Json comoJson = json(cli_teste::executar({"aliases", "--json"}));
    ASSERT_EQ(comoJson.size(), 1u);
    EXPECT_EQ(comoJson[0]["coluna"], "celular");

    struct Caso {
        std::vector<std::string> args;
        int codigo;
        const char* mensagem;
    };
    const Caso casos[] = {
        {{"aliases", "esquecer", "formandos", "Fax"}, 1, "Não há alias aprendido para \"Fax\" no destino formandos.\n"},
        {{"aliases", "esquecer", "nao_existe", "Celular"}, 2, "O destino \"nao_existe\" não existe no catálogo"},
        {{"aliases", "nao_existe"}, 2, "O destino \"nao_existe\" não existe no catálogo"},
        {{"aliases", "esquecer", "formandos"}, 2, "Falta o argumento obrigatório: cabecalho."},
        {{"aliases", "esquecer", "formandos", " CELULAR "}, 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.back());
        const auto r = cli_teste::executar(c.args);
        EXPECT_EQ(r.codigo, c.codigo) << r.err;
        EXPECT_EQ(r.err.rfind(c.mensagem, 0), 0u) << r.err;
    }
    EXPECT_EQ(cli_teste::executar({"aliases"}).out, "Nenhum alias aprendido.\n");
    j = json(cli_teste::executar({"mapear", "formandos", dados("formandos_reordenado.csv"), "--json"}));
    EXPECT_NE(j["casamentos"].value("observacoes", ""), "aprendido");
    EXPECT_NE(j["casamentos"].value("telefone_celular", ""), "");  // Celular volta à proposta
}

// Corrigir uma proposta sem escrever JSON: --sem tira um campo, e o resultado
// (ou uma configuração lida com --config-importacao) vira template; salvar de
// novo com o mesmo nome atualiza o mesmo template.
TEST_F(Mapear, SemCampoEConfiguracaoViramTemplate) {
    auto s = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--sem", "observacoes",
                                  "--sem", "email_pessoal", "--salvar-template", "Sem obs", "--json"});
    Json j = json(s);
    EXPECT_FALSE(entrada(j, "observacoes"));
    EXPECT_FALSE(entrada(j, "email_pessoal"));
    EXPECT_TRUE(entrada(j, "cpf"));
    EXPECT_EQ(j["templateId"], 1);

    // A configuração do template, editada à mão, volta por --config-importacao e atualiza o mesmo template.
    const fs::path config = pasta_ / "config.json";
    std::ofstream(config) << R"({"mapeamentos":[{"campo":"nome_completo","origem":{"tipo":"coluna","indice":0}},)"
                          << R"({"campo":"cpf","origem":{"tipo":"coluna","indice":2}}],"regras":{"modo":"upsert"}})";
    s = cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--config-importacao",
                             config.string(), "--salvar-template", "Sem obs", "--json"});
    j = json(s);
    EXPECT_EQ(j["mapeamentos"].size(), 2u);
    EXPECT_EQ(j["templateId"], 1);
    const Json lista = json(cli_teste::executar({"templates", "--json"}));
    ASSERT_EQ(lista.size(), 1u);
    Banco banco(pasta_ / "rozidurevo.db");
    const Json guardado = Json::parse(banco.consultarUm("SELECT config_json FROM templates").value().value()["config_json"]
                                          .get<std::string>());
    EXPECT_EQ(guardado["regras"]["modo"], "upsert");
    EXPECT_EQ(guardado["mapeamentos"].size(), 2u);
    EXPECT_EQ(guardado["mapeamentos"][1]["nomeColuna"], "CPF do aluno");

    for (const auto& [args, codigo] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--sem", "nao_existe"}, 2},
             {{"--config-importacao", config.string(), "--template", "Sem obs"}, 2}}) {
        std::vector<std::string> todos{"mapear", "formandos", dados("formandos_mapear.csv")};
        todos.insert(todos.end(), args.begin(), args.end());
        const auto r = cli_teste::executar(todos);
        EXPECT_EQ(r.codigo, codigo) << r.err;
    }
}

// As opções de leitura de um template salvo de um CSV não valem para uma
// planilha: ela é lida pelo que a detecção acha, com um aviso.
TEST_F(Mapear, TemplateDeCsvEmPlanilhaAvisaEDetecta) {
    ASSERT_EQ(cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--delimitador", ";",
                                   "--cabecalho", "1", "--salvar-template", "Do CSV"})
                  .codigo,
              0);
    AbaPlanilha aba{"Alunos",
                    {{std::string("Nome"), std::string("CPF do aluno")},
                     {std::string("Ana Souza"), std::string("529.982.247-25")}},
                    std::nullopt};
    const auto bytes = gerarPlanilha({aba});
    ASSERT_TRUE(bytes);
    const fs::path planilha = pasta_ / "alunos.xlsx";
    std::ofstream(planilha, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                     static_cast<std::streamsize>(bytes->size()));
    const auto r = cli_teste::executar({"mapear", "formandos", planilha.string(), "--template", "Do CSV", "--json"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.err.find("Aviso: O template foi salvo de um arquivo no formato CSV e este está no formato Planilha"),
              std::string::npos)
        << r.err;
    const Json j = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ((*entrada(j, "cpf"))["origem"]["indice"], 1);  // religado pelo nome na planilha
}

// Um filtro do template segue a sua coluna pelo nome quando o próximo arquivo
// traz as colunas em outra ordem (simular e importar usam a mesma preparação).
TEST_F(Mapear, FiltroDoTemplateSegueAColunaPeloNome) {
    const fs::path config = pasta_ / "filtro.json";
    // Descarta as linhas cuja coluna 5 (Obs) é "x".
    std::ofstream(config) << R"({"mapeamentos":[{"campo":"nome_completo","origem":{"tipo":"coluna","indice":0}}],)"
                          << R"("filtros":[{"indice":5,"operador":"igual","valor":"x","acao":"descartar"}]})";
    ASSERT_EQ(cli_teste::executar({"mapear", "formandos", dados("formandos_mapear.csv"), "--config-importacao",
                                   config.string(), "--salvar-template", "Sem x"})
                  .codigo,
              0);
    const std::vector<std::string> semCofre{"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="};
    const auto s = cli_teste::executar(
        {"simular", "formandos", dados("formandos_reordenado.csv"), "--template", "Sem x", "--json"},
        {.ambiente = semCofre});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const Json j = Json::parse(s.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << s.out;
    EXPECT_EQ(j["total"], 1);
    EXPECT_EQ(j["ignoradas"], 1) << s.out;  // "Obs" agora é a coluna 0, e a linha de Ana tem "x" nela
}

// O mesmo nome de template em dois destinos: --destino diz de qual se fala.
TEST_F(Mapear, TemplatesDeMesmoNomeEmDestinosDiferentes) {
    for (const char* destino : {"formandos", "eventos"})
        ASSERT_EQ(cli_teste::executar({"mapear", destino, dados("formandos_mapear.csv"), "--salvar-template", "Mensal"})
                      .codigo,
                  0)
            << destino;
    ASSERT_EQ(json(cli_teste::executar({"templates", "--json"})).size(), 2u);
    auto s = cli_teste::executar({"templates", "remover", "Mensal", "--destino", "turmas"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err, "Não há template chamado \"Mensal\" no destino turmas.\n");
    s = cli_teste::executar({"templates", "remover", "Mensal", "--destino", "eventos"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    const Json lista = json(cli_teste::executar({"templates", "--json"}));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["destino"], "formandos");
}

// Os arquivos de exemplo, do formato à proposta: nenhuma coluna vai para um
// campo de outra coisa («Valor do contrato» não é peso, «email» não é o do pai,
// o número de formandos não é o ano, o nome e o cargo da comissão não são o
// site nem o e-mail dela). A lista inteira de colunas propostas fica presa aqui.
TEST_F(Mapear, ExemplosSemCampoDeOutraCoisa) {
    struct Caso {
        const char* destino;
        const char* arquivo;
        const char* colunas;  // "campo>indice" das entradas de coluna, na ordem da proposta
    };
    const std::vector<Caso> casos{
        {"formandos", "contatos-utf8.csv", "nome_completo>0 email_pessoal>1 telefone>2 endereco>3 observacoes>4"},
        {"formandos", "formandos-medicina-2026.csv",
         "nome_completo>0 cpf>1 email_pessoal>2 data_nascimento>3 telefone_celular>4 curso>5"},
        {"formandos", "formandos-windows1252.csv", "nome_completo>0 cpf>1 data_nascimento>2 curso>3 observacoes>7"},
        {"turmas", "turmas.json",
         "codigo>0 curso>1 instituicao>2 data_colacao>5 comissao_telefone>8 max_usuarios>12 meta_financeira>13 "
         "is_ativo>14 descricao>15"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const Json j = json(cli_teste::executar(
            {"mapear", c.destino, std::string(DIR_RAIZ) + "/exemplos/" + c.arquivo, "--json"}));
        ASSERT_TRUE(j.is_object());
        std::string colunas;
        for (const auto& m : j["mapeamentos"])
            if (m["origem"]["tipo"] == "coluna")
                colunas += (colunas.empty() ? "" : " ") + m["campo"].get<std::string>() + ">" +
                           std::to_string(m["origem"]["indice"].get<int>());
        EXPECT_EQ(colunas, c.colunas);
    }
}
