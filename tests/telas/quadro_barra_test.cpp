// A moldura a 1280 px e ao trocar de aparência: o tenant e a busca inteiros,
// os cartões do início com as cores da aparência nova, nenhuma seção com anel
// de foco depois de um clique.
#include <gtest/gtest.h>

#include <QTest>

#include "apoio_telas.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"

using teste::esperar;

namespace {

std::unique_ptr<JanelaPrincipal> entrar(teste::ServidorLocal& s) {
    teste::temaDeTeste();
    auto j = std::make_unique<JanelaPrincipal>(teste::servicos(s, std::make_shared<CofreEmMemoria>()));
    j->show();
    j->iniciar();
    EXPECT_TRUE(esperar([&] { return !j->naAbertura(); }));
    EXPECT_TRUE(teste::entrarPelaSenha(*j));
    return j;
}

QPushButton* cartao(Quadro* q, const char* titulo) {
    for (auto* b : q->findChildren<QPushButton*>())
        if (b->accessibleName() == QString::fromUtf8(titulo) && b->property("tipo") == "cartao-inicio") return b;
    return nullptr;
}

}  // namespace

TEST(QuadroBarra, A1280PxTenantEBuscaInteiros) {
    teste::ServidorLocal servidor;
    auto j = entrar(servidor);
    j->resize(1280, 840);
    QTest::qWait(20);
    auto* q = j->quadro();
    EXPECT_FALSE(q->tenant->text().endsWith(QStringLiteral("…"))) << q->tenant->text().toStdString();
    EXPECT_EQ(q->tenant->text(), q->tenant->toolTip());
    EXPECT_EQ(q->busca->text(), "Buscar destino ou ação");
    EXPECT_LE(q->tenant->parentWidget()->layout()->minimumSize().width(), q->width());
    // Estreita, a barra ainda cabe (cedendo o que for preciso) e nada some do nome acessível.
    j->resize(1024, 840);
    QTest::qWait(20);
    EXPECT_LE(q->tenant->parentWidget()->layout()->minimumSize().width(), q->width());
    EXPECT_EQ(q->busca->accessibleName(), "Buscar destino ou ação");
}

TEST(QuadroBarra, CartoesDoInicioSeguemAAparenciaESecaoSemAnelDeFoco) {
    teste::ServidorLocal servidor;
    auto j = entrar(servidor);
    auto* q = j->quadro();
    auto& tema = teste::temaDeTeste();
    for (Aparencia a : {Aparencia::claro, Aparencia::escuro, Aparencia::claro}) {
        tema.escolher(a);
        QTest::qWait(20);
        auto* c = cartao(q, "Histórico");
        ASSERT_NE(c, nullptr);
        const QImage img = c->grab().toImage();
        // Um ponto do fundo do cartão, longe da borda e do texto.
        const QColor fundo = img.pixelColor(img.width() - 12, img.height() - 12);
        EXPECT_EQ(fundo.name(), tema.tokens().sup1.name()) << (a == Aparencia::claro ? "claro" : "escuro");
    }
    // Clicar numa seção não lhe dá o foco: não fica um anel depois de sair dela.
    QPushButton* historico = nullptr;
    for (auto* b : q->findChildren<QPushButton*>())
        if (b->property("tipo") == "secao" && b->accessibleName() == "Histórico") historico = b;
    ASSERT_NE(historico, nullptr);
    QTest::mouseClick(historico, Qt::LeftButton);
    EXPECT_EQ(q->secao(), "historico");
    EXPECT_FALSE(historico->hasFocus());
    q->irPara("inicio");
    for (auto* b : q->findChildren<QPushButton*>()) {
        if (b->property("tipo") != "secao") continue;
        EXPECT_FALSE(b->hasFocus() && !b->isChecked()) << b->accessibleName().toStdString();
    }
}
