/*
 * Feeds table views with the import history, read page by page, and with generic records whose
 * columns supply their own values. In the history model, recarregar() empties the list and reads
 * the first page, and the view asks for more through canFetchMore() and fetchMore(). Answers
 * arrive later by callback, so a generation counter tells current ones from those requested before
 * a reload.
 */
#include "telas/modelos_historico.hpp"

#include <utility>

#include <QDateTime>
#include <QLocale>

#include "comum/numero_texto.hpp"

#include "comum/formatacao.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"
#include "telas/tons_status.hpp"

// Text that doesn't parse comes back unchanged. A time of 15:04:05Z shows as 12:04:05 in a UTC-3
// zone.
QString dataHoraBr(const QString& iso) {
    QDateTime d = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!d.isValid()) return iso;
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

ModeloHistorico::ModeloHistorico(AdaptadorHistorico* adaptador, QObject* dono)
    : QAbstractTableModel(dono), adaptador_(adaptador) {}

void ModeloHistorico::recarregar(std::function<void()> pronto) {
    // Makes answers still in flight stale. Clearing carregando_ below lets lerPagina() start at
    // once even if an older read hasn't returned.
    ++geracao_;
    beginResetModel();
    jobs_.clear();
    emExecucao_.clear();
    fim_ = false;
    carregando_ = false;
    endResetModel();
    lerPagina(std::move(pronto));
}

void ModeloHistorico::lerPagina(std::function<void()> pronto) {
    // A call refused here drops its pronto without running it.
    if (carregando_ || fim_) return;
    carregando_ = true;
    const auto geracao = geracao_;
    adaptador_->listar(this, static_cast<std::int64_t>(jobs_.size()),
                       [this, geracao, pronto = std::move(pronto)](Resultado<PaginaHistorico> r) {
        // Leaves carregando_ alone, as it now belongs to the newer read.
        if (geracao != geracao_) return;
        carregando_ = false;
        carregado_ = true;
        if (!r) {
            // Stops the view from repeating a failing request; recarregar() clears it.
            fim_ = true;
            emit falhou(qtexto(r.error().mensagem));
        } else {
            // A short page marks the end. If the last page is exactly full, one more read returns
            // empty and ends it.
            fim_ = static_cast<std::int64_t>(r->jobs.size()) < kPaginaHistorico;
            emExecucao_.insert(r->emExecucao.begin(), r->emExecucao.end());
            if (!r->jobs.empty()) {
                const int inicio = static_cast<int>(jobs_.size());
                // The last row is inclusive: 40 loaded plus 20 new announces 40 to 59. An empty
                // page would give an inverted range, hence the test above.
                beginInsertRows({}, inicio, inicio + static_cast<int>(r->jobs.size()) - 1);
                for (auto& j : r->jobs) jobs_.push_back(std::move(j));
                endInsertRows();
            }
        }
        emit carregou();
        if (pronto) pronto();
    });
}

// The pointer lasts only until the list changes: a new page may reallocate the vector and a reload
// clears it. The same goes for kPapelJob in data().
const JobHistorico* ModeloHistorico::job(int linha) const {
    return linha >= 0 && linha < static_cast<int>(jobs_.size()) ? &jobs_[static_cast<std::size_t>(linha)] : nullptr;
}

int ModeloHistorico::linhaDo(std::int64_t id) const {
    for (std::size_t i = 0; i < jobs_.size(); ++i)
        if (jobs_[i].id == id) return static_cast<int>(i);
    return -1;
}

int ModeloHistorico::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(jobs_.size()); }
int ModeloHistorico::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : nColunas; }

// False until a first answer has arrived, so the view can't start the initial read; recarregar()
// does.
bool ModeloHistorico::canFetchMore(const QModelIndex& pai) const { return !pai.isValid() && carregado_ && !fim_; }
void ModeloHistorico::fetchMore(const QModelIndex& pai) {
    if (!pai.isValid()) lerPagina({});
}

QVariant ModeloHistorico::data(const QModelIndex& i, int papel) const {
    const JobHistorico* j = job(i.row());
    if (!j) return {};
    if (papel == kPapelJob) return QVariant::fromValue(static_cast<const void*>(j));
    // A reconciliation name takes precedence over the environment, and production gets no tag.
    if (papel == kPapelTag && i.column() == destino) {
        if (j->conciliacaoNome) return QStringLiteral("Conciliação: ") + qtexto(*j->conciliacaoNome);
        if (!j->ambiente.empty() && j->ambiente != "producao") return qtexto(j->ambiente);
        return {};
    }
    if (papel == Qt::ForegroundRole && i.column() == status) return corDoTom(tomDoStatus(j->status));
    if (papel == Qt::TextAlignmentRole && (i.column() == id || i.column() == linhas))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (papel == Qt::ToolTipRole && i.column() == arquivo && j->arquivoNome) return qtexto(*j->arquivoNome);
    if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
        case id: return QString::number(j->id);
        case destino: return qtexto(j->nomeDestino());
        case arquivo: return j->arquivoNome ? qtexto(*j->arquivoNome) : QStringLiteral("-");
        case modo: return qtexto(j->modo);
        case status:
            return emExecucao(j->id) ? QStringLiteral("executando") : qtexto(j->status);
        case linhas: return qtexto(formatarInteiroBr(j->totalLinhas));
        case quando: return qtexto(formatarDataCurta(j->criadoEm));
        default: return {};
    }
}

QVariant ModeloHistorico::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    // Indexed by column number, so a new column needs its title at the same position.
    static const char* const titulos[] = {"#", "Destino", "Arquivo", "Modo", "Status", "Linhas", "Quando"};
    return secao >= 0 && secao < nColunas ? QString::fromUtf8(titulos[secao]) : QVariant();
}

void ModeloRegistros::definir(Registros linhas) {
    beginResetModel();
    linhas_ = std::move(linhas);
    endResetModel();
}

QVariant ModeloRegistros::data(const QModelIndex& i, int papel) const {
    if (i.row() < 0 || i.row() >= rowCount() || i.column() < 0 || i.column() >= columnCount()) return {};
    // Column functions receive the display role here, so accessible text matches what is shown.
    if (papel == Qt::AccessibleTextRole) papel = Qt::DisplayRole;
    return colunas_[static_cast<std::size_t>(i.column())].valor(linhas_[static_cast<std::size_t>(i.row())], papel);
}

QVariant ModeloRegistros::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 || secao >= columnCount()) return {};
    return colunas_[static_cast<std::size_t>(secao)].titulo;
}

void ModeloHistorico::definirEmCursoAqui(std::optional<std::int64_t> id) {
    if (emCursoAqui_ == id) return;
    // Stored before the signals, so a view that rereads sees the new value. Going from job 7 to 9
    // refreshes both rows; an empty id or a job not loaded is skipped.
    const auto antes = std::exchange(emCursoAqui_, id);
    for (auto j : {antes, id})
        if (j && linhaDo(*j) >= 0) emit dataChanged(index(linhaDo(*j), 0), index(linhaDo(*j), nColunas - 1));
}
