/*
 * Drives an application update from check to restart and shows it in a dialog. The control holds
 * the state, the update found and the byte counts; it hands the check and the download to
 * `trabalho_`, and their result callbacks write the state and emit `mudou`. The dialog keeps no
 * copy of that state: `mudou` makes `refletir` read it again, and the buttons call back into the
 * control. `instalar` needs an update stored by an earlier check, and `dispensar` throws that
 * update away.
 */
#include "telas/controle_atualizacao.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QProgressBar>

#include <cmath>
#include <cstdio>

#include "telas/tema.hpp"

namespace {

void console(const std::string& linha) { std::fprintf(stderr, "%s\n", linha.c_str()); }

}  // namespace

ControleAtualizacao::ControleAtualizacao(std::shared_ptr<ServicoAtualizacao> servico, QObject* dono)
    : QObject(dono), servico_(std::move(servico)) {}

// A failed check, or one that finds nothing, leaves `estado_` and `atualizacao_` as they were, so
// an update found earlier stays on offer.
void ControleAtualizacao::verificarAgora(bool silencioso) {
    if (verificando_ || estado_ == EstadoAtualizacao::downloading) return;
    verificando_ = true;
    emit mudou();
    auto servico = servico_;
    // The first lambda holds its own shared_ptr copy and not `this`, so the service outlives the
    // call. Standard exceptions become `falha`, which gives the callback a single failure path.
    trabalho_.rodar(this, [servico]() -> Resultado<std::optional<AtualizacaoDisponivel>> {
        if (!servico) return falha("atualizador indisponível nesta execução");
        try {
            return servico->verificar();
        } catch (const std::exception& e) {
            return falha(e.what());
        }
    }, [this, silencioso](Resultado<std::optional<AtualizacaoDisponivel>> r) {
        if (!r) {
            console("[updater] falha ao verificar atualizações: " + r.error().mensagem);
            if (!silencioso) emit aviso(QStringLiteral("Não foi possível verificar atualizações."), TipoAviso::error);
        } else if (*r) {
            atualizacao_ = **r;
            estado_ = EstadoAtualizacao::available;
        } else if (!silencioso) {
            emit aviso(QStringLiteral("Você já está na versão mais recente."), TipoAviso::success);
        }
        // Cleared after the result is stored, so one `mudou` announces both the new state and the
        // end of the check.
        verificando_ = false;
        emit mudou();
    });
}

// Adds one event to `progresso_`. With total 2000, chunks of 300 and 200 give 500 / 2000 = 0.25.
// With total 0 the fraction stays 0 until Finished copies the downloaded count into the total, and
// 500 / 500 gives 1. More bytes than announced, such as 2100 of 2000, are held at 1.
void ControleAtualizacao::aplicarEvento(const EventoDownload& e) {
    switch (e.tipo) {
        case EventoDownload::Tipo::Started: progresso_.total = e.contentLength; break;
        case EventoDownload::Tipo::Progress: progresso_.downloaded += e.chunkLength; break;
        case EventoDownload::Tipo::Finished:
            if (progresso_.total == 0) progresso_.total = progresso_.downloaded;
            break;
    }
    progresso_.fraction = progresso_.total == 0 ? 0
                          : std::min(1.0, static_cast<double>(progresso_.downloaded) / static_cast<double>(progresso_.total));
    emit mudou();
}

void ControleAtualizacao::instalar() {
    if (!atualizacao_ || estado_ == EstadoAtualizacao::downloading) return;
    estado_ = EstadoAtualizacao::downloading;
    // `aplicarEvento` adds to `downloaded`, so without this reset a new try after an error would
    // start from the bytes of the failed one.
    progresso_ = {};
    emit mudou();
    auto servico = servico_;
    auto a = *atualizacao_;
    QPointer<ControleAtualizacao> eu(this);
    trabalho_.rodar(this, [servico, a, eu]() -> Resultado<ResultadoInstalacao> {
        if (!servico) return falha("atualizador indisponível nesta execução");
        // Os eventos voltam à thread da interface, agrupados pelo próprio
        // laço de eventos (um por pedaço recebido).
        auto evento = [eu](const EventoDownload& e) {
            // `aplicarEvento` writes `progresso_` without a lock, hence the queued call; `e` is
            // captured by value because the reference may not outlive the callback.
            QMetaObject::invokeMethod(eu.data(), [eu, e] {
                if (eu) eu->aplicarEvento(e);
            }, Qt::QueuedConnection);
        };
        try {
            return servico->baixarEInstalar(a, evento);
        } catch (const std::exception& e) {
            return falha(e.what());
        }
    }, [this](Resultado<ResultadoInstalacao> r) {
        if (!r) {
            console("[updater] falha ao instalar: " + r.error().mensagem);
            estado_ = EstadoAtualizacao::error;
        } else {
            estado_ = EstadoAtualizacao::ready;
            // The state is already ready when the signal goes out, so a slot called directly from
            // here sees it.
            if (!r->substituido) emit pacoteParaInstalador(qtexto(r->pacote.string()));
        }
        emit mudou();
    });
}

