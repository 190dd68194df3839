// Modelo do catálogo: rotas, tipos, construção de campos e acesso por chave.
#include <gtest/gtest.h>

#include "catalogo/modelo.hpp"

// Pins the catalogue model that the other layers build on: the routes derived from a destination
// key, the table of field types, the two field builders, and lookup by key. Routes and lookups
// share one convention, in that something absent is an empty optional or a null pointer, which the
// caller must test before use.
TEST(Endpoints, ChavesRetiramRotas) {
    const auto todas = montarEndpoints("turmas");
    EXPECT_EQ(todas.criar, "/api/admin/rozidurevo/turmas");
    EXPECT_EQ(todas.lote, "/api/admin/rozidurevo/turmas/lote");
    EXPECT_EQ(todas.buscar, "/api/admin/rozidurevo/turmas/existentes");
    EXPECT_EQ(todas.valores, "/api/admin/rozidurevo/turmas/valores");
    EXPECT_EQ(todas.atualizar, "/api/admin/rozidurevo/turmas/:id");
    EXPECT_EQ(todas.excluir, "/api/admin/rozidurevo/turmas/:id");

    // Turning off atualizar also removes valores, while the other routes stay. The dependence runs
    // one way: the next case drops valores and keeps atualizar.
    const auto semAtualizar = montarEndpoints("x", {.atualizar = false});
    EXPECT_FALSE(semAtualizar.atualizar);
    EXPECT_FALSE(semAtualizar.valores);
    EXPECT_TRUE(semAtualizar.lote && semAtualizar.buscar && semAtualizar.excluir);

    const auto semValores = montarEndpoints("x", {.valores = false});
    EXPECT_FALSE(semValores.valores);
    EXPECT_TRUE(semValores.atualizar);

    // criar has no switch here and is still filled when every other route is off.
    const auto soCriar = montarEndpoints("x", {.lote = false, .buscar = false, .atualizar = false,
                                               .excluir = false});
    EXPECT_EQ(soCriar.criar, "/api/admin/rozidurevo/x");
    EXPECT_FALSE(soCriar.lote || soCriar.buscar || soCriar.valores || soCriar.atualizar ||
                 soCriar.excluir);

    // The id takes the place of ":id" in the route. The optional has to be dereferenced, so the
    // route must exist.
    EXPECT_EQ(rotaComId(*todas.atualizar, "42"), "/api/admin/rozidurevo/turmas/42");
}

TEST(TiposCampo, VinteEDoisNaOrdemComRotulos) {
    ASSERT_EQ(rotulosTipo.size(), 22u);
    // The enum value doubles as the index into rotulosTipo, so a type added or moved in one must
    // be added or moved at the same position in the other. The second check makes each key lead
    // back to its own type.
    for (std::size_t i = 0; i < rotulosTipo.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(rotulosTipo[i].tipo), i);
        EXPECT_EQ(tipoDeChave(rotulosTipo[i].chave), rotulosTipo[i].tipo);
    }
    EXPECT_EQ(rotuloTipo(TipoCampo::moeda), "Valor (R$)");
    EXPECT_EQ(rotuloTipo(TipoCampo::booleano), "Sim/Não");
    EXPECT_EQ(rotuloTipo(TipoCampo::lookup), "Vínculo com registro");
    EXPECT_EQ(rotuloTipo(TipoCampo::lista), "Lista separada por vírgula");
    EXPECT_EQ(chaveTipo(TipoCampo::enumeracao), "enum");
    EXPECT_EQ(chaveTipo(TipoCampo::cpfCnpj), "cpf_cnpj");
    // Keys match by exact case, and an unknown or empty key gives nullopt instead of a fallback
    // type.
    EXPECT_EQ(tipoDeChave("Texto"), std::nullopt);
    EXPECT_EQ(tipoDeChave(""), std::nullopt);
}

TEST(CampoDestino, ExtrasSeMesclamSobreOsPadroes) {
    // The last argument names just the extras that differ; what it leaves out keeps its default,
    // which the checks below confirm field by field.
    const auto c = campoObrigatorio("cpf", "CPF", TipoCampo::cpf, {"cpf", "documento"},
                                    {.tamanhoMax = 14, .sensivel = true});
    EXPECT_TRUE(c.obrigatorio);
    EXPECT_EQ(c.tamanhoMax, 14);
    EXPECT_TRUE(c.sensivel);
    EXPECT_FALSE(c.auxiliar);
    EXPECT_FALSE(c.ajuda || c.min || c.max || c.padrao || c.regex || c.lookup || c.grupoUi);

    // The explicit std::string selects the text alternative of ValorPadrao, the one std::get reads
    // back below; with another alternative held, std::get would throw.
    const auto o = campoOpcional("uf", "UF", TipoCampo::uf, {"uf"},
                                 {.padrao = ValorPadrao{std::string("SP")}, .enumValores = {"SP", "RJ"}});
    EXPECT_FALSE(o.obrigatorio);
    EXPECT_EQ(std::get<std::string>(*o.padrao), "SP");
    EXPECT_EQ(o.enumValores.size(), 2u);
}

TEST(Catalogo, AcharDestinoECampo) {
    Catalogo cat{"1", "2026-01-01", {}};
    Destino d;
    d.chave = "a";
    d.campos.push_back(campoOpcional("Nome", "Nome", TipoCampo::texto, {"Nome"}));
    cat.destinos.push_back(d);
    ASSERT_NE(acharDestino(cat, "a"), nullptr);
    EXPECT_EQ(acharDestino(cat, "b"), nullptr);
    EXPECT_EQ(acharDestino(cat, ""), nullptr);
    EXPECT_NE(acharCampo(cat.destinos[0], "Nome"), nullptr);
    EXPECT_EQ(acharCampo(cat.destinos[0], "nome"), nullptr);  // chave exata
}
