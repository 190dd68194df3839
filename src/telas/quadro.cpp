/*
 * Assembles the main frame: a bar with sections, badges, search and user menu above a stack of
 * pages. Navigation goes through irPara, which matches button and page by position and loads the
 * section being entered. Requests to start a new import go through pedirNovaImportacao, which asks
 * first if a send is being prepared or run, and then carries out the action it was given. The
 * execution adapter's signals update the badges, and ajustarBarra refits the bar when a badge
 * appears or vanishes or the window is resized.
 */
#include "telas/quadro.hpp"

#include <QGridLayout>
#include <QLocale>
#include <QHBoxLayout>
#include <QMenu>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "catalogo/consulta.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/passo_execucao.hpp"
#include "telas/confirmacao.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/adaptador_conciliacao.hpp"
#include "telas/conciliacao/tela_conciliacao.hpp"
#include "telas/tela_historico.hpp"
#include "telas/tela_inicio.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/controle_atualizacao.hpp"
#include "telas/dialogo_configuracoes.hpp"
#include "telas/exibicao.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tema.hpp"


// The position in this array is a contract: irPara uses it as the page index, and the constructor
// places the badges by positions 1 and 3. Moving a section means moving its addWidget call and
// those indexes as well.
const std::array<SecaoQuadro, 5>& secoesQuadro() {
    static const std::array<SecaoQuadro, 5> s{{{"inicio", "Início", Icone::inicio},
                                                {"importar", "Importar dados", Icone::importar},
                                                {"conciliacao", "Conciliação", Icone::conciliacao},
                                                {"historico", "Histórico", Icone::historico},
                                                {"diagnostico", "Diagnóstico", Icone::diagnostico}}};
    return s;
}

