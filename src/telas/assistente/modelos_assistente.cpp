/*
 * Feeds the destination, template, preview and fixed-width layout lists, and draws destinations
 * and templates as cards. Each model turns what it is given into rows and answers the views
 * through data, with the papeis roles carrying what the cards need. DelegadoCartao does not know
 * the models: it tells titles, cards and their third line apart by those roles alone, so a role
 * left invalid changes both height and drawing. Only ModeloLayout takes edits: DelegadoLayout
 * supplies the editors, setData stores the value and editado passes on the whole list.
 */
#include "telas/assistente/modelos_assistente.hpp"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSpinBox>

#include "telas/assistente/textos_assistente.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"


// ---------------------------------------------------------------- Destinos

ModeloDestinos::ModeloDestinos(const Catalogo& catalogo, QObject* pai) : QAbstractListModel(pai), catalogo_(catalogo) {
    // Fills the list at once, with an empty term, so the view has rows before the first search.
    buscar({});
}

// Flattens the grouped search result into one list, a title row followed by its destinations.
// Groups of 2 and 1 destinations give 5 rows, while visiveis_ is 3 because titles are not counted.
// escolhido_ is left alone, so the mark returns when a later search shows that destination again.
void ModeloDestinos::buscar(const std::string& termo) {
    beginResetModel();
    itens_.clear();
    visiveis_ = 0;
    for (const auto& g : agruparDestinos(buscarDestinos(catalogo_, termo))) {
        itens_.push_back({qtexto(g.grupo), static_cast<int>(g.destinos.size()), nullptr});
        // Only the pointer is kept, and it is read long after this loop, so the Destino objects
        // must outlive the model's rows.
        for (const Destino* d : g.destinos) itens_.push_back({{}, 0, d});
        visiveis_ += g.destinos.size();
    }
    endResetModel();
}

// The function is kept and called again for data and flags, so it should be quick and whatever it
// captures must stay alive. If its answers change, call this again, or the views are not told to
// repaint.
void ModeloDestinos::definirIndisponiveis(std::function<bool(const std::string&)> indisponivel) {
    indisponivel_ = std::move(indisponivel);
    // No role list here: availability affects the tag, the tooltip, the accessible text and the
    // flags together.
    if (!itens_.empty()) emit dataChanged(index(0), index(static_cast<int>(itens_.size()) - 1));
}

// The choice is kept as a pointer and not as a row, so it does not shift when buscar rebuilds the
// list. nullptr clears it.
void ModeloDestinos::definirEscolhido(const Destino* d) {
    escolhido_ = d;
    if (!itens_.empty()) emit dataChanged(index(0), index(static_cast<int>(itens_.size()) - 1), {papeis::selecionado});
}

// Title rows hold a null destino, so callers get nullptr for them just as for an invalid index.
const Destino* ModeloDestinos::destino(const QModelIndex& i) const {
    if (!i.isValid() || i.row() >= static_cast<int>(itens_.size())) return nullptr;
    return itens_[static_cast<std::size_t>(i.row())].destino;
}

QModelIndex ModeloDestinos::indiceDe(const Destino* d) const {
    // The test on d matters because title rows hold nullptr too: without it, a null d would find
    // the first title.
    for (std::size_t r = 0; r < itens_.size(); ++r)
        if (d && itens_[r].destino == d) return index(static_cast<int>(r));
    return {};
}

int ModeloDestinos::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(itens_.size()); }

