#pragma once
// Modelos (Model/View) das listas dos passos Destino e Arquivo: destinos
// agrupados por módulo, templates salvos do destino, prévia sobre as linhas
// de amostra do assistente (nunca o arquivo inteiro) e o layout posicional.
// Texto vindo de arquivos ou do servidor é sempre texto puro (DisplayRole).
// Só a thread da interface.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogo/consulta.hpp"
#include "importacao/assistente.hpp"
#include "origem/config_origem.hpp"
#include "origem/grade.hpp"

// Papéis extras das listas.
namespace papeis {
inline constexpr int descricao = Qt::UserRole + 1;   // texto de baixo
inline constexpr int linha = Qt::UserRole + 2;       // linha apagada
inline constexpr int tag = Qt::UserRole + 3;         // "Indisponível", "Favorito"
inline constexpr int grupo = Qt::UserRole + 4;       // bool: título de grupo
inline constexpr int selecionado = Qt::UserRole + 5; // bool
inline constexpr int contagem = Qt::UserRole + 6;    // destinos do grupo
}  // namespace papeis

// Destinos da busca, agrupados: uma linha de título por módulo e uma por destino.
class ModeloDestinos : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeloDestinos(const Catalogo& catalogo, QObject* pai = nullptr);
    void buscar(const std::string& termo);
    void definirIndisponiveis(std::function<bool(const std::string&)> indisponivel);
    void definirEscolhido(const Destino* d);
    const Destino* destino(const QModelIndex& i) const;
    QModelIndex indiceDe(const Destino* d) const;
    std::size_t destinosVisiveis() const { return visiveis_; }

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

private:
    struct Item {
        QString grupo;        // título (linhas de grupo)
        int contagem = 0;
        const Destino* destino = nullptr;
    };
    const Catalogo& catalogo_;
    std::vector<Item> itens_;
    std::size_t visiveis_ = 0;
    std::function<bool(const std::string&)> indisponivel_;
    const Destino* escolhido_ = nullptr;
};

class ModeloTemplates : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void definir(std::vector<TemplateGuardado> t);
    const TemplateGuardado* modelo(const QModelIndex& i) const;
    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;

private:
    std::vector<TemplateGuardado> itens_;
};

// "#" e uma coluna por cabeçalho; as primeiras 8 linhas da amostra, numeradas de 2.
class ModeloPrevia : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kLinhas = 8;
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::vector<std::string> cabecalhos, const LinhasGrade& amostra);
    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    QStringList cabecalhos_;
    std::vector<QStringList> linhas_;
};

// Campos do layout de largura fixa: Nome, Início, Tamanho, Decimais e uma
// coluna para o botão "Remover". Cada edição avisa `editado` com a lista nova.
class ModeloLayout : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { nome, inicio, tamanho, decimais, remover, total };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::vector<ColunaPosicional> campos);
    const std::vector<ColunaPosicional>& campos() const { return campos_; }
    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int papel) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

signals:
    void editado(const std::vector<ColunaPosicional>& campos);

private:
    std::vector<ColunaPosicional> campos_;
};

// Editores do layout com os mínimos de cada coluna (Início e Tamanho >= 1,
// Decimais de 0 a 6, vazio = sem decimais implícitas).
class DelegadoLayout : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};

// Desenha destinos e templates como cartões (nome, tag, descrição, linha apagada)
// e os títulos de grupo como uma linha de seção.
class DelegadoCartao : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};