// Adapters are created before the pages that receive them, and the pages are added in the order of
// secoesQuadro. The session may be absent, in which case the tenant name stays empty and the user
// is shown as "Usuário".
Quadro::Quadro(AdaptadorSessao* sessao, AdaptadorDiagnostico* adaptadorDiagnostico, AdaptadorArmazenamento* armazenamento,
               ControleAtualizacao* atualizacao, const Catalogo& catalogo, QWidget* pai)
    : QWidget(pai), sessao_(sessao), armazenamento_(armazenamento) {
    setProperty("papel", "pagina");
    setAttribute(Qt::WA_StyledBackground);
    // Lets a click on an empty area take the focus away from a text field.
    setFocusPolicy(Qt::ClickFocus);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* barra = new QFrame(this);
    barra->setProperty("papel", "barra");
    barra->setFixedHeight(medidas::alturaBarra);
    auto* lb = new QHBoxLayout(barra);
    lb->setContentsMargins(medidas::esp16, 0, medidas::esp8, 0);
    lb->setSpacing(2);
    marca_ = new MarcaNominativa(medidas::alturaMarca, barra);
    lb->addWidget(marca_);
    lb->addSpacing(medidas::esp8);
    auto* sep = new QFrame(barra);
    sep->setProperty("papel", "separador");
    sep->setFixedSize(1, 24);
    lb->addWidget(sep);
    lb->addSpacing(medidas::esp8);
    const auto& s = sessao_->sessao();
    tenant = rotulo(s ? qtexto(campoTexto(s->tenant, "name")) : QString(), "secundario", barra);
    // A starting limit only; ajustarBarra replaces it according to the space available.
    tenant->setMaximumWidth(150);
    tenant->setObjectName("tenant");
    lb->addWidget(tenant);
    lb->addSpacing(medidas::esp8);
    for (const auto& secao : secoesQuadro()) {
        auto* b = botao(QString::fromUtf8(secao.rotulo), "secao", barra);
        b->setCheckable(true);
        // O clique não deixa anel de foco numa seção que deixou de ser a atual.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(QString::fromUtf8(secao.rotulo));
        b->setToolTip(QString::fromUtf8(secao.rotulo));
        b->setIconSize(QSize(medidas::icone16, medidas::icone16));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QString chave = QString::fromLatin1(secao.chave);
        connect(b, &QPushButton::clicked, this, [this, chave] { irPara(chave); });
        lb->addWidget(b);
        botoesSecao_.push_back(b);
    }
    // As interrompidas, ao lado do "Histórico" (por cima, o número cobria o rótulo).
    selo = rotulo(QString(), "selo", barra);
    // Position 3 is "historico". The place is looked up in the layout rather than counted, because
    // separators and spacings take up positions too.
    lb->insertWidget(lb->indexOf(botoesSecao_[3]) + 1, selo, 0, Qt::AlignVCenter);
    selo->setAlignment(Qt::AlignCenter);
    selo->setAccessibleName(QStringLiteral("Execuções interrompidas"));
    // Stays hidden until contarInterrompidas receives a number above zero.
    selo->hide();
    // O envio segue fora do passo e da seção: o selo ao lado do "Importar dados"
    // o mostra. Fica no arranjo da barra (não por cima do rótulo, que ele
    // cobriria) e com a largura de "100%", para a barra não mexer a cada passo.
    seloExecucao = rotulo(QString(), "selo", barra);
    seloExecucao->setAlignment(Qt::AlignCenter);
    seloExecucao->setText(QStringLiteral("100%"));
    seloExecucao->setFixedWidth(seloExecucao->sizeHint().width());
    // Position 1 is "importar". Asking the layout again keeps this right although the other badge
    // was already inserted.
    lb->insertWidget(lb->indexOf(botoesSecao_[1]) + 1, seloExecucao, 0, Qt::AlignVCenter);
    seloExecucao->setAccessibleName(QStringLiteral("Importação em andamento"));
    // Hiding comes after the width is fixed from "100%"; mostrarExecucao shows the badge while the
    // adapter is busy.
    seloExecucao->hide();
    auto* meio = new QWidget(barra);
    // Keeps a strip to drag the window by even when the bar is tight; with stretch 1 it also takes
    // the spare width and pushes search and user to the right.
    meio->setMinimumWidth(8);
    arrastarJanela(barra);
    arrastarJanela(meio);
    lb->addWidget(meio, 1);
    busca = botao(QStringLiteral("Buscar destino ou ação"), "busca", barra);
    busca->setAccessibleName(QStringLiteral("Buscar destino ou ação"));
    busca->setIconSize(QSize(medidas::icone16, medidas::icone16));
    auto* lbusca = new QHBoxLayout(busca);
    lbusca->setContentsMargins(0, 0, 8, 0);
    lbusca->addStretch(1);
#ifdef Q_OS_MACOS
    atalho_ = rotulo(QStringLiteral("⌘K"), "tecla", busca);
#else
    atalho_ = rotulo(QStringLiteral("Ctrl+K"), "tecla", busca);
#endif
    lbusca->addWidget(atalho_);
    lb->addWidget(busca);
    lb->addSpacing(4);
    usuario = botao(QString(), "fantasma", barra);
    usuario->setObjectName("usuario");
    usuario->setIconSize(QSize(26, 26));
    lb->addWidget(usuario);
    lb->addSpacing(4);
    lb->addWidget(new BotoesJanela(true, barra));
    raiz->addWidget(barra);

    paginas_ = new QStackedWidget(this);
    paginas_->setObjectName("paginas");
    adaptadorAssistente = new AdaptadorAssistente(sessao_->clienteCompartilhado(), catalogo, this);
    adaptadorHistorico = new AdaptadorHistorico(sessao_->clienteCompartilhado(), this);
    adaptadorExecucao = new AdaptadorExecucao(sessao_, catalogo, this);
    connect(adaptadorExecucao, &AdaptadorExecucao::avisar, this, &Quadro::avisoPedido);
    // Each state change of the execution redraws the badge, whichever section is open.
    connect(adaptadorExecucao, &AdaptadorExecucao::mudou, this, &Quadro::mostrarExecucao);
    // Um envio que terminou (ou pausou) muda as interrompidas do selo.
    connect(adaptadorExecucao, &AdaptadorExecucao::terminou, this, [this] { contarInterrompidas(); });
    // A sessão vencida no meio do envio: o job ficou pausado; a entrada leva de volta a ele.
    connect(adaptadorExecucao, &AdaptadorExecucao::sessaoPerdida, sessao_, &AdaptadorSessao::sair,
            Qt::QueuedConnection);
    confirmarOutra = new Confirmacao(this, QStringLiteral("Importação em andamento"),
                                     QStringLiteral("Há uma importação em andamento: pausar e começar outra?"),
                                     QStringLiteral("Pausar e começar outra"));
    // Runs only on confirmation. The send is paused before the assistant is reset, and the stored
    // action comes last because it works on the new import.
    connect(confirmarOutra, &Confirmacao::confirmada, this, [this] {
        adaptadorExecucao->pausar();
        adaptadorAssistente->novaImportacao();
        // std::exchange empties the member before the call, so the action runs once and may itself
        // store another one.
        if (auto f = std::exchange(depoisDeOutra_, {})) f();
    });
    inicio = new TelaInicio(adaptadorHistorico, adaptadorAssistente, catalogo, paginas_);
    connect(inicio, &TelaInicio::novaImportacao, this, [this] {
        // Navigation is passed as the follow-up action, so the user stays in the current section
        // if the confirmation is declined.
        pedirNovaImportacao([this] { irPara(QStringLiteral("importar")); });
    });
    // " Retomar": os detalhes do job no histórico, continuando o envio.
    connect(inicio, &TelaInicio::abrirHistorico, this, [this](std::int64_t id) { abrirHistorico(id, true); });
    connect(inicio, &TelaInicio::abrirHistoricoTodo, this, [this] { abrirHistorico(); });
    connect(inicio, &TelaInicio::usarTemplate, this, [this](const TemplateGuardado& t) {
        // The template is captured by copy: the action may wait for the confirmation, long after
        // the signal's reference has ended. It is applied after novaImportacao, as the reset comes
        // first in both paths.
        pedirNovaImportacao([this, t] {
            adaptadorAssistente->aplicarTemplate(t);
            irPara(QStringLiteral("importar"));
        });
    });
    // This and the following addWidget calls on paginas_ set the page indexes, so they must keep
    // the order of secoesQuadro.
    paginas_->addWidget(inicio);
    assistente = new TelaAssistente(adaptadorAssistente, paginas_, adaptadorExecucao, adaptadorHistorico);
    connect(adaptadorAssistente, &AdaptadorAssistente::avisar, this, [this](const QString& texto, TipoAviso tipo) {
        emit avisoPedido(texto, tipo);
    });
    paginas_->addWidget(assistente);
    // The execution step may be null, so its signals are connected only when it exists.
    if (assistente->execucao) {
        connect(assistente->execucao, &PassoExecucao::avisar, this, &Quadro::avisoPedido);
        // No follow-up action here: the import restarts and the current section stays open.
        connect(assistente->execucao, &PassoExecucao::novaImportacaoPedida, this, [this] { pedirNovaImportacao(); });
    }
    adaptadorConciliacao = new AdaptadorConciliacao(sessao_->clienteCompartilhado(), catalogo, this);
    conciliacao = new TelaConciliacao(adaptadorConciliacao, s ? qtexto(campoTexto(s->tenant, "name")) : QString(),
                                      paginas_);
    connect(conciliacao, &TelaConciliacao::avisar, this, &Quadro::avisoPedido);
    // Uma carga nova recomeça o assistente: com um envio em andamento, pergunta antes.
    connect(conciliacao, &TelaConciliacao::adicionarCargaPedida, this, [this](std::int64_t id, const QString& nome) {
        // The id and name are copied for the same reason as the template: the action may run only
        // after the user answers.
        pedirNovaImportacao([this, id, nome] {
            adaptadorAssistente->novaImportacaoNaConciliacao(id, nome.toStdString());
            irPara(QStringLiteral("importar"));
        });
    });
    // A carga que o assistente acabou de pôr num espaço aparece na seção sem o usuário pedir.
    connect(adaptadorExecucao, &AdaptadorExecucao::cargaAdicionada, conciliacao,
            [this](std::int64_t area, std::int64_t) { conciliacao->cargaAdicionada(area); });
    paginas_->addWidget(conciliacao);
    // The dialogs are handed over as a function, so the history asks the assistant's adapter for
    // them at the moment of use.
    historico = new TelaHistorico(adaptadorHistorico, adaptadorExecucao, catalogo,
                                  [this] { return &adaptadorAssistente->dialogos(); }, paginas_);
    connect(historico, &TelaHistorico::avisar, this, &Quadro::avisoPedido);
    connect(historico, &TelaHistorico::irParaConciliacao, this, [this] { irPara(QStringLiteral("conciliacao")); });
    paginas_->addWidget(historico);
    diagnostico = new TelaDiagnostico(adaptadorDiagnostico, paginas_);
    paginas_->addWidget(diagnostico);
    raiz->addWidget(paginas_, 1);

    paleta = new PaletaComandos(catalogo, this);
    configuracoes = new DialogoConfiguracoes(this, atualizacao);
    connect(paleta, &PaletaComandos::executar, this, &Quadro::executar);
    connect(configuracoes, &DialogoConfiguracoes::sairPedido, sessao_, &AdaptadorSessao::sair);
    connect(busca, &QPushButton::clicked, this, &Quadro::abrirPaleta);
    // Ctrl+K (⌘K no Mac) em qualquer ponto da janela, antes do widget em
    // foco: um campo de texto usaria a combinação para apagar até o fim.
    qApp->installEventFilter(this);

    // Menu do usuário: cabeça com nome e e-mail, " Configurações" e " Sair".
    auto* menu = new QMenu(usuario);
    auto* cabeca = new QWidget(menu);
    auto* lc = new QVBoxLayout(cabeca);
    lc->setContentsMargins(12, 8, 12, 8);
    QString exibido = s ? qtexto(nomeExibicao(s->user)) : QStringLiteral("Usuário");
    // The label is written in HTML for the bold, so the user's name is escaped; otherwise a "<" in
    // it would be read as markup.
    auto* nomeMenu = rotulo(QStringLiteral("<b>%1</b>").arg(exibido.toHtmlEscaped()), nullptr, cabeca);
    lc->addWidget(nomeMenu);
    lc->addWidget(rotulo(s ? qtexto(campoTexto(s->user, "email")) : QString(), "apagado", cabeca));
    // A QWidgetAction is what lets an ordinary widget appear as a menu entry.
    auto* acaoCabeca = new QWidgetAction(menu);
    acaoCabeca->setDefaultWidget(cabeca);
    menu->addAction(acaoCabeca);
    menu->addSeparator();
    auto* acaoConfig = menu->addAction(icone(Icone::configuracoes, tokensAtuais().tx2), QStringLiteral(" Configurações"));
    auto* acaoSair = menu->addAction(icone(Icone::sair, tokensAtuais().tx2), QStringLiteral(" Sair"));
    connect(acaoConfig, &QAction::triggered, this, &Quadro::abrirConfiguracoes);
    connect(acaoSair, &QAction::triggered, sessao_, &AdaptadorSessao::sair);
    usuario->setMenu(menu);
    // The full name is kept as a property because ajustarBarra shortens or removes the button's
    // text and needs the original each time.
    usuario->setProperty("nomeCompleto", exibido);
    usuario->setToolTip(exibido);
    usuario->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usuario->setAccessibleName(QStringLiteral("Menu do usuário: ") + exibido);
    usuario->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; } QPushButton:focus { padding: 3px 5px; }"
                                          "QPushButton::menu-indicator { width: 0; }"));
    // Must be set before recolorir, which reads the initials to draw the avatar.
    usuario->setProperty("iniciais", qtexto(iniciais(exibido.toStdString())));

    // Called directly for the first drawing; the signal connected next covers later theme changes.
    recolorir();
    if (temaAtual()) connect(temaAtual(), &GerenciadorTema::aplicado, this, &Quadro::recolorir);
    irPara(QStringLiteral("inicio"));
}

