/*
 * Dialog that saves the current import as a template. The constructor builds the form once, and
 * abrirDialogo refills it from the assistant's state at each opening. Saving is handed to
 * assistente_, which answers through templateSalvo: success closes the dialog, failure leaves it
 * open with the typed text. atualizarBotao derives the button's label and enabled state from the
 * name field and the assistant, so it has to run whenever either may have changed.
 */
#include "telas/assistente/dialogo_template.hpp"

#include <QHBoxLayout>

#include "telas/tema.hpp"

// assistente must not be null: its signal is connected here and its state is read later.
DialogoTemplate::DialogoTemplate(AdaptadorAssistente* assistente, QWidget* janela)
    : Sobreposicao(janela, 560), assistente_(assistente) {
    using namespace medidas;
    auto* c = corpo();
    c->setSpacing(esp12);
    c->addWidget(rotulo(QStringLiteral("Salvar como template"), "subtitulo", painel()));
    auto* rn = rotulo(QStringLiteral("Nome"), "rotulo", painel());
    c->addWidget(rn);
    nome = new QLineEdit(painel());
    nome->setAccessibleName(QStringLiteral("Nome"));
    rn->setBuddy(nome);
    c->addWidget(nome);
    auto* rd = rotulo(QStringLiteral("Descrição (opcional)"), "rotulo", painel());
    c->addWidget(rd);
    descricao = new QLineEdit(painel());
    descricao->setAccessibleName(QStringLiteral("Descrição (opcional)"));
    descricao->setPlaceholderText(QStringLiteral("Ex.: planilha mensal da secretaria, colunas na ordem padrão"));
    rd->setBuddy(descricao);
    c->addWidget(descricao);
    auto* caixa = new QFrame(painel());
    caixa->setProperty("papel", "aviso-caixa-info");
    auto* lc = new QVBoxLayout(caixa);
    lc->setContentsMargins(esp12, esp12, esp12, esp12);
    explicacao = rotulo(QString(), nullptr, caixa);
    // The text is interpreted as HTML, so anything inserted into it from data must be escaped
    // first, as abrirDialogo does with the destination name.
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    lc->addWidget(explicacao);
    c->addWidget(caixa);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    cancelar = botao(QStringLiteral("Cancelar"), nullptr, painel());
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    salvar = botao(QStringLiteral("Salvar"), "primario", painel());
    salvar->setAccessibleName(QStringLiteral("Salvar"));
    salvar->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(salvar);
    c->addLayout(botoes);
    connect(nome, &QLineEdit::textChanged, this, &DialogoTemplate::atualizarBotao);
    // Enter in either field goes through the button itself. click() does nothing on a disabled
    // button, so a blank name or a save in progress blocks this path too.
    connect(nome, &QLineEdit::returnPressed, salvar, &QPushButton::click);
    connect(descricao, &QLineEdit::returnPressed, salvar, &QPushButton::click);
    connect(cancelar, &QPushButton::clicked, this, &Sobreposicao::fechar);
    connect(salvar, &QPushButton::clicked, this, [this] {
        // The same conditions that disable the button are tested again at the moment of the click,
        // so a second save is not started over a running one. Trimming serves only this test: the
        // texts are passed on as typed.
        if (nome->text().trimmed().isEmpty() || assistente_->salvandoTemplate()) return;
        assistente_->salvarTemplate(nome->text(), descricao->text());
        // Refreshes at once, so the label can change to "Salvando…" while the answer is pending.
        atualizarBotao();
    });
    // Handles both outcomes. The button is refreshed before closing, so it does not keep the
    // saving label, and after a failure the user can try again.
    connect(assistente_, &AdaptadorAssistente::templateSalvo, this, [this](bool ok) {
        atualizarBotao();
        if (ok) fechar();
    });
}

// Discards what was typed before: the name returns to the suggestion for the current state and the
// description is emptied.
void DialogoTemplate::abrirDialogo() {
    const auto& e = assistente_->estado();
    nome->setText(QString::fromStdString(nomeSugeridoTemplate(e)));
    descricao->clear();
    // The leading space belongs to the value because the text below has "selecionar%1" with none.
    // A destination called A & B is inserted as "A &amp; B" in quotes; with no destination, a
    // generic phrase completes the sentence.
    const QString destino = e.destino ? QStringLiteral(" \"%1\"").arg(QString::fromStdString(e.destino->nome).toHtmlEscaped())
                                      : QStringLiteral(" o mesmo destino");
    explicacao->setText(
        QStringLiteral("<p><b>O que é um template.</b> Ele guarda esta importação inteira, menos os dados: o destino, como o "
                       "arquivo é lido (formato, separador, linha do cabeçalho, aba), de qual coluna sai cada campo, as "
                       "regras e os filtros.</p>"
                       "<p><b>Para que serve.</b> Para a planilha que se repete  a do mês seguinte, o arquivo do banco, a "
                       "exportação de outro sistema. Em vez de refazer o mapeamento, você aplica o template e vai direto "
                       "escolher o arquivo.</p>"
                       "<p><b>Onde encontrar depois.</b> No passo <b>Destino</b>, ao selecionar%1, os templates salvos "
                       "aparecem logo abaixo, prontos para aplicar.</p>"
                       "<p>O vínculo é pelo <b>nome</b> da coluna, não pela posição: se a próxima planilha vier com as "
                       "colunas em outra ordem, o template continua funcionando.</p>")
            .arg(destino));
    // Needed even though textChanged is connected: setText emits nothing when the suggestion
    // equals the text already there, and the saving state may have changed since the last opening.
    atualizarBotao();
    abrir();
    nome->setFocus();
    // With the suggestion selected, typing replaces it straight away.
    nome->selectAll();
}

// A name made only of spaces trims to empty and keeps the button disabled. During a save it is
// disabled whatever the name.
void DialogoTemplate::atualizarBotao() {
    const bool salvando = assistente_->salvandoTemplate();
    salvar->setText(salvando ? QStringLiteral("Salvando…") : QStringLiteral("Salvar"));
    salvar->setEnabled(!salvando && !nome->text().trimmed().isEmpty());
}
