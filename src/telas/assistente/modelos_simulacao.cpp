/*
 * Serves the rows of three table models and paints their list cells as chips. A model is filled
 * through definir, which swaps its data inside a model reset, and then answers data by column and
 * role: two of them hold a shared pointer to a const Simulacao, the third owns a vector of
 * changes. List cells pass through chips, which splits them between kPapelChips and the text
 * roles. DelegadoChips::paint reads kPapelChips back, with ForegroundRole and UserRole for the
 * tone, so those three roles are the contract between models and delegate.
 */
#include "telas/assistente/modelos_simulacao.hpp"

#include <QPainter>

#include "comum/numero_texto.hpp"
#include "telas/assistente/textos_simulacao.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {

constexpr std::size_t kLadoChip = 24;  // unidades de cada lado de um chip "de → para"

// Os chips cortados (kPapelChips); o texto da célula e a dica levam o texto inteiro.
QVariant chips(const QStringList& lista, int papel, const QStringList& curtos = {}) {
    // An empty list still gives a valid QVariant here, so the delegate takes the cell as a chip
    // cell and draws no chip, instead of falling back to the plain drawing.
    if (papel == kPapelChips) return curtos.isEmpty() ? lista : curtos;
    if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole || papel == Qt::AccessibleTextRole)
        return lista.join(QStringLiteral("  ·  "));
    return {};
}

// Shared by the three models: a title is found by its position, so the list a model passes must
// follow the order of its Coluna enum. The range test comes before the cast to size_t, where a
// negative section would turn into a huge index.
QVariant cabecalho(const std::vector<const char*>& titulos, int secao, Qt::Orientation o, int papel) {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 || secao >= static_cast<int>(titulos.size()))
        return {};
    return QString::fromUtf8(titulos[static_cast<std::size_t>(secao)]);
}

}  // namespace

// ---------------------------------------------------------------- Problemas

void ModeloGruposProblema::definir(std::shared_ptr<const Simulacao> s) {
    // The pointer must change between the two reset calls: the view drops its indexes and
    // selection, then asks for the row count again. A null pointer is accepted and leaves the
    // table with zero rows.
    beginResetModel();
    sim_ = std::move(s);
    endResetModel();
}

int ModeloGruposProblema::rowCount(const QModelIndex& pai) const {
    // A valid parent means a child level, which a flat table does not have, so the answer is 0
    // there.
    return pai.isValid() || !sim_ ? 0 : static_cast<int>(sim_->grupos.size());
}

QVariant ModeloGruposProblema::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || !sim_ || i.row() >= rowCount()) return {};
    const GrupoProblema& g = sim_->grupos[static_cast<std::size_t>(i.row())];
    const bool erro = g.severidade == Severidade::erro;
    switch (i.column()) {
        case campo:
            // A group without a label shows the field key instead, so the cell still says which
            // field it is about.
            if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) return qtexto(g.rotulo.empty() ? g.campo : g.rotulo);
            if (papel == Qt::FontRole) {
                QFont f;
                f.setWeight(QFont::DemiBold);
                return f;
            }
            return {};
        case ocorrencias: {
            QStringList tags{qtexto(textoOcorrencias(g.ocorrencias))};
            // The second tag appears only when something can be corrected, so the cell carries one
            // or two chips.
            if (g.corrigiveis > 0) tags << qtexto(textoCorrigiveis(g.corrigiveis));
            // A valid foreground is what tells the delegate to use a coloured tone; UserRole then
            // chooses error or alert. The exemplos column answers neither role, and its chips come
            // out neutral.
            if (papel == Qt::ForegroundRole) return corDoTom(erro ? TomStatus::erro : TomStatus::alerta);
            if (papel == Qt::UserRole) return erro;  // tom da tag
            return chips(tags, papel);
        }
        case mensagem:
            if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) return qtexto(g.mensagem);
            return {};
        case exemplos: {
            QStringList lista;
            for (const auto& e : g.exemplos) lista << qtexto(e);
            // No short list is given here, so the chips carry the full examples and paint cuts
            // them by the width that is left.
            return chips(lista, papel);
        }
        case linhas:
            if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) return qtexto(textoLinhasGrupo(g));
            return {};
        default: return {};
    }
}