QWidget* Quadro::marcador(const QString& titulo, const QString& texto) {
    auto* w = new QWidget;
    w->setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(32, 28, 32, 28);
    l->setSpacing(8);
    l->addWidget(rotulo(titulo, "titulo", w));
    auto* t = rotulo(texto, "secundario", w);
    t->setWordWrap(true);
    l->addWidget(t);
    l->addStretch(1);
    return w;
}

// The key must be one of those in secoesQuadro. Entering a section loads its data, while asking
// for the current one again does not reload it.
void Quadro::irPara(const QString& secao) {
    const auto& secoes = secoesQuadro();
    for (std::size_t i = 0; i < secoes.size(); ++i) {
        bool ativa = secao == QLatin1String(secoes[i].chave);
        // Set for each button, the current one included: the buttons are checkable, so clicking
        // the active section would otherwise leave it unchecked.
        botoesSecao_[i]->setChecked(ativa);
        if (ativa) paginas_->setCurrentIndex(static_cast<int>(i));
    }
    // Compared before secao_ is overwritten; afterwards the two would be equal and no section
    // would load.
    bool mudou = secao != secao_;
    secao_ = secao;
    // A disponibilidade dos módulos é perguntada uma vez, na primeira visita.
    if (secao == QLatin1String("importar") && !disponibilidadePedida_) {
        // Marked before the request, so later visits do not repeat it, whatever the result.
        disponibilidadePedida_ = true;
        adaptadorAssistente->buscarDisponibilidade();
    }
    if (secao == QLatin1String("diagnostico") && mudou) diagnostico->verificar();
    if (secao == QLatin1String("historico") && mudou) historico->abrir();
    if (secao == QLatin1String("inicio") && mudou) inicio->carregar();
    if (secao == QLatin1String("conciliacao") && mudou) conciliacao->abrir();
    // Each change of section is also a chance to refresh the interrupted count.
    if (mudou) contarInterrompidas();
}

