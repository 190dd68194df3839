/*
 * Exercises saved templates and learned column aliases against a real test database. Templates are
 * saved, marked as favourite, used, listed and deleted through calls that share the id returned by
 * the first save. Aliases are keyed by destination plus a normalised column name, so the tests
 * register variants of one name and look at the rows that result. Raw queries are used alongside
 * the typed functions to see what was stored.
 */
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/templates.hpp"

namespace {

class Templates : public BancoTeste {
protected:
    // Passing no id makes the call create a new template. As in other value-returning helpers, a
    // failure is recorded and 0 is returned.
    std::int64_t salvar(const std::string& nome, const std::string& destino = "formandos") {
        auto id = salvarTemplate(banco_, {.nome = nome, .destino = destino, .config = {{"mapeamentos", Json::array()}}});
        EXPECT_TRUE(id) << id.error().mensagem;
        return id.value_or(0);
    }
    // Keeps the order given by listarTemplates, so callers can assert on sorting. Without a
    // destination it lists templates of all destinations.
    std::vector<std::string> nomes(const std::optional<std::string>& destino = std::nullopt) {
        auto lista = listarTemplates(banco_, destino);
        EXPECT_TRUE(lista);
        std::vector<std::string> r;
        for (const auto& t : lista.value()) r.push_back(t["nome"]);
        return r;
    }
};

}  // namespace

TEST_F(Templates, SalvarCriaEDepoisAtualizaMantendoFavoritoEUsos) {
    const auto id = salvar("Padrão");
    // The queries below use a literal id = 1, so this must hold before they mean anything.
    ASSERT_EQ(id, 1);
    Registro t = banco_.consultarUm("SELECT * FROM templates WHERE id = 1").value().value();
    EXPECT_EQ(t["config_json"], R"({"mapeamentos":[]})");
    EXPECT_EQ(t["favorito"], 0);
    EXPECT_EQ(t["usos"], 0);
    EXPECT_TRUE(t["usado_em"].is_null());
    EXPECT_EQ(t["criado_em"], t["atualizado_em"]);

    ASSERT_TRUE(marcarFavorito(banco_, id, true));
    ASSERT_TRUE(registrarUsoTemplate(banco_, id));
    ASSERT_TRUE(registrarUsoTemplate(banco_, id));
    // Captured after the second use and before the save, so the later comparison proves that
    // saving does not touch the time of use.
    const Json usadoEm = valor("SELECT usado_em FROM templates WHERE id = 1");
    EXPECT_TRUE(usadoEm.is_string());
    // Giving the id turns the save into an update of that row. The fields are replaced, not
    // merged: the config becomes {"x":1} with no trace of mapeamentos, while favourite and the two
    // recorded uses are kept.
    auto mesmo = salvarTemplate(banco_, {.id = id, .nome = "Novo nome", .destino = "turmas", .tenantId = 4,
                                         .descricao = "d", .config = {{"x", 1}}});
    ASSERT_TRUE(mesmo);
    EXPECT_EQ(*mesmo, id);
    Registro depois = banco_.consultarUm("SELECT * FROM templates WHERE id = 1").value().value();
    EXPECT_EQ(depois["nome"], "Novo nome");
    EXPECT_EQ(depois["destino"], "turmas");
    EXPECT_EQ(depois["tenant_id"], 4);
    EXPECT_EQ(depois["descricao"], "d");
    EXPECT_TRUE(depois["versao_catalogo"].is_null());
    EXPECT_EQ(depois["config_json"], R"({"x":1})");
    EXPECT_EQ(depois["favorito"], 1);
    EXPECT_EQ(depois["usos"], 2);
    EXPECT_EQ(depois["usado_em"], usadoEm);
    EXPECT_EQ(depois["criado_em"], t["criado_em"]);
    // This needs the clock to give a different reading for the second save than for the first.
    EXPECT_NE(depois["atualizado_em"], t["atualizado_em"]);

    ASSERT_TRUE(excluirTemplate(banco_, id));
    EXPECT_TRUE(nomes().empty());
}

TEST_F(Templates, ListaFavoritosDepoisUsoRecenteDepoisNome) {
    const auto favoritoUsadoOntem = salvar("b favorito usado");
    const auto favoritoNuncaUsado = salvar("a favorito nunca usado");
    const auto comumUsadoHoje = salvar("c comum usado hoje");
    salvar("B comum");
    salvar("a comum");
    salvar("outro destino", "turmas");
    ASSERT_TRUE(marcarFavorito(banco_, favoritoUsadoOntem, true));
    ASSERT_TRUE(marcarFavorito(banco_, favoritoNuncaUsado, true));
    ASSERT_TRUE(registrarUsoTemplate(banco_, favoritoUsadoOntem));
    ASSERT_TRUE(registrarUsoTemplate(banco_, comumUsadoHoje));  // relógio avançou: mais recente
    // Favourites come first, and the used one leads although its name sorts after "a favorito".
    // The used common template follows. The last two have no use, so the name decides: "B comum"
    // precedes "a comum", as uppercase letters come before lowercase ones in byte order.
    EXPECT_EQ(nomes("formandos"), (std::vector<std::string>{"b favorito usado", "a favorito nunca usado",
                                                            "c comum usado hoje", "B comum", "a comum"}));
    EXPECT_EQ(nomes().size(), 6u);
    EXPECT_EQ(nomes("turmas"), (std::vector<std::string>{"outro destino"}));
    ASSERT_TRUE(marcarFavorito(banco_, favoritoUsadoOntem, false));
    // With its mark removed, the used template falls behind the one remaining favourite, even
    // though that one has never been used.
    EXPECT_EQ(nomes("formandos").front(), "a favorito nunca usado");
}

