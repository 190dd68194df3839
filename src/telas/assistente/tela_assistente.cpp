/*
 * Frames the assistant: step buttons on top, a stack of pages in the middle and the navigation
 * footer below. Clicks and Enter never switch the page directly; they ask the adapter to move, and
 * its change signals bring control back to atualizar(), which redraws everything from the current
 * state. The step number drives the bar and the footer, while the visible page decides which
 * mostrado() runs. passoMostrado_ remembers the last step drawn, so refreshes within the same step
 * leave the focus alone.
 */
#include "telas/assistente/tela_assistente.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "telas/assistente/dialogo_template.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_destino.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/assistente/passo_mapeamento.hpp"
#include "telas/assistente/passo_execucao.hpp"
#include "telas/assistente/passo_pendente.hpp"
#include "telas/tema.hpp"


// The execution page exists only when adaptadorExecucao is given; otherwise the pointer stays null
// and must be tested before use, as atualizar() and focarPasso() do. The closing atualizar() needs
// every page, button and the dialog's siblings already built, because it touches them without
// checks.
TelaAssistente::TelaAssistente(AdaptadorAssistente* assistente, QWidget* pai, AdaptadorExecucao* adaptadorExecucao,
                               AdaptadorHistorico* historico)
    : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* barra = new QFrame(this);
    barra->setProperty("papel", "barra-passos");
    auto* lb = new QHBoxLayout(barra);
    lb->setContentsMargins(esp24, esp8, esp24, esp8);
    lb->setSpacing(esp4);
    for (int i = 0; i < kTotalPassos; ++i) {
        // The enum values must run from 0 in display order, since the loop index becomes the step
        // and atualizar() casts back the other way. Index 0 is shown as 1.
        const auto p = static_cast<PassoAssistente>(i);
        if (i) lb->addWidget(rotulo(QStringLiteral("›"), "apagado", barra));
        auto* b = botao(QStringLiteral("%1  %2").arg(i + 1).arg(qvista(tituloPasso(p))), "passo", barra);
        b->setAccessibleName(QStringLiteral("Passo %1: %2").arg(i + 1).arg(qvista(tituloPasso(p))));
        connect(b, &QPushButton::clicked, this, [this, p] { assistente_->irPara(p); });
        passos.push_back(b);
        lb->addWidget(b);
    }
    lb->addStretch(1);
    raiz->addWidget(barra);

    paginas = new QStackedWidget(this);
    destino = new PassoDestino(assistente, paginas);
    arquivo = new PassoArquivo(assistente, paginas);
    mapeamento = new PassoMapeamento(assistente, paginas);
    pendente = new PassoPendente(paginas);
    paginas->addWidget(destino);
    paginas->addWidget(arquivo);
    paginas->addWidget(mapeamento);
    paginas->addWidget(pendente);
    if (adaptadorExecucao) {
        execucao = new PassoExecucao(assistente, adaptadorExecucao, historico, paginas);
        paginas->addWidget(execucao);
    }
    raiz->addWidget(paginas, 1);

    auto* rodape = new QFrame(this);
    rodape->setProperty("papel", "rodape");
    auto* lr = new QHBoxLayout(rodape);
    lr->setContentsMargins(esp24, esp12, esp24, esp12);
    lr->setSpacing(esp12);
    salvarTemplate = botao(QStringLiteral("Salvar como template"), "fantasma", rodape);
    salvarTemplate->setIcon(icone(Icone::modelo, tokensAtuais().tx2));
    salvarTemplate->setAccessibleName(QStringLiteral("Salvar como template"));
    salvarTemplate->setToolTip(QStringLiteral(
        "Guarda esta configuração inteira (mapeamento, regras e filtros) com um nome. Na próxima planilha igual, você "
        "aplica o template no passo Destino e pula direto para o arquivo."));
    lr->addWidget(salvarTemplate);
    lr->addStretch(1);
    bloqueio = rotulo(QString(), "erroTexto", rodape);
    // Plain text keeps any markup characters in the blocking message from being interpreted.
    bloqueio->setTextFormat(Qt::PlainText);
    lr->addWidget(bloqueio);
    voltar = botao(QStringLiteral("Voltar"), nullptr, rodape);
    voltar->setAccessibleName(QStringLiteral("Voltar"));
    voltar->setIcon(icone(Icone::voltar, tokensAtuais().tx2));
    lr->addWidget(voltar);
    continuar = botao(QStringLiteral("Continuar"), "primario", rodape);
    continuar->setAccessibleName(QStringLiteral("Continuar"));
    lr->addWidget(continuar);
    raiz->addWidget(rodape);

    dialogoTemplate = new DialogoTemplate(assistente, this);
    connect(salvarTemplate, &QPushButton::clicked, dialogoTemplate, &DialogoTemplate::abrirDialogo);
    connect(voltar, &QPushButton::clicked, assistente_, &AdaptadorAssistente::voltar);
    connect(continuar, &QPushButton::clicked, assistente_, &AdaptadorAssistente::avancar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &TelaAssistente::atualizar);
    connect(assistente_, &AdaptadorAssistente::origemMudou, this, &TelaAssistente::atualizar);
    atualizar();
}

