/*
 * Shows the outcome of a simulation and, where the rules call for it, a comparison with the
 * records on the server. The buttons hand the work to the adapter, whose simulacaoMudou and mudou
 * signals run atualizar. That method refreshes the buttons every time but refills the results only
 * when the simulation differs from mostrada_, the one on screen. The comparison has its own life
 * cycle, so it is refreshed on each pass and uses a generation number to know when to reload its
 * table. atualizarPrevia reads mostrada_ and the chosen sample line to show the JSON.
 */
#include "telas/assistente/passo_simulacao.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

#include "comum/numero_texto.hpp"
#include "importacao/configuracao_regras.hpp"
#include "telas/assistente/textos_simulacao.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {

// Caps the entries of the line selector, whatever the size of the sample: 200 sample lines still
// give 30 entries plus the prompt.
constexpr int kLinhasPrevia = 30;
constexpr int kLinhasTabelaVisiveis = 8;

// Returns the frame and passes its layout out through corpo, so the caller can fill it or replace
// the margins, as the empty-state panel does.
QFrame* painel(QWidget* pai, QVBoxLayout*& corpo) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", "cartao");
    corpo = new QVBoxLayout(f);
    corpo->setContentsMargins(esp16, esp12, esp16, esp12);
    corpo->setSpacing(esp8);
    return f;
}

// The title is optional and fixed. The body label leaves through texto, empty, for the caller to
// fill then or on a later refresh.
QFrame* caixa(const char* papel, QWidget* pai, QLabel*& texto, const QString& titulo = {}) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    l->setSpacing(esp4);
    if (!titulo.isEmpty()) l->addWidget(textoPuro(titulo, "secao", f));
    texto = textoPuro(QString(), nullptr, f);
    l->addWidget(texto);
    return f;
}

PassoSimulacao::Metrica metrica(const QString& nome, QWidget* pai, QHBoxLayout* linha) {
    using namespace medidas;
    auto* c = new QFrame(pai);
    c->setProperty("papel", "cartao");
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    l->setSpacing(esp4);
    auto* n = rotulo(nome, "rotulo", c);
    n->setWordWrap(true);
    l->addWidget(n);
    auto* v = rotulo(QStringLiteral("0"), "metrica", c);
    // On its own the label would be announced as a bare number, so it carries the name of the
    // metric.
    v->setAccessibleName(nome);
    l->addWidget(v);
    linha->addWidget(c, 1);
    // The order has to match the members of Metrica: card, name label, value label.
    return {c, n, v};
}

void definirMetrica(PassoSimulacao::Metrica& m, std::int64_t valor) {
    m.valor->setText(qtexto(formatarInteiroBr(valor)));
}

QTableView* tabela(QAbstractItemModel* modelo, const QString& nome, QWidget* pai) {
    auto* t = new QTableView(pai);
    t->setAccessibleName(nome);
    t->setModel(modelo);
    // setItemDelegate does not take ownership, so the delegate gets the table as its parent and is
    // destroyed with it.
    t->setItemDelegate(new DelegadoChips(t));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking through its cells; the arrow
    // keys still move inside.
    t->setTabKeyNavigation(false);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one fixed height. ajustarAltura depends on this, since it multiplies the row
    // count by the default section size.
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(t->font()).height() + medidas::esp16);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return t;
}

// A tabela na altura das suas linhas (no máximo kLinhasTabelaVisiveis; depois rola).
void ajustarAltura(QTableView* t) {
    // Three rows give a height for three, twenty give a height for eight, and an empty model
    // leaves just the header.
    const int linhas = std::min(t->model()->rowCount(), kLinhasTabelaVisiveis);
    const int altura = t->horizontalHeader()->sizeHint().height() + linhas * t->verticalHeader()->defaultSectionSize() +
                       2 * t->frameWidth() + 2;
    t->setFixedHeight(altura);
}

}  // namespace

