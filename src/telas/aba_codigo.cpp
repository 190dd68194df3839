// Aba "Código": pedido → canal → verificação, com os textos do núcleo.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "telas/tela_entrar.hpp"
#include "telas/tema.hpp"

namespace {

// Builds the e-mail code sign-in tab as a three-page stack and drives it through asynchronous
// session calls. A request goes out with the typed address; the reply leads either to a choice of
// channel, which repeats the request with that channel, or straight to code entry. Address,
// channel and masked target are kept between pages, so that verification and resending work on the
// flow in progress. Controls are marked busy before each call and released first thing in its
// reply, before success or failure is examined.
QColor corIconeCodigo() { return temaAtual() ? temaAtual()->tokens().tx1 : QColor("#cccccc"); }

// The layout pointer is returned through the reference, so each call redirects the caller's single
// variable to the new page. Widgets of one page must be added before the next call.
QWidget* pagina(QWidget* pai, QVBoxLayout*& l) {
    auto* w = new QWidget(pai);
    l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(medidas::esp8);
    return w;
}

}  // namespace

AbaCodigo::AbaCodigo(AdaptadorSessao* sessao, Alerta* alerta, QWidget* pai)
    : QWidget(pai), sessao_(sessao), alerta_(alerta) {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    passos_ = new QStackedWidget(this);
    raiz->addWidget(passos_);

    // Pages are reached by index through pedido, canal and verificacao, so the order of the three
    // addWidget calls on passos_ must keep matching those values.
    QVBoxLayout* l = nullptr;
    auto* p1 = pagina(passos_, l);
    l->addWidget(rotulo(QStringLiteral("E-mail"), "rotulo"));
    email = new QLineEdit(p1);
    email->setObjectName("emailCodigo");
    email->setPlaceholderText(QStringLiteral("voce@empresa.com.br"));
    email->setAccessibleName(QStringLiteral("E-mail"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    l->addWidget(email);
    l->addSpacing(8);
    botaoContinuar = botao(QStringLiteral("Continuar"), "primario", p1);
    botaoContinuar->setMinimumHeight(medidas::alturaControle);
    l->addWidget(botaoContinuar);
    auto* dicaPedido = rotulo(QStringLiteral("Enviaremos um código de acesso de 9 dígitos."), "secundario", p1);
    dicaPedido->setAlignment(Qt::AlignHCenter);
    l->addWidget(dicaPedido);
    l->addStretch(1);
    passos_->addWidget(p1);

    auto* p2 = pagina(passos_, l);
    l->addWidget(rotulo(QStringLiteral("Como deseja receber o código?"), "secundario", p2));
    // Stays empty until montarCanais fills it from a reply; its layout must exist by then, since
    // the buttons are added through it.
    canais = new QWidget(p2);
    auto* lc = new QVBoxLayout(canais);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(medidas::esp8);
    l->addWidget(canais);
    auto* voltar = botao(QStringLiteral(" Voltar"), "link", p2);
    voltar->setIcon(icone(Icone::voltar, corIconeCodigo()));
    l->addWidget(voltar, 0, Qt::AlignLeft);
    l->addStretch(1);
    passos_->addWidget(p2);

    auto* p3 = pagina(passos_, l);
    l->addWidget(rotulo(QStringLiteral("Código de acesso"), "rotulo"));
    codigo = new QLineEdit(p3);
    codigo->setObjectName("codigo");
    codigo->setPlaceholderText(QStringLiteral("000 000 000"));
    codigo->setAccessibleName(QStringLiteral("Código de acesso"));
    codigo->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont f = codigo->font();
    f.setPixelSize(19);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    codigo->setFont(f);
    codigo->setAlignment(Qt::AlignHCenter);
    l->addWidget(codigo);
    dica = rotulo(QString(), "secundario", p3);
    dica->setWordWrap(true);
    l->addWidget(dica);
    l->addSpacing(8);
    botaoEntrar = botao(QStringLiteral("Entrar"), "primario", p3);
    botaoEntrar->setMinimumHeight(medidas::alturaControle);
    l->addWidget(botaoEntrar);
    auto* links = new QHBoxLayout;
    trocarEmail = botao(QStringLiteral(" Trocar e-mail"), "link", p3);
    trocarEmail->setIcon(icone(Icone::voltar, corIconeCodigo()));
    reenviarBotao = botao(QStringLiteral("Reenviar código"), "link", p3);
    links->addWidget(trocarEmail);
    links->addStretch(1);
    links->addWidget(reenviarBotao);
    l->addLayout(links);
    l->addStretch(1);
    passos_->addWidget(p3);

    // Enter in a field reaches the same method as the button, even while that button is disabled,
    // which is why continuar and entrar test isEnabled themselves.
    connect(botaoContinuar, &QPushButton::clicked, this, &AbaCodigo::continuar);
    connect(email, &QLineEdit::returnPressed, this, &AbaCodigo::continuar);
    connect(voltar, &QPushButton::clicked, this, [this] { passos_->setCurrentIndex(pedido); email->setFocus(); });
    connect(trocarEmail, &QPushButton::clicked, this, [this] { passos_->setCurrentIndex(pedido); email->setFocus(); });
    connect(botaoEntrar, &QPushButton::clicked, this, &AbaCodigo::entrar);
    connect(codigo, &QLineEdit::returnPressed, this, &AbaCodigo::entrar);
    connect(reenviarBotao, &QPushButton::clicked, this, &AbaCodigo::reenviar);
    // Só dígitos, no máximo 9, em grupos de três.
    connect(codigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires for user edits only, so the setText below does not re-enter this
        // handler. Typing "1234" gives "123 4", with the cursor placed at the end.
        QString formatado = qtexto(codigoEmGrupos(digitosCodigo(t.toStdString())));
        if (formatado != t) {
            codigo->setText(formatado);
            codigo->setCursorPosition(static_cast<int>(formatado.size()));
        }
    });
}

// An address already typed is kept; the remembered one fills only an empty field.
void AbaCodigo::recomecar() {
    passos_->setCurrentIndex(pedido);
    if (email->text().isEmpty()) email->setText(email_lembrado::ler());
    codigo->clear();
}

// Each ocupado(true) needs a matching ocupado(false) on every reply path, or the tab stays
// blocked.
void AbaCodigo::ocupado(bool sim) {
    ocupar(botaoContinuar, sim);
    ocupar(botaoEntrar, sim);
    // O rótulo só é trocado pelo indicador nos dois botões principais.
    reenviarBotao->setEnabled(!sim);
    for (auto* b : botoesCanal_) b->setEnabled(!sim);
}

void AbaCodigo::continuar() {
    if (!botaoContinuar->isEnabled()) return;
    alerta_->limpar();
    QString e = email->text().trimmed();
    if (!emailValido(e.toStdString())) {
        alerta_->mostrar(QStringLiteral("Informe um e-mail válido."));
        return;
    }
    ocupado(true);
    // The address is captured by value because the reply can arrive after this method has
    // returned.
    sessao_->solicitarCodigo(e, std::nullopt, this, [this, e](Chamada<RespostaSolicitacaoCodigo> r) {
        ocupado(false);
        if (!r) {
            alerta_->mostrar(r.error().texto(QStringLiteral("Falha ao solicitar código.")));
            return;
        }
        // A request for selection with no options would leave an empty page, so that case falls
        // through to code entry, where a missing channel becomes "email".
        if (r->needsChannelSelection && !r->options.empty()) {
            emailFluxo_ = r->email.empty() ? e : qtexto(r->email);
            montarCanais(r->options);
            passos_->setCurrentIndex(canal);
            if (!botoesCanal_.isEmpty()) botoesCanal_.front()->setFocus();
            return;
        }
        irParaVerificacao(r->email.empty() ? e : qtexto(r->email), r->channel.empty() ? QStringLiteral("email") : qtexto(r->channel),
                          qtexto(r->maskedTarget));
    });
}

void AbaCodigo::montarCanais(const std::vector<OpcaoCanal>& opcoes) {
    // Deleting a button also takes it out of the layout. The list must be cleared right after,
    // because ocupado walks it and would touch destroyed buttons.
    qDeleteAll(botoesCanal_);
    botoesCanal_.clear();
    for (const auto& o : opcoes) {
        QString tipo = qtexto(o.type);
        QString texto = qtexto(rotuloCanal(o.type));
        if (!o.masked.empty()) texto += QStringLiteral("  ·  ") + qtexto(o.masked);
        auto* b = botao(texto, nullptr, canais);
        b->setObjectName(QStringLiteral("canal-") + tipo);
        b->setIcon(icone(iconeCanal(tipo), corIconeCodigo()));
        b->setIconSize(QSize(medidas::icone18, medidas::icone18));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 14px;"));
        // Captures its own copy of the type, since the options belong to the reply and the click
        // comes later.
        connect(b, &QPushButton::clicked, this, [this, tipo] { escolherCanal(tipo); });
        canais->layout()->addWidget(b);
        botoesCanal_ << b;
    }
}

// Repeats the request, now naming the channel; on the local server only a request with a channel
// issues a code.
void AbaCodigo::escolherCanal(const QString& tipo) {
    alerta_->limpar();
    ocupado(true);
    QString e = email->text().trimmed();
    sessao_->solicitarCodigo(e, tipo, this, [this, tipo](Chamada<RespostaSolicitacaoCodigo> r) {
        ocupado(false);
        if (!r) {
            alerta_->mostrar(r.error().texto(QStringLiteral("Falha ao enviar código.")));
            return;
        }
        // If the reply carries no address, the one stored by continuar before showing the channels
        // remains in use.
        irParaVerificacao(r->email.empty() ? emailFluxo_ : qtexto(r->email), tipo, qtexto(r->maskedTarget));
    });
}

// Common end of both routes. entrar later reads emailFluxo_, and reenviar reads canal_, so both
// must be set before the page is shown.
void AbaCodigo::irParaVerificacao(const QString& emailFluxo, const QString& canalEscolhido, const QString& mascarado) {
    emailFluxo_ = emailFluxo;
    canal_ = canalEscolhido;
    mascarado_ = mascarado;
    dica->setText(qtexto(dicaCodigoEnviado(canal_.toStdString(), mascarado_.toStdString())));
    codigo->clear();
    passos_->setCurrentIndex(verificacao);
    codigo->setFocus();
}

void AbaCodigo::entrar() {
    if (!botaoEntrar->isEnabled()) return;
    alerta_->limpar();
    // The field shows "123 456 789", 11 characters, but the check and the call use the 9 bare
    // digits. The local server hashes the code as received, so a space would make it mismatch.
    std::string digitos = digitosCodigo(codigo->text().toStdString());
    if (digitos.size() < 9) {
        alerta_->mostrar(QStringLiteral("Digite o código de 9 dígitos."));
        return;
    }
    ocupado(true);
    QString digitado = email->text().trimmed();
    // Chosen before the call, so later edits to the field do not change what is remembered; an
    // empty field falls back to the flow's address.
    QString guardar = digitado.isEmpty() ? emailFluxo_ : digitado;
    sessao_->verificarCodigo(emailFluxo_, qtexto(digitos), this, [this, guardar](Chamada<void> r) {
        ocupado(false);
        if (!r) {
            alerta_->mostrar(r.error().texto(QStringLiteral("Código inválido.")));
            return;
        }
        // Reached only after a successful verification, so a rejected attempt does not replace the
        // remembered address.
        email_lembrado::gravar(guardar);
    });
}

void AbaCodigo::reenviar() {
    if (!reenviarBotao->isEnabled()) return;
    alerta_->limpar();
    ocupado(true);
    // Cleared before the reply, so the field stays empty even when the resend fails.
    codigo->clear();
    sessao_->solicitarCodigo(email->text().trimmed(), canal_, this, [this](Chamada<RespostaSolicitacaoCodigo> r) {
        ocupado(false);
        if (!r) {
            alerta_->mostrar(r.error().texto(QStringLiteral("Falha ao reenviar.")));
            return;
        }
        // A reply without a target keeps the previous hint.
        if (!r->maskedTarget.empty()) {
            mascarado_ = qtexto(r->maskedTarget);
            dica->setText(qtexto(dicaCodigoEnviado(canal_.toStdString(), mascarado_.toStdString())));
        }
        codigo->setFocus();
    });
}