QVariant ModeloDestinos::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= static_cast<int>(itens_.size())) return {};
    const Item& it = itens_[static_cast<std::size_t>(i.row())];
    // An unset function means that nothing is marked unavailable.
    const bool fora = it.destino && indisponivel_ && indisponivel_(it.destino->chave);
    switch (papel) {
        case Qt::DisplayRole: return it.destino ? qtexto(it.destino->nome) : it.grupo;
        case papeis::grupo: return it.destino == nullptr;
        case papeis::contagem: return it.contagem;
        case papeis::descricao: return it.destino ? qtexto(it.destino->descricao) : QVariant();
        // DelegadoCartao tests this role with isValid to decide on the third line and the taller
        // card, so "no line" must be an invalid value and not an empty string.
        case papeis::linha: return it.destino ? qtexto(linhaCartaoDestino(*it.destino)) : QVariant();
        case papeis::tag: return fora ? QStringLiteral("Indisponível") : QVariant();
        // The first test keeps title rows from matching while nothing is chosen, when both
        // pointers are null.
        case papeis::selecionado: return it.destino && it.destino == escolhido_;
        case Qt::ToolTipRole:
            if (fora) return QStringLiteral("Este módulo não está instalado nesta base");
            return it.destino ? QVariant(qtexto(it.destino->descricao)) : QVariant();
        case Qt::AccessibleTextRole:
            if (!it.destino) return it.grupo + QStringLiteral(", %1 destinos").arg(it.contagem);
            return qtexto(it.destino->nome) + (fora ? QStringLiteral(" (Indisponível)") : QString());
        case Qt::AccessibleDescriptionRole:
            return it.destino ? qtexto(it.destino->descricao + " · " + linhaCartaoDestino(*it.destino)) : QVariant();
        default: return {};
    }
}

// Titles and unavailable destinations get no flags, so they can be neither selected nor activated;
// paint reads the missing enabled flag to dim the card.
Qt::ItemFlags ModeloDestinos::flags(const QModelIndex& i) const {
    const Destino* d = destino(i);
    if (!d) return Qt::NoItemFlags;
    if (indisponivel_ && indisponivel_(d->chave)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- Templates

void ModeloTemplates::definir(std::vector<TemplateGuardado> t) {
    // The reset also ends the life of pointers handed out by modelo, which aim into itens_.
    beginResetModel();
    itens_ = std::move(t);
    endResetModel();
}

const TemplateGuardado* ModeloTemplates::modelo(const QModelIndex& i) const {
    if (!i.isValid() || i.row() >= static_cast<int>(itens_.size())) return nullptr;
    return &itens_[static_cast<std::size_t>(i.row())];
}

int ModeloTemplates::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(itens_.size()); }

// papeis::linha and papeis::grupo fall to the default, so templates are drawn as the lower card
// with two lines of text.
QVariant ModeloTemplates::data(const QModelIndex& i, int papel) const {
    const TemplateGuardado* t = modelo(i);
    if (!t) return {};
    switch (papel) {
        case Qt::DisplayRole: return qtexto(t->nome);
        case papeis::descricao: return qtexto(textoUsoTemplate(*t));
        case papeis::tag: return t->favorito ? QStringLiteral("Favorito") : QVariant();
        case Qt::AccessibleTextRole: return qtexto(t->nome) + (t->favorito ? QStringLiteral(" (Favorito)") : QString());
        case Qt::AccessibleDescriptionRole: return qtexto(textoUsoTemplate(*t));
        default: return {};
    }
}

// ---------------------------------------------------------------- Prévia

void ModeloPrevia::definir(std::vector<std::string> cabecalhos, const LinhasGrade& amostra) {
    beginResetModel();
    cabecalhos_.clear();
    for (const auto& c : cabecalhos) cabecalhos_ << qtexto(c);
    linhas_.clear();
    // Copies at most kLinhas rows, so a long sample costs no more than a short one. Rows keep
    // their own length, which may differ from the number of headers.
    for (std::size_t r = 0; r < amostra.size() && r < static_cast<std::size_t>(kLinhas); ++r) {
        QStringList l;
        for (const auto& c : amostra[r]) l << qtexto(c);
        linhas_.push_back(std::move(l));
    }
    endResetModel();
}

int ModeloPrevia::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(linhas_.size()); }
// One more than the headers, for the "#" column. Cells beyond the last header have no column and
// are not shown.
int ModeloPrevia::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(cabecalhos_.size()) + 1; }

