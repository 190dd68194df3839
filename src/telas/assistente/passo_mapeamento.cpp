/*
 * Shows the destination fields in a table where the user gives each one a source column, with
 * notices about missing required fields and changed layouts. The widgets do not keep the mapping:
 * choices go to the wizard adapter, and its signals lead back to atualizar(), which rereads the
 * state and refreshes the notices and the model. Mouse and keyboard share editarLinha() for what
 * the in-cell selector cannot edit. The layout notice is rebuilt separately, since its buttons are
 * created anew each time.
 */
#include "telas/assistente/passo_mapeamento.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "importacao/passo_mapeamento.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {
// Returns the frame and hands its text label back through the reference, so the caller can fill it
// later. The layout is always a QVBoxLayout, which the constructor relies on when it casts it to
// add more content. Plain text format makes any markup in the message appear literally.
QFrame* caixaDoPasso(const char* papel, QWidget* pai, QLabel*& texto, const QString& titulo = {}) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    l->setSpacing(esp4);
    if (!titulo.isEmpty()) {
        auto* t = rotulo(titulo, "subtitulo", f);
        l->addWidget(t);
    }
    texto = rotulo(QString(), nullptr, f);
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    l->addWidget(texto);
    return f;
}
}  // namespace

PassoMapeamento::PassoMapeamento(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(esp32, esp24, esp32, esp16);
    raiz->setSpacing(esp12);
    // This label and conteudo share the root layout as alternatives; atualizar() shows one and
    // hides the other.
    vazio = rotulo(QStringLiteral("Escolha o destino e o arquivo primeiro"), "titulo", this);
    raiz->addWidget(vazio);
    conteudo = new QWidget(this);
    raiz->addWidget(conteudo, 1);
    auto* l = new QVBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(esp12);

    auto* topo = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(esp4);
    titulo = rotulo(QStringLiteral("Para onde vai cada coluna"), "titulo", conteudo);
    subtitulo = rotulo(QString(), "secundario", conteudo);
    textos->addWidget(titulo);
    textos->addWidget(subtitulo);
    topo->addLayout(textos, 1);
    remapear = botao(QStringLiteral(" Remapear automaticamente"), nullptr, conteudo);
    remapear->setIcon(icone(Icone::editar, tokensAtuais().tx2));
    remapear->setAccessibleName(QStringLiteral("Remapear automaticamente"));
    remapear->setToolTip(QStringLiteral("Troca todo o mapeamento pela proposta automática"));
    topo->addWidget(remapear, 0, Qt::AlignTop);
    l->addLayout(topo);

    caixaLayout = caixaDoPasso("aviso-caixa-info", conteudo, textoLayout);
    listaParecidas_ = new QVBoxLayout;
    listaParecidas_->setSpacing(esp4);
    // The suggestion buttons get their own layout below the message, so they can be replaced
    // without touching the label.
    static_cast<QVBoxLayout*>(caixaLayout->layout())->addLayout(listaParecidas_);
    l->addWidget(caixaLayout);
    caixaInfo = caixaDoPasso("aviso-caixa-info", conteudo, textoInfo);
    textoInfo->setText(QString());
    l->addWidget(caixaInfo);
    caixaPendentes = caixaDoPasso("aviso-caixa-erro", conteudo, textoPendentes, QStringLiteral("Campos obrigatórios sem origem"));
    l->addWidget(caixaPendentes);

    auto* controles = new QHBoxLayout;
    controles->setSpacing(esp12);
    filtro = new QLineEdit(conteudo);
    filtro->setPlaceholderText(QStringLiteral("Filtrar campos…"));
    filtro->setAccessibleName(QStringLiteral("Filtrar campos"));
    filtro->setMaximumWidth(300);
    filtro->setClearButtonEnabled(true);
    controles->addWidget(filtro, 1);
    soNaoMapeados = new QCheckBox(QStringLiteral("Mostrar só os não mapeados"), conteudo);
    soNaoMapeados->setAccessibleName(QStringLiteral("Mostrar só os não mapeados"));
    controles->addWidget(soNaoMapeados);
    controles->addStretch(1);
    colunas = rotulo(QString(), "apagado", conteudo);
    controles->addWidget(colunas);
    l->addLayout(controles);

    modelo = new ModeloMapeamento(assistente_->estado(), this);
    delegado = new DelegadoMapeamento(assistente_->estado(), this);
    tabela = new QTableView(conteudo);
    tabela->setAccessibleName(QStringLiteral("Mapeamento dos campos"));
    // Each row is two text lines high plus a margin, measured with this widget's font.
    configurarTabelaEditavel(tabela, modelo, delegado, QFontMetrics(font()).height() * 2 + esp16);
    auto* h = tabela->horizontalHeader();
    // The user can drag the columns, but atualizar() sets the widths of campo, coluna and amostra
    // again whenever there is enough room.
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    // These three fixed widths are subtracted again in atualizar() when the remaining space is
    // shared out; change them in both places.
    h->resizeSection(ModeloMapeamento::seta, 40);
    h->resizeSection(ModeloMapeamento::confianca, 110);
    h->resizeSection(ModeloMapeamento::tratativas, 130);
    tabela->installEventFilter(this);
    tabela->viewport()->installEventFilter(this);
    l->addWidget(tabela, 1);

    editor = new EditorCampo(assistente_, window());

    connect(remapear, &QPushButton::clicked, assistente_, &AdaptadorAssistente::remapear);
    connect(filtro, &QLineEdit::textChanged, this, &PassoMapeamento::atualizar);
    connect(soNaoMapeados, &QCheckBox::toggled, this, &PassoMapeamento::atualizar);
    // Em fila: a escolha chega depois que o seletor fechou (a tabela é relida).
    connect(delegado, &DelegadoMapeamento::colunaEscolhida, this, [this](int linha, int indice) {
        // The row is turned into a field only on delivery, and the choice is dropped if the model
        // has no field there.
        if (const CampoDestino* c = modelo->campoDe(linha)) assistente_->escolherColuna(c->campo, indice);
    }, Qt::QueuedConnection);
    // "Tratativas" e o "Editar" das origens fora do seletor abrem o editor.
    connect(tabela, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // Editable cells in the column cell are left to the delegate's selector; opening the
        // editor for them too would put two editors over one click.
        if (i.column() == ModeloMapeamento::tratativas ||
            (i.column() == ModeloMapeamento::coluna && !(modelo->flags(i) & Qt::ItemIsEditable)))
            editarLinha(i.row());
    });
    connect(assistente_, &AdaptadorAssistente::mapeamentoMudou, this, &PassoMapeamento::atualizar);
    connect(assistente_, &AdaptadorAssistente::origemMudou, this, &PassoMapeamento::atualizar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoMapeamento::atualizar);
    // Fills the step once from the current state, before any signal arrives.
    atualizar();
}

