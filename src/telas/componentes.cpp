/*
 * Builds the shared interface pieces: labels, buttons, scrolling pages, window controls, a busy
 * state, modal overlays and stacked notices. Event filters tie many of them together, letting
 * overlays and notices follow the window's size and dragging work on an ordinary widget. Focus
 * follows a path through several pieces: ocupar disables a button, RastroFoco remembers it,
 * Sobreposicao::abrir stores it as the place to return to, and fechar gives the focus back or
 * waits until the button can take it. Styling hangs on the dynamic properties "papel" and "tipo",
 * while painted widgets take colours from the current theme.
 */
#include "telas/componentes.hpp"

#include <QHeaderView>

#include <QApplication>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWindow>

#include "telas/tema.hpp"

namespace {


// Arrasta a janela pelo widget: movimento do sistema quando a plataforma
// oferece, senão acompanhando o ponteiro.
class Arrasto : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        QWidget* janela = w->window();
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() != Qt::LeftButton) return false;
                // Once the system takes over the move, no manual state is needed: arrastando_
                // stays false and later moves pass through.
                if (janela->windowHandle() && janela->windowHandle()->startSystemMove()) return true;
                // Offset from the window's frame corner to the pointer. Subtracting it on each
                // move keeps the same point of the window under the pointer.
                inicio_ = m->globalPosition().toPoint() - janela->frameGeometry().topLeft();
                arrastando_ = true;
                return true;
            }
            case QEvent::MouseMove:
                if (arrastando_) {
                    janela->move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - inicio_);
                    return true;
                }
                return false;
            case QEvent::MouseButtonRelease:
                arrastando_ = false;
                return false;
            case QEvent::MouseButtonDblClick:
                // Equal minimum and maximum sizes mean a fixed-size window, which is not
                // maximized; the double click is consumed either way.
                if (janela->minimumSize() != janela->maximumSize()) alternarMaximizar(janela);
                return true;
            default:
                return false;
        }
    }

private:
    QPoint inicio_;
    bool arrastando_ = false;
};

}  // namespace

QLabel* rotulo(const QString& texto, const char* papel, QWidget* pai) {
    auto* l = new QLabel(texto, pai);
    // A null papel leaves the property unset, so no role is attached to the label.
    if (papel) l->setProperty("papel", papel);
    return l;
}

