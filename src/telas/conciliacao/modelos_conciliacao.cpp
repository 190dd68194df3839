/*
 * Feeds the reconciliation views with areas, loads, lines under review, links and blocking lines,
 * through five read-only Qt models. Each definir replaces the whole content inside a model reset,
 * and data then answers from that copy according to column and role. Action cells are plain text
 * cells: the alteravel flag and the state of the row decide both their colour in data and whether
 * flags leaves them enabled, so the two methods must apply the same condition. The lookup methods
 * translate between view rows and stored ids, giving null or -1 when there is no match.
 */
#include "telas/conciliacao/modelos_conciliacao.hpp"

#include <QTextDocument>

#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "telas/componentes.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/tema.hpp"

namespace {

// Dica com texto do usuário: sempre texto puro (uma dica que parece HTML viraria HTML).
QString dica(const QString& texto) {
    return Qt::convertFromPlainText(texto, Qt::WhiteSpaceNormal);
}

// Resolves a status to its label and tone. Roles other than text, accessible text and foreground
// come back empty, so a status cell has no tooltip.
QVariant celulaDeStatus(const std::string& status, int papel) {
    const TagStatus t = tagDeStatus(status);
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole) return qtexto(t.rotulo);
    if (papel == Qt::ForegroundRole) return corDoTom(t.tom);
    return {};
}

// Célula de ação: texto no tom do acento quando ligada; a dica diz o que faz.
QVariant celulaDeAcao(const QString& texto, const QString& dica, bool ligada, int papel) {
    if (papel == Qt::DisplayRole) return texto;
    if (papel == Qt::AccessibleTextRole || papel == Qt::ToolTipRole) return dica;
    if (papel == Qt::ForegroundRole) return ligada ? tokensAtuais().acento : tokensAtuais().tx3;
    return {};
}

// Takes away only the enabled flag when the action is off; Qt views do not let the user act on a
// disabled item.
Qt::ItemFlags sem(Qt::ItemFlags f, bool ligada) {
    return ligada ? f : (f & ~Qt::ItemIsEnabled);
}

// Shared header lookup. The array must have at least n entries, because only the section number is
// checked against n.
QVariant titulo(const char* const* titulos, int n, int secao, Qt::Orientation o, int papel) {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 || secao >= n) return {};
    return QString::fromUtf8(titulos[secao]);
}

}  // namespace

// --- espaços

void ModeloAreas::definir(std::vector<AreaConciliacao> areas) {
    // The swap must happen between the two reset calls: views discard their indexes at the start
    // and read the rows again at the end.
    beginResetModel();
    areas_ = std::move(areas);
    endResetModel();
}

// The pointer refers into areas_ and is valid until the next definir. A row out of range gives
// null, which data relies on for invalid indexes.
const AreaConciliacao* ModeloAreas::area(int linha) const {
    return linha >= 0 && linha < static_cast<int>(areas_.size())
               ? &areas_[static_cast<std::size_t>(linha)]
               : nullptr;
}

int ModeloAreas::linhaDa(std::int64_t id) const {
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i].id == id) return static_cast<int>(i);
    return -1;
}

// These models are flat, so a valid parent has no children.
int ModeloAreas::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(areas_.size());
}

QVariant ModeloAreas::data(const QModelIndex& i, int papel) const {
    const AreaConciliacao* a = area(i.row());
    if (!a) return {};
    const TagStatus tag = tagDeStatus(a->status);
    const QString data = qtexto(formatarDataCurta(a->atualizadoEm));
    switch (papel) {
        case Qt::DisplayRole:
            return qtexto(a->nome);
        case Qt::ToolTipRole:
            return dica(qtexto(a->nome));
        case Qt::AccessibleTextRole:
            // Passing the three values in a single arg call replaces the markers together, so an
            // area name containing "%2" is not taken for a marker.
            return QStringLiteral("%1, %2, %3").arg(qtexto(a->nome), data, qtexto(tag.rotulo));
        case kPapelTagStatus:
            return qtexto(tag.rotulo);
        case kPapelTomStatus:
            // Stored as an int, so whoever reads this role has to convert it back to the tone
            // type.
            return static_cast<int>(tag.tom);
        case kPapelDataArea:
            return data;
        default:
            return {};
    }
}