QVariant ModeloPrevia::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || (papel != Qt::DisplayRole && papel != Qt::ToolTipRole)) return {};
    // Row 0 shows 2, which leaves number 1 for the header line.
    if (i.column() == 0) return papel == Qt::DisplayRole ? QVariant(i.row() + 2) : QVariant();
    const QStringList& l = linhas_[static_cast<std::size_t>(i.row())];
    const int c = i.column() - 1;
    // A row shorter than the headers shows empty cells at its end instead of reading past the
    // list.
    return c < l.size() ? QVariant(l[c]) : QVariant(QString());
}

QVariant ModeloPrevia::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    if (secao == 0) return QStringLiteral("#");
    return secao - 1 < cabecalhos_.size() ? QVariant(cabecalhos_[secao - 1]) : QVariant();
}

// ---------------------------------------------------------------- Layout

void ModeloLayout::definir(std::vector<ColunaPosicional> campos) {
    // With the same number of fields the rows stay put, so dataChanged is enough and the view
    // keeps its current cell, selection and open editor, which a reset would drop. Only the count
    // is compared; changed contents are covered by announcing the whole table.
    if (campos.size() == campos_.size()) {
        campos_ = std::move(campos);
        if (!campos_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, total - 1));
        return;
    }
    beginResetModel();
    campos_ = std::move(campos);
    endResetModel();
}

int ModeloLayout::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(campos_.size()); }
int ModeloLayout::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : total; }

QVariant ModeloLayout::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const auto& c = campos_[static_cast<std::size_t>(i.row())];
    if (papel == Qt::ToolTipRole && i.column() == decimais)
        return QStringLiteral("Casas decimais implícitas: 0000012345 com 2 vira 123,45");
    if (papel != Qt::DisplayRole && papel != Qt::EditRole) return {};
    switch (i.column()) {
        case nome: return qtexto(c.nome);
        case inicio: return static_cast<qlonglong>(c.inicio);
        case tamanho: return static_cast<qlonglong>(c.tamanho);
        case decimais:
            if (c.decimaisImplicitas) return static_cast<qlonglong>(*c.decimaisImplicitas);
            // Unset decimals are distinct from 0: the display stays blank, and the editor gets an
            // empty text rather than a number.
            return papel == Qt::EditRole ? QVariant(QString()) : QVariant();
        default: return {};
    }
}

// Writes one cell into campos_. Positions and sizes are raised to at least 1 here as well as in
// the editor, so a value set directly, such as -3, is stored as 1.
bool ModeloLayout::setData(const QModelIndex& i, const QVariant& v, int papel) {
    if (!i.isValid() || papel != Qt::EditRole || i.row() >= rowCount()) return false;
    auto& c = campos_[static_cast<std::size_t>(i.row())];
    bool ok = true;
    switch (i.column()) {
        case nome: c.nome = v.toString().toStdString(); break;
        case inicio: c.inicio = std::max<qlonglong>(1, v.toLongLong(&ok)); break;
        case tamanho: c.tamanho = std::max<qlonglong>(1, v.toLongLong(&ok)); break;
        case decimais: {
            const QString t = v.toString().trimmed();
            // Blank text removes the implied decimals altogether, while "0" stores a zero. Numbers
            // are held within 0 to 6, so 9 becomes 6.
            if (t.isEmpty()) c.decimaisImplicitas.reset();
            else c.decimaisImplicitas = std::clamp<qlonglong>(t.toLongLong(&ok), 0, 6);
            break;
        }
        default: return false;
    }
    if (!ok) return false;
    // The view hears of the changed cell first; then editado hands over the complete list, not
    // just this field.
    emit dataChanged(i, i);
    emit editado(campos_);
    return true;
}

Qt::ItemFlags ModeloLayout::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    // Enabled but neither editable nor selectable, since the column holds no field value.
    if (i.column() == remover) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ModeloLayout::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    switch (secao) {
        case nome: return QStringLiteral("Nome");
        case inicio: return QStringLiteral("Início");
        case tamanho: return QStringLiteral("Tamanho");
        case decimais: return QStringLiteral("Decimais");
        default: return QString();
    }
}

