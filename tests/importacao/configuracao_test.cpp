// Configuração de importação e de template: padrões do assistente, faixas das
// regras, ida e volta pelo JSON e leitura de config_json estragado.
#include <gtest/gtest.h>

#include "importacao/configuracao.hpp"

// Pins the JSON form of the import rules, the job configuration and the template configuration.
// The tests build values in memory, pass them through paraJson and the matching reader, and
// usually compare the resulting JSON instead of the structs. A round trip alone cannot notice a
// field that the writer leaves out, so selected keys and whole dumps are also checked literally.
// The last test covers the step after a template is loaded, when its filters are tied to the
// headers of another file.
TEST(RegrasImportacao, PadroesDoAssistente) {
    const RegrasImportacao r;
    // Comparing the dump fixes the key order as well as names and values, so a new or moved key
    // fails here even if reading still works.
    EXPECT_EQ(paraJson(r).dump(),
              R"({"modo":"criar","aoDuplicar":"ignorar","verificarExistentes":true,"politicaErro":"continuar",)"
              R"("limiteErros":50,"aplicarCorrecoes":false,"naoSobrescreverComVazio":true,"camposAtualizaveis":null,)"
              R"("camposNaoAtualizaveis":[],"paralelismo":3,"usarLote":true,"tamanhoLote":100})");
    EXPECT_EQ(r.tamanhoLoteEfetivo(), 100);
}

// Each field gets a value different from its default; a key the reader ignored would come back as
// the default and break the comparison.
TEST(RegrasImportacao, IdaEVoltaComTodosOsValores) {
    RegrasImportacao r;
    r.modo = ModoImportacao::upsert;
    r.aoDuplicar = AoDuplicar::criarAssimMesmo;
    r.verificarExistentes = false;
    r.politicaErro = PoliticaErro::pararAposN;
    r.limiteErros = 7;
    r.aplicarCorrecoes = true;
    r.naoSobrescreverComVazio = false;
    r.camposAtualizaveis = std::vector<std::string>{"email", "telefone"};
    r.camposNaoAtualizaveis = {"cidade"};
    r.paralelismo = 8;
    r.usarLote = false;
    r.tamanhoLote = 500;
    const Json j = paraJson(r);
    EXPECT_EQ(j["aoDuplicar"], "criar_assim_mesmo");
    EXPECT_EQ(j["politicaErro"], "parar_apos_n");
    EXPECT_EQ(paraJson(regrasDeJson(j)), j);
    // With usarLote off the effective batch is 1, although the stored tamanhoLote stays at 500.
    EXPECT_EQ(regrasDeJson(j).tamanhoLoteEfetivo(), 1);
    // Lista vazia é diferente de null (nenhum campo pode ser sobrescrito).
    r.camposAtualizaveis = std::vector<std::string>{};
    EXPECT_EQ(regrasDeJson(paraJson(r)).camposAtualizaveis, std::optional<std::vector<std::string>>(std::vector<std::string>{}));
}

TEST(RegrasImportacao, NumerosSaoPresosAsFaixas) {
    struct Caso { const char* json; int paralelismo; int tamanhoLote; std::int64_t limiteErros; };
    // The rows show the limits: paralelismo 1 to 8, tamanhoLote 10 to 500, limiteErros at least 1.
    // A fraction is truncated (2.7 gives 2), and 1e300 has to be limited before it becomes an int,
    // since converting an out-of-range double is undefined. In the last row wrong types are not
    // converted: "5", null and true leave the defaults 3, 100 and 50.
    for (const Caso& c : {Caso{R"({"paralelismo":12,"tamanhoLote":5,"limiteErros":0})", 8, 10, 1},
                          Caso{R"({"paralelismo":0,"tamanhoLote":9999,"limiteErros":-3})", 1, 500, 1},
                          Caso{R"({"paralelismo":2.7,"tamanhoLote":1e300,"limiteErros":12})", 2, 500, 12},
                          Caso{R"({"paralelismo":"5","tamanhoLote":null,"limiteErros":true})", 3, 100, 50}}) {
        const RegrasImportacao r = regrasDeJson(Json::parse(c.json));
        EXPECT_EQ(r.paralelismo, c.paralelismo) << c.json;
        EXPECT_EQ(r.tamanhoLote, c.tamanhoLote) << c.json;
        EXPECT_EQ(r.limiteErros, c.limiteErros) << c.json;
    }
}

