/*
 * Shows the list of reconciliation spaces beside the panel of the chosen one, and keeps the two in
 * step. escolhida_ holds the choice, and listar is the central path: it reads the spaces, repairs
 * a choice that no longer exists, updates the selection and then opens or rechecks the panel.
 * Selecting a row goes through escolher and needs no new read of the list. Creating or deleting a
 * space, or a change reported by the panel, leads back to listar. Replies arrive by callback, and
 * a generation counter drops the outdated ones.
 */
#include "telas/conciliacao/tela_conciliacao.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "telas/adaptador_conciliacao.hpp"
#include "telas/conciliacao/dialogo_nova_conciliacao.hpp"
#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/painel_area.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/tema.hpp"

namespace {

// Um espaço da lista: o nome e, abaixo, a data; a tag de status à direita.
class DelegadoArea : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
        const QFontMetrics fm(o.font);
        // Room for the two text lines that paint draws plus the gaps around them; a change in the
        // vertical layout there has to be matched here.
        return {200, 2 * fm.height() + 3 * medidas::esp8};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opcao,
               const QModelIndex& i) const override {
        // The option received is const, so a copy is filled in; initStyleOption puts the index's
        // text and font into it, and both are used below.
        QStyleOptionViewItem o = opcao;
        initStyleOption(&o, i);
        const Tokens& t = tokensAtuais();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = o.rect.adjusted(2, 2, -2, -2);
        if (o.state & QStyle::State_Selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.acentoSuave);
            p->drawRoundedRect(r, medidas::raio7, medidas::raio7);
        }
        if (o.state & QStyle::State_HasFocus) {
            p->setPen(QPen(t.acento, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(r.adjusted(1, 1, -1, -1), medidas::raio7, medidas::raio7);
        }
        const QFontMetrics fm(o.font);
        const QString tag = i.data(kPapelTagStatus).toString();
        // The model hands the tone over as an int, so it must be the numeric value of a TomStatus.
        const auto tom = static_cast<TomStatus>(i.data(kPapelTomStatus).toInt());
        const int larguraTag = fm.horizontalAdvance(tag) + 2 * medidas::esp8;
        const QRect dentro =
            r.adjusted(medidas::esp12, medidas::esp8, -medidas::esp12, -medidas::esp8);
        // The tag is pinned to the right edge: if that edge is at 260 and the tag is 70 wide, it
        // starts at 190. Its width was measured with the normal font, so it is drawn before the
        // bold one is set.
        const QRect caixaTag(dentro.right() - larguraTag, dentro.top(), larguraTag,
                             fm.height() + 2);
        const CoresDoTom cores = coresDoTom(t, tom);
        p->setPen(Qt::NoPen);
        p->setBrush(cores.fundoTag);
        p->drawRoundedRect(caixaTag, medidas::raio5, medidas::raio5);
        p->setPen(cores.textoTag);
        p->drawText(caixaTag, Qt::AlignCenter, tag);
        QFont negrito = o.font;
        negrito.setWeight(QFont::DemiBold);
        p->setFont(negrito);
        p->setPen(t.tx1);
        // The name gets what the tag leaves, less a gap, so a long name never runs under the tag.
        const QRect linhaNome(dentro.left(), dentro.top(),
                              dentro.width() - larguraTag - medidas::esp8, fm.height() + 2);
        // Shortened with the metrics of the bold font it is drawn in; the normal font's metrics
        // could let the text overflow.
        p->drawText(linhaNome, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(negrito).elidedText(o.text, Qt::ElideRight, linhaNome.width()));
        p->setFont(o.font);
        p->setPen(t.tx2);
        p->drawText(QRect(dentro.left(), dentro.top() + fm.height() + medidas::esp4, dentro.width(),
                          fm.height() + 2),
                    Qt::AlignLeft | Qt::AlignVCenter, i.data(kPapelDataArea).toString());
        // Gives the painter back with the pen, brush, font and render hint it had, as the view
        // goes on using it for other rows.
        p->restore();
    }
};

}  // namespace

