/*
 * Shows a question over the window and runs a caller's callback if the answer is yes. perguntar
 * loads the wording and the callback, and acao_ is emptied either by the confirm click or by the
 * fechada signal.
 */
#include "telas/conciliacao/dialogo_confirmacao.hpp"

#include <QHBoxLayout>

DialogoConfirmacao::DialogoConfirmacao(QWidget* janela) : Sobreposicao(janela, 460) {
    texto = rotulo(QString(), nullptr, painel());
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    corpo()->addWidget(texto);
    auto* lb = new QHBoxLayout;
    lb->addStretch(1);
    cancelar = botao(QStringLiteral("Cancelar"), "secundario", painel());
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    confirmar = botao(QString(), "primario", painel());
    lb->addWidget(cancelar);
    lb->addWidget(confirmar);
    corpo()->addLayout(lb);
    connect(cancelar, &QPushButton::clicked, this, &Sobreposicao::fechar);
    connect(this, &Sobreposicao::fechada, this, [this] { acao_ = {}; });
    connect(confirmar, &QPushButton::clicked, this, [this] {
        // Moved out before fechar, because the fechada handler empties acao_. Running it last also
        // lets the action ask another question through this same dialog.
        auto acao = std::move(acao_);
        fechar();
        if (acao) acao();
    });
}

void DialogoConfirmacao::perguntar(const QString& t, const QString& rotuloConfirmar,
                                   std::function<void()> acao, bool perigo) {
    texto->setText(t);
    painel()->setAccessibleName(t);
    confirmar->setText(rotuloConfirmar);
    confirmar->setAccessibleName(rotuloConfirmar);
    // Set on every question, since the button is reused and would otherwise keep the perigo look
    // from the previous one.
    confirmar->setProperty("tipo", perigo ? "perigo" : "primario");
    repolir(confirmar);
    abrir();
    acao_ = std::move(acao);
    confirmar->setFocus();
}
