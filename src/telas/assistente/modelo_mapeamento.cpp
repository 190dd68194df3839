/*
 * Lists the destination fields that pass the current filter, next to what feeds each one, and
 * paints the cells by hand. The model keeps only the field pointers and looks up the mapping in
 * the state on each `data` call, so `atualizar` has to be called after the state changes for the
 * views to repaint. The delegate takes what it paints from the model's roles. A column choice does
 * not pass through `setData`: it leaves as the signal `colunaEscolhida`, and whoever receives it
 * has to update the state. The state must outlive both objects.
 */
#include "telas/assistente/modelo_mapeamento.hpp"

#include <QComboBox>
#include <QPainter>

#include "importacao/passo_mapeamento.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

// The table has no rows until the first `atualizar`.
ModeloMapeamento::ModeloMapeamento(const EstadoAssistente& estado, QObject* pai)
    : QAbstractTableModel(pai), estado_(estado) {}

void ModeloMapeamento::atualizar(const QString& filtro, bool soNaoMapeados) {
    auto novos = camposVisiveis(estado_, filtro.toStdString(), soNaoMapeados);
    // This compares pointers, so it tells whether the same fields are listed in the same order,
    // not whether their mappings changed. In that case all cells are announced as changed, which
    // keeps the selection and scroll position; a different list needs a full reset.
    if (novos == campos_) {
        if (!campos_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, total - 1));
        return;
    }
    beginResetModel();
    // The model does not own the fields. The pointed-to objects have to stay alive and in place
    // until the next refresh.
    campos_ = std::move(novos);
    endResetModel();
}

// Any row outside the list gives null, including the -1 of an invalid index. `flags` and `data`
// rely on this instead of testing the index themselves.
const CampoDestino* ModeloMapeamento::campoDe(int linha) const {
    return linha >= 0 && static_cast<std::size_t>(linha) < campos_.size() ? campos_[static_cast<std::size_t>(linha)]
                                                                           : nullptr;
}

int ModeloMapeamento::linhaDe(const std::string& campo) const {
    for (std::size_t i = 0; i < campos_.size(); ++i)
        if (campos_[i]->campo == campo) return static_cast<int>(i);
    return -1;
}

int ModeloMapeamento::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(campos_.size());
}
int ModeloMapeamento::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : total; }

QVariant ModeloMapeamento::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    switch (secao) {
        case campo: return QStringLiteral("Campo de destino");
        case coluna: return QStringLiteral("Coluna do arquivo");
        case amostra: return QStringLiteral("Amostra");
        case confianca: return QStringLiteral("Confiança");
        case tratativas: return QStringLiteral("Tratativas");
        default: return QString();
    }
}