// The update comes first because it decides whether conteudo is shown. isVisible() also depends on
// the ancestors, so the table gets the focus only if the step is already on screen.
void PassoMapeamento::mostrado() {
    atualizar();
    if (conteudo->isVisible()) tabela->setFocus();
}

// Fields that belong to the class group are left out here, so the click and keyboard paths both
// respect that rule.
void PassoMapeamento::editarLinha(int linha) {
    const CampoDestino* c = modelo->campoDe(linha);
    if (!c || campoDaTurma(assistente_->estado(), *c)) return;
    editor->abrirCampo(c->campo);
}

// Runs before the table handles the key. Returning true consumes it, so the view does not act on
// it as well; other keys and columns follow the normal path.
bool PassoMapeamento::eventFilter(QObject* o, QEvent* e) {
    // Só as teclas da própria tabela: as do seletor aberto nela sobem até aqui.
    if (o == tabela && e->type() == QEvent::KeyPress && QApplication::focusWidget() == tabela) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QModelIndex i = tabela->currentIndex();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) && i.isValid()) {
            if (i.column() == ModeloMapeamento::tratativas) {
                editarLinha(i.row());
                return true;
            }
            if (i.column() == ModeloMapeamento::coluna) {
                // The same split as for clicks: an editable cell opens the selector, and any other
                // source opens the field editor.
                if (modelo->flags(i) & Qt::ItemIsEditable) tabela->edit(i);
                else editarLinha(i.row());
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// Removes the old buttons before deciding whether to show the notice, so none survive when it is
// hidden.
void PassoMapeamento::atualizarLayout() {
    const auto& e = assistente_->estado();
    // deleteLater() matters because this can run inside the click of one of these buttons, when
    // accepting a column changes the state; deleting at once would destroy the button while it is
    // still emitting.
    for (auto* b : parecidas) b->deleteLater();
    parecidas.clear();
    const bool mostrar = e.mudancaLayout && !e.mudancaLayout->vazia();
    caixaLayout->setVisible(mostrar);
    if (!mostrar) return;
    textoLayout->setText(qtexto(e.mudancaLayout->mensagem()));
    for (const auto& p : e.mudancaLayout->parecidas) {
        auto* b = botao(QStringLiteral("Usar «%1» no lugar de «%2»").arg(qtexto(p.doArquivo), qtexto(p.doTemplate)), "fantasma",
                        caixaLayout);
        b->setAccessibleName(b->text());
        // The suggestion is captured by copy, since the loop's reference would not be valid when
        // the click comes.
        connect(b, &QPushButton::clicked, this, [this, p] { assistente_->aceitarColunaParecida(p); });
        listaParecidas_->addWidget(b, 0, Qt::AlignLeft);
        parecidas.push_back(b);
    }
}

void PassoMapeamento::atualizar() {
    const auto& e = assistente_->estado();
    const bool pronto = e.destino && !e.cabecalhos().empty();
    vazio->setVisible(!pronto);
    conteudo->setVisible(pronto);
    if (!pronto) {
        // The model is refreshed even without content, so it does not keep rows from an earlier
        // destination or file.
        modelo->atualizar(QString(), false);
        return;
    }
    const auto resumo = resumirMapeamento(e);
    subtitulo->setText(qtexto(subtituloMapeamento(resumo)));
    ocupar(remapear, assistente_->propondo());
    caixaInfo->setVisible(!assistente_->informacaoMapeamento().isEmpty());
    textoInfo->setText(assistente_->informacaoMapeamento());
    caixaPendentes->setVisible(!resumo.pendentes.empty());
    textoPendentes->setText(qtexto(rotulosPendentes(resumo)));
    colunas->setText(QStringLiteral("%1 colunas no arquivo").arg(e.cabecalhos().size()));
    // O quadro do layout só muda quando a mudança muda (os botões são refeitos).
    const QString chaveLayout = e.mudancaLayout ? qtexto(e.mudancaLayout->mensagem()) : QString();
    // The message text serves as the key for rebuilding. The second test covers the first run:
    // with no layout change the stored and new keys are both empty, but the box is not hidden yet,
    // so atualizarLayout() must still run to hide it.
    if (caixaLayout->property("chave").toString() != chaveLayout || (e.mudancaLayout == std::nullopt) != caixaLayout->isHidden()) {
        caixaLayout->setProperty("chave", chaveLayout);
        atualizarLayout();
    }
    // The selection is remembered by field, not by row, because filtering moves rows: a field on
    // row 7 may end up on row 2. This must be read before the model is refreshed.
    const QString campoAtual = modelo->campoDe(tabela->currentIndex().row())
                                   ? qtexto(modelo->campoDe(tabela->currentIndex().row())->campo)
                                   : QString();
    const int colunaAtual = tabela->currentIndex().column();
    modelo->atualizar(filtro->text(), soNaoMapeados->isChecked());
    if (!campoAtual.isEmpty()) {
        const int linha = modelo->linhaDe(campoAtual.toStdString());
        // A negative row means that the filter removed the field, and then no selection is
        // restored. The column is kept, so keyboard users stay in the same kind of cell.
        if (linha >= 0 && tabela->currentIndex().row() != linha) tabela->setCurrentIndex(modelo->index(linha, colunaAtual));
    }
    // What is left after the fixed columns is split 26:30:22. A viewport of 1060 leaves 780,
    // giving 260, 300 and 220.
    const int largura = tabela->viewport()->width() - 40 - 110 - 130;
    // With 200 pixels or less to share, the current widths are kept instead of squeezing the text
    // columns.
    if (largura > 200) {
        auto* h = tabela->horizontalHeader();
        // Multiplying before dividing matters in integer arithmetic: 26 / 78 alone would be 0.
        h->resizeSection(ModeloMapeamento::campo, largura * 26 / 78);
        h->resizeSection(ModeloMapeamento::coluna, largura * 30 / 78);
        h->resizeSection(ModeloMapeamento::amostra, largura * 22 / 78);
    }
}
