/*
 * Builds the page of import rules and keeps it in step with the state held by the adapter. The
 * constructor creates and connects the widgets once; after that, user actions send changes through
 * alterarRegras or definirFiltros, and the adapter's signals run atualizar, which writes the state
 * back into the controls. That write-back must not count as an edit, so it goes through helpers
 * that block signals. What is visible or enabled is decided by vistaRegras, not by the controls
 * themselves. Without a destination or file headers the page shows a notice and the refresh stops
 * early.
 */
#include "telas/assistente/passo_regras.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "importacao/passo_regras.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {

// Hands back two things: the frame as the result and its layout through corpo. The constructor
// reuses one variable for corpo, so whatever belongs to a panel has to be added before the next
// call to painel redirects it.
QFrame* painel(const QString& titulo, QWidget* pai, QVBoxLayout*& corpo) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", "cartao");
    corpo = new QVBoxLayout(f);
    corpo->setContentsMargins(esp16, esp16, esp16, esp16);
    corpo->setSpacing(esp8);
    corpo->addWidget(rotulo(titulo, "secao", f));
    return f;
}

// Rótulo acima do controle; o controle leva o rótulo como nome acessível.
QLabel* campo(QVBoxLayout* corpo, const QString& texto, QWidget* controle) {
    auto* r = rotulo(texto, "rotulo", controle->parentWidget());
    r->setBuddy(controle);
    controle->setAccessibleName(texto);
    corpo->addSpacing(medidas::esp4);
    corpo->addWidget(r);
    corpo->addWidget(controle);
    // The label is returned so that a caller which hides the control can hide its label along with
    // it, as atualizar does for the error limit and the batch size.
    return r;
}

// Callers keep the returned label when atualizar has to change or hide it; fixed help texts are
// added and the pointer is dropped.
QLabel* ajuda(QVBoxLayout* corpo, const QString& texto, QWidget* pai) {
    auto* a = rotulo(texto, "apagado", pai);
    a->setWordWrap(true);
    corpo->addWidget(a);
    return a;
}

QFrame* caixaInfo(QVBoxLayout* corpo, QWidget* pai, QLabel*& texto) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", "aviso-caixa-info");
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    texto = rotulo(QString(), nullptr, f);
    // Plain text is forced because a QLabel otherwise guesses the format, and a message with
    // tag-like content would be rendered instead of shown as written.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    l->addWidget(texto);
    corpo->addSpacing(esp4);
    corpo->addWidget(f);
    return f;
}

// Each item stores its enum value as an int. escolher finds the item by that number and the
// handlers in the constructor cast it back, so the order of the options can change without
// touching either side.
template <class Valor>
QComboBox* seletor(const std::vector<OpcaoRegra<Valor>>& opcoes, QWidget* pai) {
    auto* c = new QComboBox(pai);
    for (const auto& o : opcoes) c->addItem(qvista(o.rotulo), static_cast<int>(o.valor));
    return c;
}

// As duas escolhas na ordem dada; o dado é o booleano.
QComboBox* simNao(std::initializer_list<std::pair<std::string_view, bool>> opcoes, QWidget* pai) {
    auto* c = new QComboBox(pai);
    for (const auto& [texto, valor] : opcoes) c->addItem(qvista(texto), valor);
    return c;
}

QSpinBox* numero(int minimo, int maximo, QWidget* pai) {
    auto* s = new QSpinBox(pai);
    s->setRange(minimo, maximo);
    s->setKeyboardTracking(false);  // vale ao sair, com Enter ou nas setas
    return s;
}

void escolher(QComboBox* c, const QVariant& v) {
    // Blocks the combo's signals while the state is written into it, so the refresh does not look
    // like a choice.
    const QSignalBlocker b(c);
    // findData gives -1 for a value that is not in the list, and the max turns that into item 0,
    // so the combo falls back to its first option instead of going blank.
    c->setCurrentIndex(std::max(0, c->findData(v)));
}

