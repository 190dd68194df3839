/*
 * Builds the entry page and its password tab, and keeps the remembered e-mail in the settings. The
 * page owns one alert line and lends it to the password and code tabs, while the QR tab works
 * without it. Changes of tab go through mostrarAba, which clears the alert, stops the QR when it
 * is left and prepares the tab being entered. A successful password entry also decides whether the
 * e-mail is stored or forgotten.
 */
#include "telas/tela_entrar.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

#include "comum/versao.hpp"
#include "telas/tema.hpp"

namespace {

// Changing this key would leave e-mails already stored under it out of reach.
constexpr const char* chaveEmail = "rozidurevo.login.email";

QColor corIconeSenha() { return temaAtual() ? temaAtual()->tokens().tx2 : QColor("#9d9d9d"); }

}  // namespace

namespace email_lembrado {
// A missing value, or one that does not convert to text, comes back as an empty string, which
// recarregar treats as "nothing remembered".
QString ler() {
    QVariant v = QSettings().value(chaveEmail);
    return v.canConvert<QString>() ? v.toString() : QString();
}
void gravar(const QString& email) { QSettings().setValue(chaveEmail, email); }
void esquecer() { QSettings().remove(chaveEmail); }
}  // namespace email_lembrado

AbaSenha::AbaSenha(AdaptadorSessao* sessao, Alerta* alerta, QWidget* pai)
    : QWidget(pai), sessao_(sessao), alerta_(alerta) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(medidas::esp8);
    l->addWidget(rotulo(QStringLiteral("E-mail"), "rotulo"));
    email = new QLineEdit(this);
    email->setObjectName("email");
    email->setPlaceholderText(QStringLiteral("voce@empresa.com.br"));
    email->setAccessibleName(QStringLiteral("E-mail"));
    l->addWidget(email);
    l->addSpacing(4);
    l->addWidget(rotulo(QStringLiteral("Senha"), "rotulo"));
    senha = new QLineEdit(this);
    senha->setObjectName("senha");
    senha->setEchoMode(QLineEdit::Password);
    senha->setPlaceholderText(QStringLiteral("••••••••"));
    senha->setAccessibleName(QStringLiteral("Senha"));
    mostrar = senha->addAction(icone(Icone::olho, corIconeSenha()), QLineEdit::TrailingPosition);
    mostrar->setText(QStringLiteral("Mostrar senha"));
    mostrar->setToolTip(QStringLiteral("Mostrar senha"));
    // The flag describes the state after the click. With the password hidden it becomes true, so
    // the text turns visible and the action changes to "Ocultar senha" with the closed eye; the
    // next click undoes all of it.
    connect(mostrar, &QAction::triggered, this, [this] {
        bool visivel = senha->echoMode() == QLineEdit::Password;
        senha->setEchoMode(visivel ? QLineEdit::Normal : QLineEdit::Password);
        QString t = visivel ? QStringLiteral("Ocultar senha") : QStringLiteral("Mostrar senha");
        mostrar->setText(t);
        mostrar->setToolTip(t);
        mostrar->setIcon(icone(visivel ? Icone::olhoFechado : Icone::olho, corIconeSenha()));
    });
    l->addWidget(senha);
    lembrar = new QCheckBox(QStringLiteral("Lembrar meu e-mail neste computador"), this);
    l->addSpacing(4);
    l->addWidget(lembrar);
    l->addSpacing(8);
    botaoEntrar = botao(QStringLiteral("Entrar"), "primario", this);
    botaoEntrar->setMinimumHeight(medidas::alturaControle);
    l->addWidget(botaoEntrar);
    l->addStretch(1);
    connect(botaoEntrar, &QPushButton::clicked, this, &AbaSenha::entrar);
    connect(email, &QLineEdit::returnPressed, this, [this] { senha->setFocus(); });
    connect(senha, &QLineEdit::returnPressed, this, &AbaSenha::entrar);
}

// The focus goes to the first field still to be filled: the password when an e-mail was
// remembered, otherwise the e-mail.
void AbaSenha::recarregar() {
    QString lembrado = email_lembrado::ler();
    email->setText(lembrado);
    lembrar->setChecked(!lembrado.isEmpty());
    senha->clear();
    (lembrado.isEmpty() ? email : senha)->setFocus();
}

void AbaSenha::entrar() {
    // Enter in the password field arrives here without passing through the button, so its enabled
    // state has to be checked by hand.
    if (!botaoEntrar->isEnabled()) return;
    alerta_->limpar();
    // Only the e-mail is trimmed; the password goes exactly as typed, since spaces can be part of
    // it.
    QString e = email->text().trimmed();
    if (e.isEmpty()) {
        alerta_->mostrar(QStringLiteral("Informe o e-mail."));
        email->setFocus();
        return;
    }
    ocupar(botaoEntrar, true);
    // Read before the request, like the e-mail: what is stored later matches what was submitted,
    // even if the fields change while waiting.
    bool guardar = lembrar->isChecked();
    sessao_->entrarComSenha(e, senha->text(), this, [this, e, guardar](Chamada<void> r) {
        ocupar(botaoEntrar, false);
        // On failure the typed password and the stored e-mail stay as they were, so the user can
        // correct and try again.
        if (!r) {
            alerta_->mostrar(r.error().texto(QStringLiteral("Não foi possível entrar.")));
            return;
        }
        senha->clear();
        // Entering with the box unchecked also erases an e-mail remembered earlier.
        if (guardar) email_lembrado::gravar(e);
        else email_lembrado::esquecer();
    });
}

