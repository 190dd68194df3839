// Frases e filtro do diagnóstico; a chamada contra o servidor local.
#include <gtest/gtest.h>

#include "api/diagnostico.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "apoio/transporte_falso.hpp"

namespace {

// Fills only the three texts; all other fields keep the defaults of RelatorioDestino until a test
// sets them.
RelatorioDestino destino(std::string chave, std::string tabela, std::string situacao) {
    RelatorioDestino d;
    d.chave = std::move(chave);
    d.tabela = std::move(tabela);
    d.situacao = std::move(situacao);
    return d;
}

}  // namespace

TEST(Diagnostico, FrasesDoQueEstaForaDoLugar) {
    RelatorioDestino d = destino("formandos", "formandos", "ok");
    EXPECT_EQ(foraDoLugar(d), "Todos os campos existem na tabela.");

    // Ten missing columns pass the limit of eight names: the phrase still counts 10, but lists c1
    // to c8 and ends with an ellipsis.
    for (int i = 1; i <= 10; ++i) d.colunasAusentes.push_back("c" + std::to_string(i));
    d.totalColunas = 40;
    EXPECT_EQ(foraDoLugar(d), "10 de 40 campos não existem: c1, c2, c3, c4, c5, c6, c7, c8…");
    // Exactly eight is the edge of that limit, so the same list now ends without an ellipsis.
    d.colunasAusentes.resize(8);
    EXPECT_EQ(foraDoLugar(d), "8 de 40 campos não existem: c1, c2, c3, c4, c5, c6, c7, c8");

    // Sets every problem at once to pin the order of the phrases: table, tenant column, fields,
    // deduplication key, handler. A missing table does not silence the phrases after it.
    RelatorioDestino todas = destino("x", "x", "tabela ausente");
    todas.tabelaExiste = false;
    todas.semIsolamentoDeTenant = true;
    todas.colunasAusentes = {"a"};
    todas.totalColunas = 3;
    todas.chavesAusentes = {"cpf", "email"};
    todas.handler = "parcelas";
    todas.handlerImplementado = false;
    EXPECT_EQ(foraDoLugar(todas),
              "A tabela não existe nesta base; o módulo provavelmente não foi instalado. "
              "A tabela não tem a coluna de tenant declarada. 1 de 3 campos não existem: a "
              "Chave de deduplicação usa colunas ausentes: cpf, email "
              "O tratamento especial \"parcelas\" não existe no servidor.");
    // The handler name stays set, so this shows that the flag alone removes the phrase.
    todas.handlerImplementado = true;
    EXPECT_EQ(foraDoLugar(todas).find("tratamento especial"), std::string::npos);
}

TEST(Diagnostico, FiltroEModo) {
    struct Caso {
        RelatorioDestino d;
        ModoDiagnostico modo;
        const char* filtro;
        bool listado;
    };
    // The filter ignores case and outer spaces, so " TURMA " finds "turmas". It looks at tabela
    // and not at chave: "formandos" misses a row whose chave is "Formandos" but whose tabela is
    // "pessoas". An empty filter accepts the row, and soPendencias drops an "ok" row even when its
    // text matches.
    const Caso casos[] = {
        {destino("turmas", "turmas", "ok"), ModoDiagnostico::soPendencias, "turma", false},
        {destino("turmas", "turmas", "ok"), ModoDiagnostico::todos, " TURMA ", true},
        {destino("codigo_turma", "Turmas", "tabela ausente"), ModoDiagnostico::soPendencias, "TURMA", true},
        {destino("Formandos", "pessoas", "tabela ausente"), ModoDiagnostico::soPendencias, "formandos", false},
        {destino("a", "b", "tratamento ausente"), ModoDiagnostico::soPendencias, "", true},
        {destino("a", "b", "tratamento ausente"), ModoDiagnostico::todos, "zz", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(listarNoDiagnostico(c.d, c.modo, c.filtro), c.listado) << c.d.chave << " / " << c.filtro;
}

TEST(Diagnostico, RespostasSemDadosOuComErro) {
    auto transporte = std::make_shared<TransporteFalso>();
    ClienteApi cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
    // A 200 with an empty body counts as a failure with its own message, whereas the 403 below
    // passes on the message sent by the server.
    transporte->responder(200, "");
    auto r = buscarDiagnostico(cliente);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "O servidor não respondeu ao diagnóstico.");
    transporte->responder(403, R"({"message":"Sem permissão."})");
    r = buscarDiagnostico(cliente);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "Sem permissão.");
    // A destination that carries only "chave" is still accepted; its absent fields do not make the
    // whole reply fail.
    transporte->responder(200, R"({"dados":{"emOrdem":1,"comProblema":0,"total":1,"destinos":[{"chave":"k"}]}})");
    r = buscarDiagnostico(cliente);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->destinos.at(0).chave, "k");
}

TEST(Diagnostico, ContraOServidorLocal) {
    // The first list holds extra arguments for the server and the second goes to the seeding
    // command, so the missing module is settled before the server starts.
    teste::ServidorLocal servidor({}, {"--sem-modulo", "Patrimônio"});
    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao provedor(cliente, cofre);
    // Signing in comes before the query because the provider places the session in the same client
    // that buscarDiagnostico uses.
    provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    auto r = buscarDiagnostico(cliente);
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->total, r->destinos.size());
    EXPECT_EQ(r->emOrdem + r->comProblema, r->total);
    std::size_t ausentes = 0;
    for (const auto& d : r->destinos)
        if (d.situacao == "tabela ausente") {
            ++ausentes;
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the missing table phrase comes first.
            EXPECT_EQ(foraDoLugar(d).rfind("A tabela não existe nesta base", 0), 0u);
        }
    // Without this check the loop could pass having found no missing table at all.
    EXPECT_GT(ausentes, 0u);
}
