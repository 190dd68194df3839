// Aparência: contraste dos pares de texto usados, escolha guardada e o
// esquema do sistema seguido ao vivo só em "system".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

#include "apoio_telas.hpp"

TEST(Tema, ContrasteDoTextoSobreAsSuperficies) {
    for (const Tokens* t : {&tokensClaro(), &tokensEscuro()}) {
        const char* nome = t->escuro ? "escuro" : "claro";
        // Texto do corpo (principal e secundário) em todas as superfícies: AA 4,5:1.
        for (const QColor& fundo : {t->sup0, t->sup1, t->sup2, t->sup3}) {
            EXPECT_GE(contraste(t->tx1, fundo), 4.5) << nome << " tx1 " << fundo.name().toStdString();
            EXPECT_GE(contraste(t->tx2, fundo), 4.5) << nome << " tx2 " << fundo.name().toStdString();
        }
        // Texto apagado só em dicas e marcadores, sobre as superfícies 0 a 2: 3:1.
        for (const QColor& fundo : {t->sup0, t->sup1, t->sup2})
            EXPECT_GE(contraste(t->tx3, fundo), 3.0) << nome << " tx3 " << fundo.name().toStdString();
        EXPECT_GE(contraste(t->textoSobreAcento, t->acento), 4.5) << nome;
        EXPECT_GE(contraste(t->tx1, t->acentoSuave), 4.5) << nome;
        EXPECT_GE(contraste(t->okCor, t->okSuave), 4.5) << nome;
        EXPECT_GE(contraste(t->alertaCor, t->alertaSuave), 4.5) << nome;
        EXPECT_GE(contraste(t->infoCor, t->infoSuave), 4.5) << nome;
        // A linha de alerta escreve em tx1 sobre o fundo de erro; as etiquetas
        // de erro usam a cor de erro no claro e tx1 no escuro.
        EXPECT_GE(contraste(t->tx1, t->erroSuave), 4.5) << nome;
        EXPECT_GE(contraste(t->escuro ? t->tx1 : t->erroCor, t->erroSuave), 4.5) << nome;
        EXPECT_GE(contraste(t->escuro ? t->acentoForte : t->acento, t->sup1), 4.5) << nome << " links";
    }
}

TEST(Tema, FolhaDeEstiloSemMarcadoresSobrando) {
    for (const Tokens* t : {&tokensClaro(), &tokensEscuro()}) {
        QString folha = folhaDeEstilo(*t);
        EXPECT_FALSE(folha.contains('%')) << folha.toStdString();
        EXPECT_TRUE(folha.contains(t->sup0.name()));
    }
    EXPECT_EQ(paletaDe(tokensEscuro()).color(QPalette::Window), QColor("#1f1f1f"));
}

TEST(Tema, ChavesGuardadas) {
    EXPECT_EQ(aparenciaDeChave("system"), Aparencia::sistema);
    EXPECT_EQ(aparenciaDeChave("light"), Aparencia::claro);
    EXPECT_EQ(aparenciaDeChave("dark"), Aparencia::escuro);
    EXPECT_EQ(aparenciaDeChave(""), Aparencia::escuro);
    EXPECT_EQ(aparenciaDeChave("Light"), Aparencia::escuro);
    EXPECT_EQ(chaveAparencia(Aparencia::sistema), "system");
}

TEST(Tema, EscolhaSobreviveAReinicioESistemaSegueAoVivo) {
    QSettings().remove("velaro_rozidurevo_theme");
    teste::EsquemaFalso esquema;
    {
        GerenciadorTema tema(&esquema);
        EXPECT_EQ(tema.escolhida(), Aparencia::escuro);  // nada guardado: escuro
        EXPECT_TRUE(tema.escuroAplicado());
        tema.escolher(Aparencia::claro);
        EXPECT_FALSE(tema.escuroAplicado());
        EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#f8f8f8"));
    }
    {
        GerenciadorTema tema(&esquema);  // "reinício": lê o que ficou guardado
        EXPECT_EQ(tema.escolhida(), Aparencia::claro);
        esquema.definir(true);
        EXPECT_FALSE(tema.escuroAplicado());  // "light" não segue o sistema
        tema.escolher(Aparencia::sistema);
        EXPECT_TRUE(tema.escuroAplicado());
        esquema.definir(false);
        EXPECT_FALSE(tema.escuroAplicado());
        esquema.definir(true);
        EXPECT_TRUE(tema.escuroAplicado());
    }
    QSettings().setValue("velaro_rozidurevo_theme", "qualquer");
    GerenciadorTema tema(&esquema);
    EXPECT_EQ(tema.escolhida(), Aparencia::escuro);
    QSettings().remove("velaro_rozidurevo_theme");
}