QVariant ModeloGruposProblema::headerData(int secao, Qt::Orientation o, int papel) const {
    return cabecalho({"Campo", "Ocorrências", "Mensagem", "Exemplos", "Linhas"}, secao, o, papel);
}

// ---------------------------------------------------------------- Correções

void ModeloCorrecoes::definir(std::shared_ptr<const Simulacao> s) {
    beginResetModel();
    sim_ = std::move(s);
    endResetModel();
}

int ModeloCorrecoes::rowCount(const QModelIndex& pai) const {
    return pai.isValid() || !sim_ ? 0 : static_cast<int>(sim_->correcoes.size());
}

QVariant ModeloCorrecoes::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || !sim_ || i.row() >= rowCount()) return {};
    const GrupoCorrecao& g = sim_->correcoes[static_cast<std::size_t>(i.row())];
    switch (i.column()) {
        case campo:
            if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) return qtexto(g.rotulo.empty() ? g.campo : g.rotulo);
            return {};
        case linhas:
            if (papel == Qt::DisplayRole) return qtexto(formatarInteiroBr(g.ocorrencias));
            if (papel == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case exemplos: {
            QStringList lista, curtos;
            // Both lists grow together, one entry per example: lista keeps the full change for the
            // text and the tooltip, curtos limits each side to kLadoChip for drawing.
            for (const auto& [de, para] : g.exemplos) {
                lista << qtexto(chipMudanca(de, para));
                curtos << qtexto(chipMudanca(de, para, kLadoChip));
            }
            return chips(lista, papel, curtos);
        }
        default: return {};
    }
}

QVariant ModeloCorrecoes::headerData(int secao, Qt::Orientation o, int papel) const {
    return cabecalho({"Campo", "Linhas", "Exemplos (antes → depois)"}, secao, o, papel);
}

// ---------------------------------------------------------------- Mudanças

ModeloMudancas::ModeloMudancas(std::function<bool(const std::string&)> marcado,
                               std::function<void(const std::string&)> alternar, QObject* dono)
    : QAbstractTableModel(dono), marcado_(std::move(marcado)), alternar_(std::move(alternar)) {}

void ModeloMudancas::definir(std::vector<ResumoMudanca> mudancas) {
    beginResetModel();
    mudancas_ = std::move(mudancas);
    endResetModel();
}

void ModeloMudancas::remarcar() {
    // The rows stay the same, so a dataChanged over the mark column is enough and, unlike a reset,
    // keeps the selection. The empty test avoids building an index for row -1.
    if (!mudancas_.empty()) emit dataChanged(index(0, grava), index(rowCount() - 1, grava), {Qt::CheckStateRole});
}

int ModeloMudancas::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(mudancas_.size());
}

QVariant ModeloMudancas::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const ResumoMudanca& m = mudancas_[static_cast<std::size_t>(i.row())];
    const QString nome = qtexto(m.rotulo.empty() ? m.campo : m.rotulo);
    switch (i.column()) {
        case grava:
            // The mark is asked for on each read, so a choice changed elsewhere appears once the
            // view repaints; remarcar is what tells the view to do so. The callback must be set,
            // since calling an empty std::function throws.
            if (papel == Qt::CheckStateRole) return marcado_(m.campo) ? Qt::Checked : Qt::Unchecked;
            if (papel == Qt::AccessibleTextRole || papel == Qt::ToolTipRole) return QStringLiteral("Grava %1").arg(nome);
            return {};
        case campo:
            if (papel == Qt::DisplayRole || papel == Qt::ToolTipRole) return nome;
            return {};
        case registros:
            if (papel == Qt::DisplayRole) return qtexto(formatarInteiroBr(m.linhas));
            if (papel == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case exemplos: {
            QStringList lista, curtos;
            for (const auto& e : m.exemplos) {
                lista << qtexto(chipMudanca(e.de, e.para));
                curtos << qtexto(chipMudanca(e.de, e.para, kLadoChip));
            }
            return chips(lista, papel, curtos);
        }
        default: return {};
    }
}

