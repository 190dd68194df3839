/*
 * Provides the read-only table of this section, where chosen columns act like buttons. A click or
 * Enter on an enabled cell of those columns runs acao_, and Enter elsewhere runs padrao_ with the
 * row. Both callbacks and the column set come from definirAcoes; until it is called, clicks and
 * Enter trigger nothing. The delegate reads the same column set to decide where the focus frame is
 * drawn.
 */
#include "telas/conciliacao/tabela_conciliacao.hpp"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// A linha inteira selecionada já mostra onde se está: a moldura do item atual
// só aparece numa coluna de ação, onde diz o que o Enter vai fazer.
class DelegadoTabela : public QStyledItemDelegate {
public:
    DelegadoTabela(const std::set<int>& colunas, QObject* pai) : QStyledItemDelegate(pai), colunas_(colunas) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        if (!colunas_.contains(i.column())) o->state &= ~QStyle::State_HasFocus;
    }

private:
    // A reference, not a copy: the delegate is created in the table's constructor, while the set
    // is still empty, and must see what definirAcoes stores later.
    const std::set<int>& colunas_;
};

}  // namespace

TabelaConciliacao::TabelaConciliacao(const QString& nome, QWidget* pai) : QTableView(pai) {
    setAccessibleName(nome);
    setProperty("papel", "acoes");  // a folha de estilo contorna a célula de ação atual
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new DelegadoTabela(colunas_, this));
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // A disabled cell in an action column is ignored, so the model's flags decide which
        // actions are available.
        if (acao_ && colunas_.contains(i.column()) && (i.flags() & Qt::ItemIsEnabled)) acao_(i);
    });
}

void TabelaConciliacao::definirAcoes(std::set<int> colunas,
                                     std::function<void(const QModelIndex&)> acao,
                                     std::function<void(int)> padrao) {
    colunas_ = std::move(colunas);
    acao_ = std::move(acao);
    padrao_ = std::move(padrao);
}

void TabelaConciliacao::ajustarAltura(int maximo) {
    // An empty table, or one without a model, still gets the height of one row through the max
    // below. Call this again after the rows change, as nothing here follows the model.
    const int linhas = std::min(model() ? model()->rowCount() : 0, maximo);
    const int alturaLinha = verticalHeader()->defaultSectionSize();
    setFixedHeight(horizontalHeader()->sizeHint().height() + std::max(1, linhas) * alturaLinha +
                   2 * frameWidth() + 2);
}

void TabelaConciliacao::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // Chegando pelo teclado sem nada selecionado, a linha atual (ou a primeira) fica à vista.
    if (model() && model()->rowCount() > 0 && selectionModel() && !selectionModel()->hasSelection()) {
        const QModelIndex atual = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
        // Goes through the selection model to give explicit flags: the current cell moves and its
        // entire row is selected, replacing any earlier selection.
        selectionModel()->setCurrentIndex(atual, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TabelaConciliacao::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const QModelIndex i = currentIndex();
        if (i.isValid()) {
            // Enter on a disabled action cell does nothing; it does not fall back to the default
            // action.
            if (colunas_.contains(i.column())) {
                if (acao_ && (i.flags() & Qt::ItemIsEnabled)) acao_(i);
            } else if (padrao_) {
                padrao_(i.row());
            }
        }
        // Enter is consumed even when there was nothing to run, so it reaches neither the base
        // class nor a parent widget.
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}