// Only creates the widget; the base delegate moves the EditRole value in and out through the
// editor's user property. The lower limits repeat those of setData and should change together with
// them.
QWidget* DelegadoLayout::createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    switch (i.column()) {
        case ModeloLayout::inicio:
        case ModeloLayout::tamanho: {
            auto* s = new QSpinBox(pai);
            s->setRange(1, 1000000);
            s->setAccessibleName(i.model()->headerData(i.column(), Qt::Horizontal).toString());
            return s;
        }
        case ModeloLayout::decimais: {
            // A line edit can open blank for a field without implied decimals; a spin box would
            // have to show a number.
            auto* e = new QLineEdit(pai);
            e->setPlaceholderText(QStringLiteral("0"));
            // The line edit is the validator's parent and deletes it along with itself.
            e->setValidator(new QIntValidator(0, 6, e));
            e->setAccessibleName(QStringLiteral("Decimais"));
            e->setToolTip(QStringLiteral("Casas decimais implícitas: 0000012345 com 2 vira 123,45"));
            return e;
        }
        default: {
            auto* w = QStyledItemDelegate::createEditor(pai, o, i);
            // The base class may return no editor, hence the test.
            if (w) w->setAccessibleName(QStringLiteral("Nome"));
            return w;
        }
    }
}

// ---------------------------------------------------------------- Cartões

QSize DelegadoCartao::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const {
    // Numa lista em grade, o título do grupo ocupa a linha inteira e os
    // cartões dividem a largura em colunas de pelo menos larguraCartaoMin.
    const auto* vista = qobject_cast<const QListView*>(parent());
    // The width comes from the list view that is the delegate's parent. With another parent, or
    // before the viewport has a useful width, it falls back to the option's rectangle and then to
    // the minimum card width.
    const int util = vista ? vista->viewport()->width() - 2 * vista->spacing() - 2 : 0;
    const int largura = util > 0 ? util : (o.rect.width() > 0 ? o.rect.width() : medidas::larguraCartaoMin);
    // A title takes the full width even in a grid, which pushes its cards onto the next row.
    if (i.data(papeis::grupo).toBool()) return {largura, 40};
    const bool comLinha = i.data(papeis::linha).isValid();
    // These heights are fixed while paint stacks its lines from the font's metrics, so adding a
    // line or a larger font there calls for a change here.
    const int altura = comLinha ? 74 : 56;
    if (!vista || vista->viewMode() != QListView::IconMode) return {largura, altura};
    // If the minimum were 300, a width of 700 would give 2 columns of 349: each gives up one
    // pixel, and their 698 stays within the row. A list narrower than the minimum still gets one
    // column.
    const int colunas = std::max(1, largura / medidas::larguraCartaoMin);
    return {largura / colunas - (colunas > 1 ? 1 : 0), altura};
}

