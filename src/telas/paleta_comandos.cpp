/*
 * Builds the command palette and keeps its list matched to the search text. Each change of the
 * text refills itens_ from the catalogue and redraws the list, while linhas_ holds the row of each
 * item, so one index names the same entry in both. Group titles are rows without an index.
 * Keyboard, pointer and click share selecionado_, and running an entry closes the palette before
 * executar is emitted.
 */
#include "telas/paleta_comandos.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>

#include "telas/tema.hpp"

namespace {

// Falls back to a fixed grey while no theme manager exists, so icons can be drawn without one.
QColor corPaleta() { return temaAtual() ? temaAtual()->tokens().tx2 : QColor("#9d9d9d"); }

// The type decides first; alvo is only compared for the types that remain, and a target that
// matches neither name gets the history icon.
Icone iconeItem(const ItemPaleta& i) {
    if (i.tipo == TipoItemPaleta::novaImportacao) return Icone::novo;
    if (i.tipo == TipoItemPaleta::destino) return Icone::destino;
    if (i.alvo == "inicio") return Icone::inicio;
    if (i.alvo == "importar") return Icone::importar;
    return Icone::historico;
}


}  // namespace

// The catalogue is kept by reference and read again on each filter, so it must outlive the
// palette.
PaletaComandos::PaletaComandos(const Catalogo& catalogo, QWidget* janela)
    : Sobreposicao(janela, 620), catalogo_(catalogo) {
    painel()->setAccessibleName(QStringLiteral("Paleta de comandos"));
    corpo()->setContentsMargins(0, 0, 0, 0);
    corpo()->setSpacing(0);
    auto* topo = new QWidget(painel());
    auto* lt = new QHBoxLayout(topo);
    lt->setContentsMargins(medidas::esp12, medidas::esp12, medidas::esp12, medidas::esp12);
    consulta = new QLineEdit(topo);
    consulta->setPlaceholderText(QStringLiteral("Buscar destino, seção ou ação…"));
    consulta->setAccessibleName(QStringLiteral("Buscar destino, seção ou ação"));
    consulta->addAction(icone(Icone::buscar, corPaleta()), QLineEdit::LeadingPosition);
    lt->addWidget(consulta, 1);
    lt->addWidget(rotulo(QStringLiteral("ESC"), "tecla", topo));
    corpo()->addWidget(topo);

    lista = new QListWidget(painel());
    // Qt emits itemEntered only with mouse tracking on; without it, hovering would not move the
    // selection.
    lista->setMouseTracking(true);
    lista->setFixedHeight(medidas::alturaListaPaleta);
    // The list must not take focus: the arrow and Enter keys are handled by the event filter on
    // the search field.
    lista->setFocusPolicy(Qt::NoFocus);
    lista->setIconSize(QSize(medidas::icone18, medidas::icone18));
    lista->setStyleSheet(QStringLiteral("QListWidget { border: none; border-radius: 0; }"));
    corpo()->addWidget(lista);

    vazio_ = new QWidget(painel());
    auto* lv = new QVBoxLayout(vazio_);
    lv->setContentsMargins(medidas::esp24, medidas::esp48, medidas::esp24, medidas::esp48);
    auto* nada = rotulo(QStringLiteral("Nada encontrado"), "secao", vazio_);
    nada->setAlignment(Qt::AlignHCenter);
    auto* tente = rotulo(QStringLiteral("Tente \"formando\", \"parcela\", \"produto\" ou \"histórico\"."), "secundario", vazio_);
    tente->setAlignment(Qt::AlignHCenter);
    lv->addWidget(nada);
    lv->addWidget(tente);
    // Same height as the list, since the two replace each other and the palette should keep its
    // size.
    vazio_->setFixedHeight(medidas::alturaListaPaleta);
    corpo()->addWidget(vazio_);

    auto* rodape = new QFrame(painel());
    rodape->setObjectName("rodapePaleta");
    // The selector names this frame because QLabel is also a QFrame, and a plain QFrame rule would
    // draw the border on the labels inside too.
    rodape->setStyleSheet(QStringLiteral("QFrame#rodapePaleta { border-top: 1px solid palette(mid); }"));
    auto* lr = new QHBoxLayout(rodape);
    lr->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
    lr->setSpacing(medidas::esp6);
    lr->addWidget(rotulo(QStringLiteral("↑"), "tecla", rodape));
    lr->addWidget(rotulo(QStringLiteral("↓"), "tecla", rodape));
    lr->addWidget(rotulo(QStringLiteral(" navegar"), "apagado", rodape));
    lr->addSpacing(8);
    lr->addWidget(rotulo(QStringLiteral("↵"), "tecla", rodape));
    lr->addWidget(rotulo(QStringLiteral(" abrir"), "apagado", rodape));
    lr->addStretch(1);
    contagem = rotulo(QString(), "apagado", rodape);
    lr->addWidget(contagem);
    corpo()->addWidget(rodape);

    connect(consulta, &QLineEdit::textChanged, this, &PaletaComandos::filtrar);
    // The filter sees the keys before the field does, so Enter and the arrows can act on the list
    // while typing continues.
    consulta->installEventFilter(this);
    connect(lista, &QListWidget::itemEntered, this, [this](QListWidgetItem* linha) {
        // Turns the row back into an item index. Titles are not in linhas_, so pointing at one
        // leaves the selection as it was.
        for (std::size_t i = 0; i < linhas_.size(); ++i)
            if (linhas_[i] == linha) selecionar(static_cast<int>(i));
    });
    connect(lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* linha) {
        for (std::size_t i = 0; i < linhas_.size(); ++i)
            if (linhas_[i] == linha) {
                // Selects first, because rodarSelecionado works on the selected index and not on
                // the clicked row.
                selecionar(static_cast<int>(i));
                rodarSelecionado();
            }
    });
}

