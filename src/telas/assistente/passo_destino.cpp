/*
 * Builds the page that picks the import destination and keeps it matched to the shared assistant
 * state. What the user picks goes out to the adapter, and its signals bring the result back: mudou
 * redraws the panels, while the other signals refresh the class combo, the unavailable
 * destinations or the templates. The choice itself lives in the adapter's state, so the refresh
 * methods can run any number of times. Only the search acts directly on the page's own model. The
 * constructor ends by running both refresh methods by hand, because signals report later changes
 * only.
 */
#include "telas/assistente/passo_destino.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "catalogo/planilha_modelo.hpp"
#include "telas/assistente/textos_assistente.hpp"
#include "telas/tema.hpp"

namespace {

// The role is a dynamic property set at creation. A style sheet that selects on it would not
// restyle the frame by itself if the property changed after the frame was polished.
QFrame* painel(const char* papel, QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    return f;
}

// Lista que cresce com o conteúdo (sem barra própria): a página rola inteira.
void ajustarAltura(QListView* v) {
    // Needs the model already set and filled, since it adds up the height hint of each row. Three
    // rows of 50 px with a 1 px frame give 150 + 2 + 4 = 156; an empty list still gets 6. The
    // height is fixed, so call it again whenever the rows change.
    int h = 0;
    for (int r = 0; r < v->model()->rowCount(); ++r) h += v->sizeHintForRow(r);
    v->setFixedHeight(h + 2 * v->frameWidth() + 4);
}

}  // namespace

// The destination is read at the click, not when the button is made, so one button follows later
// changes of choice. The button is also the connection's context object: the lambda goes away with
// it, but the adapter must live at least as long.
QPushButton* botaoBaixarModelo(AdaptadorAssistente* assistente, QWidget* pai) {
    auto* b = botao(QStringLiteral("Baixar modelo (.xlsx)"), nullptr, pai);
    b->setIcon(icone(Icone::baixar, tokensAtuais().tx2));
    b->setAccessibleName(QStringLiteral("Baixar modelo (.xlsx)"));
    QObject::connect(b, &QPushButton::clicked, b, [assistente, b] {
        const Destino* d = assistente->estado().destino;
        if (!d) return;
        const QString caminho = assistente->dialogos().salvarArquivo(
            b->window(), QStringLiteral("Salvar modelo"), qtexto(nomeArquivoModelo(*d)), QStringLiteral("Planilha do Excel (*.xlsx)"));
        // An empty path counts as a cancelled dialog, and nothing is written.
        if (!caminho.isEmpty()) assistente->baixarModelo(caminho);
    });
    return b;
}