void mostrarNumero(QSpinBox* s, std::int64_t v) {
    const QSignalBlocker b(s);
    // The clamp runs in 64 bits before the cast, so a large stored value cannot wrap when narrowed
    // to int. With a range of 0 to 99999, a stored 250000 is shown as 99999, and the state keeps
    // 250000 because the signals are blocked.
    s->setValue(static_cast<int>(std::clamp<std::int64_t>(v, s->minimum(), s->maximum())));
}

}  // namespace

PassoRegras::PassoRegras(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    // The notice and the scroll area share the root layout, and atualizar shows one or the other,
    // never both.
    vazio = rotulo(QStringLiteral("Escolha o destino e o arquivo primeiro"), "titulo", this);
    vazio->setContentsMargins(esp32, esp24, esp32, esp16);
    raiz->addWidget(vazio);
    rolagem = new QScrollArea(this);
    // The content follows the width of the viewport, which is what allows the horizontal bar to be
    // off: long texts wrap instead of running out of sight.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    raiz->addWidget(rolagem, 1);
    conteudo = new QWidget(rolagem);
    conteudo->setProperty("papel", "pagina");
    rolagem->setWidget(conteudo);
    auto* l = new QVBoxLayout(conteudo);
    l->setContentsMargins(esp32, esp24, esp32, esp16);
    l->setSpacing(esp12);

    titulo = rotulo(QStringLiteral("Regras da importação"), "titulo", conteudo);
    subtitulo = rotulo(QStringLiteral("Como gravar, o que fazer com repetidos e como reagir a erros"), "secundario", conteudo);
    l->addWidget(titulo);
    l->addWidget(subtitulo);
    // Reserves a place between the subtitle and the panels, so that atualizarAlertas can add its
    // boxes later without knowing the rest of the layout.
    listaAlertas_ = new QVBoxLayout;
    listaAlertas_->setSpacing(esp8);
    l->addLayout(listaAlertas_);

    auto* grade = new QGridLayout;
    grade->setSpacing(esp16);
    l->addLayout(grade);

    // --- Modo de gravação
    QVBoxLayout* c = nullptr;
    auto* pModo = painel(QStringLiteral("Modo de gravação"), conteudo, c);
    modo = seletor(opcoesModo(), pModo);
    campo(c, QStringLiteral("O que fazer com cada linha"), modo);
    ajudaModo = ajuda(c, QString(), pModo);
    aoDuplicar = seletor(opcoesAoDuplicar(), pModo);
    campo(c, QStringLiteral("Quando o registro já existir"), aoDuplicar);
    ajudaAoDuplicar = ajuda(c, QString(), pModo);
    verificar = simNao({{kOpcoesVerificar.sim, true}, {kOpcoesVerificar.nao, false}}, pModo);
    campo(c, QStringLiteral("Conferir existentes no servidor"), verificar);
    ajuda(c, QStringLiteral("A consulta prévia é mais lenta, mas evita duplicar registros"), pModo);
    caixaIdentificacao = caixaInfo(c, pModo, textoIdentificacao);
    c->addStretch(1);
    grade->addWidget(pModo, 0, 0);

    // --- Erros e correções
    auto* pErros = painel(QStringLiteral("Erros e correções"), conteudo, c);
    politica = seletor(opcoesPoliticaErro(), pErros);
    campo(c, QStringLiteral("Ao encontrar erro"), politica);
    limiteErros = numero(kLimiteErrosMinimo, 999999, pErros);
    rotuloLimite = campo(c, QStringLiteral("Limite de erros"), limiteErros);
    correcoes = simNao({{kOpcoesCorrecoes.nao, false}, {kOpcoesCorrecoes.sim, true}}, pErros);
    campo(c, QStringLiteral("Correções automáticas"), correcoes);
    ajuda(c,
          QStringLiteral("CEP com dígito faltando, UF por extenso, valor de lista aproximado, domínio de e-mail "
                         "digitado errado, URL sem protocolo e texto acima do tamanho da coluna"),
          pErros);
    colunaVazia = simNao({{kOpcoesColunaVazia.sim, true}, {kOpcoesColunaVazia.nao, false}}, pErros);
    rotuloColunaVazia = campo(c, QStringLiteral("Coluna vazia na planilha"), colunaVazia);
    ajudaColunaVazia = ajuda(c, QStringLiteral("Célula em branco quase nunca quer dizer “apague o que já existe”"), pErros);
    caixaSobrescrita = caixaInfo(c, pErros, textoSobrescrita);
    c->addStretch(1);
    grade->addWidget(pErros, 0, 1);

    // --- Desempenho
    auto* pDesempenho = painel(QStringLiteral("Desempenho"), conteudo, c);
    // This range limits what can be typed. The value that ends up on screen is the one held by the
    // state, which atualizar writes back after the change.
    paralelismo = numero(0, 999, pDesempenho);
    campo(c, QStringLiteral("Requisições simultâneas"), paralelismo);
    ajuda(c, QStringLiteral("Acima de 4 o servidor pode aplicar limite de requisições"), pDesempenho);
    lote = simNao({{kOpcoesLote.sim, true}, {kOpcoesLote.nao, false}}, pDesempenho);
    campo(c, QStringLiteral("Envio em lote"), lote);
    tamanhoLote = numero(0, 99999, pDesempenho);
    rotuloTamanhoLote = campo(c, QStringLiteral("Registros por lote"), tamanhoLote);
    c->addStretch(1);
    grade->addWidget(pDesempenho, 0, 2);
    for (int k = 0; k < 3; ++k) grade->setColumnStretch(k, 1);

    // --- Filtrar linhas
    auto* pFiltros = new QFrame(conteudo);
    pFiltros->setProperty("papel", "cartao");
    auto* lf = new QVBoxLayout(pFiltros);
    lf->setContentsMargins(esp16, esp16, esp16, esp16);
    lf->setSpacing(esp8);
    auto* topoFiltros = new QHBoxLayout;
    tituloFiltros = rotulo(QString(), "secao", pFiltros);
    topoFiltros->addWidget(tituloFiltros, 1);
    adicionarFiltro = botao(QStringLiteral(" Adicionar filtro"), nullptr, pFiltros);
    // The visible text begins with a space next to the icon, so the accessible name is set apart,
    // without it.
    adicionarFiltro->setIcon(icone(Icone::novo, tokensAtuais().tx2));
    adicionarFiltro->setAccessibleName(QStringLiteral("Adicionar filtro"));
    topoFiltros->addWidget(adicionarFiltro);
    lf->addLayout(topoFiltros);
    semFiltros = rotulo(QString::fromUtf8(kSemFiltros), "apagado", pFiltros);
    lf->addWidget(semFiltros);
    // An edit in the table arrives here as a complete new list and replaces the filters in the
    // adapter, the same route that adicionar takes.
    modeloFiltros = new ModeloFiltros(
        assistente_->estado(), [this](std::vector<FiltroLinha> f) { assistente_->definirFiltros(std::move(f)); }, this);
    delegadoFiltros = new DelegadoFiltros(assistente_->estado(), this);
    filtros = new QTableView(pFiltros);
    filtros->setAccessibleName(QStringLiteral("Filtros de linha"));
    configurarTabelaEditavel(filtros, modeloFiltros, delegadoFiltros, QFontMetrics(font()).height() + esp16);
    filtros->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* h = filtros->horizontalHeader();
    // The call without an index applies to every column, so it has to come before the one that
    // fixes the remove column; in the other order it would undo it. The call by index also needs
    // the column to exist, hence the table is configured with its model first.
    h->setSectionResizeMode(QHeaderView::Stretch);
    h->setSectionResizeMode(ModeloFiltros::remover, QHeaderView::Fixed);
    h->resizeSection(ModeloFiltros::remover, esp40);
    filtros->installEventFilter(this);
    lf->addWidget(filtros);
    l->addWidget(pFiltros);
    l->addStretch(1);

    // Só a ação do usuário (activated) muda as regras; atualizar() não dispara nada.
    auto aoEscolher = [this](QComboBox* combo, std::function<void(RegrasImportacao&, const QVariant&)> mudar) {
        // combo and mudar are copied into the handler because it outlives the constructor, where
        // both are local.
        connect(combo, &QComboBox::activated, this, [this, combo, mudar](int) {
            const QVariant v = combo->currentData();
            // The inner function captures v and mudar by reference, so alterarRegras has to run it
            // before returning and must not store it.
            assistente_->alterarRegras([&](RegrasImportacao& r) { mudar(r, v); });
        });
    };
    aoEscolher(modo, [](RegrasImportacao& r, const QVariant& v) { r.modo = static_cast<ModoImportacao>(v.toInt()); });
    aoEscolher(aoDuplicar, [](RegrasImportacao& r, const QVariant& v) { r.aoDuplicar = static_cast<AoDuplicar>(v.toInt()); });
    aoEscolher(verificar, [](RegrasImportacao& r, const QVariant& v) { r.verificarExistentes = v.toBool(); });
    aoEscolher(politica, [](RegrasImportacao& r, const QVariant& v) { r.politicaErro = static_cast<PoliticaErro>(v.toInt()); });
    aoEscolher(correcoes, [](RegrasImportacao& r, const QVariant& v) { r.aplicarCorrecoes = v.toBool(); });
    aoEscolher(colunaVazia, [](RegrasImportacao& r, const QVariant& v) { r.naoSobrescreverComVazio = v.toBool(); });
    aoEscolher(lote, [](RegrasImportacao& r, const QVariant& v) { r.usarLote = v.toBool(); });
    // With keyboard tracking off, valueChanged comes once, when the number is committed.
    // mostrarNumero blocks the signal, so a refresh does not send the number back to the adapter.
    connect(limiteErros, &QSpinBox::valueChanged, this,
            [this](int v) { assistente_->alterarRegras([v](RegrasImportacao& r) { r.limiteErros = v; }); });
    connect(paralelismo, &QSpinBox::valueChanged, this,
            [this](int v) { assistente_->alterarRegras([v](RegrasImportacao& r) { r.paralelismo = v; }); });
    connect(tamanhoLote, &QSpinBox::valueChanged, this,
            [this](int v) { assistente_->alterarRegras([v](RegrasImportacao& r) { r.tamanhoLote = v; }); });
    for (QSpinBox* s : {limiteErros, paralelismo, tamanhoLote}) s->installEventFilter(this);

    connect(adicionarFiltro, &QPushButton::clicked, this, &PassoRegras::adicionar);
    // Mouse counterpart of the keys handled in eventFilter: a click counts as removal in the
    // remove column alone.
    connect(filtros, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == ModeloFiltros::remover) modeloFiltros->removerLinha(i.row());
    });
    // One slot serves the three signals. atualizar rereads the whole state each time, so running
    // it more than once for the same change gives the same screen.
    connect(assistente_, &AdaptadorAssistente::regrasMudaram, this, &PassoRegras::atualizar);
    connect(assistente_, &AdaptadorAssistente::origemMudou, this, &PassoRegras::atualizar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoRegras::atualizar);
    atualizar();
}

