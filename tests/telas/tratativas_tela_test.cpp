// O passo Tratativas ("De → Para") na janela, contra o servidor local e as
// suas listas de vínculo, com um catálogo que marca campos de lookup (o
// embutido não marca nenhum): destino sem campo de vínculo, vínculos
// automáticos, a sugestão que não liga sozinha, o vínculo à mão pelo
// seletor com busca, o campo sem registros no sistema, a busca que falha com
// "Tentar de novo", as respostas de uma série abandonada que não vencem, o
// vínculo que descarta a simulação e o caminho só pelo teclado.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "apoio_telas.hpp"
#include "catalogo/consulta.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/painel_vinculo.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_tratativas.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"

using teste::esperar;

namespace {

// O catálogo embutido com dois destinos a mais: um cujos campos Turma
// (obrigatório, lista "turmas" do servidor) e Plano (opcional,
// "planos_pagamento" da turma) são de lookup, e o mesmo sem lookup.
const Catalogo& catalogoComVinculos() {
    static const Catalogo c = [] {
        Catalogo r = catalogoEmbutido();
        Destino d;
        d.chave = "adesoes_vinculo";
        d.nome = "Adesões com vínculo";
        d.grupo = r.destinos.front().grupo;
        d.descricao = "Adesões que apontam a turma e o plano já cadastrados";
        d.endpoints = montarEndpoints(d.chave);
        d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {"nome"}),
                    campoObrigatorio("turma_ref", "Turma", TipoCampo::lookup, {"turma_ref", "turma"},
                                     {.lookup = LookupCampo{"turmas", std::nullopt}}),
                    campoOpcional("plano_ref", "Plano", TipoCampo::lookup, {"plano_ref", "plano"},
                                  {.lookup = LookupCampo{"planos_pagamento", "turma"}})};
        Destino simples = d;
        simples.chave = "adesoes_texto";
        simples.nome = "Adesões em texto";
        simples.endpoints = montarEndpoints(simples.chave);
        for (auto& campo : simples.campos) {
            campo.lookup.reset();
            campo.tipo = TipoCampo::texto;
        }
        r.destinos.push_back(std::move(d));
        r.destinos.push_back(std::move(simples));
        return r;
    }();
    return c;
}

const char* kAdesoes =
    "Nome;Turma;Plano\n"
    "Ana;MEDICINA 2026;Plano A\n"
    "Bruno;Medicina 2026;Plano A\n"
    "Carla;Direito Diurno 2025;Plano B\n"
    "Davi;Engenharia Civil 2027;\n"
    "Eva;MEDICINA 2026;\n"
    "Fábio;Arquitetura 2024;Plano A\n";

ServicosAplicativo servicosComVinculos(teste::ServidorLocal& s) {
    auto servicos = teste::servicos(s, std::make_shared<CofreEmMemoria>());
    servicos.catalogo = &catalogoComVinculos();
    return servicos;
}

struct JanelaTratativas : teste::JanelaNoAssistente {
    explicit JanelaTratativas(teste::ServidorLocal& s) : JanelaNoAssistente(servicosComVinculos(s)) {}
    PassoTratativas* passo() const { return tela()->tratativas; }
    PainelVinculo* painel(const std::string& campo) const {
        for (auto* p : passo()->paineis)
            if (p->campo() == campo) return p;
        return nullptr;
    }

    // Destino de teste, o arquivo aberto, Nome e Turma (e Plano, quando pedido)
    // lidos das suas colunas, e o Mapeamento.
    void abrirEMapear(bool comPlano = true, const char* destino = "adesoes_vinculo") {
        adaptador()->escolherDestino(acharDestino(catalogoComVinculos(), destino));
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::arquivo);
        const QString c = pasta.filePath("adesoes.csv");
        std::ofstream(c.toStdString(), std::ios::binary) << kAdesoes;
        dialogos->abrir = c;
        const auto antes = adaptador()->geracaoOrigem();
        tela()->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar([&] { return adaptador()->geracaoOrigem() != antes && !adaptador()->abrindo(); }));
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::mapeamento);
        ASSERT_TRUE(esperar([&] { return !adaptador()->propondo(); }));
        adaptador()->escolherColuna("nome", 0);
        adaptador()->escolherColuna("turma_ref", 1);
        adaptador()->escolherColuna("plano_ref", comPlano ? 2 : -1);
    }
    // Do Mapeamento às Tratativas, esperando a série de buscas.
    void irAsTratativas(bool esperarBusca = true) {
        ASSERT_EQ(estado().mensagemBloqueio(), std::nullopt);
        QTest::mouseClick(tela()->continuar, Qt::LeftButton);
        ASSERT_EQ(estado().passo, PassoAssistente::tratativas);
        if (esperarBusca) {
            ASSERT_TRUE(esperar([&] { return !adaptador()->carregandoVinculos(); }));
        }
    }
    std::string idDoRegistro(const std::string& campo, const std::string& rotulo) const {
        const auto* r = adaptador()->registrosVinculo(campo);
        if (!r) return {};
        for (const auto& reg : r->registros)
            if (reg.rotulo == rotulo) return reg.id;
        return {};
    }
};

