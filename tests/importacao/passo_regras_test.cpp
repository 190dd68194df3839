// O que o passo Regras mostra e deixa mudar em cada destino, a nota de
// sobrescrita, as linhas do painel de filtros e os alertas que o passo
// antecipa da simulação.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "importacao/passo_regras.hpp"
#include "origem/grade.hpp"

namespace {

// Streaming the key into the assertion makes a failure name the destination that is absent from
// the embedded catalogue.
const Destino& destino(const char* chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    EXPECT_NE(d, nullptr) << chave;
    return *d;
}

}  // namespace

TEST(PassoRegras, OQueCadaDestinoEModoDeixamMudar) {
    // Rows are filled by position, so field order matters. The key, mode, error policy and batch
    // request are inputs; everything from modosDeAtualizacao on is what the view must answer.
    struct Caso {
        const char* nome;
        const char* destino;
        ModoImportacao modo;
        PoliticaErro politica;
        bool usarLote;
        bool modosDeAtualizacao, aoDuplicarEditavel, verificarEditavel, usarLoteEditavel;
        AoDuplicar aoDuplicarMostrado;
        bool ajudaSempreAtualiza, limite, colunaVazia, loteMostrado;
    };
    // Across the rows the batch is shown only when it is both requested and editable: row one has
    // both, the upsert row asks for it but cannot edit it, row three can edit it but does not ask,
    // and the last has a request with nothing to support it. The upsert row also fixes the
    // duplicate choice to atualizar.
    const std::vector<Caso> casos{
        {"com chave, criar", "turmas", ModoImportacao::criar, PoliticaErro::continuar, true,
         true, true, true, true, AoDuplicar::ignorar, false, false, false, true},
        {"com chave, upsert", "turmas", ModoImportacao::upsert, PoliticaErro::pararAposN, true,
         true, false, true, false, AoDuplicar::atualizar, true, true, true, false},
        {"com chave, sem lote pedido", "turmas", ModoImportacao::criar, PoliticaErro::pararPrimeiro, false,
         true, true, true, true, AoDuplicar::ignorar, false, false, false, false},
        {"sem chave nem rotas", "parcelas_unificadas", ModoImportacao::criar, PoliticaErro::continuar, true,
         false, false, false, false, AoDuplicar::ignorar, false, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only three fields are changed from the defaults, so each difference in the view comes
        // from them or from the destination.
        RegrasImportacao r;
        r.modo = c.modo;
        r.politicaErro = c.politica;
        r.usarLote = c.usarLote;
        const VistaRegras v = vistaRegras(destino(c.destino), r);
        EXPECT_EQ(v.disponivel.modosDeAtualizacao, c.modosDeAtualizacao);
        // The help text is the inverse of the flag: it appears exactly when the update modes are
        // unavailable, while the identification further down appears when they are available.
        EXPECT_EQ(v.ajudaModo.has_value(), !c.modosDeAtualizacao);
        EXPECT_EQ(v.disponivel.aoDuplicarEditavel, c.aoDuplicarEditavel);
        EXPECT_EQ(v.disponivel.verificarEditavel, c.verificarEditavel);
        EXPECT_EQ(v.disponivel.usarLoteEditavel, c.usarLoteEditavel);
        EXPECT_EQ(v.aoDuplicarMostrado, c.aoDuplicarMostrado);
        EXPECT_EQ(v.ajudaAoDuplicar.has_value(), c.ajudaSempreAtualiza);
        EXPECT_EQ(v.mostrarLimiteErros, c.limite);
        EXPECT_EQ(v.mostrarColunaVazia, c.colunaVazia);
        EXPECT_EQ(v.loteMostrado, c.loteMostrado);
        EXPECT_EQ(v.identificacao.has_value(), c.modosDeAtualizacao);
    }
    // The loop only checks that a help text is present; these two lines fix which text it is. The
    // second uses atualizar, a mode the table does not cover, and expects the same help that
    // upsert leads to.
    EXPECT_EQ(*vistaRegras(destino("parcelas_unificadas"), {}).ajudaModo, kAjudaSoCriacao);
    EXPECT_EQ(*vistaRegras(destino("turmas"), RegrasImportacao{.modo = ModoImportacao::atualizar}).ajudaAoDuplicar,
              kAjudaSempreAtualiza);
}

TEST(PassoRegras, NotaDeSobrescritaETextosDosFiltros) {
    RegrasImportacao r;
    // With no list in camposAtualizaveis the note speaks of all filled fields; once a list is set,
    // it gives the list's size, here 2.
    EXPECT_EQ(notaSobrescrita(r),
              "Todos os campos preenchidos vão sobrescrever. A simulação mostra o que muda registro a registro e "
              "permite liberar só alguns campos.");
    r.camposAtualizaveis = std::vector<std::string>{"nome", "email"};
    EXPECT_EQ(notaSobrescrita(r),
              "2 campo(s) autorizados a sobrescrever. Ajuste na simulação, em \"O que muda nos registros existentes\".");
    EXPECT_EQ(tituloFiltros(0), "Filtrar linhas (0)");
    EXPECT_EQ(tituloFiltros(1200), "Filtrar linhas (1.200)");
    EXPECT_EQ(rotuloAcaoFiltro(AcaoFiltro::descartar), "Descartar quando");
    EXPECT_EQ(rotuloAcaoFiltro(AcaoFiltro::manter), "Importar só quando");
    EXPECT_EQ(rotuloOperador("nao_contem"), "não contém");
    // An unknown operator is shown by its own identifier instead of failing or coming out blank.
    EXPECT_EQ(rotuloOperador("xyz"), "xyz");
    EXPECT_FALSE(operadorUsaValor("vazio"));
    EXPECT_FALSE(operadorUsaValor("preenchido"));
    EXPECT_TRUE(operadorUsaValor("maior"));
    const std::vector<std::string> cab{"Nome", "CPF"};
    EXPECT_EQ(colunaDoFiltro(cab, 1), "CPF");
    // Index 4 lies beyond the two headers, so the name falls back to the position counted from
    // one: 4 + 1 gives "Coluna 5".
    EXPECT_EQ(colunaDoFiltro(cab, 4), "Coluna 5");
}

// Os alertas do passo são os da simulação: o destino sem chave sempre avisa, e
// uma coluna lida só por uma expressão conta como não importada.
TEST(PassoRegras, AlertasDaConfiguracao) {
    EstadoAssistente e(catalogoEmbutido());
    // With no destination chosen there is nothing to warn about yet.
    EXPECT_TRUE(alertasDaConfiguracao(e).empty());
    e.selecionarDestino(&destino("parcelas_unificadas"));
    e.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"CPF", "Total", "Parcelas"}, LinhasGrade{{"1", "2", "3"}}, {}));
    e.escolherColuna("cpf_formando", 0);
    // Total is now read only through the expression and Parcelas by nothing, which is why both are
    // listed as ignored below.
    e.alterarMapeamento("valor_total", [](Mapeamento& m) { m.origem = OrigemValor::deExpressao("{Total} * 1"); });
    std::vector<std::string> tipos;
    for (const auto& a : alertasDaConfiguracao(e)) tipos.push_back(a.tipo);
    // Comparing the whole vector fixes the order too, and the message checks below rely on it when
    // they index 0 and 1.
    EXPECT_EQ(tipos, (std::vector<std::string>{"obrigatorio_sem_coluna", "coluna_ignorada", "sem_chave_dedupe"}));
    const auto alertas = alertasDaConfiguracao(e);
    EXPECT_EQ(alertas[0].mensagem, "1 campo(s) obrigatório(s) sem coluna definida");
    EXPECT_EQ(alertas[1].mensagem, "2 coluna(s) do arquivo não serão importadas");
    EXPECT_EQ(alertas[1].detalhe, "Total, Parcelas");
}
