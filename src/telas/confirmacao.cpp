/*
 * Lays out the question and its two buttons on the overlay's panel, wiring one to a plain close
 * and the other to a close followed by the signal.
 */
#include "telas/confirmacao.hpp"

#include <QHBoxLayout>

Confirmacao::Confirmacao(QWidget* janela, const QString& nome, const QString& textoPergunta, const QString& rotuloSim)
    : Sobreposicao(janela, 460) {
    painel()->setAccessibleName(nome);
    texto = rotulo(textoPergunta, nullptr, painel());
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    corpo()->addWidget(texto);
    auto* lb = new QHBoxLayout;
    lb->addStretch(1);
    nao = botao(QStringLiteral("Cancelar"), "secundario", painel());
    nao->setAccessibleName(QStringLiteral("Cancelar"));
    sim = botao(rotuloSim, "primario", painel());
    sim->setAccessibleName(rotuloSim);
    lb->addWidget(nao);
    lb->addWidget(sim);
    corpo()->addLayout(lb);
    connect(nao, &QPushButton::clicked, this, &Sobreposicao::fechar);
    // Closing comes before the signal, so directly connected slots run with the question already
    // dismissed.
    connect(sim, &QPushButton::clicked, this, [this] {
        fechar();
        emit confirmada();
    });
}

void Confirmacao::perguntar() {
    abrir();
    nao->setFocus();
}