QString nomeAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Percorre a tela com Tab a partir do foco atual até chegar em `alvo` (no
// máximo `passos` teclas).
bool tabAte(QWidget* alvo, int passos = 30) {
    for (int k = 0; k < passos; ++k) {
        if (QApplication::focusWidget() == alvo) return true;
        if (!QApplication::focusWidget()) return false;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == alvo;
}

}  // namespace

TEST(TratativasTela, DestinoSemCampoDeVinculo) {
    teste::ServidorLocal servidor;
    JanelaTratativas j(servidor);
    j.abrirEMapear(true, "adesoes_texto");
    j.irAsTratativas();
    auto* p = j.passo();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->titulo->text(), "De → Para");
    EXPECT_EQ(p->subtitulo->text(), "Relacionamento de valores da planilha com registros do sistema");
    EXPECT_TRUE(p->caixaSemCampos->isVisible());
    EXPECT_EQ(p->textoSemCampos->text(),
              "Este destino não tem campos que precisem de vínculo com registros existentes. Pode seguir para as regras.");
    EXPECT_FALSE(p->caixaCarregando->isVisible());
    EXPECT_TRUE(p->paineis.empty());
    EXPECT_TRUE(j.tela()->continuar->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), j.tela()->continuar);
}

// Um campo de lookup só entra no passo com uma entrada ativa: o Plano fora
// do mapeamento não aparece nem é buscado.
TEST(TratativasTela, SoCamposDeLookupComEntradaAtiva) {
    teste::ServidorLocal servidor;
    JanelaTratativas j(servidor);
    j.abrirEMapear(false);
    j.irAsTratativas();
    ASSERT_EQ(j.passo()->paineis.size(), 1u);
    EXPECT_EQ(j.passo()->paineis[0]->campo(), "turma_ref");
    EXPECT_EQ(j.adaptador()->registrosVinculo("plano_ref"), nullptr);
}

