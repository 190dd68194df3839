/*
 * Runs the main window as a stack of pages driven by the session adapter's signal. The constructor
 * builds adapters and pages and connects them, iniciar() asks for the session to be restored, and
 * sessaoMudou() then sets the window mode, creates or discards the Quadro and picks the page.
 * modo_ decides whether the geometry may be saved, both on leaving app mode and on closing.
 * Closing may be put off while an import is running, with fecharJa_ letting the later attempt
 * through.
 */
#include "telas/janela.hpp"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "telas/adaptador_execucao.hpp"
#include "telas/confirmacao.hpp"
#include "telas/controle_atualizacao.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"
#include "telas/tema.hpp"

namespace {

constexpr const char* chaveGeometria = "janela/geometria";
const QSize tamanhoLogin(460, 700);
const QSize tamanhoApp(1280, 840);
const QSize minimoApp(1024, 700);

}  // namespace

JanelaPrincipal::JanelaPrincipal(ServicosAplicativo servicos, QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::FramelessWindowHint), servicos_(std::move(servicos)) {
    setObjectName("fundo");
    setWindowTitle(QStringLiteral("Velaro Rozidurevo"));
    setWindowIcon(iconeAplicativo());
    // A QWidget subclass doesn't paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Use servicos_ from here on: the servicos parameter has been moved from.
    sessao_ = new AdaptadorSessao(servicos_.cliente, servicos_.cofre, this);
    diagnostico_ = new AdaptadorDiagnostico(servicos_.cliente, this);
    armazenamento_ = new AdaptadorArmazenamento(this);
    atualizacao_ = new ControleAtualizacao(servicos_.atualizador, this);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    paginas_ = new QStackedWidget(this);
    l->addWidget(paginas_);
    abertura_ = new QWidget(paginas_);
    abertura_->setProperty("papel", "pagina");
    auto* la = new QVBoxLayout(abertura_);
    la->addStretch(1);
    la->addWidget(new Carregando(32, abertura_), 0, Qt::AlignCenter);
    la->addStretch(1);
    arrastarJanela(abertura_);
    paginas_->addWidget(abertura_);
    entrar_ = new TelaEntrar(sessao_, paginas_);
    paginas_->addWidget(entrar_);

    avisos_ = new Notificacoes(this);
    dialogoAtualizacao_ = new DialogoAtualizacao(this, atualizacao_);
    connect(sessao_, &AdaptadorSessao::sessaoMudou, this, &JanelaPrincipal::sessaoMudou);
    connect(sessao_, &AdaptadorSessao::aviso, this, [this](const QString& t) { notificar(t, TipoAviso::info); });
    connect(atualizacao_, &ControleAtualizacao::aviso, this, &JanelaPrincipal::notificar);
    connect(atualizacao_, &ControleAtualizacao::pacoteParaInstalador, this, [](const QString& caminho) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    });
    modoJanela(ModoJanela::login);
}

JanelaPrincipal::~JanelaPrincipal() = default;

bool JanelaPrincipal::naAbertura() const { return paginas_->currentWidget() == abertura_; }

void JanelaPrincipal::iniciar() {
    if (auto proxy = servicos_.cliente->avisoProxy()) notificar(QString::fromStdString(*proxy), TipoAviso::info);
    paginas_->setCurrentWidget(abertura_);
    sessao_->restaurar();
}

void JanelaPrincipal::notificar(const QString& texto, TipoAviso tipo) { avisos_->notificar(texto, tipo); }

