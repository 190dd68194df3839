/*
 * Presents the filters kept in the assistant state as an editable table, without ever writing to
 * that state. Edits and removals work on a copy of the list, which goes out through `definir_`;
 * the views hear of the result when `atualizar` is called. The delegate picks the widget for each
 * cell and sends the choice back through `setData` in the edit role. Model and delegate both keep
 * a reference to the state, so it must outlive them.
 */
#include "telas/assistente/modelo_filtros.hpp"

#include <QComboBox>
#include <QLineEdit>

#include "importacao/passo_regras.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"
#include "valores/condicao.hpp"

namespace {
// One entry per `Coluna` value before `total`, in the same order, since `headerData` indexes the
// array by column.
const char* const kCabecalhos[] = {"Ação", "Coluna", "Operador", "Valor", ""};
const QString kRemover = QStringLiteral("Remover filtro");
}  // namespace

ModeloFiltros::ModeloFiltros(const EstadoAssistente& estado, Definir definir, QObject* pai)
    : QAbstractTableModel(pai), estado_(estado), definir_(std::move(definir)),
      linhas_(static_cast<int>(estado.filtros.size())) {}

// `linhas_` is the row count last announced to the views, and `rowCount` returns it instead of the
// live size. If the state drops from 3 filters to 2, the views still see 3 rows until this runs,
// and `data` answers the third with an empty value.
void ModeloFiltros::atualizar() {
    const int agora = static_cast<int>(estado_.filtros.size());
    if (agora == linhas_) {
        // With the count unchanged, a data signal is enough and the selection survives. An empty
        // list is skipped because it has no valid corner cells to report.
        if (agora > 0) emit dataChanged(index(0, 0), index(agora - 1, total - 1));
        return;
    }
    beginResetModel();
    // The count may change only between the begin and end of the reset, or the views would hold
    // indexes that no longer match it.
    linhas_ = agora;
    endResetModel();
}

void ModeloFiltros::removerLinha(int linha) {
    if (linha < 0 || linha >= linhas_) return;
    auto lista = estado_.filtros;
    lista.erase(lista.begin() + linha);
    // `linhas_` stays as it is here; it follows the state in `atualizar`.
    definir_(std::move(lista));
}

int ModeloFiltros::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : linhas_; }
int ModeloFiltros::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : total; }

QVariant ModeloFiltros::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= static_cast<int>(estado_.filtros.size())) return {};
    const FiltroLinha& f = estado_.filtros[static_cast<std::size_t>(i.row())];
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole) {
        switch (i.column()) {
            case acao: return qvista(rotuloAcaoFiltro(f.acao));
            case coluna: return qtexto(colunaDoFiltro(estado_.cabecalhos(), f.indice));
            case operador: return qvista(rotuloOperador(f.operador));
            // The stored value is hidden, not erased, when the operator takes none. The edit role
            // still returns it, so going back to a comparing operator brings the text back.
            case valor: return operadorUsaValor(f.operador) ? qtexto(f.valor) : QString();
            case remover: return papel == Qt::AccessibleTextRole ? kRemover : QVariant();
            default: return {};
        }
    }
    // These values have the same form as the item data stored by `createEditor`, which is how
    // `setEditorData` finds the current choice.
    if (papel == Qt::EditRole) {
        switch (i.column()) {
            case acao: return static_cast<int>(f.acao);
            case coluna: return static_cast<qlonglong>(f.indice);
            case operador: return qtexto(f.operador);
            case valor: return qtexto(f.valor);
            default: return {};
        }
    }
    if (i.column() == remover) {
        if (papel == Qt::DecorationRole) return icone(Icone::fechar, tokensAtuais().tx2);
        if (papel == Qt::ToolTipRole) return kRemover;
    }
    if (papel == Qt::ToolTipRole && i.column() == valor && !operadorUsaValor(f.operador))
        return QStringLiteral("Este operador não compara com valor");
    return {};
}

QVariant ModeloFiltros::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 || secao >= total) return {};
    return QString::fromUtf8(kCabecalhos[secao]);
}

