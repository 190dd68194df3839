// Regras do passo Tratativas sem tela: quais campos entram e o que é buscado
// (a turma só no campo de escopo "turma" e com turma escolhida), a série de
// buscas contra o servidor local de verdade (a falha não recebe proposta e
// não parece lista vazia), a proposta que não apaga o que o usuário mudou
// enquanto ela era feita, e os textos do passo.
#include <gtest/gtest.h>

#include "apoio_servidor.hpp"
#include "importacao/passo_tratativas.hpp"
#include "origem/grade.hpp"

namespace {

Destino destinoComVinculos() {
    Destino d;
    d.chave = "adesoes_vinculo";
    d.nome = "Adesões";
    d.escopo = EscopoDestino{ExigenciaTurma::opcional, "turma_escolhida"};
    d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {"nome"}),
                campoObrigatorio("turma_ref", "Turma", TipoCampo::lookup, {"turma"},
                                 {.lookup = LookupCampo{"turmas", std::nullopt}}),
                campoOpcional("plano_ref", "Plano", TipoCampo::lookup, {"plano"},
                              {.lookup = LookupCampo{"planos_pagamento", "turma"}})};
    return d;
}

struct EstadoComVinculos {
    Catalogo catalogo;
    EstadoAssistente estado{catalogo};
    EstadoComVinculos() {
        catalogo.destinos.push_back(destinoComVinculos());
        estado.selecionarDestino(&catalogo.destinos.front());
        LinhasGrade linhas{{"Ana", "MEDICINA 2026", "Plano A"}, {"Bia", "Medicina 2026", ""},
                           {"Caio", "Direito Diurno 2025", "Plano A"}, {"Davi", "MEDICINA 2026", "Plano B"}};
        estado.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"Nome", "Turma", "Plano"}, linhas, {}));
        estado.setAmostra(linhas);
        estado.mapeamentos = {Mapeamento{.campo = "nome", .origem = OrigemValor::coluna(0)},
                              Mapeamento{.campo = "turma_ref", .origem = OrigemValor::coluna(1)},
                              Mapeamento{.campo = "plano_ref", .origem = OrigemValor::coluna(2)}};
    }
};

}  // namespace

TEST(PassoTratativas, CamposValoresEPedidos) {
    EstadoComVinculos e;
    auto campos = camposDoPassoTratativas(e.estado);
    ASSERT_EQ(campos.size(), 2u);
    EXPECT_EQ(campos[0].campo->campo, "turma_ref");
    ASSERT_EQ(campos[0].valores.size(), 3u);
    EXPECT_EQ(campos[0].valores[0].valor, "MEDICINA 2026");
    EXPECT_EQ(campos[0].valores[0].ocorrencias, 2u);
    EXPECT_EQ(campos[0].tabela, nullptr);
    EXPECT_EQ(valoresSemVinculo(campos[0]), 3u);
    // Uma chave liga as duas grafias.
    e.estado.vincular("turma_ref", "Medicina 2026", "1");
    campos = camposDoPassoTratativas(e.estado);
    ASSERT_NE(campos[0].tabela, nullptr);
    EXPECT_EQ(valoresSemVinculo(campos[0]), 1u);

    // Sem turma escolhida, nenhum pedido leva turma; com ela, só o campo de escopo "turma".
    struct Caso {
        std::optional<std::string> turma;
        std::optional<std::string> turmaDaTurma, turmaDoPlano;
    };
    for (const Caso& c : {Caso{std::nullopt, std::nullopt, std::nullopt}, Caso{"12", std::nullopt, "12"}}) {
        SCOPED_TRACE(c.turma.value_or("sem turma"));
        e.estado.definirTurma(c.turma, c.turma);
        const auto pedidos = pedidosDoPasso(e.estado);
        ASSERT_EQ(pedidos.size(), 2u);
        EXPECT_EQ(pedidos[0].fonte, "turmas");
        EXPECT_EQ(pedidos[0].turmaId, c.turmaDaTurma);
        EXPECT_EQ(pedidos[1].fonte, "planos_pagamento");
        EXPECT_EQ(pedidos[1].turmaId, c.turmaDoPlano);
        EXPECT_EQ(pedidos[1].valores.size(), 2u);
    }
    // Campo desligado sai do passo.
    e.estado.alterarMapeamento("plano_ref", [](Mapeamento& m) { m.ativo = false; });
    EXPECT_EQ(pedidosDoPasso(e.estado).size(), 1u);
}