void JanelaPrincipal::modoJanela(ModoJanela modo) {
    // Must come before modo_ changes, since guardarGeometria() saves only while modo_ is still
    // app.
    if (modo_ == ModoJanela::app && modo != ModoJanela::app && isVisible()) guardarGeometria();
    modo_ = modo;
    QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    if (modo == ModoJanela::login) {
        if (isMaximized()) showNormal();
        // Equal minimum and maximum make the login window impossible to resize.
        setMinimumSize(tamanhoLogin);
        setMaximumSize(tamanhoLogin);
        resize(tamanhoLogin);
        move(tela.center() - QPoint(tamanhoLogin.width() / 2, tamanhoLogin.height() / 2));
        return;
    }
    // The login maximum has to be lifted first, or the resize to 1280 × 840 would be held to 460 ×
    // 700.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(minimoApp);
    // With nothing stored this is an empty rectangle, which fails the size test and leads to the
    // centred default. So does a stored 1000 × 800, narrower than 1024, or a position wholly off
    // the current screen, as after a monitor is unplugged.
    QRect guardada = QSettings().value(chaveGeometria).toRect();
    if (guardada.width() >= minimoApp.width() && guardada.height() >= minimoApp.height() && tela.intersects(guardada)) {
        setGeometry(guardada);
    } else {
        resize(tamanhoApp);
        move(tela.center() - QPoint(tamanhoApp.width() / 2, tamanhoApp.height() / 2));
    }
}

void JanelaPrincipal::guardarGeometria() {
    // When maximized or minimized, the last normal geometry stays stored instead of being
    // overwritten.
    if (modo_ == ModoJanela::app && !isMaximized() && !isMinimized()) QSettings().setValue(chaveGeometria, geometry());
}

void JanelaPrincipal::closeEvent(QCloseEvent* e) {
    // Uma importação em andamento: pergunta; aceitando, pausa ao fim do bloco
    // (até kEsperaPausaAoFecharMs), e só então fecha. O job fica interrompido.
    if (!fecharJa_ && quadro_ && quadro_->adaptadorExecucao->ocupado()) {
        e->ignore();
        // Created once and reused, so asking again doesn't connect a second handler.
        if (!confirmarFechar_) {
            confirmarFechar_ = new Confirmacao(
                this, QStringLiteral("Fechar com uma importação em andamento"),
                QStringLiteral("Há uma importação em andamento. Pausar e fechar? Ela fica guardada e pode ser "
                               "retomada depois, do ponto em que parou."),
                QStringLiteral("Pausar e fechar"));
            connect(confirmarFechar_, &Confirmacao::confirmada, this, [this] {
                fecharJa_ = true;
                auto* execucao = quadro_ ? quadro_->adaptadorExecucao : nullptr;
                // The import may have ended, or the session and its Quadro gone, while the
                // question was open; there is nothing to wait for then.
                if (!execucao || !execucao->ocupado()) {
                    close();
                    return;
                }
                execucao->pausarEEsperar(0);
                // The end of the run or the time limit, whichever comes first, calls close()
                // again, and fecharJa_ makes it pass. Queued, so the window doesn't close inside
                // the adapter's own signal emission.
                connect(execucao, &AdaptadorExecucao::terminou, this, [this] { close(); }, Qt::QueuedConnection);
                QTimer::singleShot(kEsperaPausaAoFecharMs, this, [this] { close(); });
            });
        }
        confirmarFechar_->perguntar();
        return;
    }
    guardarGeometria();
    QWidget::closeEvent(e);
}

void JanelaPrincipal::sessaoMudou() {
    const auto& s = sessao_->sessao();
    if (s) {
        if (!quadro_) {
            quadro_ = new Quadro(sessao_, diagnostico_, armazenamento_, atualizacao_, *servicos_.catalogo, paginas_);
            connect(quadro_, &Quadro::avisoPedido, this, &JanelaPrincipal::notificar);
            paginas_->addWidget(quadro_);
        }
        modoJanela(ModoJanela::app);
        paginas_->setCurrentWidget(quadro_);
        quadro_->setFocus();
    } else {
        modoJanela(ModoJanela::login);
        if (quadro_) {
            paginas_->removeWidget(quadro_);
            // Deletion waits for the event loop, because the session change may have started in
            // code of the Quadro that is still on the call stack. Clearing the pointer makes the
            // next login build a new one.
            quadro_->deleteLater();
            quadro_ = nullptr;
        }
        entrar_->recarregar();
        paginas_->setCurrentWidget(entrar_);
    }
    // Runs once per window, after the first session result, signed in or not.
    if (!verificouAtualizacao_ && servicos_.atualizador) {
        verificouAtualizacao_ = true;
        atualizacao_->verificarAgora(true);
    }
    // Emitted last, so listeners find the mode, page and quadro() already settled.
    emit telaMostrada();
}
