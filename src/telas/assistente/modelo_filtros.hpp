#pragma once
// A lista de filtros do passo Regras (Model/View): uma linha por filtro, na
// ordem em que foram criados, com as colunas "Ação", "Coluna", "Operador",
// "Valor" e a de remover. Cada edição troca aquele filtro na lista e entrega
// a lista inteira a `definir` (o adaptador); o modelo só relê o estado.
// Os seletores são criados só ao editar (F2, Enter ou duplo clique). O valor
// não é editável para "está vazio" e "está preenchido". Texto do arquivo e do
// usuário é sempre texto puro. Só a thread da interface.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

#include "importacao/assistente.hpp"

class ModeloFiltros : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { acao, coluna, operador, valor, remover, total };
    using Definir = std::function<void(std::vector<FiltroLinha>)>;

    ModeloFiltros(const EstadoAssistente& estado, Definir definir, QObject* pai = nullptr);
    // Relê os filtros do estado (mesma quantidade: só avisa a mudança dos dados).
    void atualizar();
    // Tira o filtro da linha (nada fora da lista).
    void removerLinha(int linha);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    // EditRole: ação (int de AcaoFiltro), coluna (índice), operador (chave), valor (texto).
    bool setData(const QModelIndex& i, const QVariant& v, int papel = Qt::EditRole) override;

private:
    const EstadoAssistente& estado_;
    Definir definir_;
    int linhas_ = 0;
};

// Os seletores da ação, da coluna (os cabeçalhos do arquivo) e do operador, e
// o campo do valor.
class DelegadoFiltros : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegadoFiltros(const EstadoAssistente& estado, QObject* pai = nullptr);
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;

private:
    const EstadoAssistente& estado_;
};
