/*
 * Builds the panel that links the values of one field to records, and keeps it in step with the
 * adapter. The constructor creates the widgets and connections once; atualizar then fills them and
 * chooses between the table, the failure box and the empty box. User actions (click, key, record
 * chosen in the delegate) become calls on the adapter with campo_ as key, and the panel does not
 * change the links itself. The event filter serves the table and its viewport, for keys and for
 * column widths.
 */
#include "telas/assistente/painel_vinculo.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "telas/componentes.hpp"
#include "telas/tema.hpp"
#include "vinculos/busca_registros.hpp"

namespace {
// Makes a framed message row and hands its label back through texto, so the caller can change the
// message later. The frame belongs to pai, but the caller still has to place it in a layout.
QFrame* caixaDoVinculo(const char* papel, QWidget* pai, QLabel*& texto) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    l->setSpacing(esp12);
    texto = rotulo(QString(), nullptr, f);
    // Messages are shown as they come, so a character such as < in a label or an error is not read
    // as markup.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    l->addWidget(texto, 1);
    return f;
}
}  // namespace

PainelVinculo::PainelVinculo(AdaptadorAssistente* assistente, const std::string& campo, QWidget* pai)
    : QFrame(pai), assistente_(assistente), campo_(campo) {
    using namespace medidas;
    setProperty("papel", "painel");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp16, esp12, esp16, esp16);
    l->setSpacing(esp8);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(esp8);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(medidas::esp2);
    auto* linhaNome = new QHBoxLayout;
    linhaNome->setSpacing(0);
    nome = rotulo(QString(), "secao", this);
    nome->setTextFormat(Qt::PlainText);
    obrigatorio = rotulo(QStringLiteral(" *"), "erroTexto", this);
    obrigatorio->setAccessibleName(QStringLiteral("obrigatório"));
    linhaNome->addWidget(nome);
    linhaNome->addWidget(obrigatorio);
    linhaNome->addStretch(1);
    textos->addLayout(linhaNome);
    contagem = rotulo(QString(), "apagado", this);
    textos->addWidget(contagem);
    topo->addLayout(textos, 1);
    semVinculo = rotulo(QString(), "tag-alerta", this);
    topo->addWidget(semVinculo, 0, Qt::AlignVCenter);
    // The constant is passed with its explicit size, so the conversion does not rely on a
    // terminating zero.
    relacionar = botao(QString(" ") + QString::fromUtf8(kRelacionarAutomaticamente.data(),
                                                          static_cast<qsizetype>(kRelacionarAutomaticamente.size())),
                       nullptr, this);
    relacionar->setIcon(icone(Icone::editar, tokensAtuais().tx2));
    relacionar->setToolTip(QStringLiteral("Liga os valores aos registros de nome igual ou quase igual"));
    topo->addWidget(relacionar, 0, Qt::AlignVCenter);
    l->addLayout(topo);

    modelo = new ModeloVinculos(this);
    delegado = new DelegadoVinculos(this);
    tabela = new QTableView(this);
    configurarTabelaEditavel(tabela, modelo, delegado, QFontMetrics(font()).height() + esp16);
    tabela->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last section takes the width that ajustarColunas leaves over, which is why that method
    // does not size it.
    tabela->horizontalHeader()->setStretchLastSection(true);
    tabela->setMaximumHeight(kAlturaTabelaMax);
    // Two filters are needed because key presses arrive at the table while the resizes that matter
    // for the columns arrive at its viewport.
    tabela->installEventFilter(this);
    tabela->viewport()->installEventFilter(this);
    l->addWidget(tabela);

    caixaSemRegistros = caixaDoVinculo("aviso-alerta", this, textoSemRegistros);
    l->addWidget(caixaSemRegistros);
    caixaFalha = caixaDoVinculo("aviso-caixa-erro", this, textoFalha);
    tentarDeNovo = botao(QString::fromUtf8(kTentarBuscaDeNovo.data(), static_cast<qsizetype>(kTentarBuscaDeNovo.size())),
                         nullptr, caixaFalha);
    tentarDeNovo->setIcon(icone(Icone::atualizar, tokensAtuais().tx2));
    // The cast holds because caixaDoVinculo gives its frames a QHBoxLayout; changing the layout
    // type there would break this line. The text has stretch 1, so the button stays at the right.
    static_cast<QHBoxLayout*>(caixaFalha->layout())->addWidget(tentarDeNovo, 0, Qt::AlignVCenter);
    l->addWidget(caixaFalha);

    connect(relacionar, &QPushButton::clicked, this, [this] { assistente_->relacionarCampo(campo_); });
    connect(tentarDeNovo, &QPushButton::clicked, assistente_, &AdaptadorAssistente::buscarRegistrosVinculo);
    // Em fila: a escolha chega depois que o seletor fechou (a tabela é relida).
    connect(delegado, &DelegadoVinculos::registroEscolhido, this, [this](int linha, const QString& id) {
        // The row is turned into its value when the queued call runs, not when the record was
        // picked, and a null value means nothing is linked.
        if (const ValorAmostra* v = modelo->valorDe(linha)) assistente_->vincular(campo_, v->valor, id.toStdString());
    }, Qt::QueuedConnection);
    connect(tabela, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == ModeloVinculos::sugestao) aceitarSugestao(i.row());
    });
}