// --- cargas

void ModeloCargas::definir(std::vector<CargaDaArea> cargas, bool alteravel) {
    beginResetModel();
    cargas_ = std::move(cargas);
    alteravel_ = alteravel;
    endResetModel();
}

const CargaDaArea* ModeloCargas::carga(int linha) const {
    return linha >= 0 && linha < static_cast<int>(cargas_.size())
               ? &cargas_[static_cast<std::size_t>(linha)]
               : nullptr;
}

int ModeloCargas::linhaDo(std::int64_t jobId) const {
    for (std::size_t i = 0; i < cargas_.size(); ++i)
        if (cargas_[i].carga.jobId == jobId) return static_cast<int>(i);
    return -1;
}

int ModeloCargas::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(cargas_.size());
}
int ModeloCargas::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : nColunas;
}

QVariant ModeloCargas::data(const QModelIndex& i, int papel) const {
    const CargaDaArea* c = carga(i.row());
    if (!c) return {};
    const Carga& k = c->carga;
    // Status and action columns are answered here for every role; the code after this switch deals
    // only with the text columns.
    switch (i.column()) {
        case situacao:
            return celulaDeStatus(k.status, papel);
        case revisar:
            return celulaDeAcao(QStringLiteral("Revisar"), QStringLiteral("Revisar"), true, papel);
        case retirar:
            return celulaDeAcao(QStringLiteral("Retirar"), QStringLiteral("Retirar carga"),
                                alteravel_, papel);
        case desfazer:
            return celulaDeAcao(QStringLiteral("Desfazer"),
                                QStringLiteral("Desfazer a importação desta carga"),
                                alteravel_ && c->desfazivel, papel);
        default:
            break;
    }
    if (papel == Qt::TextAlignmentRole && (i.column() == ordem || i.column() == registros))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (papel == Qt::ToolTipRole && i.column() == arquivo) return dica(qtexto(k.arquivoNome));
    if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
        case ordem:
            return QString::number(k.ordem);
        case destino:
            return qtexto(nomeDaCarga(k));
        case arquivo:
            return k.arquivoNome.empty() ? QStringLiteral("-") : qtexto(k.arquivoNome);
        case registros:
            return qtexto(formatarInteiroBr(k.totalLinhas));
        default:
            return {};
    }
}

QVariant ModeloCargas::headerData(int secao, Qt::Orientation o, int papel) const {
    // The position in the array is the column number, so a new or moved column must be changed
    // here as well. The empty titles still have to be present to keep the count at nColunas.
    static const char* const t[] = {
        "Ordem", "Tabela / destino", "Arquivo", "Registros", "Situação", "", "", ""};
    return titulo(t, nColunas, secao, o, papel);
}

Qt::ItemFlags ModeloCargas::flags(const QModelIndex& i) const {
    const auto f = QAbstractTableModel::flags(i);
    if (i.column() == retirar) return sem(f, alteravel_);
    if (i.column() == desfazer)
        return sem(f, alteravel_ && carga(i.row()) && carga(i.row())->desfazivel);
    return f;
}

// --- linhas em revisão

void ModeloRevisao::definir(std::vector<LinhaRevisao> linhas, bool alteravel) {
    beginResetModel();
    itens_.clear();
    itens_.reserve(linhas.size());
    for (auto& l : linhas) {
        Item it;
        it.resumo = qtexto(resumoDoPayload(l.payloadJson));
        it.json = l.payloadJson ? qtexto(*l.payloadJson) : QString();
        // Must come after the two texts above, which still read the payload from l.
        it.linha = std::move(l);
        itens_.push_back(std::move(it));
    }
    alteravel_ = alteravel;
    endResetModel();
}

// Changes the flag without a model reset, which would make the views lose their selection. Only
// the edit column depends on it, so only that column is announced as changed.
void ModeloRevisao::definirAlteravel(bool alteravel) {
    if (alteravel == alteravel_) return;
    alteravel_ = alteravel;
    // With no items, rowCount() - 1 would be -1 and the range would have invalid indexes.
    if (!itens_.empty()) emit dataChanged(index(0, editar), index(rowCount() - 1, editar));
}