TelaEntrar::TelaEntrar(AdaptadorSessao* sessao, QWidget* pai) : QWidget(pai) {
    setProperty("papel", "pagina");
    // A QWidget subclass needs this attribute to paint the background given by the style sheet.
    setAttribute(Qt::WA_StyledBackground);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* faixa = new QWidget(this);
    faixa->setFixedHeight(medidas::alturaControle);
    auto* lf = new QHBoxLayout(faixa);
    lf->setContentsMargins(medidas::esp8, medidas::esp4, medidas::esp4, 0);
    lf->addStretch(1);
    lf->addWidget(new BotoesJanela(false, faixa));
    arrastarJanela(faixa);
    raiz->addWidget(faixa);

    auto* conteudo = new QWidget(this);
    auto* l = new QVBoxLayout(conteudo);
    l->setContentsMargins(medidas::esp40, medidas::esp8, medidas::esp40, medidas::esp16);
    l->setSpacing(0);
    marca_ = new MarcaNominativa(66, conteudo);
    l->addWidget(marca_, 0, Qt::AlignHCenter);
    l->addSpacing(12);
    auto* linha = rotulo(QStringLiteral("Importação de dados do Velaro Formatura"), "secundario", conteudo);
    linha->setAlignment(Qt::AlignHCenter);
    l->addWidget(linha);
    l->addSpacing(24);

    auto* barraAbas = new QWidget(conteudo);
    auto* la = new QHBoxLayout(barraAbas);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(0);
    abas_ = new QButtonGroup(this);
    abas_->setExclusive(true);
    const QString nomes[] = {QStringLiteral("Senha"), QStringLiteral("Código"), QStringLiteral("QR Code")};
    for (int i = 0; i < 3; ++i) {
        auto* b = botao(nomes[i], "aba", barraAbas);
        b->setCheckable(true);
        // The button's id is also the page index, so this order must match the order of the
        // addWidget calls on the stack below.
        abas_->addButton(b, i);
        la->addWidget(b, 1);
    }
    auto* trilho = new QFrame(conteudo);
    trilho->setProperty("papel", "separador");
    trilho->setFixedHeight(1);
    l->addWidget(barraAbas);
    l->addWidget(trilho);
    l->addSpacing(16);

    // Created before the tabs because two of them receive the pointer in their constructors.
    alerta = new Alerta(conteudo);
    l->addWidget(alerta);
    l->addSpacing(8);

    paginas_ = new QStackedWidget(conteudo);
    senha = new AbaSenha(sessao, alerta, paginas_);
    codigo = new AbaCodigo(sessao, alerta, paginas_);
    qr = new AbaQr(sessao, paginas_);
    paginas_->addWidget(senha);
    paginas_->addWidget(codigo);
    paginas_->addWidget(qr);
    l->addWidget(paginas_, 1);

    auto* rodape = rotulo(QStringLiteral("Velaro Formatura · v") + QString::fromUtf8(versaoAplicacao().data()),
                          "apagado", conteudo);
    rodape->setAlignment(Qt::AlignHCenter);
    l->addWidget(rodape);
    raiz->addWidget(conteudo, 1);

    // idClicked answers to clicks, not to setChecked, so mostrarAba can check a button without
    // calling itself again.
    connect(abas_, &QButtonGroup::idClicked, this, &TelaEntrar::mostrarAba);
    if (temaAtual())
        connect(temaAtual(), &GerenciadorTema::aplicado, this, [this] { marca_->definirEscuro(temaAtual()->escuroAplicado()); });
    // Sets the mark once now, as the connection above acts only on later theme changes. Without a
    // theme, the dark version is used.
    marca_->definirEscuro(!temaAtual() || temaAtual()->escuroAplicado());
    abas_->button(0)->setChecked(true);
}

void TelaEntrar::mostrarAba(int indice) {
    int antes = paginas_->currentIndex();
    abas_->button(indice)->setChecked(true);
    alerta->limpar();
    // The previous index is read before the page changes; it is what tells that the QR tab is
    // being left.
    if (antes == 2 && indice != 2) qr->parar();
    paginas_->setCurrentIndex(indice);
    if (indice == 0) senha->email->setFocus();
    if (indice == 1) {
        // The code flow goes back to its first step on each visit, so a half-finished request does
        // not survive a change of tab.
        codigo->recomecar();
        codigo->email->setFocus();
    }
    if (indice == 2) qr->iniciar();
}

void TelaEntrar::recarregar() {
    qr->parar();
    senha->recarregar();
    codigo->recomecar();
    mostrarAba(0);
    // Needed after mostrarAba, which puts the focus on the e-mail: with a remembered address, this
    // call moves it to the password.
    senha->recarregar();
}

// Covers the page disappearing as a whole, when no change of tab happens to stop the QR.
void TelaEntrar::hideEvent(QHideEvent* e) {
    qr->parar();
    QWidget::hideEvent(e);
}