bool ModeloMudancas::setData(const QModelIndex& i, const QVariant& valor, int papel) {
    if (!i.isValid() || i.column() != grava || papel != Qt::CheckStateRole || i.row() >= rowCount()) return false;
    const std::string& c = mudancas_[static_cast<std::size_t>(i.row())].campo;
    const bool quer = valor.toInt() == Qt::Checked;
    // The callback toggles rather than sets, so it is called only when the wanted state differs
    // from the current one: asking for Checked on a field already marked calls nothing.
    // dataChanged goes out in both cases, and the view reads back whatever state the owner really
    // kept.
    if (quer != marcado_(c)) alternar_(c);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModeloMudancas::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the standard delegate would neither toggle the box on a click nor pass the
    // new state to setData.
    if (i.column() == grava) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloMudancas::headerData(int secao, Qt::Orientation o, int papel) const {
    return cabecalho({"Grava", "Campo", "Registros", "Exemplos (de → para)"}, secao, o, papel);
}

// ---------------------------------------------------------------- Chips

void DelegadoChips::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    // Any model that answers kPapelChips gets chips in its cell; an invalid value sends the cell
    // to the standard painting.
    const QVariant v = i.data(kPapelChips);
    if (!v.isValid()) {
        QStyledItemDelegate::paint(p, o, i);
        return;
    }
    using namespace medidas;
    const Tokens& t = tokensAtuais();
    QStyleOptionViewItem fundo = o;
    initStyleOption(&fundo, i);
    // The style draws the cell with its text emptied, which keeps the selection and hover
    // background without printing the joined text under the chips.
    fundo.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &fundo, p, o.widget);
    // A cor do texto dá o tom: sem ela, chip neutro.
    const QVariant cor = i.data(Qt::ForegroundRole);
    const CoresDoTom tom = coresDoTom(t, i.data(Qt::UserRole).toBool() ? TomStatus::erro : TomStatus::alerta);
    const QColor texto = cor.isValid() ? tom.textoTag : t.tx1;
    const QColor chip = cor.isValid() ? tom.fundoTag : t.sup3;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QFont f = o.font;
    // The size is set before the metrics are taken from the same font, so the widths measured
    // below match the text that is drawn.
    f.setPixelSize(letra12);
    p->setFont(f);
    const QFontMetrics fm(f);
    const int altura = fm.height() + esp4;
    const QRect area = o.rect.adjusted(esp4, 0, -esp4, 0);
    int x = area.left();
    const int y = area.center().y() - altura / 2;
    for (const QString& s : v.toStringList()) {
        // +2: a largura inteira da fonte arredonda e o corte tiraria o meio de um texto que cabe.
        const int inteiro = fm.horizontalAdvance(s) + 2 * esp8 + 2;
        // A chip takes its full width or what is left of the cell. If it needs 130 px and 100
        // remain, largura is 100 and the text is shortened.
        const int largura = std::min(inteiro, area.right() - x);
        // When not even an ellipsis with its side padding fits, the loop ends, and the chips after
        // this one are dropped too, even shorter ones.
        if (largura < 2 * esp8 + fm.horizontalAdvance(QStringLiteral("…"))) break;
        // Cutting in the middle keeps both ends of the text, so a change still shows where it
        // starts and what it becomes.
        const QString visivel = largura == inteiro ? s : fm.elidedText(s, Qt::ElideMiddle, largura - 2 * esp8);
        const QRect r(x, y, largura, altura);
        p->setPen(Qt::NoPen);
        p->setBrush(chip);
        p->drawRoundedRect(r, raio5, raio5);
        p->setPen(texto);
        p->drawText(r.adjusted(esp8, 0, -esp8, 0), Qt::AlignVCenter | Qt::AlignLeft, visivel);
        x += largura + esp4;
    }
    // The painter is shared with the other cells of the view, so the font, pen, brush and
    // antialiasing set above must not leak out.
    p->restore();
}
