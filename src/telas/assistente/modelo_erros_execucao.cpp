/*
 * Serves the error list of a run as a flat, read-only table of line number and message. The list
 * is swapped inside a model reset, and only when it differs, because a reset makes attached views
 * drop their selection and current cell.
 */
#include "telas/assistente/modelo_erros_execucao.hpp"

#include <algorithm>


void ModeloErrosExecucao::definir(const std::deque<ErroLinhaExecucao>& erros) {
    // Passing both end iterators makes lists of different lengths compare as unequal, so one extra
    // error is enough to refresh.
    const bool iguais = std::equal(erros.begin(), erros.end(), erros_.begin(), erros_.end(),
                                   [](const ErroLinhaExecucao& a, const ErroLinhaExecucao& b) {
                                       return a.linha == b.linha && a.mensagem == b.mensagem;
                                   });
    if (iguais) return;
    beginResetModel();
    erros_ = erros;
    endResetModel();
}

int ModeloErrosExecucao::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(erros_.size());
}

int ModeloErrosExecucao::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : 2; }

QVariant ModeloErrosExecucao::data(const QModelIndex& i, int papel) const {
    // The row is checked before indexing because the deque does no bounds check of its own.
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const auto& e = erros_[static_cast<std::size_t>(i.row())];
    if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) {
        if (i.column() == 0) return QString::number(e.linha);
        return QString::fromStdString(e.mensagem);
    }
    return {};
}

QVariant ModeloErrosExecucao::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    return secao == 0 ? QStringLiteral("Linha") : QStringLiteral("Erro");
}
