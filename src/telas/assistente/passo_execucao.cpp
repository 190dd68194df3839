/*
 * Builds the page that starts and follows the sending of an import, then offers the report, the
 * retry and the undo. Each stage has its own panel, all created up front with empty labels for
 * values known only at run time. Starting works from the assistant's state; most later actions
 * look up the job with jobDoAssistente at the moment they are used and do nothing without one.
 * Changes in the execution adapter arrive at aoMudarExecucao, and changes in the assistant at
 * atualizar. The file dialogs come from the assistant adapter, and the report export goes through
 * historico_.
 */
#include "telas/assistente/passo_execucao.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

#include "catalogo/consulta.hpp"
#include "importacao/relatorio.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/assistente/modelo_erros_execucao.hpp"
#include "telas/confirmacao.hpp"
#include "telas/tema.hpp"

namespace {

QFrame* caixa(const char* papel, QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    return f;
}

// Returns only the value label, which is what changes later; the card around it belongs to pai.
// The equal stretch of 1 gives the cards in a row the same share of the width.
QLabel* metrica(QHBoxLayout* linha, const QString& nome, QWidget* pai) {
    auto* c = caixa("cartao", pai);
    auto* lc = new QVBoxLayout(c);
    lc->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
    lc->addWidget(rotulo(nome, "rotulo", c));
    auto* valor = rotulo(QStringLiteral("0"), "metrica", c);
    valor->setAccessibleName(nome);
    lc->addWidget(valor);
    linha->addWidget(c, 1);
    return valor;
}

// The accessible name is copied once, so code that later changes the button's text must update
// that name too.
QPushButton* acao(const QString& texto, const char* tipo, QWidget* pai) {
    auto* b = botao(texto, tipo, pai);
    b->setAccessibleName(texto);
    return b;
}

}  // namespace