PassoSimulacao::PassoSimulacao(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    auto [rolagem, conteudo, l] = paginaRolavel(this, esp16);

    // Título e ações.
    auto* topo = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(esp4);
    titulo = rotulo(QStringLiteral("Simulação"), "titulo", conteudo);
    subtitulo = rotulo(QStringLiteral("Processa o arquivo inteiro sem gravar nada, para você conferir antes"),
                       "secundario", conteudo);
    subtitulo->setWordWrap(true);
    textos->addWidget(titulo);
    textos->addWidget(subtitulo);
    topo->addLayout(textos, 1);
    exportarErros = botao(QStringLiteral("Exportar erros"), nullptr, conteudo);
    exportarErros->setAccessibleName(QStringLiteral("Exportar erros"));
    exportarErros->setToolTip(QStringLiteral("Salva as linhas com erro numa planilha, para corrigir e importar de novo"));
    topo->addWidget(exportarErros, 0, Qt::AlignTop);
    // Starts hidden; atualizar shows it while a simulation is running.
    girando = new Carregando(20, conteudo);
    girando->hide();
    topo->addWidget(girando, 0, Qt::AlignVCenter);
    simular = botao(QStringLiteral("Iniciar simulação"), "primario", conteudo);
    simular->setAccessibleName(QStringLiteral("Iniciar simulação"));
    topo->addWidget(simular, 0, Qt::AlignTop);
    l->addLayout(topo);

    // Sem simulação.
    QVBoxLayout* cv = nullptr;
    vazio = painel(conteudo, cv);
    cv->setContentsMargins(esp24, esp24, esp24, esp24);
    cv->addWidget(rotulo(QStringLiteral("Nada simulado ainda"), "subtitulo", vazio));
    cv->addWidget(textoPuro(
        QStringLiteral("A simulação é obrigatória antes de executar: ela mostra exatamente o que seria gravado."),
        "secundario", vazio));
    l->addWidget(vazio);

    // Holds everything that needs a simulation, so a single setVisible in atualizar shows or hides
    // it all.
    resultado = new QWidget(conteudo);
    auto* lr = new QVBoxLayout(resultado);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(esp16);
    l->addWidget(resultado);
    l->addStretch(1);

    // Métricas.
    auto* linhaMetricas = new QHBoxLayout;
    linhaMetricas->setSpacing(esp12);
    prontas = metrica(QStringLiteral("Prontas para importar"), resultado, linhaMetricas);
    comAviso = metrica(QStringLiteral("Com aviso"), resultado, linhaMetricas);
    comErro = metrica(QStringLiteral("Com erro"), resultado, linhaMetricas);
    repetidas = metrica(QStringLiteral("Repetidas no arquivo"), resultado, linhaMetricas);
    descartadas = metrica(QStringLiteral("Descartadas por filtro"), resultado, linhaMetricas);
    corrigidos = metrica(QStringLiteral("Valores corrigidos"), resultado, linhaMetricas);
    analisadas = metrica(QStringLiteral("Linhas analisadas"), resultado, linhaMetricas);
    lr->addLayout(linhaMetricas);

    // The alerts have a container of their own, which lets mostrarAlertas empty its layout without
    // touching the neighbouring sections.
    alertas = new QWidget(resultado);
    auto* la = new QVBoxLayout(alertas);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(esp8);
    lr->addWidget(alertas);

    caixaSemVinculo = caixa("aviso-alerta", resultado, textoSemVinculo, QStringLiteral("Valores sem vínculo definido"));
    lr->addWidget(caixaSemVinculo);

    // Problemas.
    QVBoxLayout* cp = nullptr;
    painelProblemas = painel(resultado, cp);
    tituloProblemas = textoPuro(QString(), "secao", painelProblemas);
    cp->addWidget(tituloProblemas);
    modeloProblemas = new ModeloGruposProblema(this);
    tabelaProblemas = tabela(modeloProblemas, QStringLiteral("Problemas encontrados"), painelProblemas);
    tabelaProblemas->horizontalHeader()->resizeSection(ModeloGruposProblema::campo, 160);
    tabelaProblemas->horizontalHeader()->resizeSection(ModeloGruposProblema::ocorrencias, 250);
    tabelaProblemas->horizontalHeader()->resizeSection(ModeloGruposProblema::mensagem, 300);
    tabelaProblemas->horizontalHeader()->resizeSection(ModeloGruposProblema::exemplos, 220);
    cp->addWidget(tabelaProblemas);
    lr->addWidget(painelProblemas);
    // The text of this box never changes, so its label stays a local and just the frame is kept
    // for showing and hiding.
    QLabel* sucesso = nullptr;
    caixaSemProblemas = caixa("aviso-caixa-ok", resultado, sucesso);
    sucesso->setText(QStringLiteral("Nenhum problema encontrado. Tudo pronto para importar."));
    lr->addWidget(caixaSemProblemas);

    // Correções.
    QVBoxLayout* cc = nullptr;
    painelCorrecoes = painel(resultado, cc);
    tituloCorrecoes = textoPuro(QString(), "secao", painelCorrecoes);
    cc->addWidget(tituloCorrecoes);
    modeloCorrecoes = new ModeloCorrecoes(this);
    tabelaCorrecoes = tabela(modeloCorrecoes, QStringLiteral("Correções aplicadas automaticamente"), painelCorrecoes);
    tabelaCorrecoes->horizontalHeader()->resizeSection(ModeloCorrecoes::campo, 200);
    tabelaCorrecoes->horizontalHeader()->resizeSection(ModeloCorrecoes::linhas, 90);
    cc->addWidget(tabelaCorrecoes);
    lr->addWidget(painelCorrecoes);

    // Comparação com os registros existentes.
    QVBoxLayout* cm = nullptr;
    painelComparacao = painel(resultado, cm);
    auto* topoComparacao = new QHBoxLayout;
    topoComparacao->addWidget(textoPuro(QStringLiteral("O que muda nos registros existentes"), "secao", painelComparacao), 1);
    conferir = botao(QStringLiteral("Conferir agora"), nullptr, painelComparacao);
    conferir->setAccessibleName(QStringLiteral("Conferir agora"));
    topoComparacao->addWidget(conferir, 0, Qt::AlignTop);
    cm->addLayout(topoComparacao);
    textoAntesConferir = textoPuro(
        QStringLiteral("Antes de sobrescrever, veja campo a campo o que a planilha mudaria em cada registro que já está "
                       "no sistema. Nada é gravado nesta conferência."),
        "secundario", painelComparacao);
    cm->addWidget(textoAntesConferir);
    erroComparacao = textoPuro(QString(), "erroTexto", painelComparacao);
    cm->addWidget(erroComparacao);
    metricasComparacao = new QWidget(painelComparacao);
    auto* lmc = new QHBoxLayout(metricasComparacao);
    lmc->setContentsMargins(0, 0, 0, 0);
    lmc->setSpacing(esp12);
    existentes = metrica(QStringLiteral("Já existem no sistema"), metricasComparacao, lmc);
    mudariam = metrica(QStringLiteral("Registros que mudariam"), metricasComparacao, lmc);
    iguais = metrica(QStringLiteral("Já iguais (nada a fazer)"), metricasComparacao, lmc);
    comparados = metrica(QStringLiteral("Registros comparados"), metricasComparacao, lmc);
    cm->addWidget(metricasComparacao);
    textoAmostraComparada = textoPuro(QString(), "secundario", painelComparacao);
    cm->addWidget(textoAmostraComparada);
    instrucaoGrava = rotulo(QStringLiteral("Desmarque um campo para que ele <b>não</b> sobrescreva o que está no "
                                           "sistema. O que ficar marcado é o que a execução vai gravar."),
                            "secundario", painelComparacao);
    instrucaoGrava->setTextFormat(Qt::RichText);  // texto fixo nosso: só o "não" em negrito
    instrucaoGrava->setWordWrap(true);
    cm->addWidget(instrucaoGrava);
    // The ticks are not owned here: the first function asks the current rules whether a field is
    // written, and the second passes a toggle to the adapter. The rules remain the single source
    // for what the execution writes.
    modeloMudancas = new ModeloMudancas(
        [this](const std::string& campo) { return gravaNaAtualizacao(assistente_->estado().regras, campo); },
        [this](const std::string& campo) { assistente_->alternarGrava(campo); }, this);
    tabelaMudancas = tabela(modeloMudancas, QStringLiteral("Campos que mudariam"), painelComparacao);
    // Replaces the row selection set by tabela, so that a single cell, such as the tick of a
    // field, can be selected.
    tabelaMudancas->setSelectionBehavior(QAbstractItemView::SelectItems);
    tabelaMudancas->horizontalHeader()->resizeSection(ModeloMudancas::grava, 70);
    tabelaMudancas->horizontalHeader()->resizeSection(ModeloMudancas::campo, 200);
    tabelaMudancas->horizontalHeader()->resizeSection(ModeloMudancas::registros, 90);
    cm->addWidget(tabelaMudancas);
    textoGravados = textoPuro(QString(), "secundario", painelComparacao);
    cm->addWidget(textoGravados);
    textoSemMudancas = textoPuro(QString(), "secundario", painelComparacao);
    cm->addWidget(textoSemMudancas);
    lr->addWidget(painelComparacao);

    // O que será enviado.
    QVBoxLayout* ce = nullptr;
    painelPrevia = painel(resultado, ce);
    ce->addWidget(textoPuro(QStringLiteral("O que será enviado"), "secao", painelPrevia));
    escolhaLinha = new QComboBox(painelPrevia);
    escolhaLinha->setAccessibleName(QStringLiteral("Linha da amostra"));
    escolhaLinha->setMinimumContentsLength(24);
    // The width follows the minimum of 24 characters instead of the longest entry, so a long line
    // label does not stretch the selector.
    escolhaLinha->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ce->addWidget(escolhaLinha, 0, Qt::AlignLeft);
    textoSemLinha = textoPuro(
        QStringLiteral("Escolha uma linha para ver exatamente o JSON que seria enviado ao servidor."), "secundario",
        painelPrevia);
    ce->addWidget(textoSemLinha);
    payload = new QPlainTextEdit(painelPrevia);
    payload->setReadOnly(true);
    payload->setAccessibleName(QStringLiteral("JSON que seria enviado"));
    payload->setTabChangesFocus(true);
    // Without wrapping, each line of the JSON stays whole and its indentation remains readable;
    // long lines scroll sideways.
    payload->setLineWrapMode(QPlainTextEdit::NoWrap);
    payload->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    payload->setMinimumHeight(alturaTabelaMax);
    ce->addWidget(payload);
    lr->addWidget(painelPrevia);

    // The buttons call the adapter directly and expect no return value: progress and results come
    // back through the signals connected below.
    connect(simular, &QPushButton::clicked, assistente_, &AdaptadorAssistente::simular);
    connect(conferir, &QPushButton::clicked, assistente_, &AdaptadorAssistente::conferir);
    connect(exportarErros, &QPushButton::clicked, this, [this] { assistente_->exportarErrosSimulacao(window()); });
    // This signal also fires for changes made by code, which is why atualizarResultado blocks it
    // while refilling the selector.
    connect(escolhaLinha, &QComboBox::currentIndexChanged, this, &PassoSimulacao::atualizarPrevia);
    connect(assistente_, &AdaptadorAssistente::simulacaoMudou, this, &PassoSimulacao::atualizar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoSimulacao::atualizar);
    // Puts the widgets in line with the current state, since the signals report only later
    // changes. It touches nearly all of them, so it has to stay last.
    atualizar();
}

