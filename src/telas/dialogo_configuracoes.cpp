/*
 * Builds the settings panel once with empty account labels, then fills them from the session each
 * time the dialog is opened. The appearance buttons hold no state of their own: a click goes to
 * the current theme, and the checked segment is then recomputed from what the theme reports. The
 * theme may be absent, so each use of it has a fallback. Checking for updates is left to the
 * controller, whose change signal drives the text and enabled state of the button.
 */
#include "telas/dialogo_configuracoes.hpp"

#include <QGridLayout>
#include <QHBoxLayout>

#include "comum/versao.hpp"
#include "telas/controle_atualizacao.hpp"
#include "telas/exibicao.hpp"
#include "telas/tema.hpp"

namespace {



}  // namespace

DialogoConfiguracoes::DialogoConfiguracoes(QWidget* janela, ControleAtualizacao* atualizacao)
    : Sobreposicao(janela, 460), atualizacao_(atualizacao) {
    painel()->setAccessibleName(QStringLiteral("Configurações"));
    auto cor = [] { return temaAtual() ? temaAtual()->tokens().tx2 : QColor("#9d9d9d"); };
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(rotulo(QStringLiteral("Configurações"), "subtitulo", painel()));
    cabeca->addStretch(1);
    auto* fecharIcone = new QToolButton(painel());
    fecharIcone->setIcon(icone(Icone::fechar, cor()));
    fecharIcone->setAccessibleName(QStringLiteral("Fechar"));
    fecharIcone->setToolTip(QStringLiteral("Fechar"));
    cabeca->addWidget(fecharIcone);
    corpo()->addLayout(cabeca);

    auto* conta = new QHBoxLayout;
    conta->setSpacing(medidas::esp12);
    avatar_ = new Avatar(44, painel());
    conta->addWidget(avatar_);
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(medidas::esp2);
    nome = rotulo(QString(), "secao", painel());
    usuario = rotulo(QString(), "secundario", painel());
    nomes->addWidget(nome);
    nomes->addWidget(usuario);
    conta->addLayout(nomes, 1);
    corpo()->addLayout(conta);

    corpo()->addWidget(rotulo(QStringLiteral("Aparência"), "rotulo", painel()));
    auto* segmentos = new QHBoxLayout;
    segmentos->setSpacing(0);
    sistema = botao(QStringLiteral("Sistema"), "segmento", painel());
    claro = botao(QStringLiteral("Claro"), "segmento", painel());
    escuro = botao(QStringLiteral("Escuro"), "segmento", painel());
    const std::pair<QPushButton*, Aparencia> opcoes[] = {
        {sistema, Aparencia::sistema}, {claro, Aparencia::claro}, {escuro, Aparencia::escuro}};
    for (auto [b, a] : opcoes) {
        // The segments are independent checkable buttons with no exclusive group, so
        // marcarAparencia is what keeps a single one checked.
        b->setCheckable(true);
        segmentos->addWidget(b, 1);
        // The init capture copies the structured binding, which C++17 lambdas cannot capture by
        // name.
        connect(b, &QPushButton::clicked, this, [this, a = a] {
            if (temaAtual()) temaAtual()->escolher(a);
            // Needed even when the choice is unchanged: clicking the segment already checked would
            // toggle it off, and this call checks it again.
            marcarAparencia();
        });
    }
    corpo()->addLayout(segmentos);

    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(16);
    grade->setVerticalSpacing(10);
    grade->addWidget(rotulo(QStringLiteral("E-mail"), "secundario", painel()), 0, 0);
    email = rotulo(QString(), nullptr, painel());
    // Spans columns 1 and 2, since the third column is used only by the "Verificar" button in the
    // last row.
    grade->addWidget(email, 0, 1, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("Workspace"), "secundario", painel()), 1, 0);
    workspace = rotulo(QString(), nullptr, painel());
    grade->addWidget(workspace, 1, 1, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("Aplicativo"), "secundario", painel()), 2, 0);
    // This overload reads up to a terminating NUL, so versaoAplicacao() must refer to terminated
    // text.
    aplicativo = rotulo(QStringLiteral("Velaro Rozidurevo · v") + QString::fromUtf8(versaoAplicacao().data()), nullptr, painel());
    grade->addWidget(aplicativo, 2, 1);
    verificar = botao(QStringLiteral("Verificar"), nullptr, painel());
    grade->addWidget(verificar, 2, 2, Qt::AlignRight);
    grade->setColumnStretch(1, 1);
    corpo()->addSpacing(4);
    corpo()->addLayout(grade);

    auto* rodape = new QHBoxLayout;
    sair = botao(QStringLiteral(" Sair"), "perigo", painel());
    // Only an applied light theme uses its error colour here; a dark theme, or no theme at all,
    // gets the light grey.
    sair->setIcon(icone(Icone::sair, temaAtual() && !temaAtual()->escuroAplicado() ? temaAtual()->tokens().erroCor
                                                                                    : QColor("#cccccc")));
    auto* fecharBotao = botao(QStringLiteral("Fechar"), "primario", painel());
    rodape->addWidget(sair);
    rodape->addStretch(1);
    rodape->addWidget(fecharBotao);
    corpo()->addSpacing(8);
    corpo()->addLayout(rodape);

    connect(fecharIcone, &QToolButton::clicked, this, &Sobreposicao::fechar);
    connect(fecharBotao, &QPushButton::clicked, this, &Sobreposicao::fechar);
    // The dialog closes first, so directly connected slots handle the sign-out request with it
    // already dismissed.
    connect(sair, &QPushButton::clicked, this, [this] {
        fechar();
        emit sairPedido();
    });
    // The controller is optional: with a null pointer nothing is connected and the button stays
    // disabled.
    if (atualizacao_) {
        // False means not silent, as this check was asked for by the user.
        connect(verificar, &QPushButton::clicked, this, [this] { atualizacao_->verificarAgora(false); });
        auto refletir = [this] {
            bool ocupado = atualizacao_->verificando();
            verificar->setEnabled(!ocupado);
            verificar->setText(ocupado ? QStringLiteral("Verificando…") : QStringLiteral("Verificar"));
        };
        connect(atualizacao_, &ControleAtualizacao::mudou, this, refletir);
        // Run once by hand because the signal reports only later changes, and a check may already
        // be under way.
        refletir();
    } else {
        verificar->setEnabled(false);
    }
}

