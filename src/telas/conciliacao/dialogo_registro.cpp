/*
 * Edits the JSON text of one temporary record and passes it on, unparsed, through salvarPedido.
 * abrirLinha loads the record and resets the error and busy states before showing the overlay; the
 * receiver of the signal answers through mostrarErro and definirOcupado. The dialog stays open
 * after the save click until something calls fechar.
 */
#include "telas/conciliacao/dialogo_registro.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>

#include "telas/conciliacao/regras_conciliacao.hpp"
#include "telas/tema.hpp"

DialogoRegistro::DialogoRegistro(QWidget* janela) : Sobreposicao(janela, 760) {
    using namespace medidas;
    auto* c = corpo();
    titulo = rotulo(QString(), "subtitulo", painel());
    titulo->setTextFormat(Qt::PlainText);
    c->addWidget(titulo);
    texto = new QPlainTextEdit(painel());
    texto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    texto->setAccessibleName(QStringLiteral("Registro em JSON"));
    // Tab leaves the editor instead of inserting a tab character, so the buttons can be reached
    // from the keyboard.
    texto->setTabChangesFocus(true);
    texto->setMinimumHeight(320);
    c->addWidget(texto, 1);
    auto* ajuda = rotulo(
        QStringLiteral("Ao salvar, os campos obrigatórios e formatos do destino serão validados "
                       "novamente."),
        "secundario", painel());
    ajuda->setWordWrap(true);
    c->addWidget(ajuda);
    caixaErro = new QFrame(painel());
    caixaErro->setProperty("papel", "aviso-caixa-erro");
    auto* le = new QVBoxLayout(caixaErro);
    le->setContentsMargins(esp12, esp8, esp12, esp8);
    erro = rotulo(QString(), nullptr, caixaErro);
    // Shown literally, so a message containing something like <b> is not rendered as rich text.
    erro->setTextFormat(Qt::PlainText);
    erro->setWordWrap(true);
    erro->setAccessibleName(QStringLiteral("Erro de validação"));
    le->addWidget(erro);
    caixaErro->hide();
    c->addWidget(caixaErro);
    auto* lb = new QHBoxLayout;
    lb->addStretch(1);
    cancelar = botao(QStringLiteral("Cancelar"), "secundario", painel());
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    salvar = botao(QStringLiteral("Validar e salvar"), "primario", painel());
    salvar->setAccessibleName(QStringLiteral("Validar e salvar"));
    lb->addWidget(cancelar);
    lb->addWidget(salvar);
    c->addLayout(lb);
    connect(cancelar, &QPushButton::clicked, this, &Sobreposicao::fechar);
    // An error describes the text that was sent, so it is dropped at the first change to that
    // text.
    connect(texto, &QPlainTextEdit::textChanged, this, [this] { mostrarErro(QString()); });
    connect(salvar, &QPushButton::clicked, this,
            [this] { emit salvarPedido(texto->toPlainText()); });
}

void DialogoRegistro::abrirLinha(std::int64_t jobId, std::int64_t linha,
                                 const std::optional<std::string>& payloadJson) {
    // salvarPedido carries only the text; its receiver reads jobId() and linha() to know which
    // record is meant, so both must be set before the dialog opens.
    jobId_ = jobId;
    linha_ = linha;
    titulo->setText(QStringLiteral("Editar registro · linha %1").arg(linha));
    painel()->setAccessibleName(titulo->text());
    texto->setPlainText(QString::fromStdString(textoParaEditor(payloadJson)));
    mostrarErro(QString());
    definirOcupado(false);
    abrir();
    texto->setFocus();
}

void DialogoRegistro::mostrarErro(const QString& mensagem) {
    erro->setText(mensagem);
    caixaErro->setVisible(!mensagem.isEmpty());
    // Showing or hiding the error box changes the height the panel needs. While the overlay is
    // hidden there is nothing to readjust.
    if (isVisible()) painel()->adjustSize();
}

void DialogoRegistro::definirOcupado(bool ocupado) {
    ocupar(salvar, ocupado);
}