void PassoSimulacao::mostrado() { simular->setFocus(); }

void PassoSimulacao::atualizar() {
    const auto& e = assistente_->estado();
    const bool rodando = assistente_->simulando();
    // Null means there is no simulation, and this one pointer chooses between the notice and the
    // results.
    const auto sim = e.simulacao ? e.simulacao->resultado : nullptr;
    const QString rotuloBotao = qtexto(textoBotaoSimular(sim != nullptr, rodando, assistente_->percentualSimulado()));
    simular->setText(rotuloBotao);
    simular->setAccessibleName(rotuloBotao);
    // O botão some do Tab enquanto roda; quem estava nele volta a ele no fim.
    if (rodando && simular->hasFocus()) focoNoBotao_ = true;
    // Must come after the focus test above, because disabling the button takes the focus away from
    // it. Starting also requires both a destination and a source.
    simular->setEnabled(!rodando && e.destino && e.origem);
    girando->setVisible(rodando);
    if (!rodando && focoNoBotao_) {
        // Cleared before the visibility test, so a run that ends while another page is open does
        // not pull the focus back at some later refresh.
        focoNoBotao_ = false;
        if (isVisible() && simular->isEnabled()) simular->setFocus();
    }
    exportarErros->setVisible(sim && sim->comErro > 0);
    vazio->setVisible(!sim);
    resultado->setVisible(sim != nullptr);
    // Compares the simulation object, not its contents. A signal that brings the same one skips
    // the refill, which keeps the chosen sample line and the tables as the user left them.
    if (sim != mostrada_) {
        // Stored before atualizarResultado runs, because that ends in atualizarPrevia, which reads
        // the sample from mostrada_.
        mostrada_ = sim;
        modeloProblemas->definir(sim);
        modeloCorrecoes->definir(sim);
        if (sim) atualizarResultado(*sim);
    }
    // Outside the test above on purpose: the comparison also depends on the rules and on the
    // server check, which can change while the simulation stays the same.
    if (sim) atualizarComparacao();
}