// Without a session there is no tenant to count for, and the badge keeps its state. Otherwise the
// badge changes only when the callback delivers the number.
void Quadro::contarInterrompidas() {
    const auto& sessao = sessao_->sessao();
    if (!sessao) return;
    armazenamento_->contarInterrompidos(this, tenantIdDe(*sessao), [this](int n) {
        selo->setText(QString::number(n));
        selo->setMinimumWidth(medidas::icone16);
        // isVisibleTo ignores whether the window itself is showing, which isVisible would not. The
        // bar is refitted only when the badge appears or vanishes: going from 2 to 3 changes the
        // text alone, from 1 to 0 hides it.
        if (selo->isVisibleTo(this) != (n > 0)) {
            selo->setVisible(n > 0);
            ajustarBarra();  // o selo ocupa lugar na barra
        }
        // Emitted for each count received, even if the number has not changed.
        emit contagemAtualizada(n);
    });
}

// Resets the assistant and then runs `depois`, which may be empty. Only the preparing and
// executing phases ask first; a busy adapter in another phase, such as undoing, does not. When it
// asks, nothing is reset yet, and a later request replaces the stored action.
void Quadro::pedirNovaImportacao(std::function<void()> depois) {
    const auto fase = adaptadorExecucao->estado().fase;
    if (adaptadorExecucao->ocupado() && (fase == FaseExecucao::preparando || fase == FaseExecucao::executando)) {
        depoisDeOutra_ = std::move(depois);
        confirmarOutra->perguntar();
        return;
    }
    // The reset comes before the action, so a template or a target space set by it is not wiped
    // out.
    adaptadorAssistente->novaImportacao();
    if (depois) depois();
}