void DelegadoCartao::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    const Tokens& t = tokensAtuais();
    using namespace medidas;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QFont base = o.font;
    // Titles are finished in this branch, which needs its own restore before returning.
    if (i.data(papeis::grupo).toBool()) {
        QFont f = base;
        f.setPixelSize(letra13);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(t.tx2);
        const QRect r = o.rect.adjusted(esp4, esp12, -esp4, 0);
        const QString titulo = i.data(Qt::DisplayRole).toString();
        const QString conta = QString::number(i.data(papeis::contagem).toInt());
        const int lt = QFontMetrics(f).horizontalAdvance(titulo);
        const int lc = QFontMetrics(f).horizontalAdvance(conta);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, titulo);
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, conta);
        p->setPen(t.traco);
        const int y = r.center().y();
        // The rule fills the gap between the title and the count, with esp12 free at both ends.
        p->drawLine(r.left() + lt + esp12, y, r.right() - lc - esp12, y);
        p->restore();
        return;
    }
    const bool habilitado = i.flags() & Qt::ItemIsEnabled;
    const bool escolhido = i.data(papeis::selecionado).toBool();
    // The item's focus state alone is not enough: the ring shows only while the list itself has
    // keyboard focus.
    const bool foco = (o.state & QStyle::State_HasFocus) && o.widget && o.widget->hasFocus();
    const bool sobre = o.state & QStyle::State_MouseOver;
    // Leaves room for the 2-pixel border and, with 3.5 above and below, a gap of about 7 pixels
    // between stacked cards.
    QRectF caixa = QRectF(o.rect).adjusted(1.5, 3.5, -1.5, -3.5);
    p->setPen(QPen(escolhido || foco ? t.acento : t.traco, escolhido || foco ? 2 : 1));
    // The chosen colour wins over hover, and a disabled card does not react to the mouse.
    p->setBrush(escolhido ? t.acentoSuave : (sobre && habilitado ? t.sup2 : t.sup1));
    p->drawRoundedRect(caixa, raio7, raio7);
    QRect r = o.rect.adjusted(esp16, esp8 + 2, -esp16, -esp8);
    QFont nomeFonte = base;
    nomeFonte.setWeight(QFont::DemiBold);
    p->setFont(nomeFonte);
    p->setPen(habilitado ? t.tx1 : t.tx3);
    const QFontMetrics fmNome(nomeFonte);
    const QString tag = i.data(papeis::tag).toString();
    int larguraTag = 0;
    QFont tagFonte = base;
    tagFonte.setPixelSize(letra11);
    tagFonte.setWeight(QFont::DemiBold);
    // The tag's width, padding and gap are set aside before the name is elided, so a long name is
    // cut short and the tag stays whole.
    if (!tag.isEmpty()) larguraTag = QFontMetrics(tagFonte).horizontalAdvance(tag) + esp16 + esp8;
    const QString nome = fmNome.elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width() - larguraTag);
    p->drawText(QRect(r.left(), r.top(), r.width(), fmNome.height()), Qt::AlignLeft | Qt::AlignVCenter, nome);
    if (!tag.isEmpty()) {
        const int x = r.left() + fmNome.horizontalAdvance(nome) + esp8;
        const QFontMetrics fmTag(tagFonte);
        // Centres the tag on the name line: with heights of 20 and 14 the offset is (20 - 14 - 2)
        // / 2 = 2, and the pill is 16 high.
        QRect rt(x, r.top() + (fmNome.height() - fmTag.height() - 2) / 2, fmTag.horizontalAdvance(tag) + esp16, fmTag.height() + 2);
        // Matches the text that ModeloTemplates::data returns for papeis::tag; if the wording
        // changes there, it must change here or the highlight is lost.
        const bool favorito = tag == QStringLiteral("Favorito");
        p->setPen(Qt::NoPen);
        p->setBrush(favorito ? t.alertaSuave : t.sup3);
        p->drawRoundedRect(rt, raio5, raio5);
        p->setFont(tagFonte);
        p->setPen(favorito ? t.alertaCor : t.tx2);
        p->drawText(rt, Qt::AlignCenter, tag);
    }
    int y = r.top() + fmNome.height() + 2;
    p->setFont(base);
    const QFontMetrics fm(base);
    p->setPen(habilitado ? t.tx2 : t.tx3);
    p->drawText(QRect(r.left(), y, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(i.data(papeis::descricao).toString(), Qt::ElideRight, r.width()));
    y += fm.height() + 2;
    // The same isValid test as in sizeHint, so the third line is drawn only where the taller card
    // made room for it.
    if (const QVariant linha = i.data(papeis::linha); linha.isValid()) {
        QFont f = base;
        f.setPixelSize(letra12);
        p->setFont(f);
        p->setPen(t.tx3);
        p->drawText(QRect(r.left(), y, r.width(), QFontMetrics(f).height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(linha.toString(), Qt::ElideRight, r.width()));
    }
    p->restore();
}