// Back to idle, which makes `refletir` hide the dialog; another check must find an update before
// `instalar` does anything. A running download is left alone, since its callback will still write
// `estado_`.
void ControleAtualizacao::dispensar() {
    if (estado_ == EstadoAtualizacao::downloading) return;
    atualizacao_.reset();
    estado_ = EstadoAtualizacao::idle;
    progresso_ = {};
    emit mudou();
}

// `startDetached` takes the program path separately, so mid(1) drops the first argument, the
// program name. exit(0) only tells the event loop to end, so the new process may start while this
// one is still closing.
void ControleAtualizacao::reiniciar() {
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::exit(0);
}

// Creates all the widgets once, including footer buttons that exclude each other. `refletir` is
// not called here, so the first `mudou` decides what is shown.
DialogoAtualizacao::DialogoAtualizacao(QWidget* janela, ControleAtualizacao* controle)
    : Sobreposicao(janela, 480), controle_(controle) {
    painel()->setAccessibleName(QStringLiteral("Atualização disponível"));
    const Tokens& t = temaAtual() ? temaAtual()->tokens() : tokensEscuro();
    auto* cabeca = new QHBoxLayout;
    auto* titulo = rotulo(QStringLiteral(" Atualização disponível"), "subtitulo", painel());
    auto* ic = new QLabel(painel());
    ic->setPixmap(icone(Icone::baixar, t.acentoForte).pixmap(QSize(20, 20), devicePixelRatioF()));
    cabeca->addWidget(ic);
    cabeca->addWidget(titulo);
    cabeca->addStretch(1);
    fecharIcone = new QToolButton(painel());
    fecharIcone->setIcon(icone(Icone::fechar, t.tx2));
    fecharIcone->setAccessibleName(QStringLiteral("Fechar"));
    cabeca->addWidget(fecharIcone);
    corpo()->addLayout(cabeca);
    versao = rotulo(QString(), nullptr, painel());
    versao->setTextFormat(Qt::RichText);
    corpo()->addWidget(versao);
    tituloNotas_ = rotulo(QStringLiteral("Novidades"), "rotulo", painel());
    corpo()->addWidget(tituloNotas_);
    notas = rotulo(QString(), nullptr, painel());
    notas->setWordWrap(true);
    // Plain text, so markup in the notes appears as written; `versao` is rich text and depends on
    // `refletir` escaping the version strings.
    notas->setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("monospace"));
    mono.setPixelSize(12);
    notas->setFont(mono);
    corpo()->addWidget(notas);
    barra = new QProgressBar(painel());
    barra->setRange(0, 100);
    barra->setTextVisible(false);
    barra->setFixedHeight(8);
    corpo()->addWidget(barra);
    situacao = rotulo(QString(), "secundario", painel());
    situacao->setWordWrap(true);
    corpo()->addWidget(situacao);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    depois = botao(QStringLiteral("Depois"), nullptr, painel());
    atualizar = botao(QStringLiteral(" Atualizar agora"), "primario", painel());
    baixando = botao(QStringLiteral("Baixando…"), nullptr, painel());
    baixando->setEnabled(false);
    reiniciarBotao = botao(QStringLiteral(" Reiniciar agora"), "primario", painel());
    fecharBotao = botao(QStringLiteral("Fechar"), nullptr, painel());
    tentarNovamente = botao(QStringLiteral("Tentar novamente"), "primario", painel());
    for (auto* b : {depois, atualizar, baixando, reiniciarBotao, fecharBotao, tentarNovamente}) rodape->addWidget(b);
    corpo()->addLayout(rodape);

    connect(fecharIcone, &QToolButton::clicked, controle_, &ControleAtualizacao::dispensar);
    connect(depois, &QPushButton::clicked, controle_, &ControleAtualizacao::dispensar);
    connect(fecharBotao, &QPushButton::clicked, controle_, &ControleAtualizacao::dispensar);
    connect(atualizar, &QPushButton::clicked, controle_, &ControleAtualizacao::instalar);
    connect(tentarNovamente, &QPushButton::clicked, controle_, &ControleAtualizacao::instalar);
    connect(reiniciarBotao, &QPushButton::clicked, controle_, &ControleAtualizacao::reiniciar);
    // Clique fora ou Esc: dispensa só em "available" e "error".
    connect(this, &Sobreposicao::fechada, this, [this] {
        auto e = controle_->estado();
        if (e == EstadoAtualizacao::available || e == EstadoAtualizacao::error) controle_->dispensar();
    });
    connect(controle_, &ControleAtualizacao::mudou, this, &DialogoAtualizacao::refletir);
}