const LinhaRevisao* ModeloRevisao::linhaEm(int i) const {
    return i >= 0 && i < static_cast<int>(itens_.size())
               ? &itens_[static_cast<std::size_t>(i)].linha
               : nullptr;
}

int ModeloRevisao::indiceDaLinha(std::int64_t linha) const {
    for (std::size_t i = 0; i < itens_.size(); ++i)
        if (itens_[i].linha.linha == linha) return static_cast<int>(i);
    return -1;
}

// Single rule for the edit action, used by both data and flags: the area is alterable, the row
// exists and the line still has a payload to edit.
bool ModeloRevisao::editavel(int i) const {
    const LinhaRevisao* l = linhaEm(i);
    return alteravel_ && l && l->payloadJson.has_value();
}

int ModeloRevisao::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(itens_.size());
}
int ModeloRevisao::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : nColunas;
}

QVariant ModeloRevisao::data(const QModelIndex& i, int papel) const {
    if (i.row() < 0 || i.row() >= rowCount()) return {};
    const Item& it = itens_[static_cast<std::size_t>(i.row())];
    switch (i.column()) {
        case situacao:
            return celulaDeStatus(it.linha.status, papel);
        case editar:
            return celulaDeAcao(QStringLiteral("Editar"),
                                QStringLiteral("Editar linha %1").arg(it.linha.linha),
                                editavel(i.row()), papel);
        default:
            break;
    }
    if (papel == Qt::TextAlignmentRole && i.column() == linha)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (papel == Qt::ToolTipRole && i.column() == dados) return dica(it.json);
    // A line without an error gets no tooltip, instead of an empty one.
    if (papel == Qt::ToolTipRole && i.column() == problema && !it.linha.erro.empty())
        return dica(qtexto(it.linha.erro));
    if (papel == Qt::ForegroundRole && i.column() == problema) return corDoTom(TomStatus::erro);
    if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
        case linha:
            return QString::number(it.linha.linha);
        case dados:
            return it.resumo;
        case problema:
            return qtexto(it.linha.erro);
        default:
            return {};
    }
}

QVariant ModeloRevisao::headerData(int secao, Qt::Orientation o, int papel) const {
    static const char* const t[] = {"Linha", "Situação", "Dados temporários", "Problema", "Editar"};
    return titulo(t, nColunas, secao, o, papel);
}

Qt::ItemFlags ModeloRevisao::flags(const QModelIndex& i) const {
    const auto f = QAbstractTableModel::flags(i);
    return i.column() == editar ? sem(f, editavel(i.row())) : f;
}

// --- vínculos

void ModeloVinculosArea::definir(const EstadoArea& estado, bool alteravel) {
    // Resolves a job to the name of its load. A job not among the area's loads is still identified
    // by number, as in "Carga 7".
    auto nomeDoJob = [&](std::int64_t jobId) {
        for (const auto& c : estado.cargas)
            if (c.carga.jobId == jobId) return qtexto(nomeDaCarga(c.carga));
        return QStringLiteral("Carga %1").arg(jobId);
    };
    beginResetModel();
    itens_.clear();
    for (const auto& v : estado.vinculos) {
        Item it;
        it.vinculo = v;
        it.dependente = nomeDoJob(v.jobDependenteId);
        it.referencia =
            nomeDoJob(v.jobReferenciaId) + QStringLiteral(" · ") + qtexto(v.campoReferencia);
        // Links are paired with their analysis by id, not by position. A link without a match
        // keeps analisado false, which data shows as "-" with no result colour.
        for (const auto& a : estado.analise.vinculos)
            if (a.vinculo.id == v.id) {
                it.resultado = resultadoDoVinculo(a);
                it.analisado = true;
            }
        itens_.push_back(std::move(it));
    }
    alteravel_ = alteravel;
    endResetModel();
}

const Vinculo* ModeloVinculosArea::vinculoEm(int linha) const {
    return linha >= 0 && linha < static_cast<int>(itens_.size())
               ? &itens_[static_cast<std::size_t>(linha)].vinculo
               : nullptr;
}