PassoExecucao::PassoExecucao(AdaptadorAssistente* assistente, AdaptadorExecucao* execucao,
                             AdaptadorHistorico* historico, QWidget* pai)
    : QWidget(pai), assistente_(assistente), execucao_(execucao), historico_(historico) {
    using namespace medidas;
    // The widgets below take conteudo as parent and go into l, so they scroll together. A widget
    // parented directly to the page would stay outside the scrolled content.
    auto [rolagem, conteudo, l] = paginaRolavel(this, esp12);

    // Cabeça: títulos à esquerda, as ações do envio à direita.
    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(esp4);
    titulo = rotulo(QString(), "titulo", conteudo);
    // A QLabel guesses its format by default and would render text that looks like HTML as markup.
    // Labels such as this one, filled at run time, are fixed to plain text so the content appears
    // literally.
    titulo->setTextFormat(Qt::PlainText);
    subtitulo = rotulo(QString(), "secundario", conteudo);
    subtitulo->setTextFormat(Qt::PlainText);
    titulos->addWidget(titulo);
    titulos->addWidget(subtitulo);
    cabeca->addLayout(titulos, 1);
    iniciar = acao(QStringLiteral("Iniciar importação"), "primario", conteudo);
    continuarEnvio = acao(QStringLiteral("Continuar envio"), "primario", conteudo);
    pausar = acao(QStringLiteral("Pausar"), "secundario", conteudo);
    cancelar = acao(QStringLiteral("Cancelar"), "secundario", conteudo);
    retomar = acao(QStringLiteral("Retomar"), "primario", conteudo);
    // The list order is the order on screen. Hidden buttons take no room in the layout, so those
    // in use stay together on the right of the titles.
    for (auto* b : {iniciar, continuarEnvio, pausar, cancelar, retomar}) cabeca->addWidget(b, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    semSimulacao = caixa("aviso-alerta", conteudo);
    auto* ls = new QHBoxLayout(semSimulacao);
    ls->setContentsMargins(esp16, esp12, esp16, esp12);
    auto* textoSem = rotulo(QStringLiteral("Rode a simulação antes de executar. É ela que mostra o que será gravado."),
                            nullptr, semSimulacao);
    textoSem->setWordWrap(true);
    ls->addWidget(textoSem, 1);
    l->addWidget(semSimulacao);

    resumo = caixa("painel", conteudo);
    resumo->setAccessibleName(QStringLiteral("Resumo do que vai acontecer"));
    auto* lr = new QVBoxLayout(resumo);
    lr->setContentsMargins(esp16, esp12, esp16, esp12);
    lr->setSpacing(esp8);
    lr->addWidget(rotulo(QStringLiteral("Resumo do que vai acontecer"), "secao", resumo));
    auto* metricas = new QHBoxLayout;
    metricas->setSpacing(esp12);
    registrosGravar = metrica(metricas, QStringLiteral("Registros a gravar"), resumo);
    puladas = metrica(metricas, QStringLiteral("Serão puladas (erro)"), resumo);
    repetidas = metrica(metricas, QStringLiteral("Repetidas ou filtradas"), resumo);
    lr->addLayout(metricas);
    linhaRegras = rotulo(QString(), "secundario", resumo);
    linhaRegras->setTextFormat(Qt::PlainText);
    linhaRegras->setWordWrap(true);
    lr->addWidget(linhaRegras);
    l->addWidget(resumo);

    preparando = caixa("painel", conteudo);
    preparando->setAccessibleName(QStringLiteral("Preparando"));
    auto* lp = new QVBoxLayout(preparando);
    lp->setContentsMargins(esp16, esp12, esp16, esp12);
    lp->setSpacing(esp8);
    auto* cabecaPreparo = new QHBoxLayout;
    cabecaPreparo->addWidget(new Carregando(medidas::icone16, preparando));
    cabecaPreparo->addWidget(rotulo(QStringLiteral("Preparando"), "secao", preparando));
    cabecaPreparo->addStretch(1);
    lp->addLayout(cabecaPreparo);
    lp->addWidget(rotulo(QStringLiteral("processando e salvando o estado de cada linha"), "secundario", preparando));
    barraPreparo = new QProgressBar(preparando);
    barraPreparo->setAccessibleName(QStringLiteral("Progresso da preparação"));
    // The bar shows no text of its own; the label added below it carries the wording.
    barraPreparo->setTextVisible(false);
    lp->addWidget(barraPreparo);
    linhasPreparadas = rotulo(QString(), "secundario", preparando);
    lp->addWidget(linhasPreparadas);
    l->addWidget(preparando);

    progresso = caixa("painel", conteudo);
    auto* lg = new QVBoxLayout(progresso);
    lg->setContentsMargins(esp16, esp12, esp16, esp12);
    lg->setSpacing(esp8);
    auto* cabecaProgresso = new QHBoxLayout;
    tituloProgresso = rotulo(QString(), "secao", progresso);
    percentual = rotulo(QString(), "subtitulo", progresso);
    percentual->setAccessibleName(QStringLiteral("Porcentagem enviada"));
    cabecaProgresso->addWidget(tituloProgresso, 1);
    cabecaProgresso->addWidget(percentual);
    lg->addLayout(cabecaProgresso);
    barra = new BarraEnvio(progresso);
    lg->addWidget(barra);
    auto* rodapeProgresso = new QHBoxLayout;
    rodapeProgresso->setSpacing(esp16);
    contagens = rotulo(QString(), nullptr, progresso);
    contagens->setTextFormat(Qt::PlainText);
    contagens->setAccessibleName(QStringLiteral("Contagens do envio"));
    taxa = rotulo(QString(), "secundario", progresso);
    restam = rotulo(QString(), "secundario", progresso);
    // The stretch of 1 gives the counts the spare width and pushes the rate and the remaining time
    // to the right edge.
    rodapeProgresso->addWidget(contagens, 1);
    rodapeProgresso->addWidget(taxa);
    rodapeProgresso->addWidget(restam);
    lg->addLayout(rodapeProgresso);
    motivoPausa = rotulo(QString(), "erroTexto", progresso);
    motivoPausa->setTextFormat(Qt::PlainText);
    // The reason can be a long sentence, so it wraps instead of forcing the page wider.
    motivoPausa->setWordWrap(true);
    lg->addWidget(motivoPausa);
    l->addWidget(progresso);

    desfazendo = caixa("painel", conteudo);
    desfazendo->setAccessibleName(QStringLiteral("Desfazendo a importação"));
    auto* ld = new QVBoxLayout(desfazendo);
    ld->setContentsMargins(esp16, esp12, esp16, esp12);
    ld->addWidget(rotulo(QStringLiteral("Desfazendo a importação"), "secao", desfazendo));
    barraDesfazer = new QProgressBar(desfazendo);
    barraDesfazer->setAccessibleName(QStringLiteral("Progresso do rollback"));
    barraDesfazer->setTextVisible(false);
    ld->addWidget(barraDesfazer);
    registrosDesfeitos = rotulo(QString(), "secundario", desfazendo);
    ld->addWidget(registrosDesfeitos);
    l->addWidget(desfazendo);

    semErros = rotulo(QString(), "ok", conteudo);
    semErros->setTextFormat(Qt::PlainText);
    l->addWidget(semErros);

    adicionada = caixa("aviso-caixa-info", conteudo);
    auto* la = new QHBoxLayout(adicionada);
    la->setContentsMargins(esp16, esp12, esp16, esp12);
    textoAdicionada = rotulo(QString(), nullptr, adicionada);
    // Unlike the page's plain-text labels, this one is parsed as HTML: a < or & in the text set
    // here counts as markup unless it is escaped first.
    textoAdicionada->setTextFormat(Qt::RichText);
    textoAdicionada->setWordWrap(true);
    la->addWidget(textoAdicionada, 1);
    l->addWidget(adicionada);

    auto* acoesFim = new QHBoxLayout;
    acoesFim->setSpacing(esp8);
    exportarRelatorio = acao(QStringLiteral("Exportar relatório"), "secundario", conteudo);
    reprocessar = acao(QStringLiteral("Reprocessar só os erros"), "secundario", conteudo);
    reenviarCorrigida = acao(QStringLiteral("Reenviar planilha corrigida"), "secundario", conteudo);
    reenviarCorrigida->setToolTip(QStringLiteral(
        "Escolha o relatório de erros com a aba Corrigir preenchida: as linhas corrigidas voltam para a fila."));
    desfazer = acao(QStringLiteral("Desfazer importação"), "secundario", conteudo);
    novaImportacao = acao(QStringLiteral("Nova importação"), nullptr, conteudo);
    for (auto* b : {exportarRelatorio, reprocessar, reenviarCorrigida, desfazer}) acoesFim->addWidget(b);
    // The stretch separates the actions on this import, at the left, from starting a new one, at
    // the far right.
    acoesFim->addStretch(1);
    acoesFim->addWidget(novaImportacao);
    l->addLayout(acoesFim);

    tituloErros = rotulo(QString(), "secao", conteudo);
    l->addWidget(tituloErros);
    // setModel does not take ownership, so the model is made a child of the page, which frees it.
    modeloErros = new ModeloErrosExecucao(this);
    tabelaErros = new QTableView(conteudo);
    tabelaErros->setModel(modeloErros);
    tabelaErros->setAccessibleName(QStringLiteral("Erros mais recentes"));
    tabelaErros->verticalHeader()->hide();
    tabelaErros->horizontalHeader()->setStretchLastSection(true);
    tabelaErros->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tabelaErros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelaErros->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelaErros->setShowGrid(false);
    // Without wrapping, each error stays on one line and long text ends in an ellipsis. The last
    // column stretches to show as much of it as fits.
    tabelaErros->setWordWrap(false);
    tabelaErros->setTextElideMode(Qt::ElideRight);
    // Has to come after setModel: a header with no sections ignores a width.
    tabelaErros->setColumnWidth(0, 80);
    tabelaErros->setMinimumHeight(alturaTabelaMax);
    // A lista de erros ocupa o resto da página; sem ela, o espaço sobra embaixo.
    l->addWidget(tabelaErros, 1);
    // A spacer with factor 0 gets no extra space while the table, with factor 1, is visible. Once
    // the table is hidden, the spacer takes the slack and keeps the content at the top.
    l->addStretch(0);

    // window() is evaluated now, so it gives the top-level widget the page sits in at
    // construction, or the page itself if it was created without a parent.
    confirmarDesfazer = new Confirmacao(
        window(), QStringLiteral("Desfazer importação"),
        QStringLiteral("Isto vai EXCLUIR do sistema todos os registros criados por esta importação. Deseja continuar?"),
        QStringLiteral("Desfazer"));

    // The origin and the pending flag are stored before the call, so a mudou emitted during it
    // already finds them set. If the adapter is not busy on return, no start is under way and the
    // flag is cleared. The final atualizar redraws the page in both cases.
    connect(iniciar, &QPushButton::clicked, this, [this] {
        origemInicio_ = assistente_->estado().origem;
        inicioPendente_ = true;
        execucao_->iniciarDoAssistente(assistente_->estado());
        if (!execucao_->ocupado()) inicioPendente_ = false;
        atualizar();
    });
    connect(continuarEnvio, &QPushButton::clicked, this, [this] {
        if (auto j = jobDoAssistente()) execucao_->continuar(*j);
    });
    // Does the same as continuarEnvio; the two buttons differ only in their label. Both resume the
    // job through continuar.
    connect(retomar, &QPushButton::clicked, this, [this] {
        if (auto j = jobDoAssistente()) execucao_->continuar(*j);
    });
    // Pausing and cancelling carry no job: they go straight to the execution adapter, which is
    // left to know what is running.
    connect(pausar, &QPushButton::clicked, execucao_, &AdaptadorExecucao::pausar);
    connect(cancelar, &QPushButton::clicked, execucao_, &AdaptadorExecucao::cancelar);
    connect(reprocessar, &QPushButton::clicked, this, [this] {
        if (auto j = jobDoAssistente()) execucao_->reprocessar(*j);
    });
    // The click only opens the question; the undo runs from confirmada alone. The job is looked up
    // at that point, not at the click, so it is the one current when the user confirms.
    connect(desfazer, &QPushButton::clicked, confirmarDesfazer, &Confirmacao::perguntar);
    connect(confirmarDesfazer, &Confirmacao::confirmada, this, [this] {
        if (auto j = jobDoAssistente()) execucao_->desfazer(*j);
    });
    connect(exportarRelatorio, &QPushButton::clicked, this, &PassoExecucao::exportar);
    connect(reenviarCorrigida, &QPushButton::clicked, this, &PassoExecucao::escolherCorrigida);
    connect(novaImportacao, &QPushButton::clicked, this, &PassoExecucao::novaImportacaoPedida);
    connect(execucao_, &AdaptadorExecucao::mudou, this, &PassoExecucao::aoMudarExecucao);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoExecucao::atualizar);
    // The signals report later changes only, so the first state is drawn by hand.
    atualizar();
}