Qt::ItemFlags ModeloFiltros::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (i.column() == remover || i.row() >= static_cast<int>(estado_.filtros.size())) return f;
    if (i.column() == valor && !operadorUsaValor(estado_.filtros[static_cast<std::size_t>(i.row())].operador))
        return f;
    return f | Qt::ItemIsEditable;
}

bool ModeloFiltros::setData(const QModelIndex& i, const QVariant& v, int papel) {
    if (papel != Qt::EditRole || !i.isValid() || i.row() >= static_cast<int>(estado_.filtros.size())) return false;
    auto lista = estado_.filtros;
    FiltroLinha& f = lista[static_cast<std::size_t>(i.row())];
    switch (i.column()) {
        case acao: f.acao = static_cast<AcaoFiltro>(v.toInt()); break;
        case coluna:
            f.indice = v.toLongLong();
            f.nomeColuna.reset();  // o nome guardado era o da coluna anterior
            break;
        case operador: f.operador = v.toString().toStdString(); break;
        case valor: f.valor = v.toString().toStdString(); break;
        default: return false;
    }
    // An edit that leaves the list equal is refused, so `definir_` is not called for nothing.
    if (lista == estado_.filtros) return false;
    definir_(std::move(lista));
    return true;
}

DelegadoFiltros::DelegadoFiltros(const EstadoAssistente& estado, QObject* pai) : QStyledItemDelegate(pai), estado_(estado) {}

QWidget* DelegadoFiltros::createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& i) const {
    const QString n = QString::number(i.row() + 1);
    switch (i.column()) {
        case ModeloFiltros::acao: {
            auto* c = new QComboBox(pai);
            c->setAccessibleName(QStringLiteral("Ação do filtro %1").arg(n));
            for (const auto& o : opcoesAcaoFiltro()) c->addItem(qvista(o.rotulo), static_cast<int>(o.valor));
            return c;
        }
        case ModeloFiltros::coluna: {
            auto* c = new QComboBox(pai);
            c->setAccessibleName(QStringLiteral("Coluna do filtro %1").arg(n));
            const auto& cab = estado_.cabecalhos();
            for (std::size_t k = 0; k < cab.size(); ++k) c->addItem(qtexto(cab[k]), static_cast<qlonglong>(k));
            return c;
        }
        case ModeloFiltros::operador: {
            auto* c = new QComboBox(pai);
            c->setAccessibleName(QStringLiteral("Operador do filtro %1").arg(n));
            for (const auto& o : operadoresCondicao()) c->addItem(qvista(o.rotulo), qvista(o.chave));
            return c;
        }
        case ModeloFiltros::valor: {
            auto* e = new QLineEdit(pai);
            e->setAccessibleName(QStringLiteral("Valor do filtro %1").arg(n));
            return e;
        }
        default: return nullptr;
    }
}

void DelegadoFiltros::setEditorData(QWidget* editor, const QModelIndex& i) const {
    const QVariant v = i.data(Qt::EditRole);
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        int k = c->findData(v);
        // With 5 headers and a filter on index 7, `findData` gives -1. The extra item, labelled
        // with the cell's own text, becomes item 5 and is selected. Without it the editor would
        // show the first column, and confirming would silently move the filter there.
        if (k < 0 && i.column() == ModeloFiltros::coluna) {  // coluna além dos cabeçalhos
            c->addItem(i.data(Qt::DisplayRole).toString(), v);
            k = c->count() - 1;
        }
        c->setCurrentIndex(std::max(0, k));
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->setText(v.toString());
    }
}

void DelegadoFiltros::setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const {
    // The item data is sent, not the visible label, because `setData` expects the enum value,
    // index or operator key.
    if (auto* c = qobject_cast<QComboBox*>(editor)) m->setData(i, c->currentData(), Qt::EditRole);
    else if (auto* e = qobject_cast<QLineEdit*>(editor)) m->setData(i, e->text(), Qt::EditRole);
}
