/*
 * Shows the values of a sample next to the system record each one is linked to, and lets the user
 * change that link. definir loads the whole state at once; data then works out each cell on demand
 * by resolving the row's value in tabela_, so no link is stored per row. The delegate draws the
 * record and suggestion columns, opens a searchable combo box and reports a choice through
 * registroEscolhido instead of writing to the model. A new link therefore shows only once definir
 * is called again with an updated table.
 */
#include "telas/assistente/modelo_vinculos.hpp"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPainter>

#include "importacao/passo_tratativas.hpp"
#include "comum/numero_texto.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

ModeloVinculos::ModeloVinculos(QObject* pai) : QAbstractTableModel(pai) {}

void ModeloVinculos::definir(std::vector<ValorAmostra> valores, TabelaVinculos tabela,
                             std::vector<RegistroSistema> registros, std::vector<SugestaoVinculo> sugestoes) {
    // Compared before anything is moved, since valores_ is overwritten below. Order counts: the
    // same values in another order are a different list, because a row is a position in valores_.
    const bool mesmos = valores.size() == valores_.size() &&
                        std::equal(valores.begin(), valores.end(), valores_.begin(), [](const auto& a, const auto& b) {
                            return a.valor == b.valor && a.ocorrencias == b.ocorrencias;
                        });
    // The reset has to begin before the rows change, and it makes views drop their current row and
    // selection. Equal lists keep each row in place, so dataChanged at the end is enough.
    if (!mesmos) beginResetModel();
    valores_ = std::move(valores);
    tabela_ = std::move(tabela);
    registros_ = std::move(registros);
    sugestoes_ = std::move(sugestoes);
    rotulos_.clear();
    // If two records carry the same id, the first label stays, since emplace leaves an existing
    // key alone.
    for (const auto& r : registros_) rotulos_.emplace(r.id, r.rotulo);
    if (!mesmos) endResetModel();
    else if (!valores_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, total - 1));
}

// A row outside the list, including the -1 of an invalid index, gives nullptr, so callers can pass
// row numbers unchecked. The pointer aims into valores_ and holds only until the next definir.
const ValorAmostra* ModeloVinculos::valorDe(int linha) const {
    return linha >= 0 && static_cast<std::size_t>(linha) < valores_.size() ? &valores_[static_cast<std::size_t>(linha)]
                                                                            : nullptr;
}

// Linear search for the exact text, case included; the first match wins.
int ModeloVinculos::linhaDe(const std::string& valor) const {
    for (std::size_t k = 0; k < valores_.size(); ++k)
        if (valores_[k].valor == valor) return static_cast<int>(k);
    return -1;
}

// A link hides the suggestion: once the table resolves the value this returns nullptr, even if
// sugestoes_ still has an entry for it.
const SugestaoVinculo* ModeloVinculos::sugestaoDe(int linha) const {
    const ValorAmostra* v = valorDe(linha);
    if (!v || resolverVinculo(tabela_, v->valor)) return nullptr;
    return sugestaoDoValor(sugestoes_, v->valor);
}

int ModeloVinculos::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(valores_.size());
}
int ModeloVinculos::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : total; }

QVariant ModeloVinculos::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole)) return {};
    switch (secao) {
        case valor: return QStringLiteral("Valor na planilha");
        case linhas: return QStringLiteral("Linhas");
        case registro: return QStringLiteral("Registro no sistema");
        case sugestao: return QStringLiteral("Sugestão");
        default: return {};
    }
}