TEST(PassoTratativas, PropostaNaoApagaOQueOUsuarioMudou) {
    const TabelaVinculos base{{"a", "1"}, {"b", "2"}};
    // A proposta partiu de `base` e ligou c e trocou b; enquanto isso o usuário
    // tirou a e mudou b.
    const TabelaVinculos proposta{{"a", "1"}, {"b", "5"}, {"c", "3"}};
    const TabelaVinculos atual{{"b", "9"}, {"d", "4"}};
    EXPECT_EQ(juntarProposta(atual, base, proposta), (TabelaVinculos{{"b", "5"}, {"c", "3"}, {"d", "4"}}));
    EXPECT_EQ(juntarProposta(atual, base, base), atual);
}

TEST(PassoTratativas, Textos) {
    EXPECT_EQ(linhaContagemVinculos(1234, 5), "1.234 valor(es) na amostra · 5 no sistema");
    EXPECT_EQ(textoSemVinculo(2), "2 sem vínculo");
    EXPECT_EQ(informacaoAmostraVinculos(200), "Os valores foram extraídos das primeiras 200 linhas. Valores que só "
                                              "aparecerem mais adiante no arquivo serão apontados na simulação.");
    const std::vector<SugestaoVinculo> sugestoes{{"Direito Diurno", "9", "Direito Noturno", 0.93}};
    ASSERT_NE(sugestaoDoValor(sugestoes, "  DIREITO   diurno "), nullptr);
    EXPECT_EQ(sugestaoDoValor(sugestoes, "Direito"), nullptr);
}

// Contra o servidor local: a lista "turmas" do tenant, a de planos vazia e uma
// fonte que o servidor não conhece; só a lista boa com registros recebe
// proposta, e o Direito Diurno fica como sugestão do Noturno.
TEST(PassoTratativas, SerieDeBuscasNoServidor) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    EstadoComVinculos e;
    auto pedidos = pedidosDoPasso(e.estado);
    pedidos.push_back({"outro", "Outro", "fonte_que_nao_existe", std::nullopt, {{"x", 1}}});
    const auto respostas = buscarRegistrosDoPasso(c.cliente, pedidos, {});
    ASSERT_EQ(respostas.size(), 3u);
    ASSERT_TRUE(respostas[0].registros.has_value());
    EXPECT_EQ(respostas[0].registros->size(), 3u);
    ASSERT_TRUE(respostas[0].proposta.has_value());
    EXPECT_EQ(respostas[0].proposta->tabela.size(), 1u);
    EXPECT_TRUE(respostas[0].proposta->tabela.contains("medicina 2026"));
    ASSERT_EQ(respostas[0].proposta->sugestoes.size(), 1u);
    EXPECT_EQ(respostas[0].proposta->sugestoes[0].rotulo, "Direito – Noturno  2025");
    ASSERT_TRUE(respostas[1].registros.has_value());
    EXPECT_TRUE(respostas[1].registros->empty());
    EXPECT_FALSE(respostas[1].proposta.has_value());
    ASSERT_FALSE(respostas[2].registros.has_value());
    EXPECT_EQ(respostas[2].registros.error().mensagem, "Não foi possível buscar os registros de Outro no sistema");
    EXPECT_FALSE(respostas[2].proposta.has_value());
    // Parada pedida antes: nada é buscado.
    std::stop_source parado;
    parado.request_stop();
    EXPECT_TRUE(buscarRegistrosDoPasso(c.cliente, pedidos, parado.get_token()).empty());
}