// Called on each change of the execution state. The text is updated only while busy; once idle,
// the badge is just hidden.
void Quadro::mostrarExecucao() {
    const auto& e = adaptadorExecucao->estado();
    const bool rodando = adaptadorExecucao->ocupado();
    if (rodando) {
        QString texto;
        // Preparing and undoing show a symbol instead of a percentage. In the other phases the
        // number comes from the progress summary, or is 0% while there is no progress yet.
        if (e.fase == FaseExecucao::preparando) texto = QStringLiteral("…");
        else if (e.fase == FaseExecucao::desfazendo) texto = QStringLiteral("↺");
        else texto = QStringLiteral("%1%").arg(e.progresso ? percentualFeito(e.progresso->resumo) : 0);
        seloExecucao->setText(texto);
        seloExecucao->setToolTip(QStringLiteral("Importação em andamento"));
    }
    // Refits only when the badge appears or vanishes; its width is fixed, so going from 9% to 10%
    // moves nothing.
    if (seloExecucao->isVisibleTo(this) != rodando) {
        seloExecucao->setVisible(rodando);
        ajustarBarra();  // o selo ocupa lugar na barra
    }
}

// Coming from another section, irPara already opens the history without a job, and the second call
// then opens the requested one. With the history already showing, only the second call runs.
void Quadro::abrirHistorico(std::optional<std::int64_t> jobId, bool continuarEnvio) {
    irPara(QStringLiteral("historico"));
    if (jobId) historico->abrir(jobId, continuarEnvio);
}