Qt::ItemFlags ModeloMapeamento::flags(const QModelIndex& i) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const CampoDestino* c = campoDe(i.row());
    // Three conditions open the cell for editing: it is in the file column, the field is not fixed
    // by the class, and its origin can be expressed in the picker. `paint` reads this same flag,
    // so a cell looks like a picker exactly when it can be edited.
    if (c && i.column() == coluna && !campoDaTurma(estado_, *c) &&
        origemNoSeletor(acharMapeamento(estado_.mapeamentos, c->campo)))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModeloMapeamento::data(const QModelIndex& i, int papel) const {
    const CampoDestino* c = campoDe(i.row());
    if (!c) return {};
    const Mapeamento* m = acharMapeamento(estado_.mapeamentos, c->campo);
    const bool travado = campoDaTurma(estado_, *c);
    const auto& cab = estado_.cabecalhos();
    const bool deColuna = m && m->origem.tipo == TipoOrigem::coluna;
    // -1 stands both for a field without mapping and for one whose origin is not a file column.
    // The picker uses the same number for its first item.
    const auto indice = deColuna ? m->origem.indice : -1;
    switch (papel) {
        case papelObrigatorio: return c->obrigatorio;
        case papelTravado: return travado;
        // A field fixed by the class counts as mapped even without an entry in the mappings.
        case papelMapeado: return travado || (m && m->estaMapeado());
        case papelComRegras: return m && !m->transformacoes.empty();
        case papelIndiceColuna: return static_cast<int>(indice);
        // Without a confidence, or on a fixed field, the value is invalid rather than zero, so
        // `paint` can leave the cell blank instead of drawing an empty bar.
        case papelConfianca: return m && m->confianca && !travado ? QVariant(*m->confianca) : QVariant();
        case papelSubtitulo: {
            QString s = qtexto(c->campo) + QStringLiteral(" · ") + qvista(chaveTipo(c->tipo));
            if (c->tamanhoMax) s += QStringLiteral(" (%1)").arg(*c->tamanhoMax);
            return s;
        }
        default: break;
    }
    if (papel == Qt::AccessibleTextRole || papel == Qt::DisplayRole || papel == Qt::ToolTipRole) {
        switch (i.column()) {
            case campo:
                if (papel == Qt::ToolTipRole) return c->ajuda ? qtexto(*c->ajuda) : QVariant();
                // The required mark is painted as an asterisk outside the text, so screen readers
                // get it in words here.
                return qtexto(c->rotulo) + (c->obrigatorio && papel == Qt::AccessibleTextRole ? QStringLiteral(", obrigatório")
                                                                                              : QString());
            case seta:
                if (papel == Qt::ToolTipRole) return {};
                // Same condition as `papelMapeado`, which chooses the colour of this symbol;
                // change both together.
                return (travado || (m && m->estaMapeado())) ? QStringLiteral("✓") : QStringLiteral("→");
            case coluna:
                if (papel == Qt::ToolTipRole)
                    return travado ? QString()
                           : origemNoSeletor(m) ? QStringLiteral("F2 ou Enter escolhe a coluna")
                                                : QStringLiteral("Enter abre o editor do campo");
                if (travado) return QString::fromUtf8(kTextoCampoDaTurma);
                if (!origemNoSeletor(m) && papel == Qt::AccessibleTextRole)
                    return qvista(etiquetaOrigem(m->origem.tipo)) + QStringLiteral(", Editar");
                // `m` is dereferenced without a null test, here and just above, so
                // `origemNoSeletor` has to return true for a field that has no mapping.
                if (!origemNoSeletor(m)) return qvista(etiquetaOrigem(m->origem.tipo));
                // The index can exceed the current file's headers: index 12 with 10 headers falls
                // through to the "not imported" text instead of reading past the end.
                if (deColuna && indice >= 0 && static_cast<std::size_t>(indice) < cab.size())
                    return qtexto(cab[static_cast<std::size_t>(indice)]);
                return QStringLiteral(" não importar ");
            case amostra:
                if (papel == Qt::ToolTipRole) return {};
                return deColuna && !travado ? qtexto(amostraDaColuna(estado_, indice)) : QString();
            case confianca:
                if (papel == Qt::ToolTipRole)
                    return m && m->confianca ? QStringLiteral("Confiança do mapeamento automático") : QVariant();
                return m && m->confianca && !travado ? qtexto(textoConfianca(*m->confianca)) : QString();
            case tratativas:
                if (papel == Qt::ToolTipRole) return travado ? QVariant() : QStringLiteral("Enter abre o editor do campo");
                if (travado) return QString();
                return !origemNoSeletor(m) && papel == Qt::AccessibleTextRole
                           ? QStringLiteral("Editar, ") + qtexto(textoBotaoRegras(m))
                           : qtexto(textoBotaoRegras(m));
            default: return {};
        }
    }
    // `paint` asks for this font through the role and only adjusts its size. The style hint lets
    // Qt find another fixed-width font when the family is missing.
    if (papel == Qt::FontRole && i.column() == amostra) {
        QFont f;
        f.setFamily(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace);
        return f;
    }
    return {};
}

// ---------------------------------------------------------------- Delegado

DelegadoMapeamento::DelegadoMapeamento(const EstadoAssistente& estado, QObject* pai)
    : QStyledItemDelegate(pai), estado_(estado) {}

QSize DelegadoMapeamento::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    const QFontMetrics fm(o.font);
    // The field cell stacks two lines of text, so a row is never lower than two line heights plus
    // a margin.
    return {s.width(), std::max(s.height(), fm.height() * 2 + medidas::esp12)};
}