void PassoRegras::mostrado() {
    // The refresh comes first because it decides whether the scroll area is visible, and the focus
    // depends on that. isVisible also needs the parents to be shown, so this should be called once
    // the page is on screen.
    atualizar();
    if (rolagem->isVisible()) modo->setFocus();
}

// Works on a copy of the filters, appends a blank one and sends the whole list. The new row is
// then read from the model, which relies on the model having been refreshed by the time
// definirFiltros returns: two filters become three rows, and row 2 is selected. An empty model
// gives -1 and the method stops.
void PassoRegras::adicionar() {
    auto lista = assistente_->estado().filtros;
    lista.push_back(FiltroLinha{});
    assistente_->definirFiltros(std::move(lista));
    const int linha = modeloFiltros->rowCount() - 1;
    if (linha < 0) return;
    filtros->setFocus();
    filtros->setCurrentIndex(modeloFiltros->index(linha, ModeloFiltros::acao));
}

// Returning true consumes the key; whatever is not handled goes on to the base class and follows
// its normal path.
bool PassoRegras::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter num número confirma o valor (e mostra o valor preso) sem continuar.
    if (auto* s = qobject_cast<QSpinBox*>(o); s && enter) {
        // Commits the typed text, which emits valueChanged if the number differs, so the rules are
        // already updated when the text is selected.
        s->interpretText();
        s->selectAll();
        return true;
    }
    // Só as teclas da própria tabela: as do seletor aberto nela sobem até aqui.
    if (o == filtros && QApplication::focusWidget() == filtros) {
        const QModelIndex i = filtros->currentIndex();
        if (!i.isValid()) return QWidget::eventFilter(o, e);
        // Delete removes the row from any column, while Enter and Space do so only on the remove
        // cell, since elsewhere they open the editor.
        if (k->key() == Qt::Key_Delete || ((enter || k->key() == Qt::Key_Space) && i.column() == ModeloFiltros::remover)) {
            const int linha = i.row();
            modeloFiltros->removerLinha(linha);
            // Counted again after the removal to pick the next current cell. Removing row 2 of
            // three leaves two, and min(2, 1) selects row 1. When none is left the table is hidden
            // by atualizar, so the focus moves to the add button.
            const int resta = modeloFiltros->rowCount();
            if (resta > 0) filtros->setCurrentIndex(modeloFiltros->index(std::min(linha, resta - 1), i.column()));
            else adicionarFiltro->setFocus();
            return true;
        }
        if ((enter || k->key() == Qt::Key_Space) && (modeloFiltros->flags(i) & Qt::ItemIsEditable)) {
            filtros->edit(i);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void PassoRegras::atualizarAlertas() {
    const auto alertas = alertasDaConfiguracao(assistente_->estado());
    QString chave;
    // The separators keep neighbouring texts apart, so "ab" with "c" and "a" with "bc" give
    // different keys. A missing detail and an empty one give the same key, which fits, because
    // both are drawn without a detail line.
    for (const auto& a : alertas) chave += qtexto(a.tipo + '\x1f' + a.mensagem + '\x1f' + a.detalhe.value_or("")) + '\x1e';
    // The same alerts as last time leave the boxes untouched. The stored key starts empty, so a
    // first call without alerts also ends here, with nothing to draw.
    if (chave == chaveAlertas_) return;
    chaveAlertas_ = chave;
    // deleteLater leaves the destruction to the event loop, so the vector is emptied at once to
    // keep no pointer to a box that is about to go.
    for (auto* f : caixasAlerta) f->deleteLater();
    caixasAlerta.clear();
    using namespace medidas;
    for (const auto& a : alertas) {
        auto* f = new QFrame(conteudo);
        f->setProperty("papel", a.tipo == "obrigatorio_sem_coluna" ? "aviso-caixa-erro" : "aviso-alerta");
        f->setProperty("tipo", qtexto(a.tipo));
        auto* lc = new QVBoxLayout(f);
        lc->setContentsMargins(esp12, esp8, esp12, esp8);
        lc->setSpacing(esp4);
        auto* m = rotulo(qtexto(a.mensagem), "subtitulo", f);
        m->setTextFormat(Qt::PlainText);
        m->setWordWrap(true);
        lc->addWidget(m);
        if (a.detalhe && !a.detalhe->empty()) {
            auto* d = rotulo(qtexto(*a.detalhe), "secundario", f);
            d->setTextFormat(Qt::PlainText);
            d->setWordWrap(true);
            lc->addWidget(d);
        }
        listaAlertas_->addWidget(f);
        caixasAlerta.push_back(f);
    }
}

void PassoRegras::atualizar() {
    const auto& e = assistente_->estado();
    // Both conditions guard what follows: vistaRegras receives the dereferenced destination, so
    // nothing below may run without one.
    const bool pronto = e.destino && !e.cabecalhos().empty();
    vazio->setVisible(!pronto);
    rolagem->setVisible(pronto);
    if (!pronto) {
        // The filter model is refreshed even while the page is hidden, so its rows do not lag
        // behind the state.
        modeloFiltros->atualizar();
        return;
    }
    atualizarAlertas();
    const RegrasImportacao& r = e.regras;
    const VistaRegras v = vistaRegras(*e.destino, r);

    escolher(modo, static_cast<int>(r.modo));
    // Sem os modos de atualização, só "criar" fica à escolha.
    for (int k = 1; k < modo->count(); ++k)
        if (auto* m = qobject_cast<QStandardItemModel*>(modo->model())) m->item(k)->setEnabled(v.disponivel.modosDeAtualizacao);
    ajudaModo->setText(v.ajudaModo ? qtexto(*v.ajudaModo) : QString());
    ajudaModo->setVisible(v.ajudaModo.has_value());
    // Shows the value from the view, not r.aoDuplicar. The two may differ while the mode dictates
    // the behaviour, and the stored choice survives because showing a value writes nothing back.
    escolher(aoDuplicar, static_cast<int>(v.aoDuplicarMostrado));
    aoDuplicar->setEnabled(v.disponivel.aoDuplicarEditavel);
    // Disables a single option, found by its data instead of a fixed position. opcoesAoDuplicar
    // has to keep that option, because the item is used without a null check.
    if (auto* m = qobject_cast<QStandardItemModel*>(aoDuplicar->model()))
        m->item(aoDuplicar->findData(static_cast<int>(AoDuplicar::atualizar)))->setEnabled(v.disponivel.aoDuplicarAtualizar);
    ajudaAoDuplicar->setText(v.ajudaAoDuplicar ? qtexto(*v.ajudaAoDuplicar) : QString());
    ajudaAoDuplicar->setVisible(v.ajudaAoDuplicar.has_value());
    escolher(verificar, r.verificarExistentes);
    verificar->setEnabled(v.disponivel.verificarEditavel);
    caixaIdentificacao->setVisible(v.identificacao.has_value());
    textoIdentificacao->setText(v.identificacao ? qtexto(*v.identificacao) : QString());

    escolher(politica, static_cast<int>(r.politicaErro));
    mostrarNumero(limiteErros, r.limiteErros);
    rotuloLimite->setVisible(v.mostrarLimiteErros);
    limiteErros->setVisible(v.mostrarLimiteErros);
    escolher(correcoes, r.aplicarCorrecoes);
    escolher(colunaVazia, r.naoSobrescreverComVazio);
    // The pointers have different types, and the cast to QWidget* gives the list the single
    // element type it needs.
    for (QWidget* w : {static_cast<QWidget*>(rotuloColunaVazia), static_cast<QWidget*>(colunaVazia),
                       static_cast<QWidget*>(ajudaColunaVazia), static_cast<QWidget*>(caixaSobrescrita)})
        w->setVisible(v.mostrarColunaVazia);
    textoSobrescrita->setText(qtexto(v.notaSobrescrita));

    mostrarNumero(paralelismo, r.paralelismo);
    // loteMostrado also decides whether the batch size appears, so the field and the combo cannot
    // disagree on screen.
    escolher(lote, v.loteMostrado);
    lote->setEnabled(v.disponivel.usarLoteEditavel);
    mostrarNumero(tamanhoLote, r.tamanhoLote);
    rotuloTamanhoLote->setVisible(v.loteMostrado);
    tamanhoLote->setVisible(v.loteMostrado);

    // The leading :: is needed because the member label of the same name hides the free function
    // here.
    tituloFiltros->setText(qtexto(::tituloFiltros(e.filtros.size())));
    semFiltros->setVisible(e.filtros.empty());
    filtros->setVisible(!e.filtros.empty());
    modeloFiltros->atualizar();
    // The table grows with its filters up to six rows and then scrolls: four filters give four
    // rows, ten give six. The max below keeps room for one row when the list is empty, and the sum
    // adds the header and both frame borders.
    const int linhas = std::min<int>(static_cast<int>(e.filtros.size()), 6);
    filtros->setFixedHeight(filtros->horizontalHeader()->sizeHint().height() +
                            std::max(1, linhas) * filtros->verticalHeader()->defaultSectionSize() + 2 * filtros->frameWidth());
}
