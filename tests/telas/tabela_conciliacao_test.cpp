// Tabelas da Conciliação: a linha inteira selecionada mostra onde se está; a
// moldura do item atual só aparece nas colunas de ação (onde o Enter age), e
// chegar à tabela pelo teclado deixa a linha atual selecionada.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

#include "apoio_telas.hpp"
#include "telas/conciliacao/tabela_conciliacao.hpp"

namespace {

struct Tabela {
    QWidget janela;
    QPushButton* antes = new QPushButton(QStringLiteral("Antes"), &janela);
    TabelaConciliacao* tabela = new TabelaConciliacao(QStringLiteral("Vínculos entre cargas"), &janela);
    QStandardItemModel modelo{2, 3};

    Tabela() {
        for (int l = 0; l < 2; ++l) {
            modelo.setItem(l, 0, new QStandardItem(QStringLiteral("Turma do formando")));
            modelo.setItem(l, 1, new QStandardItem(QStringLiteral("Formandos")));
            modelo.setItem(l, 2, new QStandardItem(QStringLiteral("Excluir")));
        }
        tabela->setModel(&modelo);
        tabela->definirAcoes({2}, [](const QModelIndex&) {});
        antes->setGeometry(0, 0, 100, 30);
        tabela->setGeometry(0, 40, 500, 120);
        janela.resize(520, 180);
        janela.show();
        janela.activateWindow();
    }

    // A célula desenhada com o item atual em `atual`, vista pela pessoa que usa o teclado.
    QImage celula(const QModelIndex& celula, const QModelIndex& atual, bool selecionada = true) {
        tabela->selectionModel()->setCurrentIndex(
            atual, selecionada ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::Clear);
        QTest::keyClick(tabela, Qt::Key_Shift);  // marca a mudança de foco como do teclado
        return tabela->viewport()->grab(tabela->visualRect(celula)).toImage();
    }
};

}  // namespace

TEST(TabelaConciliacao, MolduraDoAtualSoNaColunaDeAcao) {
    teste::temaDeTeste();
    Tabela t;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.janela));
    t.antes->setFocus();
    QTest::keyClick(t.antes, Qt::Key_Tab);
    ASSERT_TRUE(t.tabela->hasFocus());
    // Entrou pelo teclado: a primeira linha fica selecionada (o leitor de tela a anuncia).
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(t.tabela);
    ASSERT_TRUE(a && a->tableInterface());
    EXPECT_EQ(a->tableInterface()->selectedRows(), QList<int>{0});
    EXPECT_EQ(a->text(QAccessible::Name), "Vínculos entre cargas");

    auto& m = t.modelo;
    // Uma célula comum é igual sendo ou não a atual: a seleção da linha basta.
    EXPECT_EQ(t.celula(m.index(0, 0), m.index(0, 0)), t.celula(m.index(0, 0), m.index(0, 1)));
    // Também sem seleção (o formulário de vínculo fechou e devolveu o foco à tabela).
    EXPECT_EQ(t.celula(m.index(0, 0), m.index(0, 0), false), t.celula(m.index(0, 0), m.index(1, 1), false));
    // A de ação mostra a moldura quando é a atual.
    EXPECT_NE(t.celula(m.index(0, 2), m.index(0, 2)), t.celula(m.index(0, 2), m.index(0, 1)));
}
