// buscarDestinos: termo dobrado e aparado contra nome, módulo, descrição e
// rótulos (dobrados) e chaves de campo (sem dobrar).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"

namespace {

std::vector<std::string> chaves(const std::vector<const Destino*>& ds) {
    std::vector<std::string> r;
    for (const auto* d : ds) r.push_back(d->chave);
    return r;
}

bool contem(const std::vector<std::string>& v, std::string_view s) {
    return std::ranges::find(v, s) != v.end();
}

}  // namespace

TEST(BuscarDestinos, TermoVazioOuBrancoDevolveTodosNaOrdem) {
    const auto& cat = catalogoEmbutido();
    // The last term mixes a tab and a non-breaking space; both must be trimmed for it to count as
    // empty.
    for (const char* termo : {"", "   ", "\t\u00a0"}) {
        const auto r = buscarDestinos(cat, termo);
        ASSERT_EQ(r.size(), cat.destinos.size()) << termo;
        // Comparing addresses shows that the results point into the catalogue itself and are not
        // copies, so they are valid only while the catalogue lives.
        EXPECT_EQ(r.front(), &cat.destinos.front());
        EXPECT_EQ(r.back(), &cat.destinos.back());
    }
}

TEST(BuscarDestinos, NomeModuloDescricaoSemAcentoNemCaixa) {
    const auto& cat = catalogoEmbutido();
    // Three things must be undone to match: the surrounding spaces, the capitals and the accent
    // missing from the term.
    const auto patrimonio = chaves(buscarDestinos(cat, "  PATRIMONIO "));
    for (const char* c : {"bens_patrimoniais", "patrimonio_categorias", "patrimonio_localizacoes"}) {
        EXPECT_TRUE(contem(patrimonio, c)) << c;
    }
    EXPECT_FALSE(contem(patrimonio, "formandos"));

    const auto formando = chaves(buscarDestinos(cat, "formando"));
    // "Formandos" no nome; "por formando" na descrição; o campo cpf_formando.
    for (const char* c : {"formandos", "campos_customizados", "parcelas", "vinculos_foto_formando"}) {
        EXPECT_TRUE(contem(formando, c)) << c;
    }
    EXPECT_FALSE(contem(formando, "veiculos"));

    // The term is searched as one phrase, inner spaces and arrow included, which narrows the
    // result to a single destination.
    EXPECT_EQ(chaves(buscarDestinos(cat, "Vínculos foto →")),
              (std::vector<std::string>{"vinculos_foto_formando"}));
    EXPECT_TRUE(buscarDestinos(cat, "xyzzy inexistente").empty());
}

TEST(BuscarDestinos, CamposPorRotuloEPorChave) {
    const auto& cat = catalogoEmbutido();
    const auto cpf = chaves(buscarDestinos(cat, "CPF"));
    // Counts the destinations whose field keys contain "cpf", to prove below that the loop really
    // checked something.
    std::size_t comCampoCpf = 0;
    for (const auto& d : cat.destinos) {
        const bool temCampo = std::ranges::any_of(d.campos, [](const CampoDestino& c) {
            return c.campo.find("cpf") != std::string::npos;
        });
        if (temCampo) {
            ++comCampoCpf;
            // Checked in one direction only: the search may return more destinations, because a
            // label, name or description can also contain the term.
            EXPECT_TRUE(contem(cpf, d.chave)) << d.chave;
        }
    }
    EXPECT_GT(comCampoCpf, 10u);
    EXPECT_FALSE(contem(cpf, "veiculos"));

    // Rótulo dobrado: "Capacidade volume m³" acha-se por "VOLUME M".
    EXPECT_TRUE(contem(chaves(buscarDestinos(cat, "VOLUME M")), "wms_estruturas"));
    // A chave do campo não é dobrada: "ParceiroId" não casa com o termo dobrado
    // "parceiroid", e nenhum outro texto o contém.
    EXPECT_TRUE(buscarDestinos(cat, "ParceiroId").empty());
    // The shorter term does find a destination, so the empty result above is not caused by the
    // word being absent from the catalogue.
    EXPECT_TRUE(contem(chaves(buscarDestinos(cat, "Parceiro")), "clube_ofertas"));
}

TEST(BuscarDestinos, CatalogoComChaveEmMaiusculas) {
    // Built by hand so that no name, module or description can match by accident.
    Catalogo cat{"x", "2026-01-01", {}};
    Destino d;
    d.chave = "d";
    d.nome = "Nada";
    d.grupo = "G";
    d.descricao = "-";
    // The key and its only listed alias share the same mixed-case spelling, while the label
    // differs from both.
    d.campos.push_back(campoOpcional("CodigoX", "Rótulo", TipoCampo::texto, {"CodigoX"}));
    cat.destinos.push_back(d);
    // The term is folded to "codigox" but the key stays "CodigoX", so they do not match; the
    // identical alias does not produce a match either.
    EXPECT_TRUE(buscarDestinos(cat, "CodigoX").empty());
    // The label folds to "rotulo", which both this plain spelling and the accented capitals below
    // reduce to.
    EXPECT_EQ(buscarDestinos(cat, "rotulo").size(), 1u);
    EXPECT_EQ(buscarDestinos(cat, "RÓTULO").size(), 1u);
}