// Idempotent: it derives everything from the state, so both signals can call it at any time and in
// any order.
void TelaAssistente::atualizar() {
    const auto& e = assistente_->estado();
    const int atual = static_cast<int>(e.passo);
    for (int i = 0; i < kTotalPassos; ++i) {
        auto* b = passos[static_cast<std::size_t>(i)];
        b->setProperty("atual", i == atual);
        b->setProperty("feito", i < atual);
        b->setAccessibleDescription(i == atual ? QStringLiteral("Passo atual") : i < atual ? QStringLiteral("Feito") : QString());
        // The current step stays enabled even if passoClicavel() refuses it. With the third step
        // current, the first two are marked done, and later ones depend on that check alone.
        b->setEnabled(i == atual || e.passoClicavel(static_cast<PassoAssistente>(i)));
        // Qt does not reapply property-based style rules when a dynamic property changes, so the
        // button is refreshed after both properties are set.
        repolir(b);
    }
    // Steps without a page of their own fall to pendente; the next test swaps in the execution
    // page if it was created. pendente is told the step before it is shown, since it serves
    // several.
    QWidget* pagina = e.passo == PassoAssistente::destino ? static_cast<QWidget*>(destino)
                      : e.passo == PassoAssistente::arquivo ? static_cast<QWidget*>(arquivo)
                      : e.passo == PassoAssistente::mapeamento ? static_cast<QWidget*>(mapeamento)
                                                               : static_cast<QWidget*>(pendente);
    if (pagina == pendente && execucao && e.passo == PassoAssistente::execucao) pagina = execucao;
    if (pagina == pendente) pendente->mostrar(e.passo);
    paginas->setCurrentWidget(pagina);
    // One optional message rules the footer: when present it is displayed, disables the continue
    // button and becomes its accessible description, so screen readers also get the reason.
    const auto mensagem = e.mensagemBloqueio();
    bloqueio->setText(mensagem ? QString::fromStdString(*mensagem) : QString());
    bloqueio->setVisible(mensagem.has_value());
    salvarTemplate->setVisible(e.destino != nullptr);
    voltar->setEnabled(atual > 0);
    continuar->setVisible(atual < kTotalPassos - 1);
    continuar->setEnabled(!mensagem);
    continuar->setAccessibleDescription(mensagem ? QString::fromStdString(*mensagem) : QString());
    // Starting at -1 makes the first call count as a change. The number is stored before focusing,
    // so a nested atualizar() raised by mostrado() would not focus again. While the screen is
    // hidden, showEvent() takes care of the focus.
    if (atual != passoMostrado_) {
        passoMostrado_ = atual;
        if (isVisible()) focarPasso();
    }
}

// Chooses by the page on display, so it must run after setCurrentWidget(). The pending page has no
// branch, and there the focus goes to the continue button.
void TelaAssistente::focarPasso() {
    if (paginas->currentWidget() == destino) destino->mostrado();
    else if (paginas->currentWidget() == arquivo) arquivo->mostrado();
    else if (paginas->currentWidget() == mapeamento) mapeamento->mostrado();
    else if (execucao && paginas->currentWidget() == execucao) execucao->mostrado();
    else continuar->setFocus();
}

void TelaAssistente::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    focarPasso();
}

void TelaAssistente::keyPressEvent(QKeyEvent* e) {
    // Numa lista, Enter escolhe o item (e a tecla sobe até aqui): não continua junto.
    const bool naLista = qobject_cast<QAbstractItemView*>(QApplication::focusWidget()) != nullptr;
    // Enter obeys the same conditions as the button: a blocked step disables it and the last step
    // hides it, so the keyboard cannot advance where a click could not. An open template dialog or
    // field editor also stops it, and modified keys go to the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier && !naLista &&
        !dialogoTemplate->aberta() && !mapeamento->editor->aberta() && continuar->isVisible() && continuar->isEnabled()) {
        assistente_->avancar();
        return;
    }
    QWidget::keyPressEvent(e);
}