TEST(TratativasTela, AutomaticosSugestaoManualESemRegistros) {
    teste::ServidorLocal servidor;
    JanelaTratativas j(servidor);
    j.abrirEMapear();
    j.irAsTratativas();
    auto* p = j.passo();
    EXPECT_EQ(p->subtitulo->text(), "Relacione os valores da planilha com os registros já cadastrados no sistema");
    EXPECT_FALSE(p->caixaSemCampos->isVisible());
    ASSERT_EQ(p->paineis.size(), 2u);
    EXPECT_EQ(p->paineis[0]->campo(), "turma_ref");
    EXPECT_EQ(p->paineis[1]->campo(), "plano_ref");
    EXPECT_EQ(p->textoAmostra->text(), "Os valores foram extraídos das primeiras 6 linhas. Valores que só aparecerem "
                                       "mais adiante no arquivo serão apontados na simulação.");
    auto* turma = j.painel("turma_ref");
    const std::string med = j.idDoRegistro("turma_ref", "Medicina 2026");
    const std::string eng = j.idDoRegistro("turma_ref", "Engenharia Civil 2027");
    const std::string dir = j.idDoRegistro("turma_ref", "Direito – Noturno  2025");
    ASSERT_FALSE(med.empty());
    ASSERT_FALSE(dir.empty());
    // «MEDICINA 2026» e «Medicina 2026» são duas linhas com uma chave só; o
    // Direito Diurno não é ligado ao Noturno: fica sem vínculo, com sugestão.
    EXPECT_EQ(j.estado().lookups.at("turma_ref"),
              (TabelaVinculos{{"medicina 2026", med}, {"engenharia civil 2027", eng}}));
    EXPECT_TRUE(turma->nome->text() == "Turma" && turma->obrigatorio->isVisible());
    EXPECT_EQ(turma->contagem->text(), "5 valor(es) na amostra · 3 no sistema");
    EXPECT_EQ(turma->semVinculo->text(), "2 sem vínculo");
    EXPECT_TRUE(turma->tabela->isVisible());
    EXPECT_FALSE(turma->caixaSemRegistros->isVisible());
    EXPECT_FALSE(turma->caixaFalha->isVisible());
    EXPECT_LE(turma->tabela->height(), 320);
    auto* m = turma->modelo;
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->headerData(ModeloVinculos::valor, Qt::Horizontal, Qt::DisplayRole).toString(), "Valor na planilha");
    EXPECT_EQ(m->headerData(ModeloVinculos::linhas, Qt::Horizontal, Qt::DisplayRole).toString(), "Linhas");
    EXPECT_EQ(m->headerData(ModeloVinculos::registro, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Registro no sistema");
    EXPECT_EQ(m->index(0, ModeloVinculos::valor).data().toString(), "MEDICINA 2026");
    EXPECT_EQ(m->index(0, ModeloVinculos::linhas).data().toString(), "2");
    EXPECT_EQ(m->index(0, ModeloVinculos::registro).data().toString(), "Medicina 2026");
    const int direito = m->linhaDe("Direito Diurno 2025");
    const int arquitetura = m->linhaDe("Arquitetura 2024");
    EXPECT_EQ(m->index(direito, ModeloVinculos::registro).data().toString(), " sem vínculo ");
    EXPECT_TRUE(m->index(direito, ModeloVinculos::registro).data(ModeloVinculos::papelSemVinculo).toBool());
    EXPECT_EQ(m->index(direito, ModeloVinculos::sugestao).data().toString(), "Usar «Direito – Noturno  2025»");
    EXPECT_TRUE(m->index(arquitetura, ModeloVinculos::sugestao).data().toString().isEmpty());
    // O Plano é da lista de planos, vazia neste tenant: o aviso manda cadastrar.
    auto* plano = j.painel("plano_ref");
    EXPECT_FALSE(plano->obrigatorio->isVisible());
    EXPECT_FALSE(plano->tabela->isVisible());
    EXPECT_TRUE(plano->caixaSemRegistros->isVisible());
    EXPECT_EQ(plano->textoSemRegistros->text(), "Nenhum registro encontrado no sistema para Plano. Cadastre-os antes, ou "
                                                "importe primeiro o destino correspondente.");
    EXPECT_FALSE(plano->relacionar->isEnabled());
    EXPECT_EQ(plano->contagem->text(), "2 valor(es) na amostra · 0 no sistema");
    // Valores sem vínculo nunca bloqueiam.
    EXPECT_TRUE(j.tela()->continuar->isEnabled());

    // A sugestão aceita, pelo teclado (Enter na célula), depois de uma simulação:
    // o vínculo muda o que rodaria, e a simulação é descartada.
    j.estado().setSimulacao(SimulacaoAssistente{6, nullptr});
    turma->tabela->setFocus();
    turma->tabela->setCurrentIndex(m->index(direito, ModeloVinculos::sugestao));
    QTest::keyClick(turma->tabela, Qt::Key_Return);
    EXPECT_EQ(j.estado().lookups.at("turma_ref").at("direito diurno 2025"), dir);
    EXPECT_FALSE(j.estado().simulacao.has_value());
    EXPECT_EQ(turma->semVinculo->text(), "1 sem vínculo");
    EXPECT_TRUE(m->index(direito, ModeloVinculos::sugestao).data().toString().isEmpty());
    EXPECT_EQ(turma->tabela->currentIndex().row(), direito);  // a linha atual fica

    // À mão: F2 abre o seletor com busca; o texto digitado acha o registro.
    j.estado().setSimulacao(SimulacaoAssistente{6, nullptr});
    turma->tabela->setCurrentIndex(m->index(arquitetura, ModeloVinculos::registro));
    QTest::keyClick(turma->tabela, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
    if (!combo) combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0), " sem vínculo ");
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->accessibleName(), "Registro no sistema para Arquitetura 2024");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "Engenharia Civil 2027");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(esperar([&] { return j.estado().lookups.at("turma_ref").contains("arquitetura 2024"); }, 2000));
    EXPECT_EQ(j.estado().lookups.at("turma_ref").at("arquitetura 2024"), eng);
    EXPECT_FALSE(j.estado().simulacao.has_value());
    EXPECT_FALSE(turma->semVinculo->isVisible());

    // " sem vínculo " tira o vínculo; voltar e entrar de novo busca outra vez,
    // mas não refaz a tabela que já existe.
    turma->tabela->setFocus();
    turma->tabela->setCurrentIndex(m->index(0, ModeloVinculos::registro));
    QTest::keyClick(turma->tabela, Qt::Key_F2);
    combo = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
    if (!combo) combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_TRUE(esperar([&] { return !j.estado().lookups.at("turma_ref").contains("medicina 2026"); }, 2000));
    j.adaptador()->voltar();
    j.irAsTratativas();
    EXPECT_FALSE(j.estado().lookups.at("turma_ref").contains("medicina 2026"));
    EXPECT_EQ(j.painel("turma_ref")->semVinculo->text(), "2 sem vínculo");  // «MEDICINA 2026» e «Medicina 2026»
    // "Relacionar automaticamente" troca o vínculo manual quando acha um
    // registro seguro; o resto fica como o usuário deixou.
    QTest::mouseClick(j.painel("turma_ref")->relacionar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->relacionando("turma_ref"); }, 5000));
    EXPECT_EQ(j.estado().lookups.at("turma_ref"),
              (TabelaVinculos{{"medicina 2026", med}, {"engenharia civil 2027", eng}, {"direito diurno 2025", dir},
                              {"arquitetura 2024", eng}}));
}