PassoDestino::PassoDestino(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp32, esp24, esp32, esp16);
    l->setSpacing(esp12);
    titulo = rotulo(QStringLiteral("Para onde vão os dados"), "titulo", this);
    titulo->setAccessibleName(titulo->text());
    l->addWidget(titulo);
    // The catalogue is dereferenced here and again for modeloDestinos below, so the assistant
    // state must already hold one when this page is built.
    subtitulo = textoPuro(qtexto(subtituloDestinos(*assistente->estado().catalogo)), "secundario", this);
    l->addWidget(subtitulo);
    busca = new QLineEdit(this);
    busca->setPlaceholderText(QStringLiteral("Buscar destino, módulo ou campo (ex.: CPF, parcela, fornecedor)"));
    busca->setAccessibleName(QStringLiteral("Buscar destino"));
    busca->addAction(icone(Icone::buscar, tokensAtuais().tx3), QLineEdit::LeadingPosition);
    busca->setClearButtonEnabled(true);
    l->addWidget(busca);

    // Escopo da importação: a turma.
    painelTurma = painel("painel", this);
    auto* lt = new QVBoxLayout(painelTurma);
    lt->setContentsMargins(esp16, esp12, esp16, esp12);
    lt->setSpacing(esp8);
    lt->addWidget(rotulo(QStringLiteral("Escopo da importação"), "secao", painelTurma));
    rotuloTurma = rotulo(QString(), "rotulo", painelTurma);
    lt->addWidget(rotuloTurma);
    turma = new QComboBox(painelTurma);
    // The label starts empty because its text depends on the destination's scope; atualizar fills
    // it in and copies it to the combo's accessible name.
    rotuloTurma->setBuddy(turma);
    lt->addWidget(turma);
    falhaTurmas = new QWidget(painelTurma);
    auto* lf = new QHBoxLayout(falhaTurmas);
    lf->setContentsMargins(0, 0, 0, 0);
    auto* textoFalha = rotulo(QStringLiteral("Não foi possível carregar as turmas"), "alertaTexto", falhaTurmas);
    lf->addWidget(textoFalha);
    tentarDeNovo = botao(QStringLiteral("Tentar de novo"), nullptr, falhaTurmas);
    tentarDeNovo->setAccessibleName(QStringLiteral("Tentar de novo"));
    lf->addWidget(tentarDeNovo);
    lf->addStretch(1);
    lt->addWidget(falhaTurmas);
    lt->addWidget(rotulo(QStringLiteral("Todos os registros deste arquivo serão vinculados a esta turma."), "apagado", painelTurma));
    l->addWidget(painelTurma);

    aviso = painel("aviso-alerta", this);
    auto* la = new QHBoxLayout(aviso);
    la->setContentsMargins(esp12, esp8, esp12, esp8);
    textoAviso = textoPuro(QString(), nullptr, aviso);
    la->addWidget(textoAviso);
    l->addWidget(aviso);

    // Como preparar o arquivo: planilha-modelo e templates salvos.
    painelModelo = painel("painel", this);
    auto* lm = new QVBoxLayout(painelModelo);
    lm->setContentsMargins(esp16, esp12, esp16, esp12);
    lm->setSpacing(esp8);
    auto* cabeca = new QHBoxLayout;
    tituloModelo = textoPuro(QString(), "secao", painelModelo);
    cabeca->addWidget(tituloModelo, 1);
    baixarModelo = botaoBaixarModelo(assistente, painelModelo);
    cabeca->addWidget(baixarModelo, 0, Qt::AlignTop);
    lm->addLayout(cabeca);
    textoModelo = textoPuro(QString(), "secundario", painelModelo);
    lm->addWidget(textoModelo);
    blocoTemplates = new QWidget(painelModelo);
    auto* lb = new QVBoxLayout(blocoTemplates);
    lb->setContentsMargins(0, esp8, 0, 0);
    lb->setSpacing(esp4);
    lb->addWidget(rotulo(QStringLiteral("Templates salvos para este destino"), "rotulo", blocoTemplates));
    lb->addWidget(textoPuro(QStringLiteral(
        "Um template guarda a configuração inteira de uma importação que já deu certo: de qual coluna sai cada campo, "
        "as regras e os filtros. Serve para a planilha que se repete  a do mês seguinte entra sem refazer o "
        "mapeamento. O vínculo é pelo nome da coluna, então a ordem pode mudar."), "apagado", blocoTemplates));
    templates = new QListView(blocoTemplates);
    modeloTemplates = new ModeloTemplates(templates);
    templates->setModel(modeloTemplates);
    // setItemDelegate does not take ownership, so the view is passed as parent to free the
    // delegate along with it.
    templates->setItemDelegate(new DelegadoCartao(templates));
    templates->setAccessibleName(QStringLiteral("Templates salvos para este destino"));
    // No scroll bar is needed because ajustarAltura makes the view as tall as its rows. Skipping
    // that call after a change would leave rows cut off with no bar to reach them.
    templates->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    templates->setMouseTracking(true);
    lb->addWidget(templates);
    lm->addWidget(blocoTemplates);
    l->addWidget(painelModelo);

    destinos = new QListView(this);
    modeloDestinos = new ModeloDestinos(*assistente->estado().catalogo, destinos);
    modeloDestinos->definirIndisponiveis([assistente](const std::string& chave) { return assistente->indisponivel(chave); });
    destinos->setModel(modeloDestinos);
    destinos->setItemDelegate(new DelegadoCartao(destinos));
    destinos->setAccessibleName(QStringLiteral("Destinos"));
    destinos->setMouseTracking(true);
    destinos->setSpacing(0);
    // IconMode with wrapping lays the cards out in rows, and Adjust redoes the layout on resize,
    // so the number of columns follows the width. Static has to be set explicitly, because this
    // mode otherwise defaults to free movement and the cards could be dragged.
    destinos->setViewMode(QListView::IconMode);
    destinos->setFlow(QListView::LeftToRight);
    destinos->setWrapping(true);
    destinos->setResizeMode(QListView::Adjust);
    destinos->setMovement(QListView::Static);
    destinos->setMinimumWidth(medidas::larguraCartaoMin);
    destinos->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    l->addWidget(destinos, 1);

    // Shares the stretch factor of the destinations list. The search handler shows one of the two
    // at a time, and a hidden widget takes no room, so the visible one gets the rest of the page.
    vazio = new QWidget(this);
    auto* lv = new QVBoxLayout(vazio);
    lv->setContentsMargins(0, esp40, 0, esp40);
    auto* lupa = new QLabel(vazio);
    lupa->setPixmap(icone(Icone::buscar, tokensAtuais().tx3).pixmap(medidas::icone32, medidas::icone32));
    lupa->setAlignment(Qt::AlignCenter);
    lv->addWidget(lupa);
    auto* nada = rotulo(QStringLiteral("Nenhum destino encontrado"), "secao", vazio);
    nada->setAlignment(Qt::AlignCenter);
    lv->addWidget(nada);
    auto* dica = rotulo(QStringLiteral("Tente outro termo, como \"formando\", \"parcela\" ou \"produto\"."), "secundario", vazio);
    dica->setAlignment(Qt::AlignCenter);
    lv->addWidget(dica);
    lv->addStretch(1);
    l->addWidget(vazio, 1);

    // The chosen destination is given to the model again after each filter, so the mark is set
    // against the rows now shown. The count of visible destinations then decides between the list
    // and the empty message.
    connect(busca, &QLineEdit::textChanged, this, [this](const QString& t) {
        modeloDestinos->buscar(t.toStdString());
        modeloDestinos->definirEscolhido(assistente_->estado().destino);
        const bool nenhum = modeloDestinos->destinosVisiveis() == 0;
        destinos->setVisible(!nenhum);
        vazio->setVisible(nenhum);
    });
    connect(destinos, &QListView::clicked, this, &PassoDestino::escolherIndice);
    connect(destinos, &QListView::activated, this, &PassoDestino::escolherIndice);
    connect(templates, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (const auto* t = modeloTemplates->modelo(i)) assistente_->aplicarTemplate(*t);
    });
    // Signal chained to signal: activating a template by keyboard runs the same handler as a
    // click.
    connect(templates, &QListView::activated, templates, &QListView::clicked);
    // Entry 0 is the placeholder and maps to no class, so entry i is lista[i - 1]. With three
    // classes, 3 gives lista[2], while 0 or 4 gives nullptr. activated fires only on user action,
    // so the setCurrentIndex in atualizar does not come back here.
    connect(turma, &QComboBox::activated, this, [this](int i) {
        const auto& lista = assistente_->turmas();
        assistente_->escolherTurma(i > 0 && i <= static_cast<int>(lista.size()) ? &lista[static_cast<std::size_t>(i - 1)]
                                                                                : nullptr);
    });
    connect(tentarDeNovo, &QPushButton::clicked, assistente_, &AdaptadorAssistente::carregarTurmas);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoDestino::atualizar);
    connect(assistente_, &AdaptadorAssistente::turmasMudaram, this, &PassoDestino::atualizarTurmas);
    connect(assistente_, &AdaptadorAssistente::disponibilidadeMudou, this, [this] {
        modeloDestinos->definirIndisponiveis([a = assistente_](const std::string& chave) { return a->indisponivel(chave); });
    });
    // The order matters: the height is measured from the new rows, so the model must be filled
    // first.
    connect(assistente_, &AdaptadorAssistente::templatesMudaram, this, [this] {
        modeloTemplates->definir(assistente_->templates());
        ajustarAltura(templates);
        blocoTemplates->setVisible(!assistente_->templates().empty());
    });
    setTabOrder(busca, turma);
    setTabOrder(turma, tentarDeNovo);
    setTabOrder(tentarDeNovo, baixarModelo);
    setTabOrder(baixarModelo, templates);
    setTabOrder(templates, destinos);
    vazio->hide();
    blocoTemplates->hide();
    atualizar();
    atualizarTurmas();
}