void DialogoAtualizacao::refletir() {
    auto e = controle_->estado();
    const auto& a = controle_->atualizacao();
    if (e == EstadoAtualizacao::idle || !a) {
        hide();
        return;
    }
    // This form of `arg` replaces in one pass, so a "%2" inside a version string stays as it is.
    // The numbers follow the arguments, not their place in the text: %3 is the colour.
    versao->setText(QStringLiteral("Nova versão <b>%1</b><span style='color:%3'> · você tem %2</span>")
                        .arg(qtexto(a->version).toHtmlEscaped(), qtexto(a->currentVersion).toHtmlEscaped(),
                             (temaAtual() ? temaAtual()->tokens() : tokensEscuro()).tx2.name()));
    tituloNotas_->setVisible(!a->notes.empty());
    notas->setVisible(!a->notes.empty());
    notas->setText(qtexto(a->notes));
    const auto& p = controle_->progresso();
    barra->setVisible(e == EstadoAtualizacao::downloading);
    situacao->setVisible(e != EstadoAtualizacao::available);
    if (e == EstadoAtualizacao::downloading) {
        // `instalar` announces the download with total 0, so the bar starts in the 0 to 0 range
        // and must get 0 to 100 back once a total is known. Rounding can show 100 early: 1992 of
        // 2000 bytes is 0.996.
        if (p.total > 0) {
            int pct = static_cast<int>(std::lround(p.fraction * 100));
            barra->setRange(0, 100);
            barra->setValue(pct);
            situacao->setText(QStringLiteral("Baixando… ") + QString::number(pct) + QStringLiteral("%"));
        } else {
            barra->setRange(0, 0);  // indeterminada
            situacao->setText(QStringLiteral("Baixando atualização…"));
        }
    } else if (e == EstadoAtualizacao::ready) {
        situacao->setText(QStringLiteral("Atualização instalada. Reinicie para concluir."));
    } else if (e == EstadoAtualizacao::error) {
        situacao->setText(QStringLiteral("Não foi possível baixar a atualização. Tente novamente mais tarde."));
    }
    // During the download `dispensar` would refuse, and in ready the restart button is the only
    // one left, so neither state lets the overlay be closed.
    bool fechavel = e == EstadoAtualizacao::available || e == EstadoAtualizacao::error;
    definirFechavel(fechavel);
    fecharIcone->setVisible(fechavel);
    depois->setVisible(e == EstadoAtualizacao::available);
    atualizar->setVisible(e == EstadoAtualizacao::available);
    baixando->setVisible(e == EstadoAtualizacao::downloading);
    reiniciarBotao->setVisible(e == EstadoAtualizacao::ready);
    fecharBotao->setVisible(e == EstadoAtualizacao::error);
    tentarNovamente->setVisible(e == EstadoAtualizacao::error);
    // Progress events also come through here, so `abrir` runs only when the dialog is not visible;
    // otherwise the panel is just resized to the widgets now shown.
    if (!isVisible()) abrir();
    else painel()->adjustSize();
}