void DialogoConfiguracoes::abrirCom(const Sessao& s) {
    QString exibido = qtexto(nomeExibicao(s.user));
    // The initials come from the name as displayed, so the avatar and the label beside it agree.
    avatar_->definir(qtexto(iniciais(exibido.toStdString())));
    nome->setText(exibido);
    usuario->setText(QStringLiteral("@") + qtexto(campoTexto(s.user, "username")));
    // Without a username the label would show a lone "@", so it is hidden instead.
    usuario->setVisible(!qtexto(campoTexto(s.user, "username")).isEmpty());
    QString e = qtexto(campoTexto(s.user, "email"));
    email->setText(e.isEmpty() ? QStringLiteral("-") : e);
    QString w = qtexto(campoTexto(s.tenant, "name"));
    workspace->setText(w.isEmpty() ? QStringLiteral("-") : w);
    marcarAparencia();
    // Focus is set after opening and lands on the segment of the stored choice; without a theme
    // that is "Escuro", matching marcarAparencia.
    abrir();
    (temaAtual() && temaAtual()->escolhida() == Aparencia::sistema ? sistema
     : temaAtual() && temaAtual()->escolhida() == Aparencia::claro ? claro : escuro)->setFocus();
}

// Reads the choice back from the theme instead of trusting the click, so at most one segment is
// checked whatever their earlier state.
void DialogoConfiguracoes::marcarAparencia() {
    Aparencia a = temaAtual() ? temaAtual()->escolhida() : Aparencia::escuro;
    sistema->setChecked(a == Aparencia::sistema);
    claro->setChecked(a == Aparencia::claro);
    escuro->setChecked(a == Aparencia::escuro);
}