void PassoSimulacao::atualizarResultado(const Simulacao& s) {
    definirMetrica(prontas, s.validas);
    definirMetrica(comAviso, s.comAviso);
    definirMetrica(comErro, s.comErro);
    definirMetrica(repetidas, s.duplicadasNoArquivo);
    definirMetrica(descartadas, s.ignoradas);
    definirMetrica(corrigidos, s.totalCorrecoes);
    // This card disappears at zero, unlike the other metrics, which show 0.
    corrigidos.cartao->setVisible(s.totalCorrecoes > 0);
    definirMetrica(analisadas, s.total);
    // The name of this metric includes the duration of the run, so both the caption and the
    // accessible name are renewed with each result.
    const QString analisadasEm = qtexto(rotuloLinhasAnalisadas(s.duracaoMs));
    analisadas.nome->setText(analisadasEm);
    analisadas.valor->setAccessibleName(analisadasEm);

    mostrarAlertas(s);

    const Destino* destino = assistente_->estado().destino;
    QStringList pendentes;
    // A pending item needs at least one value and a destination to describe it; if none qualifies,
    // the whole box is hidden.
    for (const auto& p : s.lookupsPendentes)
        if (destino && !p.valores.empty()) pendentes << qtexto(linhaSemVinculo(p, *destino));
    caixaSemVinculo->setVisible(!pendentes.isEmpty());
    if (!pendentes.isEmpty())
        textoSemVinculo->setText(pendentes.join('\n') + QStringLiteral("\nVolte ao passo De → Para para relacioná-los."));

    // The problem table and the success box exclude each other: one group is enough to replace the
    // message with the table.
    painelProblemas->setVisible(!s.grupos.empty());
    caixaSemProblemas->setVisible(s.grupos.empty());
    tituloProblemas->setText(qtexto(::tituloProblemas(s.grupos.size())));
    // Reads the row count from the model, so the model must already hold the new simulation;
    // atualizar loads it before calling this method.
    ajustarAltura(tabelaProblemas);

    painelCorrecoes->setVisible(s.totalCorrecoes > 0);
    tituloCorrecoes->setText(qtexto(::tituloCorrecoes(s.totalCorrecoes, s.linhasCorrigidas)));
    ajustarAltura(tabelaCorrecoes);

    // Clearing and refilling would otherwise fire atualizarPrevia on a half-filled list. With the
    // signal blocked, the explicit call at the end refreshes the preview once.
    QSignalBlocker bloqueio(escolhaLinha);
    escolhaLinha->clear();
    // The prompt is added without data, and atualizarPrevia takes that as no line chosen.
    escolhaLinha->addItem(QStringLiteral("Escolha uma linha…"));
    // The data of each entry is its index in the sample. It is not the position in the combo,
    // which is one ahead because of the prompt: entry 1 carries index 0.
    for (std::size_t i = 0; i < s.amostra.size() && i < static_cast<std::size_t>(kLinhasPrevia); ++i)
        escolhaLinha->addItem(qtexto(rotuloLinhaAmostra(s.amostra[i])), static_cast<int>(i));
    escolhaLinha->setCurrentIndex(0);
    atualizarPrevia();
}