TEST(RegrasImportacao, MesclarMudaSoOQueVeio) {
    RegrasImportacao r;
    r.paralelismo = 5;
    // An unknown enum text and a value of the wrong type both leave the current rule alone, while
    // the valid modo beside them still applies.
    mesclarRegras(r, Json::parse(R"({"modo":"upsert","aoDuplicar":"outro","politicaErro":7})"));
    EXPECT_EQ(r.modo, ModoImportacao::upsert);
    EXPECT_EQ(r.aoDuplicar, AoDuplicar::ignorar);
    EXPECT_EQ(r.politicaErro, PoliticaErro::continuar);
    // An absent key keeps the 5 set above; it does not go back to the default 3.
    EXPECT_EQ(r.paralelismo, 5);
    mesclarRegras(r, Json::parse(R"({"camposAtualizaveis":["a"]})"));
    // For this field null is a real value: it clears the list, unlike an absent key.
    mesclarRegras(r, Json::parse(R"({"camposAtualizaveis":null})"));
    EXPECT_FALSE(r.camposAtualizaveis);
    // Items that are not text are dropped one by one, whereas a non-array, as in the next merge,
    // leaves the whole list as it was.
    mesclarRegras(r, Json::parse(R"({"camposNaoAtualizaveis":["email_pessoal", 3]})"));
    EXPECT_EQ(r.camposNaoAtualizaveis, std::vector<std::string>{"email_pessoal"});
    mesclarRegras(r, Json::parse(R"({"camposNaoAtualizaveis":"email_pessoal"})"));
    EXPECT_EQ(r.camposNaoAtualizaveis, std::vector<std::string>{"email_pessoal"});
    // JSON that is not an object changes nothing.
    mesclarRegras(r, Json::parse("[1]"));
    EXPECT_EQ(r.modo, ModoImportacao::upsert);
}

TEST(ConfiguracaoImportacao, IdaEVolta) {
    ConfiguracaoImportacao c;
    c.mapeamentos.push_back({.campo = "nome", .origem = OrigemValor::concatenar({0, 1}), .confianca = 0.99});
    c.mapeamentos.push_back({.campo = "situacao", .origem = OrigemValor::constante("ativo"), .ativo = false});
    c.filtros.push_back({});
    c.filtros.push_back({.indice = 4, .operador = "preenchido", .valor = "", .acao = AcaoFiltro::manter});
    c.regras.modo = ModoImportacao::atualizar;
    const Json j = paraJson(c);
    EXPECT_EQ(j["filtros"][0].dump(), R"({"indice":0,"operador":"igual","valor":"","acao":"descartar"})");
    EXPECT_EQ(j["filtros"][1]["acao"], "manter");
    EXPECT_EQ(paraJson(configuracaoDeJson(j)), j);
    EXPECT_EQ(paraJson(lerConfigJob(j.dump())), j);
}

TEST(ConfiguracaoImportacao, ConfigDeJobEstragadaDaOsPadroes) {
    // The first three texts do not parse; the others parse but are not objects. Both kinds must
    // give a usable default configuration.
    for (const char* texto : {"", "{", "não é json", "[]", "null", "42"}) {
        const ConfiguracaoImportacao c = lerConfigJob(texto);
        EXPECT_TRUE(c.mapeamentos.empty()) << texto;
        EXPECT_TRUE(c.filtros.empty()) << texto;
        EXPECT_EQ(paraJson(c.regras), paraJson(RegrasImportacao{})) << texto;
    }
    // Regras parciais ficam sobre os padrões.
    const auto c = lerConfigJob(R"({"regras":{"modo":"upsert"},"filtros":"x","mapeamentos":{}})");
    // The wrong types in filtros and mapeamentos do not stop regras from being read.
    EXPECT_EQ(c.regras.modo, ModoImportacao::upsert);
    EXPECT_EQ(c.regras.paralelismo, 3);
}

