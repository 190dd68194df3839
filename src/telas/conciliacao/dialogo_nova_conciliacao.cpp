/*
 * Collects a name and a description for a new reconciliation area and hands them over through
 * criarPedido; it neither creates the area nor closes itself after the signal. The create button
 * follows a single rule, kept in atualizarBotao, which runs again when the name changes and when
 * definirOcupado is called.
 */
#include "telas/conciliacao/dialogo_nova_conciliacao.hpp"

#include <QHBoxLayout>

#include "telas/tema.hpp"

DialogoNovaConciliacao::DialogoNovaConciliacao(QWidget* janela) : Sobreposicao(janela, 520) {
    using namespace medidas;
    painel()->setAccessibleName(QStringLiteral("Nova conciliação"));
    auto* c = corpo();
    c->addWidget(rotulo(QStringLiteral("Nova conciliação"), "subtitulo", painel()));
    auto* rn = rotulo(QStringLiteral("Nome"), "rotulo", painel());
    c->addWidget(rn);
    nome = new QLineEdit(painel());
    nome->setAccessibleName(QStringLiteral("Nome"));
    nome->setPlaceholderText(QStringLiteral("Ex.: Migração da turma 2026"));
    rn->setBuddy(nome);
    c->addWidget(nome);
    auto* rd = rotulo(QStringLiteral("Descrição"), "rotulo", painel());
    c->addWidget(rd);
    descricao = new QLineEdit(painel());
    descricao->setAccessibleName(QStringLiteral("Descrição"));
    descricao->setPlaceholderText(QStringLiteral("Fontes e objetivo desta importação"));
    rd->setBuddy(descricao);
    c->addWidget(descricao);
    auto* nota =
        rotulo(QStringLiteral("Os dados ficarão somente neste computador até a confirmação final."),
               "secundario", painel());
    nota->setWordWrap(true);
    c->addWidget(nota);
    auto* lb = new QHBoxLayout;
    lb->addStretch(1);
    cancelar = botao(QStringLiteral("Cancelar"), "secundario", painel());
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    criar = botao(QStringLiteral("Criar área"), "primario", painel());
    criar->setAccessibleName(QStringLiteral("Criar área"));
    criar->setDefault(true);
    lb->addWidget(cancelar);
    lb->addWidget(criar);
    c->addLayout(lb);
    connect(nome, &QLineEdit::textChanged, this, &DialogoNovaConciliacao::atualizarBotao);
    // Enter goes through click, which does nothing on a disabled button, so a blank name or a
    // creation in progress stops the keyboard path too.
    connect(nome, &QLineEdit::returnPressed, criar, &QPushButton::click);
    connect(descricao, &QLineEdit::returnPressed, criar, &QPushButton::click);
    connect(cancelar, &QPushButton::clicked, this, &Sobreposicao::fechar);
    connect(criar, &QPushButton::clicked, this, [this] {
        if (!criar->isEnabled() || nome->text().trimmed().isEmpty()) return;
        // Trimming serves only the blank test: " Turma A " is sent with its outer spaces, and the
        // receiver has to trim if it cares.
        emit criarPedido(nome->text(), descricao->text());
    });
    // No textChanged has fired for the empty field yet, so the first state is set by hand.
    atualizarBotao();
}

void DialogoNovaConciliacao::abrirDialogo() {
    nome->clear();
    descricao->clear();
    // Drops a busy state left by an earlier use. The button still stays disabled, because the name
    // was just cleared.
    definirOcupado(false);
    abrir();
    nome->setFocus();
}

void DialogoNovaConciliacao::definirOcupado(bool ocupado) {
    ocupado_ = ocupado;
    atualizarBotao();
}

void DialogoNovaConciliacao::atualizarBotao() {
    criar->setEnabled(!ocupado_ && !nome->text().trimmed().isEmpty());
}