void PassoSimulacao::mostrarAlertas(const Simulacao& s) {
    // The cast relies on the constructor giving this container a QVBoxLayout; changing the layout
    // type there means changing it here.
    auto* l = static_cast<QVBoxLayout*>(alertas->layout());
    // A layout item does not own its widget, so both are deleted. takeAt returns null once the
    // layout is empty, which ends the loop.
    while (auto* item = l->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& a : s.alertas) {
        QLabel* detalhe = nullptr;
        auto* c = caixa(a.tipo == "obrigatorio_sem_coluna" ? "aviso-caixa-erro" : "aviso-alerta", alertas, detalhe,
                        qtexto(a.mensagem));
        detalhe->setText(qtexto(a.detalhe.value_or("")));
        // A missing or empty detail hides the label, leaving a box with its title alone.
        detalhe->setVisible(a.detalhe.has_value() && !a.detalhe->empty());
        l->addWidget(c);
    }
    alertas->setVisible(!s.alertas.empty());
}

void PassoSimulacao::atualizarComparacao() {
    const auto& e = assistente_->estado();
    // The destination is tested first because mostraComparacao receives it dereferenced. When the
    // comparison does not apply, the panel is hidden and the rest is left as it was.
    const bool mostra = e.destino && mostraComparacao(*e.destino, e.regras);
    painelComparacao->setVisible(mostra);
    if (!mostra) return;
    // Three states follow from this pointer: null means nothing was checked yet and the
    // introduction shows; an object with conferido false shows its notice; with conferido true the
    // metrics appear.
    const ConferenciaServidor* c = assistente_->conferencia();
    const bool rodando = assistente_->conferindo();
    const QString rotuloBotao = qtexto(textoBotaoConferir(c != nullptr, rodando));
    conferir->setText(rotuloBotao);
    conferir->setAccessibleName(rotuloBotao);
    conferir->setEnabled(!rodando);
    erroComparacao->setText(assistente_->erroConferencia());
    erroComparacao->setVisible(!assistente_->erroConferencia().isEmpty());
    textoAntesConferir->setVisible(!c);

    const bool conferido = c && c->conferido;
    // comparados may be absent even after a check, and then counts as 0.
    const std::int64_t nComparados = conferido ? c->comparados.value_or(0) : 0;
    metricasComparacao->setVisible(conferido);
    if (c && !c->conferido) {
        textoSemMudancas->setText(qtexto(c->aviso.value_or("")));
        textoSemMudancas->setVisible(true);
    }
    if (conferido) {
        definirMetrica(existentes, c->existentes);
        definirMetrica(mudariam, c->mudariam);
        // The equal records are not counted separately but derived: with 50 compared and 12 that
        // would change, 38 are already equal.
        definirMetrica(iguais, nComparados - c->mudariam);
        definirMetrica(comparados, nComparados);
        // The :: selects the free function, since a member label has the same name; the same goes
        // for textoSemMudancas below.
        const auto amostra = ::textoAmostraComparada(c->existentes, nComparados);
        textoAmostraComparada->setText(qtexto(amostra.value_or("")));
        textoAmostraComparada->setVisible(amostra.has_value());
        textoSemMudancas->setText(qtexto(::textoSemMudancas(c->existentes)));
        // The sentence about nothing changing takes the place of the table, so it appears exactly
        // when the list of changes is empty.
        textoSemMudancas->setVisible(c->mudancas.empty());
    } else {
        textoAmostraComparada->hide();
        // Hidden only when no check exists; after one that could not compare, this label holds the
        // notice set above and must stay visible.
        if (!c) textoSemMudancas->hide();
    }
    const bool comMudancas = conferido && !c->mudancas.empty();
    instrucaoGrava->setVisible(comMudancas);
    tabelaMudancas->setVisible(comMudancas);
    textoGravados->setVisible(comMudancas);
    // Reloads the rows for a new generation, or when there are changes to show and the table is
    // still empty. In other cases remarcar keeps the rows and renews the ticks, so toggling a
    // field does not rebuild the table.
    if (assistente_->geracaoConferencia() != conferenciaMostrada_ || (comMudancas && modeloMudancas->rowCount() == 0)) {
        conferenciaMostrada_ = assistente_->geracaoConferencia();
        // Without changes an empty list is loaded, which clears rows left by an earlier check.
        modeloMudancas->definir(comMudancas ? c->mudancas : std::vector<ResumoMudanca>{});
        ajustarAltura(tabelaMudancas);
    } else {
        modeloMudancas->remarcar();
    }
    if (comMudancas && e.destino)
        textoGravados->setText(QStringLiteral("Na execução: %1.").arg(qtexto(textoCamposGravados(e.regras, *e.destino))));
}

void PassoSimulacao::atualizarPrevia() {
    const QVariant v = escolhaLinha->currentData();
    const auto& sim = mostrada_;
    // The range test ties the stored index to the sample now on screen. It also covers the prompt,
    // whose data is invalid, and the absence of a simulation, so the access to amostra below
    // happens only with a valid line.
    const bool escolhida = sim && v.isValid() && v.toInt() >= 0 && v.toInt() < static_cast<int>(sim->amostra.size());
    textoSemLinha->setVisible(!escolhida);
    payload->setVisible(escolhida);
    // With no line chosen the box is emptied as well as hidden, so JSON from a previous simulation
    // does not linger in it.
    payload->setPlainText(escolhida ? qtexto(jsonDoPayload(sim->amostra[static_cast<std::size_t>(v.toInt())].payload))
                                    : QString());
}