TelaConciliacao::TelaConciliacao(AdaptadorConciliacao* adaptador, QString tenantNome, QWidget* pai)
    : QWidget(pai), adaptador_(adaptador), tenantNome_(std::move(tenantNome)) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp32, esp24, esp32, esp16);
    l->setSpacing(esp16);
    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(medidas::esp4);
    titulos->addWidget(rotulo(QStringLiteral("Conciliação de dados"), "titulo", this));
    auto* sub = rotulo(
        QStringLiteral(
            "Reúna várias tabelas, confira os vínculos e importe somente quando tudo estiver "
            "consistente."),
        "secundario", this);
    sub->setWordWrap(true);
    titulos->addWidget(sub);
    cabeca->addLayout(titulos, 1);
    nova = botao(QStringLiteral("Nova conciliação"), "primario", this);
    nova->setAccessibleName(QStringLiteral("Nova conciliação"));
    cabeca->addWidget(nova, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(esp24);
    auto* coluna = new QFrame(this);
    coluna->setProperty("papel", "cartao");
    coluna->setFixedWidth(280);
    auto* lc = new QVBoxLayout(coluna);
    lc->setContentsMargins(esp8, esp12, esp8, esp8);
    lc->setSpacing(esp8);
    auto* tituloLista = rotulo(QStringLiteral("Áreas de trabalho"), "secao", coluna);
    tituloLista->setContentsMargins(esp8, 0, 0, 0);
    lc->addWidget(tituloLista);
    modelo = new ModeloAreas(this);
    lista = new QListView(coluna);
    lista->setModel(modelo);
    lista->setAccessibleName(QStringLiteral("Áreas de trabalho"));
    lista->setItemDelegate(new DelegadoArea(lista));
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setStyleSheet(QStringLiteral("QListView { border: none; background: transparent; }"));
    lc->addWidget(lista, 1);
    listaVazia = rotulo(QStringLiteral("Crie uma conciliação para começar."), "secundario", coluna);
    listaVazia->setWordWrap(true);
    listaVazia->setContentsMargins(esp8, 0, esp8, 0);
    listaVazia->hide();
    lc->addWidget(listaVazia);
    lc->addStretch(0);
    corpo->addWidget(coluna);

    principal = new QStackedWidget(this);
    semSelecao = rotulo(QStringLiteral("Selecione ou crie uma área de conciliação."), "secundario",
                        principal);
    semSelecao->setAlignment(Qt::AlignCenter);
    // The first page added becomes the current one, so the screen starts with this text until a
    // space is chosen.
    principal->addWidget(semSelecao);
    painel = new PainelArea(adaptador_, principal);
    principal->addWidget(painel);
    corpo->addWidget(principal, 1);
    l->addLayout(corpo, 1);

    connect(nova, &QPushButton::clicked, this, &TelaConciliacao::abrirNova);
    // Trocar de espaço abre o outro (e fecha a revisão); o clique no espaço já
    // aberto só fecha a revisão.
    connect(lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        // Selecting another row has already changed escolhida_ through currentRowChanged by the
        // time clicked arrives. The review test then keeps the newly opened space from being
        // opened a second time.
        if (const AreaConciliacao* a = modelo->area(i.row());
            a && a->id == escolhida_ && painel->cargaEmRevisao())
            escolher(a->id, true);
    });
    // The selection model is created by setModel, so this must stay after it; setting another
    // model later would leave the connection on the old one. It covers the arrow keys as well as
    // the mouse.
    connect(lista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (const AreaConciliacao* a = modelo->area(i.row()); a && a->id != escolhida_)
                    escolher(a->id, true);
            });
    connect(painel, &PainelArea::avisar, this, &TelaConciliacao::avisar);
    connect(painel, &PainelArea::adicionarCargaPedida, this,
            &TelaConciliacao::adicionarCargaPedida);
    connect(painel, &PainelArea::listaDesatualizada, this, [this] { listar(false); });
    connect(painel, &PainelArea::excluida, this, [this](std::int64_t id) {
        // Dropping the choice lets listar take the first remaining space, or show the empty page
        // if there is none. Deleting a space that is not the chosen one leaves the choice alone.
        if (escolhida_ == id) escolhida_.reset();
        emit avisar(QStringLiteral("Conciliação excluída"), TipoAviso::success);
        listar(false);
    });
}

void TelaConciliacao::abrir(std::optional<std::int64_t> areaId) {
    // Without an id the current choice stays. An id is not checked here: if the list just read
    // lacks it, listar falls back to the first space.
    if (areaId) escolhida_ = areaId;
    listar(true);
}