Qt::ItemFlags ModeloVinculos::flags(const QModelIndex& i) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(i);
    // With no records to choose from the column is read-only, and paint leaves out the arrow
    // because it reads this same flag.
    if (i.column() == registro && !registros_.empty()) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModeloVinculos::data(const QModelIndex& i, int papel) const {
    const ValorAmostra* v = valorDe(i.row());
    if (!v) return {};
    const auto id = resolverVinculo(tabela_, v->valor);
    // These two roles ignore the column, so the delegate gets the link state from whichever cell
    // of the row it holds.
    if (papel == papelSemVinculo) return !id.has_value();
    if (papel == papelId) return id ? qtexto(*id) : QString();
    if (papel == Qt::FontRole && i.column() == valor) {
        QFont f;
        f.setFamily(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace);
        return f;
    }
    if (papel == Qt::TextAlignmentRole && i.column() == linhas) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole && papel != Qt::ToolTipRole) return {};
    switch (i.column()) {
        case valor: return papel == Qt::ToolTipRole ? QVariant() : qtexto(v->valor);
        case linhas:
            if (papel == Qt::ToolTipRole) return {};
            return qtexto(formatarInteiroBr(static_cast<std::int64_t>(v->ocorrencias)));
        case registro: {
            if (papel == Qt::ToolTipRole) return registros_.empty() ? QVariant() : QStringLiteral("F2 ou Enter escolhe o registro");
            if (!id) return papel == Qt::AccessibleTextRole ? QStringLiteral("sem vínculo") : qvista(kOpcaoSemVinculo);
            // A link may name an id that registros_ does not hold. It still counts as linked and
            // shows the bare id, so 17 reads "#17".
            const auto r = rotulos_.find(*id);
            return r == rotulos_.end() ? QStringLiteral("#") + qtexto(*id) : qtexto(r->second);
        }
        case sugestao: {
            const SugestaoVinculo* s = sugestaoDe(i.row());
            if (!s) return {};
            if (papel == Qt::ToolTipRole) return QStringLiteral("Enter liga o valor a este registro");
            return papel == Qt::AccessibleTextRole ? QStringLiteral("Aceitar sugestão: ") + qtexto(s->rotulo)
                                                   : QStringLiteral("Usar «%1»").arg(qtexto(s->rotulo));
        }
        default: return {};
    }
}

// ---------------------------------------------------------------- Delegado

void DelegadoVinculos::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    if (i.column() != ModeloVinculos::registro && i.column() != ModeloVinculos::sugestao) {
        // Valor e linhas: o fundo do estilo e o texto com a margem das outras colunas.
        QStyleOptionViewItem op = o;
        initStyleOption(&op, i);
        const QString texto = op.text;
        // With the text removed, the style draws only the background and states; the text is drawn
        // below with the delegate's own margin.
        op.text.clear();
        QStyle* estilo = op.widget ? op.widget->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &op, p, op.widget);
        p->save();
        p->setFont(op.font);
        p->setPen(tokensAtuais().tx1);
        const QRect r = o.rect.adjusted(medidas::esp8, 0, -medidas::esp8, 0);
        p->drawText(r, static_cast<int>(op.displayAlignment | Qt::AlignVCenter),
                    QFontMetrics(op.font).elidedText(texto, Qt::ElideRight, r.width()));
        p->restore();
        return;
    }
    using namespace medidas;
    const auto& t = tokensAtuais();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, t.acentoSuave);
    if (o.state & QStyle::State_HasFocus) {
        p->setPen(QPen(t.acento, 2));
        p->setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on the outline, so an inset of 1 keeps the whole stroke
        // inside the cell.
        p->drawRect(QRectF(o.rect).adjusted(1, 1, -1, -1));
    }
    const QString texto = i.data(Qt::DisplayRole).toString();
    p->setFont(o.font);
    const QFontMetrics fm(o.font);
    // The extra half pixel puts the 1-pixel border on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    const QRectF caixa = QRectF(o.rect.adjusted(esp8, esp4, -esp8, -esp4)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (i.column() == ModeloVinculos::registro) {
        const bool sem = i.data(ModeloVinculos::papelSemVinculo).toBool();
        const bool editavel = i.flags() & Qt::ItemIsEditable;
        p->setPen(QPen(sem ? t.erroCor : t.tracoForte, 1));
        p->setBrush(t.sup1);
        p->drawRoundedRect(caixa, raio5, raio5);
        p->setPen(sem ? t.tx3 : t.tx1);
        // The right margin is wider than the left one to keep long labels clear of the arrow.
        const QRect tr = caixa.toRect().adjusted(esp8, 0, -esp20, 0);
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(texto, Qt::ElideRight, tr.width()));
        if (editavel) {
            p->setPen(t.tx2);
            p->drawText(caixa.toRect().adjusted(0, 0, -esp8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("▾"));
        }
    } else if (!texto.isEmpty()) {
        // The button follows its text plus padding but stops at the cell's width; from there on
        // the label is elided.
        const int w = std::min(fm.horizontalAdvance(texto) + esp16 + esp4, static_cast<int>(caixa.width()));
        const QRectF b(caixa.left(), caixa.top(), w, caixa.height());
        p->setPen(QPen(t.acento, 1));
        p->setBrush(t.acentoSuave);
        p->drawRoundedRect(b, raio5, raio5);
        p->setPen(t.acentoForte);
        p->drawText(b.adjusted(esp8, 0, -esp8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(texto, Qt::ElideRight, w - esp16 + 1));
    }
    p->restore();
}

