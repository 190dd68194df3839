// Paleta de comandos: itens, filtro sem acento nem caixa, teclas.
#include <gtest/gtest.h>

#include <QTest>

#include "catalogo/embutido.hpp"
#include "comum/texto.hpp"
#include "telas/paleta_comandos.hpp"

namespace {

// Compares whole labels byte for byte, accents and case included, so the folding under test is
// done by itensPaleta alone.
bool contem(const std::vector<ItemPaleta>& itens, std::string_view rotulo) {
    for (const auto& i : itens)
        if (i.rotulo == rotulo) return true;
    return false;
}

}  // namespace

TEST(ItensPaleta, OrdemLimiteEFiltro) {
    const auto& cat = catalogoEmbutido();
    // A query made only of spaces counts as empty and returns the full list.
    auto todos = itensPaleta(cat, "  ");
    ASSERT_EQ(todos.size(), 34u);  // 1 ação + 3 seções + 30 destinos
    EXPECT_EQ(todos[0].rotulo, "Nova importação");
    EXPECT_EQ(todos[0].descricao, "Começa do zero");
    // Index 0 is the action, 1 to 3 are the sections and the destinations start at 4, so these two
    // lines check the first entry of each group.
    EXPECT_EQ(todos[1].grupo, "Ir para");
    EXPECT_EQ(todos[4].grupo, "Importar para");

    auto historico = itensPaleta(cat, "historico");
    EXPECT_TRUE(contem(historico, "Histórico"));

    auto formatura = itensPaleta(cat, "FORMATURA");
    // Without this, an empty result would skip the loop and pass unnoticed.
    ASSERT_FALSE(formatura.empty());
    for (const auto& i : formatura) {
        EXPECT_EQ(i.tipo, TipoItemPaleta::destino);
        // The "|" keeps a match from spanning the end of the label and the start of the
        // description.
        std::string tudo = dobrar(i.rotulo) + "|" + dobrar(i.descricao);
        EXPECT_NE(tudo.find("formatura"), std::string::npos) << i.rotulo;
    }
    EXPECT_LE(formatura.size(), 40u);
    EXPECT_TRUE(itensPaleta(cat, "zzqqxx").empty());
}

TEST(PaletaComandos, TeclasESelecao) {
    QWidget janela;
    janela.resize(1280, 840);
    // The palette is a child of the window and also a local. Declared after it, it is destroyed
    // first and leaves its parent; in the opposite order the window would delete it too.
    PaletaComandos paleta(catalogoEmbutido(), &janela);
    janela.show();
    std::vector<std::string> executados;
    QObject::connect(&paleta, &PaletaComandos::executar, [&](const ItemPaleta& i) { executados.push_back(i.id); });

    paleta.abrirPaleta();
    EXPECT_TRUE(paleta.aberta());
    EXPECT_EQ(paleta.selecionado(), 0);
    QTest::keyClick(paleta.consulta, Qt::Key_Up);
    EXPECT_EQ(paleta.selecionado(), 0);  // nunca antes do primeiro
    QTest::keyClick(paleta.consulta, Qt::Key_Down);
    QTest::keyClick(paleta.consulta, Qt::Key_Down);
    EXPECT_EQ(paleta.selecionado(), 2);
    QTest::keyClick(paleta.consulta, Qt::Key_Return);
    EXPECT_FALSE(paleta.aberta());
    ASSERT_EQ(executados.size(), 1u);
    // Two presses of Down from 0 select index 2, which is the second of the three sections.
    EXPECT_EQ(executados[0], "secao:importar");

    // Cada abertura começa de uma consulta vazia.
    paleta.abrirPaleta();
    paleta.consulta->setText(QStringLiteral("histórico"));
    // Called while the palette is still open, so reopening must also clear the text.
    paleta.abrirPaleta();
    EXPECT_TRUE(paleta.consulta->text().isEmpty());

    // Sem itens: mensagem de vazio e Enter não faz nada.
    QTest::keyClicks(paleta.consulta, "zzqqxx");
    // With no entries the selection is -1, and Enter must neither close the palette nor emit
    // executar.
    EXPECT_EQ(paleta.selecionado(), -1);
    EXPECT_EQ(paleta.contagem->text(), "0 resultado(s)");
    QTest::keyClick(paleta.consulta, Qt::Key_Return);
    EXPECT_TRUE(paleta.aberta());
    EXPECT_EQ(executados.size(), 1u);

    // Seta para baixo para no último.
    paleta.consulta->clear();
    // Sixty presses exceed the 34 entries. A selection that wrapped around from 0 would end at 26
    // instead of 33.
    for (int i = 0; i < 60; ++i) QTest::keyClick(paleta.consulta, Qt::Key_Down);
    EXPECT_EQ(paleta.selecionado(), static_cast<int>(paleta.itens().size()) - 1);
    QTest::keyClick(paleta.consulta, Qt::Key_Escape);
    EXPECT_FALSE(paleta.aberta());
}