TEST(TratativasTela, BuscaQueFalhaETentarDeNovo) {
    // A primeira lista pedida (Turma) responde 503; as seguintes, normal.
    teste::ServidorLocal servidor({"--roteiro-lookups", "503"});
    JanelaTratativas j(servidor);
    j.abrirEMapear();
    j.irAsTratativas();
    auto* turma = j.painel("turma_ref");
    ASSERT_NE(turma, nullptr);
    EXPECT_TRUE(turma->caixaFalha->isVisible());
    EXPECT_EQ(turma->textoFalha->text(), "Não foi possível buscar os registros de Turma no sistema");
    EXPECT_EQ(turma->tentarDeNovo->text(), "Tentar de novo");
    // Uma falha não é "não há registros": nada manda cadastrar, nada é ligado.
    EXPECT_FALSE(turma->caixaSemRegistros->isVisible());
    EXPECT_FALSE(turma->tabela->isVisible());
    EXPECT_FALSE(j.estado().lookups.contains("turma_ref"));
    EXPECT_TRUE(j.painel("plano_ref")->caixaSemRegistros->isVisible());
    // O foco começa em "Tentar de novo"; Espaço repete a busca.
    EXPECT_EQ(QApplication::focusWidget(), turma->tentarDeNovo);
    QTest::keyClick(turma->tentarDeNovo, Qt::Key_Space);
    EXPECT_TRUE(j.adaptador()->carregandoVinculos());
    EXPECT_TRUE(j.passo()->caixaCarregando->isVisible());
    EXPECT_EQ(j.passo()->textoCarregando->text(), "Carregando os registros do sistema…");
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->carregandoVinculos(); }));
    EXPECT_FALSE(turma->caixaFalha->isVisible());
    EXPECT_TRUE(turma->tabela->isVisible());
    EXPECT_EQ(j.estado().lookups.at("turma_ref").size(), 2u);
}

TEST(TratativasTela, RespostaDeSerieAbandonadaNaoVence) {
    // Cada resposta demora: a série ainda está no ar quando o passo é deixado.
    teste::ServidorLocal servidor({"--latencia", "250"});
    JanelaTratativas j(servidor);
    j.abrirEMapear();
    int publicadas = 0;
    QObject::connect(j.adaptador(), &AdaptadorAssistente::vinculosMudou, j.adaptador(), [&] {
        if (!j.adaptador()->carregandoVinculos() && j.adaptador()->registrosVinculo("turma_ref")) ++publicadas;
    });
    j.irAsTratativas(false);
    EXPECT_TRUE(j.adaptador()->carregandoVinculos());
    // Sai antes da resposta: ela é descartada (nada é ligado depois).
    j.adaptador()->voltar();
    EXPECT_FALSE(j.adaptador()->carregandoVinculos());
    QTest::qWait(900);
    EXPECT_EQ(publicadas, 0);
    EXPECT_FALSE(j.estado().lookups.contains("turma_ref"));
    EXPECT_EQ(j.adaptador()->registrosVinculo("turma_ref"), nullptr);
    // Entra, sai e entra de novo: só a última série publica.
    j.irAsTratativas(false);
    j.adaptador()->voltar();
    j.irAsTratativas(false);
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->carregandoVinculos(); }));
    QTest::qWait(600);
    EXPECT_EQ(publicadas, 1);
    EXPECT_EQ(j.estado().lookups.at("turma_ref").size(), 2u);
}

