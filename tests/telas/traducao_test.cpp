// Os diálogos do próprio Qt falam português: botões padrão e o diálogo de
// arquivo vêm das traduções pt_BR do qtbase (pacote qt6-translations-l10n).
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

TEST(Traducao, BotoesEDialogosDoQtEmPortugues) {
    QDialogButtonBox caixa(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(caixa.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
    EXPECT_EQ(caixa.button(QDialogButtonBox::Save)->text().remove('&'), "Salvar");
    QFileDialog dialogo;
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    const auto botoes = dialogo.findChildren<QPushButton*>();
    QStringList textos;
    for (auto* b : botoes) textos << b->text().remove('&');
    EXPECT_TRUE(textos.contains("Cancelar")) << textos.join(", ").toStdString();
}