TEST_F(Templates, AliasGuardaColunaAparadaEmCaixaBaixaEOUltimoCampo) {
    // This column and the one in the next call reduce to the same key, "cpf aluno". The second
    // call therefore updates the row: the field becomes "documento" and the count reaches 2.
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "  CPF Aluno\t", "cpf"));
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "cpf aluno", "documento"));
    // Trimming has to cover the no-break space U+00A0, and lowercasing has to cover Ç and Ã, for
    // the key to become "nome ção".
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "\u00a0NOME ÇÃO ", "nome"));
    // Same column, other destination: it must neither overwrite the formandos alias nor appear in
    // its map.
    ASSERT_TRUE(registrarAliasAprendido(banco_, "turmas", "cpf aluno", "outro"));
    auto linhas = banco_.consultarSql("SELECT * FROM aliases_aprendidos WHERE destino = 'formandos' ORDER BY coluna");
    ASSERT_EQ(linhas->size(), 2u);
    EXPECT_EQ((*linhas)[0]["coluna"], "cpf aluno");
    EXPECT_EQ((*linhas)[0]["campo"], "documento");
    EXPECT_EQ((*linhas)[0]["ocorrencias"], 2);
    auto aliases = carregarAliasesAprendidos(banco_, "formandos");
    ASSERT_TRUE(aliases);
    EXPECT_EQ(*aliases, (std::map<std::string, std::string>{{"cpf aluno", "documento"}, {"nome ção", "nome"}}));
}

TEST_F(Templates, AliasVazioNaoGravaNada) {
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "cpf", ""));
    // Made of whitespace alone, including the ideographic space U+3000, this column is empty once
    // trimmed. All three calls report success, so a caller need not filter blanks first.
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", " \t\u3000 ", "cpf"));
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "", "cpf"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM aliases_aprendidos"), 0);
    EXPECT_TRUE(carregarAliasesAprendidos(banco_, "formandos")->empty());
}

TEST_F(Templates, AliasesListadosEEsquecidos) {
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "Documento", "cpf"));
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "documento", "cpf"));
    ASSERT_TRUE(registrarAliasAprendido(banco_, "formandos", "Celular", "telefone"));
    ASSERT_TRUE(registrarAliasAprendido(banco_, "eventos", "Documento", "codigo"));

    auto todos = listarAliasesAprendidos(banco_);
    ASSERT_TRUE(todos);
    // Four registrations give three rows because "Documento" and "documento" share a key within
    // formandos. The one in eventos stays separate.
    ASSERT_EQ(todos->size(), 3u);  // por destino, depois coluna
    EXPECT_EQ((*todos)[0].destino, "eventos");
    EXPECT_EQ((*todos)[1].coluna, "celular");
    EXPECT_EQ((*todos)[2].coluna, "documento");
    EXPECT_EQ((*todos)[2].ocorrencias, 2);
    EXPECT_FALSE((*todos)[2].atualizadoEm.empty());
    EXPECT_EQ(listarAliasesAprendidos(banco_, std::string("formandos"))->size(), 2u);

    // Esquecer compara na forma guardada e só no destino dado.
    struct Caso {
        const char* destino;
        const char* coluna;
        bool havia;
    };
    // The order matters: the first case deletes the alias, so the second, aimed at the same key,
    // must report that nothing was there. The third names a column that exists under formandos but
    // not under turmas, and must leave it in place.
    for (const Caso& c : {Caso{"formandos", "  DOCUMENTO ", true}, Caso{"formandos", "documento", false},
                          Caso{"turmas", "celular", false}}) {
        SCOPED_TRACE(std::string(c.destino) + "/" + c.coluna);
        auto r = esquecerAliasAprendido(banco_, c.destino, c.coluna);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.havia);
    }
    EXPECT_EQ(*carregarAliasesAprendidos(banco_, "formandos"), (std::map<std::string, std::string>{{"celular", "telefone"}}));
    EXPECT_EQ(carregarAliasesAprendidos(banco_, "eventos")->size(), 1u);
}

TEST_F(Templates, BuscarPorId) {
    const auto id = salvar("Mensal", "eventos");
    auto achado = buscarTemplate(banco_, id);
    // Checks the query first and then the presence of the row, since the next line dereferences
    // both.
    ASSERT_TRUE(achado && *achado);
    EXPECT_EQ((**achado)["destino"], "eventos");
    auto nenhum = buscarTemplate(banco_, id + 1);
    ASSERT_TRUE(nenhum);
    EXPECT_FALSE(*nenhum);
}