TEST(TratativasTela, SoComOTecladoENomesAcessiveis) {
    teste::ServidorLocal servidor;
    JanelaTratativas j(servidor);
    j.abrirEMapear();
    // Do Mapeamento, Enter continua (o foco fora de uma lista).
    j.tela()->continuar->setFocus();
    QTest::keyClick(j.tela()->continuar, Qt::Key_Return);
    ASSERT_EQ(j.estado().passo, PassoAssistente::tratativas);
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->carregandoVinculos(); }));
    auto* turma = j.painel("turma_ref");
    // Ao carregar, o foco está na tabela do primeiro campo.
    ASSERT_TRUE(esperar([&] { return QApplication::focusWidget() == turma->tabela; }, 2000));
    EXPECT_EQ(nomeAcessivel(turma->tabela), "Vínculos de Turma");
    // Setas até a sugestão; Enter aceita sem continuar o assistente.
    const int direito = turma->modelo->linhaDe("Direito Diurno 2025");
    turma->tabela->setCurrentIndex(turma->modelo->index(0, ModeloVinculos::valor));
    for (int k = 0; k < direito; ++k) QTest::keyClick(turma->tabela, Qt::Key_Down);
    for (int k = 0; k < ModeloVinculos::sugestao; ++k) QTest::keyClick(turma->tabela, Qt::Key_Right);
    ASSERT_EQ(turma->tabela->currentIndex(), turma->modelo->index(direito, ModeloVinculos::sugestao));
    EXPECT_EQ(turma->modelo->index(direito, ModeloVinculos::sugestao).data(Qt::AccessibleTextRole).toString(),
              "Aceitar sugestão: Direito – Noturno  2025");
    QTest::keyClick(turma->tabela, Qt::Key_Return);
    EXPECT_EQ(j.estado().passo, PassoAssistente::tratativas);
    EXPECT_TRUE(j.estado().lookups.at("turma_ref").contains("direito diurno 2025"));
    // À mão, buscando: F2, parte do nome, a seta escolhe o que a busca achou e
    // Enter confirma.
    const int arquitetura = turma->modelo->linhaDe("Arquitetura 2024");
    turma->tabela->setCurrentIndex(turma->modelo->index(arquitetura, ModeloVinculos::registro));
    QTest::keyClick(turma->tabela, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    if (!combo && QApplication::focusWidget()) combo = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->currentText().isEmpty());  // sem vínculo, abre vazio para a busca
    QTest::keyClicks(combo->lineEdit(), "civil");
    auto* popup = combo->completer()->popup();
    ASSERT_TRUE(esperar([&] { return popup->isVisible(); }, 2000));
    ASSERT_EQ(combo->completer()->completionCount(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), "Engenharia Civil 2027");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(esperar([&] { return j.estado().lookups.at("turma_ref").contains("arquitetura 2024"); }, 2000));
    EXPECT_EQ(j.estado().lookups.at("turma_ref").at("arquitetura 2024"),
              j.idDoRegistro("turma_ref", "Engenharia Civil 2027"));
    EXPECT_EQ(j.estado().passo, PassoAssistente::tratativas);
    // A lista da busca é uma janela própria: a do assistente volta a ser a ativa.
    j.janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.janela.get()));
    turma->tabela->setFocus();
    // Tab sai da tabela e chega ao botão de relacionar do Plano e a "Continuar".
    EXPECT_TRUE(tabAte(j.tela()->continuar));
    // Cada controle do passo tem nome acessível.
    for (auto* w : j.passo()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(j.passo()) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w)))
            continue;
        if (w->inherits("QHeaderView")) continue;
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(nomeAcessivel(w).trimmed().isEmpty());
    }
    EXPECT_EQ(nomeAcessivel(turma->relacionar), "Relacionar automaticamente Turma");
    QTest::keyClick(j.tela()->continuar, Qt::Key_Return);
    EXPECT_EQ(j.estado().passo, PassoAssistente::regras);
}
