#include <gtest/gtest.h>

#include <filesystem>

#include "apoio/pasta_temporaria.hpp"
#include "catalogo/embutido.hpp"
#include "servidor/banco.hpp"
#include "servidor/registros.hpp"

namespace {

// Throws on an unknown key, so a wrong name fails with a message instead of a null dereference.
// The reference points into the embedded catalog, not to a copy.
const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}


}  // namespace

TEST(ChavesNaturais, ComoOClienteCalcula) {
    const auto& turmas = destino("turmas");  // codigo, ou nome_turma + ano_formatura
    struct Caso {
        const char* registro;
        std::vector<std::string> chaves;
    };
    const Caso casos[] = {
        {R"({"codigo":"  MED2026 "})", {"codigo:med2026"}},
        {R"({"nome_turma":"Turma A","ano_formatura":2026})", {"nome_turma+ano_formatura:turma a|2026"}},
        {R"({"codigo":"X","nome_turma":"ÇÃO Ü","ano_formatura":2026.0})",
         {"codigo:x", "nome_turma+ano_formatura:ção ü|2026"}},
        {R"({"codigo":"  ","nome_turma":"A"})", {}},
        {R"({"nome_turma":"A","ano_formatura":null})", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(chavesNaturaisCompletas(turmas, Json::parse(c.registro)), c.chaves) << c.registro;

    // O campo da turma do escopo entra na chave como qualquer outro.
    EXPECT_EQ(chavesNaturaisCompletas(destino("subturmas"), Json::parse(R"({"turma_id":7,"nome":"Sala B"})")),
              std::vector<std::string>{"turma_id+nome:7|sala b"});
}

TEST(ValidarRegistro, TiposObrigatoriosETamanhos) {
    const auto& formandos = destino("formandos");
    // Text forms are accepted where they convert: "12" for an integer and "sim" for a boolean.
    Json completo = Json::parse(R"({"codigo_turma_id":"12","nome_completo":"Ana","email_pessoal":"a@b.c",
                                   "cpf":"12345678909","camisa_personalizada":"sim"})");
    EXPECT_TRUE(validarRegistro(formandos, completo, true).empty());

    // Each wrong field fails for its own reason: 1.5 is not whole, an object is not text, an empty
    // cpf counts as missing just like the absent email_pessoal, and SPX has 3 characters where 2
    // fit.
    Json ruim = Json::parse(R"({"codigo_turma_id":1.5,"nome_completo":{"a":1},"cpf":"",
                               "camisa_personalizada":"talvez","estado":"SPX","altura_cm":"alto"})");
    auto erros = validarRegistro(formandos, ruim, true);
    EXPECT_EQ(erros, Json::parse(R"({"codigo_turma_id":["deve ser um número inteiro"],
        "nome_completo":["tipo de valor inválido"],"email_pessoal":["obrigatório"],"cpf":["obrigatório"],
        "estado":["deve ter no máximo 2 caracteres"],"camisa_personalizada":["deve ser verdadeiro ou falso"],
        "altura_cm":["deve ser um número"]})"));

    // Atualização parcial: obrigatórios ausentes não contam.
    EXPECT_TRUE(validarRegistro(formandos, Json::parse(R"({"telefone":"1"})"), false).empty());
    // Tamanho em unidades UTF-16: "ÇÇ" cabe em 2.
    EXPECT_TRUE(validarRegistro(formandos, Json::parse(R"({"estado":"ÇÇ"})"), false).empty());
}

TEST(CamposGravaveis, SoCamposDoDestinoEOCampoDaTurma) {
    // Both an auxiliary catalog field and an unknown one are dropped silently, without an error.
    auto gravado = camposGravaveis(destino("campos_customizados"),
                                   Json::parse(R"({"cpf_formando":"1","campo_nome":"x","inventado":1})"));
    EXPECT_EQ(gravado, Json::parse(R"({"campo_nome":"x"})"));  // cpf_formando é auxiliar
    EXPECT_EQ(camposGravaveis(destino("formandos"), Json::parse(R"({"codigo_turma_id":3,"zzz":1})")),
              Json::parse(R"({"codigo_turma_id":3})"));
}

TEST(RepositorioRegistros, RepetidoPelaPrimeiraChaveEAchadoPorQualquerUma) {
    PastaTemporaria pasta;
    BancoServidor banco(pasta.caminho());
    auto trava = banco.trava();
    // instituicoes: nome + cidade, ou só nome.
    RepositorioRegistros repo(banco.conexao(), 1, destino("instituicoes"));
    RepositorioRegistros outroTenant(banco.conexao(), 2, destino("instituicoes"));

    auto a = repo.criar(Json::parse(R"({"nome":"UFX","cidade":"Recife"})"));
    ASSERT_EQ(a.status, 201);
    auto idA = a.corpo["id"].get<std::int64_t>();
    // Mesmo nome, outra cidade: a primeira chave (nome+cidade) é nova, então grava.
    auto b = repo.criar(Json::parse(R"({"nome":"UFX","cidade":"Olinda"})"));
    ASSERT_EQ(b.status, 201);
    auto idB = b.corpo["id"].get<std::int64_t>();
    // Sem cidade, a chave é só o nome, que já existe: repetido, com o id mais antigo.
    auto c = repo.criar(Json::parse(R"({"nome":" ufx "})"));
    EXPECT_EQ(c.status, 409);
    EXPECT_EQ(c.corpo["id"], idA);
    EXPECT_EQ(repo.criar(Json::parse(R"({"nome":"UFX","cidade":"RECIFE"})")).status, 409);
    EXPECT_EQ(outroTenant.criar(Json::parse(R"({"nome":"UFX","cidade":"Recife"})")).status, 201);

    auto achadas = repo.existentes(Json::parse(R"({"chaves":["nome+cidade:ufx|olinda","nome:ufx","x"]})"));
    EXPECT_EQ(achadas.corpo["existentes"], (Json{{"nome+cidade:ufx|olinda", idB}, {"nome:ufx", idA}}));

    EXPECT_EQ(repo.atualizar(idB, Json::parse(R"({"cidade":"Recife"})")).status, 409);
    EXPECT_EQ(repo.atualizar(idB, Json::parse(R"({"cidade":"Caruaru"})")).status, 200);
    EXPECT_EQ(repo.existentes(Json::parse(R"({"chaves":["nome+cidade:ufx|olinda","nome+cidade:ufx|caruaru"]})"))
                  .corpo["existentes"],
              (Json{{"nome+cidade:ufx|caruaru", idB}}));
    EXPECT_EQ(outroTenant.excluir(idA).status, 404);  // o de outro tenant é como inexistente
    EXPECT_EQ(repo.excluir(idA).status, 200);
    EXPECT_EQ(repo.excluir(idA).status, 404);
    // O nome continua achando a outra instituição com ele.
    EXPECT_EQ(repo.existentes(Json::parse(R"({"chaves":["nome:ufx"]})")).corpo["existentes"]["nome:ufx"], idB);
    EXPECT_EQ(repo.existentes(Json::parse(R"({"chaves":[1]})")).status, 400);
}