QLabel* textoPuro(const QString& texto, const char* papel, QWidget* pai) {
    auto* l = rotulo(texto, papel, pai);
    // Without this, QLabel guesses the format and would render text that looks like HTML as
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// Nests two layouts: the outer one fills the page with the scroll area, the inner one holds the
// content. Callers add their widgets to the returned inner layout. The page must not have a layout
// yet, since Qt refuses a second one.
PaginaRolavel paginaRolavel(QWidget* pagina, int espacamento) {
    using namespace medidas;
    pagina->setProperty("papel", "pagina");
    auto* fora = new QVBoxLayout(pagina);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea(pagina);
    // Lets the content widget follow the width of the viewport; otherwise it would stay at its own
    // size.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    fora->addWidget(rolagem);
    auto* conteudo = new QWidget(rolagem);
    conteudo->setProperty("papel", "pagina");
    rolagem->setWidget(conteudo);
    auto* l = new QVBoxLayout(conteudo);
    l->setContentsMargins(esp32, esp24, esp32, esp16);
    l->setSpacing(espacamento);
    return {rolagem, conteudo, l};
}

void configurarTabelaEditavel(QTableView* tabela, QAbstractItemModel* modelo, QAbstractItemDelegate* delegado,
                              int alturaLinha) {
    tabela->setModel(modelo);
    tabela->setItemDelegate(delegado);
    tabela->setSelectionBehavior(QAbstractItemView::SelectItems);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    // Tab leaves the table for the next control instead of walking through the cells.
    tabela->setTabKeyNavigation(false);
    tabela->setWordWrap(false);
    tabela->verticalHeader()->hide();
    // Fixed rows skip measuring the contents, so every row keeps alturaLinha.
    tabela->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabela->verticalHeader()->setDefaultSectionSize(alturaLinha);
}

QPushButton* botao(const QString& texto, const char* tipo, QWidget* pai) {
    auto* b = new QPushButton(texto, pai);
    if (tipo) b->setProperty("tipo", tipo);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Style sheet rules that select on a dynamic property are not re-evaluated when it changes. Call
// this after setting one on a widget already shown.
void repolir(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

Carregando::Carregando(int lado, QWidget* pai) : QWidget(pai), lado_(lado) {
    setFixedSize(lado, lado);
    setAccessibleName(QStringLiteral("Carregando"));
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms each make a full turn in 720 ms.
        angulo_ = (angulo_ + 30) % 360;
        update();
    });
}

void Carregando::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor cor = palette().color(QPalette::WindowText);
    // On a primary button the spinner takes the colour meant for text over the accent; elsewhere
    // it follows the palette.
    if (auto* b = qobject_cast<QPushButton*>(parentWidget()); b && b->property("tipo") == "primario")
        cor = tokensAtuais().textoSobreAcento;
    QPen pen(cor, std::max(2, lado_ / 8), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Inset by the pen width so the stroke isn't cut at the widget's edge.
    QRectF r = QRectF(rect()).adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    // Qt counts arc angles in sixteenths of a degree, counterclockwise; the negated start makes
    // the 270-degree arc turn clockwise.
    p.drawArc(r, -angulo_ * 16, 270 * 16);
}

void ocupar(QPushButton* b, bool ocupado) {
    auto* c = b->findChild<Carregando*>(QString(), Qt::FindDirectChildrenOnly);
    if (ocupado) {
        if (!c) c = new Carregando(medidas::icone16, b);
        // The label waits in a property of the button itself, so the release needs nothing from
        // the caller.
        b->setProperty("rotuloGuardado", b->text());
        b->setText(QString());
        c->move((b->width() - c->width()) / 2, (b->height() - c->height()) / 2);
        c->show();
        // If the button had the focus, Qt moves it on at this point; RastroFoco records that, so a
        // dialog opened next can return to this button.
        b->setEnabled(false);
    } else {
        if (c) c->deleteLater();
        // Releasing a button that was never busy finds no stored label and keeps its text.
        if (b->property("rotuloGuardado").isValid()) b->setText(b->property("rotuloGuardado").toString());
        // An invalid QVariant removes the dynamic property, so the isValid test above fails until
        // the button is busy again.
        b->setProperty("rotuloGuardado", QVariant());
        b->setEnabled(true);
    }
}

// The filter is a child of the target and is destroyed along with it.
void arrastarJanela(QWidget* alvo) { alvo->installEventFilter(new Arrasto(alvo)); }

void minimizarJanela(QWidget* w) { w->window()->showMinimized(); }

void alternarMaximizar(QWidget* w) {
    QWidget* j = w->window();
    if (j->isMaximized()) j->showNormal();
    else j->showMaximized();
}

void encerrarAplicacao(QWidget* w) {
    // A janela decide antes: com uma importação em andamento, ela pergunta e recusa o fechamento.
    if (!w->window()->close()) return;
    // Ends the event loop explicitly, even if other windows remain open after this one has closed.
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

BotoesJanela::BotoesJanela(bool comMaximizar, QWidget* pai) : QWidget(pai) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(medidas::esp2);
    auto novo = [&](const QString& nome) {
        auto* b = new QToolButton(this);
        b->setAccessibleName(nome);
        b->setToolTip(nome);
        b->setIconSize(QSize(medidas::icone16, medidas::icone16));
        b->setFixedSize(medidas::larguraBotaoJanela, medidas::alturaBotaoJanela);
        // Reachable with Tab, but a click doesn't take the focus away from the control in use.
        b->setFocusPolicy(Qt::TabFocus);
        l->addWidget(b);
        return b;
    };
    minimizar_ = novo(QStringLiteral("Minimizar"));
    connect(minimizar_, &QToolButton::clicked, this, [this] { minimizarJanela(this); });
    // Created only on request, which is why recolorir tests maximizar_ before using it.
    if (comMaximizar) {
        maximizar_ = novo(QStringLiteral("Maximizar"));
        connect(maximizar_, &QToolButton::clicked, this, [this] { alternarMaximizar(this); });
    }
    fechar_ = novo(QStringLiteral("Fechar"));
    fechar_->setProperty("tipo", "fechar");
    connect(fechar_, &QToolButton::clicked, this, [this] { encerrarAplicacao(this); });
    recolorir();
    // The icons are drawn in a fixed colour, so they have to be made again when a theme is
    // applied.
    if (temaAtual()) connect(temaAtual(), &GerenciadorTema::aplicado, this, &BotoesJanela::recolorir);
}

void BotoesJanela::recolorir() {
    QColor cor = tokensAtuais().tx2;
    minimizar_->setIcon(icone(Icone::minimizar, cor));
    if (maximizar_) maximizar_->setIcon(icone(window()->isMaximized() ? Icone::restaurar : Icone::maximizar, cor));
    fechar_->setIcon(icone(Icone::fechar, cor));
}

Alerta::Alerta(QWidget* pai) : QFrame(pai) {
    setProperty("papel", "alerta");
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
    l->setSpacing(medidas::esp8);
    icone_ = new QLabel(this);
    icone_->setFixedSize(medidas::icone18, medidas::icone18);
    texto_ = new QLabel(this);
    texto_->setTextFormat(Qt::PlainText);  // mensagens trazem texto de arquivos e do servidor
    texto_->setWordWrap(true);
    texto_->setAccessibleName(QStringLiteral("Erro"));
    l->addWidget(icone_, 0, Qt::AlignTop);
    l->addWidget(texto_, 1);
    hide();
}

void Alerta::mostrar(const QString& texto) {
    texto_->setText(texto);
    // The pixmap is made on each call, with the theme colour and pixel ratio of that moment.
    icone_->setPixmap(icone(Icone::alerta, tokensAtuais().erroCor).pixmap(QSize(medidas::icone18, medidas::icone18), devicePixelRatioF()));
    // An empty text hides the alert, so callers clear it with mostrar(QString()).
    setVisible(!texto.isEmpty());
}

QString Alerta::texto() const { return texto_->text(); }

namespace {

// Quem perdeu o foco por ter sido desabilitado (o botão que fica ocupado ao
// abrir um diálogo) e quem o recebeu no lugar: o Qt passa o foco ao próximo
// da cadeia, e a sobreposição aberta em seguida deve voltar ao desabilitado.
class RastroFoco : public QObject {
public:
    // Created on first use and owned by the application, so a QApplication must already exist.
    // Focus changes before that first call are not seen.
    static RastroFoco& instancia() {
        static auto* r = [] {
            auto* novo = new RastroFoco(qApp);
            qApp->installEventFilter(novo);
            return novo;
        }();
        return *r;
    }
    // O desabilitado, se `agora` é quem ficou com o foco dele.
    QWidget* desabilitadoAntes(QWidget* agora) const {
        return desabilitado_ && substituto_ == agora ? desabilitado_.data() : nullptr;
    }

protected:
    // Relies on Qt moving the focus before it sends EnabledChange. Disabling focused button B with
    // C next gives FocusOut on B (saiu_), FocusIn on C (entrou_), then EnabledChange on B, which
    // stores B as disabled and C as its substitute. It only observes: every path returns false.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;  // o estilo também recebe os eventos de foco
        switch (e->type()) {
            case QEvent::FocusOut:
                saiu_ = static_cast<QWidget*>(o);
                entrou_ = nullptr;
                desabilitado_ = nullptr;
                break;
            case QEvent::FocusIn:
                // Only the first widget focused after a FocusOut counts as the substitute.
                if (!entrou_) entrou_ = static_cast<QWidget*>(o);
                break;
            case QEvent::EnabledChange:
                if (o == saiu_ && !saiu_->isEnabled()) {
                    desabilitado_ = saiu_;
                    substituto_ = entrou_;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    using QObject::QObject;
    // QPointer turns null when its widget is destroyed, so a remembered widget can't dangle.
    QPointer<QWidget> saiu_, entrou_, desabilitado_, substituto_;
};

Sobreposicao* sobreposicaoDe(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* s = qobject_cast<Sobreposicao*>(w)) return s;
    return nullptr;
}

// Windows pass even with a NoFocus policy, because the focus may have been on the window itself.
bool recebeFoco(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->isWindow() || w->focusPolicy() != Qt::NoFocus);
}

}  // namespace

Sobreposicao::Sobreposicao(QWidget* janela, int largura) : QWidget(janela) {
    setAttribute(Qt::WA_StyledBackground, false);
    painel_ = new QFrame(this);
    painel_->setProperty("papel", "flutuante");
    painel_->setFixedWidth(largura);
    corpo_ = new QVBoxLayout(painel_);
    corpo_->setContentsMargins(medidas::esp20, medidas::esp16, medidas::esp20, medidas::esp16);
    corpo_->setSpacing(medidas::esp12);
    // The overlay is not in a layout, so it watches the window to follow its size.
    janela->installEventFilter(this);
    // Starts the tracking now, so that a button disabled before the first abrir is already
    // noticed.
    RastroFoco::instancia();
    hide();
}

void Sobreposicao::abrir() {
    // The return target is captured only when going from hidden to visible. Calling abrir on an
    // open overlay just resizes, raises and centres it again.
    if (!isVisible()) {
        QWidget* f = QApplication::focusWidget();
        if (QWidget* d = RastroFoco::instancia().desabilitadoAntes(f)) f = d;
        // With no focused widget, or one inside this overlay, the window becomes the return
        // target.
        focoAntes_ = f && !isAncestorOf(f) ? f : parentWidget();
        // Opening again cancels a return still pending from the previous close, which would
        // otherwise compete with the new target.
        if (focoPendente_) focoPendente_->removeEventFilter(this);
        focoPendente_ = nullptr;
    }
    setGeometry(parentWidget()->rect());
    raise();
    // Os avisos ficam por cima de qualquer camada.
    if (auto* avisos = parentWidget()->findChild<Notificacoes*>(QString(), Qt::FindDirectChildrenOnly))
        if (avisos->isVisible()) avisos->raise();
    show();
    painel_->adjustSize();
    // A quarter of the free height goes above the panel, with at least 48 px. Height 800 with a
    // 300 panel gives 125; 500 with 400 gives 25, raised to 48.
    painel_->move((width() - painel_->width()) / 2, std::max(48, (height() - painel_->height()) / 4));
}


void Sobreposicao::fechar() {
    if (!isVisible()) return;
    // O foco só volta se estava aqui: outra sobreposição aberta por cima fica com ele.
    QWidget* antes = QApplication::focusWidget();
    // Must be worked out before hide, which moves the focus. No focus at all, or focus on the
    // window itself, also counts as being here.
    const bool focoAqui = !antes || antes == this || isAncestorOf(antes) || antes == parentWidget();
    hide();
    // O hide levou o foco ao próximo da cadeia (o primeiro botão da barra).
    if (focoAqui) devolverFoco();
    // Emitted after the focus is settled, so a handler that opens something else isn't overridden
    // by the return.
    emit fechada();
}

void Sobreposicao::devolverFoco() {
    QWidget* alvo = focoAntes_;
    // Aberta de dentro de outra sobreposição que já fechou (a paleta, um
    // diálogo que passou a vez): o foco vai para quem abriu aquela.
    for (Sobreposicao* s = alvo ? sobreposicaoDe(alvo) : nullptr; s && s != this && !s->isVisible();
         s = alvo ? sobreposicaoDe(alvo) : nullptr)
        alvo = s->focoAntes_;
    if (alvo && recebeFoco(alvo)) {
        alvo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Sem ninguém para receber agora, a janela fica com o foco (sem anel em
    // controle nenhum); quem abriu, se só estava ocupado, o recebe ao voltar.
    parentWidget()->setFocus(Qt::OtherFocusReason);
    // The window is left out because its filter also serves the resizing and must not be removed
    // with the pending one.
    if (alvo && alvo != parentWidget()) {
        focoPendente_ = alvo;
        alvo->installEventFilter(this);
    }
}

void Sobreposicao::mousePressEvent(QMouseEvent* e) {
    if (fechavel_ && !painel_->geometry().contains(e->position().toPoint())) fechar();
}

void Sobreposicao::keyPressEvent(QKeyEvent* e) {
    // Escape is consumed even when the overlay can't be closed, so it doesn't travel on to the
    // parent.
    if (e->key() == Qt::Key_Escape) {
        if (fechavel_) fechar();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Sobreposicao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, tokensAtuais().escuro ? 140 : 90));
}

// Serves two watched objects: the widget waiting to get the focus back, and the window whose
// resizing the overlay follows. It returns false so both still handle their own events.
bool Sobreposicao::eventFilter(QObject* o, QEvent* e) {
    if (focoPendente_ && o == focoPendente_ && (e->type() == QEvent::EnabledChange || e->type() == QEvent::Show)) {
        // Deferred until the current event is done, then checked afresh, since the target may have
        // been destroyed, disabled again or hidden meanwhile.
        QTimer::singleShot(0, this, [this] {
            QWidget* alvo = focoPendente_;
            // Still unable to take the focus: the filter stays installed and the next change tries
            // again.
            if (!alvo || !recebeFoco(alvo)) return;
            alvo->removeEventFilter(this);
            focoPendente_ = nullptr;
            QWidget* f = QApplication::focusWidget();
            // The focus is returned only if the overlay is closed and nobody else has taken it.
            if (!isVisible() && (!f || f == parentWidget())) alvo->setFocus(Qt::OtherFocusReason);
        });
    }
    if (o == parentWidget() && e->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        painel_->move((width() - painel_->width()) / 2, std::max(48, (height() - painel_->height()) / 4));
    }
    return false;
}

Notificacoes::Notificacoes(QWidget* janela) : QWidget(janela) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    pilha_ = new QVBoxLayout(this);
    pilha_->setContentsMargins(0, 0, 0, 0);
    pilha_->setSpacing(medidas::esp8);
    janela->installEventFilter(this);
    hide();
}

// Shows a notice at the end of the stack. One with the same text and type as a notice already
// there isn't added: that notice gains a count, a fresh deadline and the last place. Otherwise the
// oldest ones leave until there is room below kMaximoVisiveis.
void Notificacoes::notificar(const QString& texto, TipoAviso tipo) {
    const char* papel = tipo == TipoAviso::success ? "aviso-success"
                        : tipo == TipoAviso::error ? "aviso-error" : "aviso-info";
    for (int i = 0; i < pilha_->count(); ++i) {
        QFrame* igual = avisoNaPilha(i);
        if (!igual || igual->property("papel").toString() != QLatin1String(papel) ||
            igual->findChild<QLabel*>("texto")->text() != texto)
            continue;
        const int vezes = igual->property("vezes").toInt() + 1;
        igual->setProperty("vezes", vezes);
        auto* contagem = igual->findChild<QLabel*>("contagem");
        contagem->setText(QStringLiteral("%1x").arg(vezes));
        contagem->setAccessibleName(QStringLiteral("Repetido %1 vezes").arg(vezes));
        contagem->show();
        // Starting a running timer begins its full interval again.
        igual->findChild<QTimer*>()->start();
        pilha_->removeWidget(igual);  // vai para o fim, com o mais novo
        pilha_->addWidget(igual);
        igual->show();
        raise();
        reposicionar();
        return;
    }
    while (pilha_->count() >= kMaximoVisiveis) tirar(avisoNaPilha(0));

    auto* aviso = new QFrame(this);
    aviso->setProperty("papel", papel);
    aviso->setProperty("vezes", 1);
    aviso->setFixedWidth(medidas::larguraAviso);
    aviso->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(aviso);
    l->setContentsMargins(medidas::esp12, medidas::esp10, medidas::esp12, medidas::esp10);
    auto* t = new QLabel(aviso);
    t->setObjectName("texto");
    t->setTextFormat(Qt::PlainText);  // o texto pode vir de arquivos e do servidor
    t->setText(texto);
    t->setWordWrap(true);
    l->addWidget(t, 1);
    auto* contagem = rotulo(QString(), "secundario", aviso);
    contagem->setObjectName("contagem");
    contagem->hide();
    l->addWidget(contagem, 0, Qt::AlignTop);
    // QLabel ignores plain clicks, so a press on the text reaches the frame and its filter as
    // well.
    aviso->installEventFilter(this);
    pilha_->addWidget(aviso);
    aviso->show();  // já agora, para a altura da pilha contar com ele
    auto* prazo = new QTimer(aviso);
    prazo->setSingleShot(true);
    prazo->setInterval(kDuracaoMs);
    // The timer belongs to the notice, so it can't fire for one already destroyed.
    connect(prazo, &QTimer::timeout, this, [this, aviso] { tirar(aviso); });
    prazo->start();
    show();
    raise();
    reposicionar();
}

QFrame* Notificacoes::avisoNaPilha(int i) const {
    auto* item = pilha_->itemAt(i);
    return item ? qobject_cast<QFrame*>(item->widget()) : nullptr;
}

void Notificacoes::tirar(QFrame* aviso) {
    if (!aviso) return;
    // Leaves the layout at once, so pilha_->count() is already right for the loop in notificar
    // that makes room.
    pilha_->removeWidget(aviso);
    aviso->hide();
    // Deletion is deferred because the call may come from the notice's own timer or mouse event.
    aviso->deleteLater();
    QTimer::singleShot(0, this, &Notificacoes::reposicionar);
}

void Notificacoes::limpar() {
    while (pilha_->count() > 0) {
        // takeAt hands over the layout item but doesn't delete its widget, so both are deleted
        // here.
        QLayoutItem* item = pilha_->takeAt(0);
        delete item->widget();
        delete item;
    }
    reposicionar();
}

QStringList Notificacoes::textos() const {
    QStringList r;
    for (int i = 0; i < pilha_->count(); ++i)
        if (QFrame* f = avisoNaPilha(i)) r << f->findChild<QLabel*>("texto")->text();
    return r;
}

int Notificacoes::repeticoes(const QString& texto) const {
    for (int i = 0; i < pilha_->count(); ++i)
        if (QFrame* f = avisoNaPilha(i); f && f->findChild<QLabel*>("texto")->text() == texto)
            return f->property("vezes").toInt();
    return 0;
}

bool Notificacoes::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) reposicionar();
    if (o != parentWidget() && e->type() == QEvent::MouseButtonPress) {
        tirar(qobject_cast<QFrame*>(o));
        // Consumes the click that dismissed the notice.
        return true;
    }
    return false;
}