void Quadro::abrirPaleta() { paleta->abrirPaleta(); }

// Installed on the application, so it sees the events of all its objects; returning false lets
// them go on untouched.
bool Quadro::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !isVisible()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Null for objects that are not widgets, which also receive key events. The shortcut is
    // accepted only from a widget in this same window, so a separate dialog keeps its own keys. On
    // a Mac, Qt reports the Command key as ControlModifier.
    auto* w = qobject_cast<QWidget*>(o);
    if (k->key() != Qt::Key_K || !(k->modifiers() & Qt::ControlModifier) || !w || w->window() != window())
        return false;
    abrirPaleta();
    // Consumes the key, so the focused field does not act on it as well.
    return true;
}

// The dialog is filled from the session, so without one nothing opens.
void Quadro::abrirConfiguracoes() {
    if (sessao_->sessao()) configuracoes->abrirCom(*sessao_->sessao());
}

void Quadro::executar(const ItemPaleta& item) {
    switch (item.tipo) {
        case TipoItemPaleta::novaImportacao:
            pedirNovaImportacao([this] { irPara(QStringLiteral("importar")); });
            break;
        case TipoItemPaleta::secao: irPara(qtexto(item.alvo)); break;
        case TipoItemPaleta::destino:
            // The target is looked up by name in the assistant's own catalogue. If it is not
            // found, nothing is chosen, but the import section still opens.
            if (const Destino* d = acharDestino(*adaptadorAssistente->estado().catalogo, item.alvo)) {
                // The assistant goes back to the destination step, if it is elsewhere, before the
                // choice is made there.
                if (adaptadorAssistente->estado().passo != PassoAssistente::destino)
                    adaptadorAssistente->irPara(PassoAssistente::destino);
                adaptadorAssistente->escolherDestino(d);
            }
            irPara(QStringLiteral("importar"));
            break;
    }
}

// Icons are drawn in a fixed colour, so a theme change requires making them again.
void Quadro::recolorir() {
    const Tokens& t = tokensAtuais();
    marca_->definirEscuro(t.escuro);
    const auto& secoes = secoesQuadro();
    for (std::size_t i = 0; i < secoes.size(); ++i) botoesSecao_[i]->setIcon(icone(secoes[i].icone, t.tx2));
    busca->setIcon(icone(Icone::buscar, t.tx2));
    // Avatar: as iniciais num círculo desenhado como ícone.
    QPixmap pm(QSize(52, 52));
    // A new QPixmap has undefined contents; the transparent fill keeps the corners around the
    // circle clear.
    pm.fill(Qt::transparent);
    {
        // Drawn at 52 pixels, twice the button's icon size of 26, which leaves detail for dense
        // screens.
        Avatar a(52);
        a.definir(usuario->property("iniciais").toString());
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // square around the circle.
        a.render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    usuario->setIcon(QIcon(pm));
}

void Quadro::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The bar is fitted to the new width on each resize, so it also regains its texts when the
    // window grows.
    ajustarBarra();
}