// isHidden looks at the widget's own hidden state, so the answer is also right before the panel
// itself is on screen, when isVisible would be false for the three. The order matches what
// atualizar shows: table, then failure, then the button as the last resort.
QWidget* PainelVinculo::primeiroControle() const {
    if (!tabela->isHidden()) return tabela;
    if (!caixaFalha->isHidden()) return tentarDeNovo;
    return relacionar;
}

// A null r means the adapter has no records entry for this field: the table and both boxes stay
// hidden and the count uses 0 records. Otherwise exactly one of the three is shown.
void PainelVinculo::atualizar(const CampoVinculo& c) {
    const auto* r = assistente_->registrosVinculo(campo_);
    const QString rotuloCampo = qtexto(c.campo->rotulo);
    nome->setText(rotuloCampo);
    obrigatorio->setVisible(c.campo->obrigatorio);
    const std::size_t nRegistros = r ? r->registros.size() : 0;
    contagem->setText(qtexto(linhaContagemVinculos(c.valores.size(), nRegistros)));
    const std::size_t sem = valoresSemVinculo(c);
    semVinculo->setText(qtexto(textoSemVinculo(sem)));
    semVinculo->setVisible(sem > 0);
    const bool falhou = r && r->erro;
    // A failure wins over the record list, so records that came with an error do not bring the
    // table up.
    const bool comRegistros = r && !falhou && !r->registros.empty();
    relacionar->setAccessibleName(QStringLiteral("Relacionar automaticamente %1").arg(rotuloCampo));
    // Needs records to match against, and stays disabled while the adapter is already relating
    // this field, so a second run cannot be started from here.
    relacionar->setEnabled(comRegistros && !assistente_->relacionando(campo_));
    tabela->setAccessibleName(QStringLiteral("Vínculos de %1").arg(rotuloCampo));
    tabela->setVisible(comRegistros);
    caixaFalha->setVisible(falhou);
    if (falhou) textoFalha->setText(qtexto(*r->erro));
    tentarDeNovo->setAccessibleName(QStringLiteral("Tentar de novo buscar %1").arg(rotuloCampo));
    caixaSemRegistros->setVisible(r && !falhou && r->registros.empty());
    textoSemRegistros->setText(qtexto(mensagemSemRegistrosLookup(c.campo->rotulo)));
    // The model is given the complete state at each update; what is missing goes in as an empty
    // table or list, so nothing from the previous update remains.
    modelo->definir(c.valores, c.tabela ? *c.tabela : TabelaVinculos{}, r ? r->registros : std::vector<RegistroSistema>{},
                    r ? r->sugestoes : std::vector<SugestaoVinculo>{});
    // A tabela na altura das suas linhas, até o limite (depois rola).
    const int linhas = std::max(1, modelo->rowCount());
    // Header, rows, both frame edges and 2 px of slack. With a 30 px header, 32 px rows and a 1 px
    // frame, 3 rows give 30 + 96 + 2 + 2 = 130, while 12 rows give 418 and are held at 320. An
    // empty table keeps the height of one row.
    const int alto = tabela->horizontalHeader()->sizeHint().height() +
                     linhas * tabela->verticalHeader()->defaultSectionSize() + 2 * tabela->frameWidth() + 2;
    tabela->setFixedHeight(std::min(alto, kAlturaTabelaMax));
    ajustarColunas();
}

// Runs after each update and each viewport resize, so widths dragged by the user last until the
// next of these. For 800 px: 320 for the value, 90 for the lines, (480 - 90) / 2 = 195 for the
// record, and the other 195 are left to the stretched last section.
void PainelVinculo::ajustarColunas() {
    // "Valor na planilha" com 40 % da largura, "Linhas" com 90 px.
    const int largura = std::max(tabela->viewport()->width(), 480);
    auto* h = tabela->horizontalHeader();
    h->resizeSection(ModeloVinculos::valor, largura * 40 / 100);
    h->resizeSection(ModeloVinculos::linhas, 90);
    h->resizeSection(ModeloVinculos::registro, (largura * 60 / 100 - 90) / 2);
}

void PainelVinculo::aceitarSugestao(int linha) {
    const ValorAmostra* v = modelo->valorDe(linha);
    // Clicks and keys both end here, so the test for an existing suggestion lives in one place and
    // a cell without one does nothing.
    if (v && modelo->sugestaoDe(linha)) assistente_->aceitarSugestao(campo_, v->valor);
}

bool PainelVinculo::eventFilter(QObject* o, QEvent* e) {
    // The resize is observed, not consumed: it goes on to the end of the method and the viewport
    // handles it as usual.
    if (o == tabela->viewport() && e->type() == QEvent::Resize) ajustarColunas();
    // Só as teclas da própria tabela: as do seletor aberto nela sobem até aqui.
    if (o == tabela && e->type() == QEvent::KeyPress && QApplication::focusWidget() == tabela) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QModelIndex i = tabela->currentIndex();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) && i.isValid()) {
            if (i.column() == ModeloVinculos::sugestao) {
                aceitarSugestao(i.row());
                // Returning true keeps the key from the table, which could otherwise react to it a
                // second time.
                return true;
            }
            // The editable flag is the model's decision; where it is missing, the key follows its
            // normal path.
            if (i.column() == ModeloVinculos::registro && (modelo->flags(i) & Qt::ItemIsEditable)) {
                tabela->edit(i);
                return true;
            }
        }
    }
    return QFrame::eventFilter(o, e);
}