void TelaConciliacao::cargaAdicionada(std::int64_t areaId) {
    // While the screen is visible with another space open, the new load is ignored, so the user is
    // not pulled away from it. With the screen hidden, the space that received the load becomes
    // the chosen one.
    if (!isVisible() || painel->areaAberta() == areaId) abrir(areaId);
}

void TelaConciliacao::listar(bool conferirPainel) {
    carregando_ = true;
    // Each request takes a number and only the latest may answer. If requests 1 and 2 are both
    // running, reply 1 is dropped whatever the order of arrival, and carregando_ stays true until
    // reply 2.
    const auto geracao = ++geracao_;
    adaptador_->listar(this,
                       [this, geracao, conferirPainel](Resultado<std::vector<AreaConciliacao>> r) {
                           if (geracao != geracao_) return;
                           carregando_ = false;
                           // On failure the previous list, choice and panel stay as they were.
                           if (!r) {
                               emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
                               return;
                           }
                           const auto antes = painel->areaAberta();
                           modelo->definir(std::move(*r));
                           listaVazia->setVisible(modelo->rowCount() == 0);
                           lista->setVisible(modelo->rowCount() > 0);
                           // The order matters: a choice missing from the new list is cleared
                           // first, so that the next test can replace it with the first row. With
                           // an empty list it stays unset and the function ends after showing the
                           // empty page.
                           if (escolhida_ && modelo->linhaDa(*escolhida_) < 0) escolhida_.reset();
                           if (!escolhida_ && modelo->rowCount() > 0)
                               escolhida_ = modelo->area(0)->id;
                           mostrarSelecao();
                           // Outro espaço abre do zero; o mesmo é conferido de novo, salvo quando
                           // foi o próprio painel que pediu a releitura da lista.
                           if (!escolhida_) return;
                           // On the first load the panel has no open space, so antes is empty and
                           // differs from any choice, which leads to abrir.
                           if (antes != escolhida_)
                               painel->abrir(*escolhida_);
                           else if (conferirPainel)
                               painel->conferir();
                       });
}

void TelaConciliacao::escolher(std::int64_t id, bool abrirPainel) {
    // Set before anything else, because mostrarSelecao reads it and the row handlers compare
    // against it.
    escolhida_ = id;
    mostrarSelecao();
    if (abrirPainel) painel->abrir(id);
}

void TelaConciliacao::mostrarSelecao() {
    // The cast gives both branches a common type; the panel and the label are unrelated classes
    // apart from QWidget.
    principal->setCurrentWidget(escolhida_ ? static_cast<QWidget*>(painel) : semSelecao);
    const int linha = escolhida_ ? modelo->linhaDa(*escolhida_) : -1;
    // Moving the row from code would otherwise reach the currentRowChanged handler as if the user
    // had chosen it.
    const QSignalBlocker b(lista->selectionModel());
    if (linha >= 0)
        lista->setCurrentIndex(modelo->index(linha));
    else
        lista->clearSelection();
}

void TelaConciliacao::abrirNova() {
    // Created on first use and then reused. The connection is made inside this block because
    // repeating it at each opening would create one space per earlier opening from a single
    // confirmation.
    if (!dialogoNova) {
        dialogoNova = new DialogoNovaConciliacao(window());
        connect(dialogoNova, &DialogoNovaConciliacao::criarPedido, this,
                [this](const QString& n, const QString& d) {
                    // Marks the dialog busy while the request runs; the reply releases it on
                    // success and on failure alike. After an error the dialog is not closed, so
                    // the request can be repeated.
                    dialogoNova->definirOcupado(true);
                    adaptador_->criar(this, n, d, tenantNome_, [this](Resultado<std::int64_t> r) {
                        dialogoNova->definirOcupado(false);
                        if (!r) {
                            emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
                            return;
                        }
                        dialogoNova->fechar();
                        // The new id becomes the choice before the list is read again, so the
                        // reply finds it there and opens it in the panel.
                        abrir(*r);
                        emit avisar(QStringLiteral("Área de conciliação criada"),
                                    TipoAviso::success);
                    });
                });
    }
    dialogoNova->abrirDialogo();
}