namespace {

// A maior razão de contraste entre o fundo e algum pixel do desenho.
double maiorContraste(const QImage& img, const QColor& fundo) {
    double maior = 1.0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) maior = std::max(maior, contraste(img.pixelColor(x, y), fundo));
    return maior;
}

}  // namespace

TEST(Tema, CaixaDeMarcarLegivelNasDuasAparencias) {
    // A caixa desmarcada das tabelas (a coluna "Grava" da simulação) e a das
    // caixas soltas: a borda tem de se ver sobre a superfície (3:1), nas duas.
    const QVariant guardada = QSettings().value("velaro_rozidurevo_theme");
    teste::EsquemaFalso esquema;
    GerenciadorTema tema(&esquema);  // o que as telas seguem durante o teste
    QTableView vista;
    QCheckBox solta;
    for (Aparencia a : {Aparencia::escuro, Aparencia::claro}) {
        tema.escolher(a);
        const Tokens& t = tema.tokens();
        SCOPED_TRACE(t.escuro ? "escuro" : "claro");
        struct Caso {
            QStyle::PrimitiveElement pe;
            const QWidget* w;
            QStyle::State estado;
            const char* nome;
        };
        for (const Caso& c : {Caso{QStyle::PE_IndicatorItemViewItemCheck, &vista, QStyle::State_Off, "tabela desmarcada"},
                              Caso{QStyle::PE_IndicatorCheckBox, &solta, QStyle::State_Off, "caixa desmarcada"},
                              Caso{QStyle::PE_IndicatorItemViewItemCheck, &vista, QStyle::State_On, "tabela marcada"}}) {
            SCOPED_TRACE(c.nome);
            QImage img(32, 32, QImage::Format_ARGB32);
            img.fill(t.sup1);
            QStyleOptionViewItem o;
            o.rect = QRect(8, 8, 16, 16);
            o.state = QStyle::State_Enabled | c.estado;
            o.palette = QApplication::palette();
            {
                QPainter p(&img);
                QApplication::style()->drawPrimitive(c.pe, &o, &p, c.w);
            }
            EXPECT_GE(maiorContraste(img, t.sup1), 3.0);
            if (c.estado == QStyle::State_On) {
                EXPECT_EQ(img.pixelColor(16, 10), t.acento);
            }
        }
    }
    if (guardada.isValid()) QSettings().setValue("velaro_rozidurevo_theme", guardada);
    else QSettings().remove("velaro_rozidurevo_theme");
}

TEST(Tema, UmaSoCorPorTomDeStatus) {
    // As tags da folha de estilo, as desenhadas à mão e as colunas de status
    // pegam a cor do mesmo lugar, e cada par se lê.
    const QVariant guardada = QSettings().value("velaro_rozidurevo_theme");
    teste::EsquemaFalso esquema;
    GerenciadorTema tema(&esquema);  // o que as telas seguem durante o teste
    for (Aparencia a : {Aparencia::escuro, Aparencia::claro}) {
        tema.escolher(a);
        const Tokens& t = tema.tokens();
        for (TomStatus tom : {TomStatus::neutro, TomStatus::info, TomStatus::ok, TomStatus::alerta, TomStatus::erro}) {
            SCOPED_TRACE(std::string(t.escuro ? "escuro " : "claro ") + papelTag(tom));
            const CoresDoTom c = coresDoTom(t, tom);
            EXPECT_GE(contraste(c.textoTag, c.fundoTag), 4.5);
            EXPECT_GE(contraste(c.texto, t.sup1), 4.5);
            EXPECT_EQ(corDoTom(tom), c.texto);
            QLabel tag(QStringLiteral("Erro"));
            tag.setProperty("papel", papelTag(tom));
            tag.ensurePolished();
            EXPECT_EQ(tag.palette().color(QPalette::WindowText), c.textoTag);
        }
    }
    if (guardada.isValid()) QSettings().setValue("velaro_rozidurevo_theme", guardada);
    else QSettings().remove("velaro_rozidurevo_theme");
}
