// Subcomandos catalogo e modelo do rozidurevo-cli, rodando o programa de verdade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apoio/executar_cli.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "comum/json.hpp"

namespace {

struct Saida {
    int codigo = -1;
    std::string texto;  // stdout e stderr juntos
};

// Argumentos separados por espaço; '...' agrupa um argumento com espaços.
Saida rodar(const std::string& argumentos) {
    // Splits on spaces outside apostrophes, then runs the program. "modelo x --saida 'a b'" gives
    // four arguments: modelo, x, --saida and a b. An argument cannot contain an apostrophe, since
    // each one toggles aspas and is dropped.
    std::vector<std::string> args;
    std::string atual;
    bool aspas = false, tem = false;
    for (char c : argumentos) {
        if (c == '\'') {
            aspas = !aspas;
            // Marks an argument as started even with nothing inside, so '' yields an empty
            // argument instead of vanishing.
            tem = true;
        } else if (c == ' ' && !aspas) {
            if (tem) args.push_back(std::move(atual));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // argument is gathered.
            atual.clear();
            tem = false;
        } else {
            atual += c;
            tem = true;
        }
    }
    if (tem) args.push_back(std::move(atual));
    const auto r = cli_teste::executar(args);
    return Saida{r.codigo, r.out + r.err};
}

}  // namespace

TEST(CliCatalogo, ListaAgrupadaEBusca) {
    const auto lista = rodar("catalogo");
    ASSERT_EQ(lista.codigo, 0) << lista.texto;
    EXPECT_NE(lista.texto.find("94 destinos, 30 módulos, 2.098 campos"), std::string::npos);
    // The line breaks on both sides match a heading alone on its line. Portuguese alphabetical
    // order would put Formação before Formatura, so the list follows another order.
    EXPECT_LT(lista.texto.find("\nFormatura\n"), lista.texto.find("\nFormação de Preço\n"));

    const auto busca = rodar("catalogo --buscar Patrimonio");
    ASSERT_EQ(busca.codigo, 0);
    // The key departs from the search word after "patrimoni", so a plain substring test on the key
    // would not find it.
    EXPECT_NE(busca.texto.find("bens_patrimoniais"), std::string::npos);
    EXPECT_EQ(busca.texto.find("formandos"), std::string::npos);

    const auto nada = rodar("catalogo --buscar xyzzy");
    EXPECT_EQ(nada.codigo, 0);
    EXPECT_NE(nada.texto.find("Nenhum destino encontrado para \"xyzzy\"."), std::string::npos);
}

TEST(CliCatalogo, JsonDoModeloInteiro) {
    const auto s = rodar("catalogo --json");
    ASSERT_EQ(s.codigo, 0);
    // texto joins both streams, so this parse also fails if the program writes a message to stderr
    // beside the JSON.
    const Json j = Json::parse(s.texto);
    EXPECT_EQ(j["versao"], "2.0.0");
    EXPECT_EQ(j["geradoEm"], "2026-08-16");
    ASSERT_EQ(j["destinos"].size(), 94u);
    // Adds up the fields of all destinations; the total has to agree with the 2.098 that the plain
    // list prints.
    std::size_t campos = 0;
    for (const auto& d : j["destinos"]) campos += d["campos"].size();
    EXPECT_EQ(campos, 2098u);

    const auto& formandos = j["destinos"][0];
    EXPECT_EQ(formandos["chave"], "formandos");
    EXPECT_EQ(formandos["escopo"], Json::parse(R"({"turma":"obrigatorio","campoTurma":"codigo_turma_id"})"));
    // Optional properties that a destination lacks are left out of the JSON, not written as null:
    // contains would be true for a null value.
    EXPECT_FALSE(formandos.contains("aviso"));
    EXPECT_FALSE(formandos.contains("estrategia"));
    const auto& cpf = formandos["campos"][3];
    EXPECT_EQ(cpf["campo"], "cpf");
    EXPECT_EQ(cpf["tipo"], "cpf");
    EXPECT_EQ(cpf["tamanhoMax"], 14);
    EXPECT_EQ(cpf["sensivel"], true);
    EXPECT_FALSE(cpf.contains("min") || cpf.contains("padrao") || cpf.contains("enumValores") ||
                 cpf.contains("lookup") || cpf.contains("ajuda"));

    const auto uni = rodar("catalogo parcelas_unificadas --json");
    ASSERT_EQ(uni.codigo, 0);
    const Json u = Json::parse(uni.texto);
    EXPECT_EQ(u["endpoints"], Json::parse(R"({"criar":"/api/admin/rozidurevo/parcelas_unificadas"})"));
    EXPECT_EQ(u["estrategia"], "parcelas_unificadas");
    EXPECT_FALSE(u.contains("chavesNaturais"));
    EXPECT_EQ(u["campos"][4]["min"], 1);
    EXPECT_EQ(u["campos"][4]["max"], 31);
    EXPECT_EQ(u["campos"][9]["grupoUi"], "Outros");
}

TEST(CliCatalogo, UmDestinoEDestinoDesconhecido) {
    const auto s = rodar("catalogo subturmas");
    ASSERT_EQ(s.codigo, 0);
    EXPECT_NE(s.texto.find("Turma:     obrigatória, em turma_id"), std::string::npos);
    EXPECT_NE(s.texto.find("max_formandos — Máximo formandos [Número inteiro]"), std::string::npos);

    // An unknown key gives the same plain message and code 1 in both commands, --json included.
    for (const char* args : {"catalogo nao_existe", "catalogo nao_existe --json", "modelo nao_existe"}) {
        const auto e = rodar(args);
        EXPECT_EQ(e.codigo, 1) << args;
        EXPECT_NE(e.texto.find("Destino não encontrado: nao_existe"), std::string::npos) << args;
    }
}

TEST(CliModelo, GravaAPlanilha) {
    const PastaTemporaria temporaria("catalogo_cli");
    const auto& dir = temporaria.caminho();
    const auto arquivo = dir / "m.xlsx";
    const auto s = rodar("modelo parcelas --saida '" + arquivo.string() + "'");
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_NE(s.texto.find("Modelo salvo em"), std::string::npos);
    std::ifstream in(arquivo, std::ios::binary);
    // Filled with two zero bytes, so a file shorter than that cannot pass for the PK that opens a
    // ZIP, the container of XLSX.
    std::string inicio(2, '\0');
    in.read(inicio.data(), 2);
    EXPECT_EQ(inicio, "PK");
    EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);

    // The folder nao was not created, so the command has to fail rather than create the missing
    // path.
    const auto falha = rodar("modelo parcelas --saida '" + (dir / "nao" / "existe.xlsx").string() + "'");
    EXPECT_EQ(falha.codigo, 1);
}
