#pragma once
// Modelos das listas do histórico: os jobs do tenant (paginado: lê a página
// seguinte quando a vista pede, kPaginaHistorico por vez), as linhas com erro
// de um job e o log técnico. Texto puro: os dados do usuário nunca viram HTML.
// Só a thread da interface.
#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "armazenamento/historico.hpp"
#include "telas/tons_status.hpp"

#include <QColor>

class AdaptadorHistorico;

// Papel com o JobHistorico da linha (ponteiro válido até a próxima mudança do modelo).
inline constexpr int kPapelJob = Qt::UserRole + 1;
// Papel com a tag da coluna "Destino": o ambiente fora de "producao" ou a área de conciliação.
inline constexpr int kPapelTag = Qt::UserRole + 2;

class ModeloHistorico : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { id, destino, arquivo, modo, status, linhas, quando, nColunas };

    explicit ModeloHistorico(AdaptadorHistorico* adaptador, QObject* dono = nullptr);

    // Esquece tudo e lê a primeira página; `pronto` roda quando ela chega.
    void recarregar(std::function<void()> pronto = {});
    const JobHistorico* job(int linha) const;
    int linhaDo(std::int64_t id) const;  // -1 quando não está carregado
    // Com execução viva: a reserva no banco (outro processo, outra janela) ou
    // o job que esta janela roda agora.
    bool emExecucao(std::int64_t id) const { return emExecucao_.contains(id) || emCursoAqui_ == id; }
    // O job que esta janela roda agora (nenhum: nullopt); a linha dele se redesenha.
    void definirEmCursoAqui(std::optional<std::int64_t> id);
    bool carregando() const { return carregando_; }
    bool carregado() const { return carregado_; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    bool canFetchMore(const QModelIndex& pai) const override;
    void fetchMore(const QModelIndex& pai) override;

signals:
    void falhou(const QString& mensagem);
    void carregou();

private:
    void lerPagina(std::function<void()> pronto);

    AdaptadorHistorico* adaptador_;
    std::vector<JobHistorico> jobs_;
    std::unordered_set<std::int64_t> emExecucao_;
    std::optional<std::int64_t> emCursoAqui_;
    bool fim_ = false, carregando_ = false, carregado_ = false;
    std::uint64_t geracao_ = 0;  // uma página de antes do recarregar não entra
};

// Linhas de Registros (as colunas dadas), só leitura.
class ModeloRegistros : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString titulo;
        std::function<QVariant(const Registro&, int papel)> valor;
    };
    ModeloRegistros(std::vector<Coluna> colunas, QObject* dono = nullptr)
        : QAbstractTableModel(dono), colunas_(std::move(colunas)) {}
    void definir(Registros linhas);

    int rowCount(const QModelIndex& pai = {}) const override {
        return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
    }
    int columnCount(const QModelIndex& pai = {}) const override {
        return pai.isValid() ? 0 : static_cast<int>(colunas_.size());
    }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    std::vector<Coluna> colunas_;
    Registros linhas_;
};

// Data e hora locais à brasileira ("04/01/2027 22:15:03") de um instante ISO; o texto como veio se não é um.
QString dataHoraBr(const QString& iso);
