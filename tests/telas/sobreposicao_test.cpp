// Sobreposição: ao fechar, o foco volta ao controle que a abriu, mesmo quando
// ele estava ocupado, quando ela foi aberta de dentro de outra sobreposição
// que já fechou, e nunca cai no primeiro botão da barra. Tudo pela interface
// de acessibilidade, como uma pessoa no teclado ou um leitor de tela.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "telas/componentes.hpp"

namespace {

// Uma janela com a barra ("Início" primeiro na cadeia de Tab) e o botão que abre.
struct Janela {
    std::unique_ptr<QWidget> janela = std::make_unique<QWidget>();
    QPushButton* inicio;
    QPushButton* abrir;
    Sobreposicao* dialogo;
    QPushButton* ok;

    Janela() {
        janela->resize(800, 600);
        auto* l = new QHBoxLayout(janela.get());
        inicio = new QPushButton(QStringLiteral("Início"), janela.get());
        abrir = new QPushButton(QStringLiteral("Abrir"), janela.get());
        l->addWidget(inicio);
        l->addWidget(abrir);
        dialogo = new Sobreposicao(janela.get(), 300);
        ok = new QPushButton(QStringLiteral("OK"), dialogo->painel());
        dialogo->corpo()->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, dialogo, &Sobreposicao::fechar);
        janela->show();
        janela->activateWindow();
    }

    void abrirDialogo() {
        dialogo->abrir();
        ok->setFocus();
    }
};

QAccessibleInterface* acessivel(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// O controle que o leitor de tela anuncia com o foco.
QString nomeComFoco() {
    QWidget* f = QApplication::focusWidget();
    QAccessibleInterface* a = f ? acessivel(f) : nullptr;
    return a && a->state().focused ? a->text(QAccessible::Name) : QString();
}

// Espaço no controle com o foco, como quem usa só o teclado.
void pressionar(QWidget* w) {
    ASSERT_TRUE(w && w->hasFocus());
    QTest::keyClick(w, Qt::Key_Space);
}

}  // namespace

TEST(Sobreposicao, OFocoVoltaAQuemAbriu) {
    struct Caso {
        const char* nome;
        // Liga o botão "Abrir" e diz como fechar; devolve o que esperar depois.
        std::function<void(Janela&)> preparar;
        std::function<void(Janela&)> fechar;
    };
    const auto esc = [](Janela&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    const auto ok = [](Janela& j) { pressionar(j.ok); };
    const Caso casos[] = {
        {"Esc", [](Janela& j) { QObject::connect(j.abrir, &QPushButton::clicked, [&j] { j.abrirDialogo(); }); }, esc},
        {"botão do diálogo", [](Janela& j) { QObject::connect(j.abrir, &QPushButton::clicked, [&j] { j.abrirDialogo(); }); }, ok},
        {"ocupado até depois de fechar",
         [](Janela& j) {
             QObject::connect(j.abrir, &QPushButton::clicked, [&j] {
                 j.abrir->setEnabled(false);
                 j.abrirDialogo();
             });
             QObject::connect(j.dialogo, &Sobreposicao::fechada, [&j] {
                 QTimer::singleShot(30, j.abrir, [&j] { j.abrir->setEnabled(true); });
             });
         },
         ok},
        {"aberta por outra sobreposição que fechou",
         [](Janela& j) {
             auto* paleta = new Sobreposicao(j.janela.get(), 300);
             auto* item = new QPushButton(QStringLiteral("Comando"), paleta->painel());
             paleta->corpo()->addWidget(item);
             QObject::connect(item, &QPushButton::clicked, [&j, paleta] {
                 paleta->fechar();
                 j.abrirDialogo();
             });
             QObject::connect(j.abrir, &QPushButton::clicked, [paleta, item] {
                 paleta->abrir();
                 item->setFocus();
             });
         },
         [](Janela& j) {
             // O foco está no item da paleta: Enter roda o comando, Esc fecha o diálogo.
             pressionar(QApplication::focusWidget());
             ASSERT_TRUE(j.dialogo->aberta());
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Janela j;
        ASSERT_TRUE(QTest::qWaitForWindowActive(j.janela.get()));
        c.preparar(j);
        j.abrir->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(nomeComFoco(), "Abrir");
        QTest::keyClick(j.abrir, Qt::Key_Space);
        ASSERT_NE(nomeComFoco(), "Abrir");
        c.fechar(j);
        EXPECT_FALSE(j.dialogo->aberta());
        EXPECT_TRUE(QTest::qWaitFor([] { return nomeComFoco() == "Abrir"; }, 2000)) << nomeComFoco().toStdString();
        EXPECT_FALSE(j.inicio->hasFocus());
    }
}

TEST(Sobreposicao, SemQuemAbriuOFocoNaoCaiNaBarra) {
    Janela j;
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.janela.get()));
    j.abrir->setFocus(Qt::TabFocusReason);
    j.abrirDialogo();
    delete j.abrir;
    j.abrir = nullptr;
    pressionar(j.ok);
    EXPECT_FALSE(j.dialogo->aberta());
    EXPECT_FALSE(j.inicio->hasFocus());
    EXPECT_EQ(nomeComFoco(), QString());
}

TEST(Sobreposicao, OutraAbertaPorCimaFicaComOFoco) {
    Janela j;
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.janela.get()));
    j.abrir->setFocus(Qt::TabFocusReason);
    j.abrirDialogo();
    // Um segundo diálogo abre por cima e o de baixo fecha: o foco fica no de cima.
    auto* outro = new Sobreposicao(j.janela.get(), 300);
    auto* sim = new QPushButton(QStringLiteral("Sim"), outro->painel());
    outro->corpo()->addWidget(sim);
    outro->abrir();
    sim->setFocus();
    j.dialogo->fechar();
    EXPECT_EQ(nomeComFoco(), "Sim");
    // E ao fechar o de cima, o foco volta a quem abriu o de baixo.
    QTest::keyClick(sim, Qt::Key_Escape);
    EXPECT_EQ(nomeComFoco(), "Abrir");
}

TEST(Notificacoes, LimparTiraTodosNaHora) {
    QWidget janela;
    janela.resize(800, 600);
    auto* avisos = new Notificacoes(&janela);
    janela.show();
    avisos->notificar(QStringLiteral("Template salvo"), TipoAviso::success);
    avisos->notificar(QStringLiteral("Falhou"), TipoAviso::error);
    ASSERT_EQ(avisos->textos().size(), 2);
    avisos->limpar();
    EXPECT_TRUE(avisos->textos().isEmpty());
    EXPECT_FALSE(avisos->isVisible());
    // Os tempos dos avisos tirados não derrubam nada depois.
    avisos->notificar(QStringLiteral("Outro"));
    EXPECT_EQ(avisos->textos(), QStringList{QStringLiteral("Outro")});
}