int ModeloVinculosArea::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(itens_.size());
}
int ModeloVinculosArea::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : nColunas;
}

QVariant ModeloVinculosArea::data(const QModelIndex& i, int papel) const {
    if (i.row() < 0 || i.row() >= rowCount()) return {};
    const Item& it = itens_[static_cast<std::size_t>(i.row())];
    const Vinculo& v = it.vinculo;
    if (i.column() == excluir)
        return celulaDeAcao(QStringLiteral("Excluir"), QStringLiteral("Excluir vínculo"),
                            alteravel_, papel);
    // Red marks a pending result and the ok tone a settled one; a link that was not analysed keeps
    // the view's default colour.
    if (papel == Qt::ForegroundRole && i.column() == resultado && it.analisado)
        return corDoTom(it.resultado.pendente ? TomStatus::erro : TomStatus::ok);
    if (papel == Qt::ToolTipRole) {
        // Reuses the text of the same cell by calling data again with the display role. That call
        // cannot come back to this branch, so it goes one level deep.
        const QVariant texto = data(i, Qt::DisplayRole);
        return texto.isValid() ? QVariant(dica(texto.toString())) : texto;
    }
    if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
        case vinculo:
            // Two lines in one cell: the link's name, then the source and target fields, as in
            // "turma → turma_id". Rows need height for both.
            return qtexto(v.nome) + QChar('\n') + qtexto(v.campoOrigem) + QStringLiteral(" → ") +
                   qtexto(v.campoDestino);
        case dependente:
            return it.dependente;
        case referencia:
            return it.referencia;
        case resultado:
            return it.analisado ? qtexto(it.resultado.texto) : QStringLiteral("-");
        default:
            return {};
    }
}

QVariant ModeloVinculosArea::headerData(int secao, Qt::Orientation o, int papel) const {
    static const char* const t[] = {"Vínculo", "Dependente", "Referência", "Resultado", ""};
    return titulo(t, nColunas, secao, o, papel);
}

Qt::ItemFlags ModeloVinculosArea::flags(const QModelIndex& i) const {
    const auto f = QAbstractTableModel::flags(i);
    return i.column() == excluir ? sem(f, alteravel_) : f;
}

// --- linhas que bloqueiam

void ModeloBloqueios::definir(const std::vector<BloqueiosCarga>& bloqueios) {
    beginResetModel();
    itens_.clear();
    for (const auto& b : bloqueios) {
        // A title has no line number, and that absence is what data and flags use to tell it from
        // a blocking line.
        itens_.push_back({b.jobId, std::nullopt, qtexto(textoTituloBloqueios(b))});
        for (const auto& l : b.linhas) itens_.push_back({b.jobId, l.linha, qtexto(l.mensagem)});
    }
    endResetModel();
}

const ModeloBloqueios::Item* ModeloBloqueios::item(int i) const {
    return i >= 0 && i < static_cast<int>(itens_.size()) ? &itens_[static_cast<std::size_t>(i)]
                                                         : nullptr;
}

int ModeloBloqueios::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(itens_.size());
}

QVariant ModeloBloqueios::data(const QModelIndex& i, int papel) const {
    const Item* it = item(i.row());
    if (!it) return {};
    switch (papel) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return it->texto;
        case Qt::ToolTipRole:
            return dica(it->texto);
        case Qt::FontRole:
            // Only titles are set in semibold; for the other items the empty answer keeps the
            // view's font.
            if (!it->linha) {
                QFont f;
                f.setWeight(QFont::DemiBold);
                return f;
            }
            return {};
        case Qt::ForegroundRole:
            return it->linha ? tokensAtuais().acento : tokensAtuais().tx1;
        default:
            return {};
    }
}

Qt::ItemFlags ModeloBloqueios::flags(const QModelIndex& i) const {
    const Item* it = item(i.row());
    if (!it) return Qt::NoItemFlags;
    // Titles stay enabled, so they are not drawn greyed out, but cannot be selected. A selection
    // therefore falls on an item that has a line number.
    return it->linha ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemIsEnabled;
}