void PassoDestino::mostrado() { busca->setFocus(); }

// Two guards: a row that yields no destination is ignored, and so is one whose flags lack
// ItemIsEnabled, whichever signal brought it here.
void PassoDestino::escolherIndice(const QModelIndex& i) {
    if (const Destino* d = modeloDestinos->destino(i); d && (modeloDestinos->flags(i) & Qt::ItemIsEnabled))
        assistente_->escolherDestino(d);
}

void PassoDestino::atualizar() {
    const auto& e = assistente_->estado();
    const Destino* d = e.destino;
    modeloDestinos->definirEscolhido(d);
    // escopo and aviso are optional, so each is dereferenced under the same test that shows its
    // panel. When the test fails, the old text stays in the hidden panel.
    painelTurma->setVisible(d && d->escopo);
    if (d && d->escopo) {
        rotuloTurma->setText(qtexto(rotuloCampoTurma(*d->escopo)));
        turma->setAccessibleName(rotuloTurma->text());
    }
    aviso->setVisible(d && d->aviso);
    if (d && d->aviso) textoAviso->setText(qtexto(*d->aviso));
    painelModelo->setVisible(d != nullptr);
    if (d) {
        tituloModelo->setText(QStringLiteral("Como preparar o arquivo de ") + qtexto(d->nome));
        textoModelo->setText(QStringLiteral("O modelo é uma planilha em branco com as %1 colunas deste destino, uma linha "
                                            "de exemplo e uma aba de instruções explicando o formato de cada campo. "
                                            "Preencha, salve e volte aqui: como os nomes das colunas já são os que o app "
                                            "reconhece, o mapeamento vem pronto.")
                                 .arg(d->campos.size()));
    }
    // O seletor mostra a turma do assistente.
    int atual = 0;
    const auto& lista = assistente_->turmas();
    // The state keeps the class id as text, so the numeric id is converted to compare: 42 matches
    // "42". A match at position 0 selects entry 1, after the placeholder; no match leaves the
    // placeholder selected.
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (e.turmaId && std::to_string(lista[i].id) == *e.turmaId) atual = static_cast<int>(i) + 1;
    // The combo may hold fewer entries than the adapter's list until atualizarTurmas refills it,
    // as in the constructor's first call, when it is empty. The index is then left alone.
    if (turma->count() > atual) turma->setCurrentIndex(atual);
}

// Clearing the combo loses its selection, so the closing call to atualizar is needed to restore
// the class held in the state.
void PassoDestino::atualizarTurmas() {
    turma->clear();
    turma->addItem(QStringLiteral("Selecione a turma…"));
    // The :: is required: inside the class, rotuloTurma names the label member, which hides the
    // free function.
    for (const auto& t : assistente_->turmas()) turma->addItem(qtexto(::rotuloTurma(t)));
    falhaTurmas->setVisible(assistente_->estadoTurmas() == EstadoTurmas::falhou);
    turma->setEnabled(assistente_->estadoTurmas() != EstadoTurmas::falhou);
    atualizar();
}
