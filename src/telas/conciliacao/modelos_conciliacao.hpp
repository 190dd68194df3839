#pragma once
// Modelos das listas da seção Conciliação: os espaços do tenant, as cargas do
// espaço aberto, as linhas da carga em revisão e os vínculos. Texto puro (os
// dados do usuário nunca viram HTML); o status de cada linha com o rótulo e a
// cor da tag (regras_conciliacao.hpp). As colunas de ação ("Revisar",
// "Retirar", "Editar", "Excluir") são células de texto que a tela ativa com
// clique ou Enter; desligadas, não têm Qt::ItemIsEnabled.
// Só a thread da interface.
#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "telas/adaptador_conciliacao.hpp"
#include "telas/conciliacao/regras_conciliacao.hpp"

// Papel com o texto da tag de status (a lista de espaços o desenha à direita).
inline constexpr int kPapelTagStatus = Qt::UserRole + 10;
inline constexpr int kPapelTomStatus = Qt::UserRole + 11;
inline constexpr int kPapelDataArea = Qt::UserRole + 12;

class ModeloAreas : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void definir(std::vector<AreaConciliacao> areas);
    const AreaConciliacao* area(int linha) const;
    int linhaDa(std::int64_t id) const;  // -1 quando não está

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;

  private:
    std::vector<AreaConciliacao> areas_;
};

class ModeloCargas : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Coluna {
        ordem,
        destino,
        arquivo,
        registros,
        situacao,
        revisar,
        desfazer,
        retirar,
        nColunas
    };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::vector<CargaDaArea> cargas, bool alteravel);
    const CargaDaArea* carga(int linha) const;
    int linhaDo(std::int64_t jobId) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

  private:
    std::vector<CargaDaArea> cargas_;
    bool alteravel_ = false;
};

class ModeloRevisao : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Coluna { linha, situacao, dados, problema, editar, nColunas };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::vector<LinhaRevisao> linhas, bool alteravel);
    void definirAlteravel(bool alteravel);
    const LinhaRevisao* linhaEm(int i) const;
    int indiceDaLinha(std::int64_t linha) const;  // -1 quando não está
    bool editavel(int i) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

  private:
    struct Item {
        LinhaRevisao linha;
        QString resumo;  // calculado uma vez: a tabela pede muitas vezes
        QString json;
    };
    std::vector<Item> itens_;
    bool alteravel_ = false;
};

class ModeloVinculosArea : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Coluna { vinculo, dependente, referencia, resultado, excluir, nColunas };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(const EstadoArea& estado, bool alteravel);
    const Vinculo* vinculoEm(int linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

  private:
    struct Item {
        Vinculo vinculo;
        QString dependente, referencia;
        ResultadoVinculoTexto resultado;
        bool analisado = false;
    };
    std::vector<Item> itens_;
    bool alteravel_ = false;
};

// As linhas que bloqueiam a importação, agrupadas por carga: uma linha de
// título por carga ("{carga} · {total} linha(s)") e as linhas dela, cada uma
// com a mensagem da checagem. Só as linhas (não os títulos) se escolhem.
class ModeloBloqueios : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void definir(const std::vector<BloqueiosCarga>& bloqueios);
    struct Item {
        std::int64_t jobId = 0;
        std::optional<std::int64_t> linha;  // nullopt: título da carga
        QString texto;
    };
    const Item* item(int i) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

  private:
    std::vector<Item> itens_;
};
