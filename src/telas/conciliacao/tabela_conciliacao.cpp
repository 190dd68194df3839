#include "telas/conciliacao/tabela_conciliacao.hpp"

#include <QHeaderView>
#include <QKeyEvent>

TabelaConciliacao::TabelaConciliacao(const QString& nome, QWidget* pai) : QTableView(pai) {
    setAccessibleName(nome);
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
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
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
    const int linhas = std::min(model() ? model()->rowCount() : 0, maximo);
    const int alturaLinha = verticalHeader()->defaultSectionSize();
    setFixedHeight(horizontalHeader()->sizeHint().height() + std::max(1, linhas) * alturaLinha +
                   2 * frameWidth() + 2);
}

void TabelaConciliacao::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const QModelIndex i = currentIndex();
        if (i.isValid()) {
            if (colunas_.contains(i.column())) {
                if (acao_ && (i.flags() & Qt::ItemIsEnabled)) acao_(i);
            } else if (padrao_) {
                padrao_(i.row());
            }
        }
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}
