// A pilha de avisos do canto da janela tem teto: uma rajada de avisos deixa
// na tela só os mais novos, e o aviso repetido conta a repetição em vez de
// empilhar outra vez.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

#include "telas/componentes.hpp"

namespace {

struct Janela {
    QWidget janela;
    Notificacoes* avisos;
    Janela() {
        janela.resize(1000, 700);
        avisos = new Notificacoes(&janela);
        janela.show();
    }
};

}  // namespace

TEST(Notificacoes, RajadaDeAvisosDiferentesFicaNoTetoComOsMaisNovos) {
    Janela j;
    for (int i = 1; i <= 449; ++i) j.avisos->notificar(QStringLiteral("Linha %1: CPF inválido").arg(i), TipoAviso::error);
    const QStringList textos = j.avisos->textos();
    ASSERT_EQ(textos.size(), Notificacoes::kMaximoVisiveis);
    EXPECT_EQ(textos.front(), "Linha 446: CPF inválido");
    EXPECT_EQ(textos.back(), "Linha 449: CPF inválido");
    // Os que saíram já não ocupam a pilha: ela cabe na janela.
    EXPECT_LE(j.avisos->height(), j.janela.height());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(j.avisos->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly).size(),
              Notificacoes::kMaximoVisiveis);
}

TEST(Notificacoes, AvisoRepetidoContaEmVezDeEmpilhar) {
    Janela j;
    j.avisos->notificar("Relatório salvo", TipoAviso::success);
    for (int i = 0; i < 10; ++i) j.avisos->notificar("Servidor sem resposta", TipoAviso::error);
    j.avisos->notificar("Servidor sem resposta", TipoAviso::info);  // outro tipo: outro aviso
    EXPECT_EQ(j.avisos->textos(), (QStringList{"Relatório salvo", "Servidor sem resposta", "Servidor sem resposta"}));
    EXPECT_EQ(j.avisos->repeticoes("Servidor sem resposta"), 10);
    EXPECT_EQ(j.avisos->repeticoes("Relatório salvo"), 1);
    bool mostraContagem = false;
    for (auto* l : j.avisos->findChildren<QLabel*>("contagem"))
        mostraContagem |= l->isVisible() && l->text() == "10x" && l->accessibleName() == "Repetido 10 vezes";
    EXPECT_TRUE(mostraContagem);

    // A repetição traz o aviso para o fim da pilha, com o mais novo.
    j.avisos->notificar("Relatório salvo", TipoAviso::success);
    EXPECT_EQ(j.avisos->textos().back(), "Relatório salvo");

    // Um clique tira o aviso.
    QFrame* primeiro = nullptr;
    for (auto* f : j.avisos->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (f->isVisible() && f->findChild<QLabel*>("texto")->text() == "Relatório salvo") primeiro = f;
    ASSERT_NE(primeiro, nullptr);
    QTest::mouseClick(primeiro, Qt::LeftButton);
    EXPECT_FALSE(j.avisos->textos().contains("Relatório salvo"));
    EXPECT_EQ(j.avisos->textos().size(), 2);
}

TEST(Notificacoes, TextoLongoApareceInteiroLogoAoChegar) {
    Janela j;
    j.avisos->notificar("Relatório salvo", TipoAviso::success);
    j.avisos->notificar(QStringLiteral("Este job não chegou a ser preparado por inteiro (a preparação foi interrompida) e "
                                       "não pode ser enviado. Importe o arquivo de novo."),
                        TipoAviso::error);
    // Sem voltar ao laço de eventos: a pilha já tem a altura das linhas quebradas.
    for (auto* t : j.avisos->findChildren<QLabel*>("texto")) {
        SCOPED_TRACE(t->text().toStdString());
        EXPECT_TRUE(t->isVisibleTo(j.avisos));
        EXPECT_GE(t->parentWidget()->height(), t->heightForWidth(t->width()));
    }
    int soma = 0;
    for (auto* f : j.avisos->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) soma += f->height();
    EXPECT_GE(j.avisos->height(), soma);
}

TEST(Notificacoes, FicamPorCimaDeUmaCamadaAbertaDepoisDelas) {
    Janela j;
    j.avisos->notificar("Relatório salvo", TipoAviso::success);
    Sobreposicao camada(&j.janela, 400);
    camada.abrir();
    const auto irmaos = j.janela.children();
    EXPECT_GT(irmaos.indexOf(j.avisos), irmaos.indexOf(&camada));  // o último filho fica por cima
}