void PaletaComandos::abrirPaleta() {
    consulta->clear();
    // Needed even after clear(): an already empty field emits no textChanged, and the list would
    // keep its old selection.
    filtrar();
    abrir();
    consulta->setFocus();
}

void PaletaComandos::filtrar() {
    itens_ = itensPaleta(catalogo_, consulta->text().toStdString());
    lista->clear();
    // lista->clear() has just deleted the rows, so these pointers must go before anything uses
    // them.
    linhas_.clear();
    std::string grupo;
    for (const auto& item : itens_) {
        // A title is added whenever the group differs from the previous item's, so items of one
        // group must come together. Groups A, A, B give title, item, item, title, item: five rows,
        // but three entries in linhas_, at rows 1, 2 and 4.
        if (item.grupo != grupo) {
            grupo = item.grupo;
            auto* titulo = new QListWidgetItem(qtexto(grupo).toUpper(), lista);
            // No flags at all, so a title cannot be selected or clicked as an entry.
            titulo->setFlags(Qt::NoItemFlags);
            QFont f = titulo->font();
            f.setPixelSize(11);
            f.setBold(true);
            titulo->setFont(f);
            titulo->setForeground(corPaleta());
        }
        QString texto = qtexto(item.rotulo);
        if (!item.descricao.empty()) texto += QStringLiteral("   ·   ") + qtexto(item.descricao);
        auto* linha = new QListWidgetItem(icone(iconeItem(item), corPaleta()), texto, lista);
        linha->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        linhas_.push_back(linha);
    }
    bool temItens = !itens_.empty();
    lista->setVisible(temItens);
    vazio_->setVisible(!temItens);
    contagem->setText(QString::number(itens_.size()) + QStringLiteral(" resultado(s)"));
    selecionado_ = -1;
    selecionar(temItens ? 0 : -1);
}

void PaletaComandos::selecionar(int indice) {
    if (itens_.empty()) {
        selecionado_ = -1;
        return;
    }
    // Clamping stops the arrows at the ends: with 3 items, index 3 becomes 2 and -1 becomes 0.
    selecionado_ = std::clamp(indice, 0, static_cast<int>(itens_.size()) - 1);
    lista->setCurrentItem(linhas_[static_cast<std::size_t>(selecionado_)]);
    lista->scrollToItem(linhas_[static_cast<std::size_t>(selecionado_)]);
}

void PaletaComandos::rodarSelecionado() {
    if (selecionado_ < 0 || selecionado_ >= static_cast<int>(itens_.size())) return;
    // A copy, because a receiver of executar may cause a new filter, which replaces itens_ while
    // the signal's reference is still in use.
    ItemPaleta item = itens_[static_cast<std::size_t>(selecionado_)];
    fechar();
    emit executar(item);
}

bool PaletaComandos::eventFilter(QObject* o, QEvent* e) {
    if (o == consulta && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
            case Qt::Key_Escape: fechar(); return true;
            case Qt::Key_Down: selecionar(selecionado_ + 1); return true;
            case Qt::Key_Up: selecionar(selecionado_ - 1); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: rodarSelecionado(); return true;
            default: break;
        }
    }
    return Sobreposicao::eventFilter(o, e);
}