// Focus goes to the first button in this list that can be used: with iniciar, continuarEnvio and
// retomar hidden, pausar wins over novaImportacao. cancelar and desfazer are left out, so Enter on
// arrival does not trigger them. isVisible is true only when the parents are shown too, so call
// this after the page appears; earlier, the focus falls on the page itself.
void PassoExecucao::mostrado() {
    for (QPushButton* b : {iniciar, continuarEnvio, retomar, pausar, novaImportacao})
        if (b->isVisible() && b->isEnabled()) {
            b->setFocus();
            return;
        }
    setFocus();
}

// Both guards come before the dialog, so the user is not asked for a path that could not be used.
// historico_ may be null, and then nothing happens.
void PassoExecucao::exportar() {
    const auto job = jobDoAssistente();
    if (!job || !historico_) return;
    const QString nome = QString::fromStdString(nomeRelatorioExecucao(*job));
    const QString caminho = assistente_->dialogos().salvarArquivo(window(), QStringLiteral("Exportar relatório"), nome,
                                                                 QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (caminho.isEmpty()) return;
    // The result comes through a callback, which therefore captures only this and none of the
    // local variables. Success and failure both end in a notice, the failure with the error's own
    // message.
    historico_->exportar(this, *job, false, caminho, [this](Resultado<void> r) {
        if (r) emit avisar(QStringLiteral("Relatório salvo"), TipoAviso::success);
        else emit avisar(QString::fromStdString(r.error().mensagem), TipoAviso::error);
    });
}

// The job is read before the dialog opens, so the corrected sheet goes to the import that was
// current at the click, even if the state changes while the user is choosing. An empty path means
// the dialog was cancelled, and nothing is sent.
void PassoExecucao::escolherCorrigida() {
    const auto job = jobDoAssistente();
    if (!job) return;
    const QString caminho = assistente_->dialogos().abrirArquivo(window(), QStringLiteral("Reenviar planilha corrigida"),
                                                                 QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (!caminho.isEmpty()) execucao_->reenviarCorrigida(*job, caminho);
}
