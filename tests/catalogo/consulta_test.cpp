// Agrupamento por módulo, estatísticas e disponibilidade informada pelo servidor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"

namespace {

Destino destino(std::string chave, std::string nome, std::string grupo,
                NivelDestino nivel = NivelDestino::completo) {
    Destino d;
    d.chave = std::move(chave);
    d.nome = std::move(nome);
    d.grupo = std::move(grupo);
    d.nivel = nivel;
    // Uses d.chave and not the parameter, whose content was already moved away above.
    d.endpoints = montarEndpoints(d.chave);
    return d;
}

std::vector<std::string> nomes(const GrupoDestinos& g) {
    std::vector<std::string> r;
    for (const auto* d : g.destinos) r.push_back(d->nome);
    return r;
}

}  // namespace

TEST(AgruparDestinos, CatalogoEmbutidoNaOrdemDosModulosENomesPtBr) {
    const auto grupos = agruparDestinos(catalogoEmbutido().destinos);
    ASSERT_EQ(grupos.size(), 30u);
    // The count of 30 and this position-by-position check together show that no module is missing,
    // repeated or out of place.
    for (std::size_t i = 0; i < grupos.size(); ++i) EXPECT_EQ(grupos[i].grupo, ordemModulos[i]);
    // In plain byte order lowercase and accented letters would sort after the capitals; Portuguese
    // collation puts each name where a reader expects it.
    const std::vector<std::string> formatura = {"Campos customizados do formando", "Cursos", "Eventos",
                                                "Formandos", "Instituições", "Subturmas", "Turmas"};
    EXPECT_EQ(nomes(grupos[0]), formatura);
    // "Vínculos foto → formando" depois de "Galerias": o acento não joga o V para o fim.
    EXPECT_EQ(nomes(grupos[11]), (std::vector<std::string>{"Galerias", "Vínculos foto → formando"}));
}

TEST(AgruparDestinos, DesconhecidosDepoisCompletosPrimeiroColacaoPortuguesa) {
    // The input is deliberately shuffled: unknown modules come before known ones, and a basic
    // destination sits between complete ones.
    const std::vector<Destino> ds = {
        destino("z", "Zeta", "Módulo novo"),
        destino("o", "Outro", "Outro novo"),
        destino("e2", "ébano", "Formatura"),
        destino("b", "Básico", "Formatura", NivelDestino::basico),
        destino("e1", "Ema", "Formatura"),
        destino("a", "abacate", "Formatura"),
        destino("c", "Caixa", "CRM"),
        destino("f", "Zebra", "Formatura"),
    };
    const auto grupos = agruparDestinos(ds);
    ASSERT_EQ(grupos.size(), 4u);
    // Formatura leads although "Módulo novo" came first in the input: modules in the known order
    // go before unknown ones.
    EXPECT_EQ(grupos[0].grupo, "Formatura");
    EXPECT_EQ(grupos[1].grupo, "CRM");
    EXPECT_EQ(grupos[2].grupo, "Módulo novo");  // desconhecidos na ordem em que apareceram
    EXPECT_EQ(grupos[3].grupo, "Outro novo");
    // The level is compared before the name, so "Básico" ends up last despite its initial. Among
    // the complete ones, "ébano" precedes "Ema" because accent and case do not outweigh the
    // letters: b comes before m.
    EXPECT_EQ(nomes(grupos[0]), (std::vector<std::string>{"abacate", "ébano", "Ema", "Zebra", "Básico"}));
    EXPECT_TRUE(agruparDestinos(std::vector<Destino>{}).empty());
}

TEST(EstatisticasCatalogo, CatalogoEmbutido) {
    const auto e = estatisticasCatalogo(catalogoEmbutido());
    EXPECT_EQ(e.destinos, 94u);
    EXPECT_EQ(e.completos, 94u);
    EXPECT_EQ(e.basicos, 0u);
    EXPECT_EQ(e.modulos, 30u);
    EXPECT_EQ(e.campos, 2098u);

    // Two destinations in the same module count as one module, and neither has fields, so the
    // field total is 0.
    Catalogo c{"x", "2026-01-01", {destino("a", "A", "M", NivelDestino::basico), destino("b", "B", "M")}};
    const auto e2 = estatisticasCatalogo(c);
    EXPECT_EQ(e2.completos, 1u);
    EXPECT_EQ(e2.basicos, 1u);
    EXPECT_EQ(e2.modulos, 1u);
    EXPECT_EQ(e2.campos, 0u);
}

TEST(Disponibilidade, DisponivelAusenteOuFalsoTornaIndisponivel) {
    // Only an explicit true keeps a listed destination available. The last three entries have no
    // key, a numeric key or no object at all, and must be skipped without failing.
    const Json dados = Json::parse(R"({
        "versao": "9",
        "destinos": [
            {"chave": "formandos", "disponivel": true},
            {"chave": "turmas", "disponivel": false},
            {"chave": "eventos"},
            {"chave": "cursos", "disponivel": null},
            {"disponivel": false},
            {"chave": 7, "disponivel": false},
            "lixo"
        ]})");
    const auto indisponiveis = destinosIndisponiveis(dados);
    // turmas is false, eventos lacks the property and cursos has null: all three count as
    // unavailable.
    EXPECT_EQ(indisponiveis, (std::set<std::string, std::less<>>{"cursos", "eventos", "turmas"}));
    EXPECT_FALSE(indisponiveis.contains("parcelas"));  // não listado: continua disponível

    // None of these has an array under "destinos", so no destination can be called unavailable;
    // the function must return an empty set and not throw.
    for (const char* fora : {"null", "[]", "{}", R"({"destinos": {}})", R"({"destinos": "x"})", "3"}) {
        EXPECT_TRUE(destinosIndisponiveis(Json::parse(fora)).empty()) << fora;
    }
}