void Notificacoes::reposicionar() {
    if (pilha_->count() == 0) {
        hide();
        return;
    }
    // Os textos quebram em linhas: a altura vem da largura fixa dos avisos.
    pilha_->activate();
    const int largura = pilha_->sizeHint().width();
    // Wrapped text makes the height depend on the width, so it is asked for at the final width;
    // sizeHint alone serves when nothing wraps.
    resize(largura, pilha_->hasHeightForWidth() ? pilha_->totalHeightForWidth(largura) : pilha_->sizeHint().height());
    QWidget* j = parentWidget();
    // Keeps 16 px from the bottom right corner: a 320x100 stack in a 1000x700 window goes to (664,
    // 584).
    move(j->width() - width() - 16, j->height() - height() - 16);
    raise();
}

Avatar::Avatar(int lado, QWidget* pai) : QWidget(pai), lado_(lado) { setFixedSize(lado, lado); }

void Avatar::definir(const QString& iniciais) {
    iniciais_ = iniciais;
    update();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tokensAtuais().acentoSuave);
    p.drawEllipse(rect());
    QFont f = font();
    // Initials take two fifths of the side, with a floor of 10 px: side 40 gives 16, side 20 gives
    // 8 and is raised to 10.
    f.setPixelSize(std::max(10, lado_ * 2 / 5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(tokensAtuais().tx1);
    p.drawText(rect(), Qt::AlignCenter, iniciais_);
}