// The base class does not paint anything here: background, focus ring and text are all drawn
// below. The cases change pen, brush and font freely, so each must end in `break` and reach the
// `restore` at the bottom; an early return would leak those settings into the next cell.
void DelegadoMapeamento::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    using namespace medidas;
    const Tokens& t = tokensAtuais();
    QStyleOptionViewItem base = o;
    initStyleOption(&base, i);
    const QString texto = i.data(Qt::DisplayRole).toString();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, t.acentoSuave);
    // The ring needs the widget itself to have focus, so it disappears when the user moves to
    // another control while the selection colour stays.
    if ((o.state & QStyle::State_HasFocus) && o.widget && o.widget->hasFocus()) {
        p->setPen(QPen(t.acento, 2));
        p->setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path; moving the rectangle in by 1 px keeps the whole
        // stroke inside the cell.
        p->drawRect(QRectF(o.rect).adjusted(1, 1, -1, -1));
    }
    const QRect r = o.rect.adjusted(esp8, esp4, -esp8, -esp4);
    const QFontMetrics fm(o.font);
    switch (i.column()) {
        case ModeloMapeamento::campo: {
            QFont negrito = o.font;
            negrito.setWeight(QFont::DemiBold);
            p->setFont(negrito);
            p->setPen(t.tx1);
            const QFontMetrics fn(negrito);
            const int alto = fn.height();
            // The two lines meet at the vertical centre. With the centre at 20 and a text height
            // of 16, the name covers 4 to 19 and the subtitle starts at 21.
            const QRect linha1(r.left(), r.center().y() - alto, r.width(), alto);
            // Shortening the name to less than the full width keeps room for the asterisk, which
            // is placed 2 px after the shortened text.
            const QString nome = fn.elidedText(texto, Qt::ElideRight, r.width() - esp12);
            p->drawText(linha1, Qt::AlignLeft | Qt::AlignVCenter, nome);
            if (i.data(ModeloMapeamento::papelObrigatorio).toBool()) {
                p->setPen(t.erroCor);
                p->drawText(linha1.adjusted(fn.horizontalAdvance(nome) + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                            QStringLiteral("*"));
            }
            QFont mono = o.font;
            mono.setFamily(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            mono.setPixelSize(letra11);
            p->setFont(mono);
            p->setPen(t.tx3);
            const QRect linha2(r.left(), r.center().y() + 1, r.width(), QFontMetrics(mono).height());
            p->drawText(linha2, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(mono).elidedText(i.data(ModeloMapeamento::papelSubtitulo).toString(), Qt::ElideRight,
                                                      r.width()));
            break;
        }
        case ModeloMapeamento::seta:
            p->setPen(i.data(ModeloMapeamento::papelMapeado).toBool() ? t.okCor : t.tx3);
            p->drawText(o.rect, Qt::AlignCenter, texto);
            break;
        case ModeloMapeamento::coluna: {
            const bool travado = i.data(ModeloMapeamento::papelTravado).toBool();
            const bool editavel = i.flags() & Qt::ItemIsEditable;
            // Half-pixel offsets put the 1 px outline on pixel centres; with antialiasing on,
            // whole coordinates would blur it over two pixels.
            QRectF caixa = QRectF(r).adjusted(0.5, 2.5, -0.5, -2.5);
            if (editavel) {
                p->setPen(QPen(t.tracoForte, 1));
                p->setBrush(t.sup1);
                p->drawRoundedRect(caixa, raio5, raio5);
            } else if (!travado) {  // etiqueta da origem e "Editar"
                p->setPen(Qt::NoPen);
                p->setBrush(t.acentoSuave);
                // The label is as wide as its text plus padding, but no wider than the cell, and
                // the button drawn next takes its position from this width.
                const int w = std::min<int>(fm.horizontalAdvance(texto) + esp16, r.width());
                p->drawRoundedRect(QRectF(caixa.left(), caixa.top(), w, caixa.height()), raio5, raio5);
                const QString editar = QStringLiteral("Editar");
                const QRectF b(caixa.left() + w + esp8, caixa.top(), fm.horizontalAdvance(editar) + esp16, caixa.height());
                p->setPen(QPen(t.tracoForte, 1));
                p->setBrush(t.sup1);
                p->drawRoundedRect(b, raio5, raio5);
                p->setPen(t.tx1);
                p->drawText(b, Qt::AlignCenter, editar);
            }
            // The dimmer colour marks text that is not a chosen column: a fixed field, or a picker
            // with nothing selected. The label of another origin also has index -1, but it is not
            // editable and keeps the normal colour.
            p->setPen(travado ? t.tx3 : (editavel && i.data(ModeloMapeamento::papelIndiceColuna).toInt() < 0 ? t.tx3 : t.tx1));
            if (travado) {
                QFont it = o.font;
                it.setItalic(true);
                p->setFont(it);
            }
            // The picker look reserves more space on the right so that a long header is cut before
            // it runs under the arrow.
            const QRect tr = caixa.toRect().adjusted(esp8, 0, editavel ? -esp20 : -esp8, 0);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(texto, Qt::ElideRight, tr.width()));
            if (editavel) {
                p->setPen(t.tx2);
                p->drawText(caixa.toRect().adjusted(0, 0, -esp8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("▾"));
            }
            break;
        }
        case ModeloMapeamento::amostra: {
            QFont mono = i.data(Qt::FontRole).value<QFont>();
            // `pixelSize` is -1 when the font was set in points, hence the fallback. A 13 px font
            // gives a 12 px sample.
            mono.setPixelSize(o.font.pixelSize() > 0 ? o.font.pixelSize() - 1 : letra12);
            p->setFont(mono);
            p->setPen(t.tx2);
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(mono).elidedText(texto, Qt::ElideRight, r.width()));
            break;
        }
        case ModeloMapeamento::confianca: {
            const QVariant v = i.data(ModeloMapeamento::papelConfianca);
            if (!v.isValid()) break;
            // Only the bar length uses the clamped value; the colour is chosen from the raw one. A
            // confidence of 0.5 fills 17 of the 34 px, and 1.2 fills all 34 without spilling over.
            const double c = std::clamp(v.toDouble(), 0.0, 1.0);
            const CorConfianca cor = corConfianca(v.toDouble());
            const QColor tom = cor == CorConfianca::verde ? t.okCor
                               : cor == CorConfianca::ambar ? QColor(0xf5, 0x9e, 0x0b)
                                                            : t.erroCor;
            const QRectF barra(r.left(), r.center().y() - 2, 34, 4);
            p->setPen(Qt::NoPen);
            p->setBrush(t.sup3);
            p->drawRoundedRect(barra, 2, 2);
            p->setBrush(tom);
            p->drawRoundedRect(QRectF(barra.left(), barra.top(), 34 * c, 4), 2, 2);
            p->setPen(t.tx2);
            p->drawText(r.adjusted(34 + esp8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, texto);
            break;
        }
        case ModeloMapeamento::tratativas: {
            // The text is empty for a field fixed by the class, and then no button is drawn.
            if (texto.isEmpty()) break;
            const bool comRegras = i.data(ModeloMapeamento::papelComRegras).toBool();
            const int lado = fm.height() - 4;
            // Room for the pencil, its gap to the text and the side margins. This sum has to
            // follow the insets used for `lapis` and for the text below, or the label would be cut
            // or sit off centre.
            const int w = std::min(fm.horizontalAdvance(texto) + esp24 + lado + esp4, r.width());
            const QRectF pilula(r.left(), r.center().y() - fm.height() / 2.0 - 3, w, fm.height() + 6);
            p->setPen(QPen(comRegras ? t.acento : t.traco, 1));
            p->setBrush(comRegras ? t.acentoSuave : t.sup1);
            p->drawRoundedRect(pilula, pilula.height() / 2, pilula.height() / 2);
            const QColor cor = comRegras ? t.acentoForte : t.tx2;
            const QRect lapis(static_cast<int>(pilula.left()) + esp12, static_cast<int>(pilula.center().y()) - lado / 2, lado, lado);
            icone(Icone::editar, cor).paint(p, lapis);
            p->setPen(cor);
            p->drawText(pilula.adjusted(esp12 + lado + esp4, 0, -esp12, 0), Qt::AlignLeft | Qt::AlignVCenter, texto);
            break;
        }
        default: break;
    }
    p->restore();
}

QWidget* DelegadoMapeamento::createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& i) const {
    // A null editor means the view opens none for the other columns.
    if (i.column() != ModeloMapeamento::coluna) return nullptr;
    auto* c = new QComboBox(pai);
    c->setAccessibleName(QStringLiteral("Coluna do arquivo para %1").arg(i.data(Qt::DisplayRole).toString()));
    // This has to stay the first item, with -1 as its data, because `setEditorData` falls back to
    // position 0 and `papelIndiceColuna` reports -1 when there is no column.
    c->addItem(QStringLiteral(" não importar "), -1);
    const auto& cab = estado_.cabecalhos();
    for (std::size_t k = 0; k < cab.size(); ++k) c->addItem(qtexto(cab[k]), static_cast<int>(k));
    return c;
}

void DelegadoMapeamento::setEditorData(QWidget* editor, const QModelIndex& i) const {
    auto* c = qobject_cast<QComboBox*>(editor);
    if (!c) return;
    const int indice = i.model()->index(i.row(), ModeloMapeamento::coluna).data(ModeloMapeamento::papelIndiceColuna).toInt();
    // `findData` gives -1 when the index is not among the headers, and the lower bound of 0 turns
    // that into the "not imported" item.
    c->setCurrentIndex(std::max(0, c->findData(indice)));
}

void DelegadoMapeamento::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& i) const {
    auto* c = qobject_cast<QComboBox*>(editor);
    if (!c) return;
    const int antes = i.data(ModeloMapeamento::papelIndiceColuna).toInt();
    const int escolhido = c->currentData().toInt();
    // Closing the editor on the same choice emits nothing. Moving row 4 from no column to the
    // third header emits (4, 2). The row is a position in the current filtered list, so it has to
    // be turned into a field with `campoDe` before the list is refreshed.
    if (escolhido != antes) emit colunaEscolhida(i.row(), escolhido);
}