QWidget* DelegadoVinculos::createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& i) const {
    // The cast needs this model itself: behind a proxy, i.model() is another class and no editor
    // opens.
    const auto* m = qobject_cast<const ModeloVinculos*>(i.model());
    if (i.column() != ModeloVinculos::registro || !m) return nullptr;
    auto* c = new QComboBox(pai);
    c->setEditable(true);
    // Otherwise Enter on free text would add it as a new option, one with no record id.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setPlaceholderText(QStringLiteral("Buscar registro…"));
    const QString valor = m->index(i.row(), ModeloVinculos::valor).data().toString();
    c->setAccessibleName(QStringLiteral("Registro no sistema para %1").arg(valor));
    // The unlinked option must stay first and keep its empty id: setEditorData falls back on index
    // 0, and setModelData picks it for a blank field.
    c->addItem(qvista(kOpcaoSemVinculo), QString());
    for (const auto& r : m->registros()) c->addItem(qtexto(r.rotulo), qtexto(r.id));
    // A busca acha o rótulo por qualquer parte, sem caixa.
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    c->completer()->setFilterMode(Qt::MatchContains);
    c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

void DelegadoVinculos::setEditorData(QWidget* editor, const QModelIndex& i) const {
    auto* c = qobject_cast<QComboBox*>(editor);
    if (!c) return;
    // An unlinked value has an empty papelId, which matches the empty id of option 0.
    const int k = std::max(0, c->findData(i.data(ModeloVinculos::papelId).toString()));
    c->setCurrentIndex(k);
    // Sem vínculo, o campo abre vazio para a busca; com um, o texto fica
    // selecionado e a digitação o troca.
    if (k == 0) c->setEditText(QString());
    else c->lineEdit()->selectAll();
}

void DelegadoVinculos::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& i) const {
    auto* c = qobject_cast<QComboBox*>(editor);
    if (!c) return;
    // O texto digitado vale quando é o rótulo de uma opção; senão, nada muda.
    int k = c->currentIndex();
    // Typing does not move currentIndex, so the index counts only while its text equals the field.
    // Keeping it then tells apart two records with the same label; otherwise the first label equal
    // to the text wins, ignoring case, so "norte" finds "Norte".
    if (k < 0 || c->itemText(k) != c->currentText()) k = c->findText(c->currentText(), Qt::MatchFixedString);
    // A blank field means option 0. If the value was already unlinked, the comparison below finds
    // no change, so opening and closing the editor sends nothing.
    if (k < 0 && c->currentText().trimmed().isEmpty()) k = 0;
    if (k < 0) return;
    const QString id = c->itemData(k).toString();
    if (id != i.data(ModeloVinculos::papelId).toString()) emit registroEscolhido(i.row(), id);
}