// Quando a barra não cabe, cede nesta ordem: o nome do usuário (fica o
// avatar; o nome segue na dica e no nome acessível), o tenant longo, o rótulo
// da busca (fica o ícone e o atalho) e, por último, os nomes das seções.
void Quadro::ajustarBarra() {
    const int w = width();
    const auto& s = sessao_->sessao();
    const QString nomeTenant = s ? qtexto(campoTexto(s->tenant, "name")) : QString();
    const QString nomeUsuario = usuario->property("nomeCompleto").toString();
    QFontMetrics fm(tenant->font());
    QFontMetrics fmu(usuario->font());
    QLayout* barra = tenant->parentWidget()->layout();
    // A busca com rótulo: ícone, texto, o atalho à direita e as margens.
    const QString rotuloBusca = QStringLiteral("Buscar destino ou ação");
    // Added up by hand because the shortcut lives in a layout inside the button; as a minimum
    // width, it keeps the label from running under it.
    const int buscaInteira = QFontMetrics(busca->font()).horizontalAdvance(rotuloBusca) + busca->iconSize().width() +
                             atalho_->sizeHint().width() + medidas::esp12 + 2 * medidas::esp8 + medidas::esp4;
    // The full width of the name, up to 240 pixels, with 2 spare so that rounding does not cut it:
    // 100 gives 102, while 300 gives 240. The user's name follows the same rule up to 160.
    const int tenantInteiro = std::min(240, fm.horizontalAdvance(nomeTenant) + 2);
    const int usuarioInteiro = std::min(160, fmu.horizontalAdvance(nomeUsuario) + 2);
    // Widths in pixels; a user width of 0 leaves the avatar alone.
    struct Arranjo {
        int tenant, usuario;
        bool buscaCompacta, secoesCompactas;
    };
    // From the roomiest to the tightest. For a tenant name capped at 240, the limits run 240, 240,
    // 150, 240, 150, 110, 110: compacting the search frees room, so the tenant gets its full width
    // back before shrinking again.
    const Arranjo arranjos[] = {
        {tenantInteiro, usuarioInteiro, false, false},
        {tenantInteiro, 0, false, false},
        {std::min(tenantInteiro, 150), 0, false, false},
        {tenantInteiro, 0, true, false},
        {std::min(tenantInteiro, 150), 0, true, false},
        {std::min(tenantInteiro, 110), 0, true, false},
        {std::min(tenantInteiro, 110), 0, true, true},
    };
    const auto& secoes = secoesQuadro();
    // Applies the arrangement to the real widgets and returns how many pixels are missing: a bar
    // needing 950 in a width of 900 gives 50, and zero or less means it fits.
    auto aplicar = [&](const Arranjo& a) {
        busca->setText(a.buscaCompacta ? QString() : rotuloBusca);
        busca->setMinimumWidth(a.buscaCompacta ? 96 : buscaInteira);
        for (std::size_t i = 0; i < secoes.size(); ++i)
            botoesSecao_[i]->setText(a.secoesCompactas ? QString() : QString::fromUtf8(secoes[i].rotulo));
        // Never below 48 pixels, so some of the tenant stays readable; the text is shortened to
        // the same width.
        tenant->setMaximumWidth(std::max(48, a.tenant));
        tenant->setText(fm.elidedText(nomeTenant, Qt::ElideRight, std::max(48, a.tenant)));
        usuario->setText(a.usuario > 0 ? fmu.elidedText(nomeUsuario, Qt::ElideRight, a.usuario) : QString());
        // Discards the layout's cached sizes, so the measurement below uses the texts just set.
        barra->invalidate();
        return barra->minimumSize().width() - w;
    };
    int excesso = 0;
    // Stops at the first arrangement that fits, which is then already applied. If none does, the
    // last one stays in place and excesso holds what it still lacks.
    for (const auto& a : arranjos)
        if ((excesso = aplicar(a)) <= 0) break;
    if (excesso > 0) {
        Arranjo ultimo = arranjos[std::size(arranjos) - 1];
        // The tenant gives up what is still missing: from 110, a lack of 30 leaves 80, while a
        // lack of 100 would leave 10 and is raised to 48.
        ultimo.tenant = std::max(48, ultimo.tenant - excesso);
        aplicar(ultimo);
    }
    // The whole name stays available in the tooltip, since the label may show a shortened one.
    tenant->setToolTip(nomeTenant);
}