TEST(ConfiguracaoTemplate, IdaEVoltaComOpcoesDeLeituraENomesDeColunas) {
    ConfigOrigem origem;
    origem.formato = "csv";
    origem.delimitador = ";";
    origem.linhaCabecalho = 2;
    origem.caminho = "/tmp/x.csv";  // não faz parte do template
    origem.nome = "x.csv";
    ConfiguracaoImportacao c;
    c.mapeamentos.push_back({.campo = "email", .origem = OrigemValor::coluna(1)});
    c.mapeamentos.push_back({.campo = "nome", .origem = OrigemValor::concatenar({0, 2})});
    c.mapeamentos.push_back({.campo = "obs", .origem = OrigemValor::deExpressao("{A}")});
    // The headers turn column positions into names: column 1 becomes "E-mail", and the
    // concatenation of 0 and 2 becomes "Nome" and "Sobrenome".
    const auto t = montarConfiguracaoTemplate("formandos", origem, c, {"Nome", "E-mail", "Sobrenome"});
    const Json j = paraJson(t);
    EXPECT_EQ(j["destino"], "formandos");
    EXPECT_EQ(j["origem"].dump(), R"({"formato":"csv","delimitador":";","linhaCabecalho":2})");
    EXPECT_EQ(j["mapeamentos"][0]["nomeColuna"], "E-mail");
    EXPECT_EQ(j["mapeamentos"][1]["nomesColunas"], Json::parse(R"(["Nome","Sobrenome"])"));
    // An expression stores no column names, even though its text refers to {A}.
    EXPECT_TRUE(j["mapeamentos"][2]["nomeColuna"].is_null());
    EXPECT_TRUE(j["mapeamentos"][2]["nomesColunas"].is_null());
    EXPECT_EQ(paraJson(configuracaoTemplateDeJson(j)), j);

    // The header list is empty while the mappings still point to columns 0 to 2, so the name
    // lookup has to accept positions past its end.
    const auto semOrigem = montarConfiguracaoTemplate("formandos", std::nullopt, c, {});
    EXPECT_TRUE(paraJson(semOrigem)["origem"].is_null());
}

// Filtros de um template voltam à coluna de mesmo nome (aparado, sem caixa);
// sem nome guardado ficam na posição; com um nome que sumiu saem da lista.
TEST(ConfiguracaoTemplate, FiltrosReligadosPeloNomeDaColuna) {
    const auto filtro = [](std::int64_t indice, std::optional<std::string> nome) {
        FiltroLinha f;
        f.indice = indice;
        f.nomeColuna = std::move(nome);
        return f;
    };
    struct Caso {
        const char* nome;
        FiltroLinha salvo;
        std::optional<std::int64_t> indice;  // nullopt: retirado
    };
    const std::vector<std::string> cabecalhos{"CPF", " Situação ", "Nome", "nome"};
    const Caso casos[] = {
        {"mudou de lugar", filtro(0, "Nome"), 2},          // o primeiro de nomes repetidos
        {"caixa e espaços", filtro(5, "SITUAÇÃO"), 1},
        {"sem nome guardado", filtro(7, std::nullopt), 7},
        {"coluna sumiu", filtro(1, "Turma"), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = religarFiltros({c.salvo}, cabecalhos);
        // "Turma" is dropped although its saved position 1 exists in this file: a stored name
        // never falls back to the position. Without a name, position 7 is kept even with only four
        // headers.
        ASSERT_EQ(r.filtros.size(), c.indice ? 1u : 0u);
        if (c.indice) {
            EXPECT_EQ(r.filtros[0].indice, *c.indice);
            // The name is cleared once the position is resolved, so the filter serializes as a
            // job's filter does.
            EXPECT_FALSE(r.filtros[0].nomeColuna);
            EXPECT_TRUE(r.semColuna.empty());
        } else {
            EXPECT_EQ(r.semColuna, (std::vector<std::string>{"Turma"}));
        }
    }
    // O nome só vai para o JSON quando existe: a configuração de um job não muda.
    EXPECT_FALSE(paraJson(FiltroLinha{}).contains("nomeColuna"));
    EXPECT_EQ(filtroLinhaDeJson(paraJson(filtro(3, "CPF"))).nomeColuna, "CPF");
}
