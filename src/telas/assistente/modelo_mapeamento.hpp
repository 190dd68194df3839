#pragma once
// A tabela do passo Mapeamento (Model/View): uma linha por campo visível do
// destino (passo_mapeamento.hpp) com as colunas "Campo de destino", a seta,
// "Coluna do arquivo", "Amostra", "Confiança" e "Tratativas". A coluna do
// arquivo é editada por um seletor criado só ao editar (F2, Enter ou duplo
// clique): uma tabela de 136 campos contra 300 colunas não monta 136
// seletores. Texto do arquivo é sempre texto puro. Só a thread da interface.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

#include "importacao/assistente.hpp"

class ModeloMapeamento : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { campo, seta, coluna, amostra, confianca, tratativas, total };
    // Papéis extras.
    static constexpr int papelSubtitulo = Qt::UserRole + 20;   // "cpf · cpf (11)"
    static constexpr int papelObrigatorio = Qt::UserRole + 21; // bool
    static constexpr int papelConfianca = Qt::UserRole + 22;   // double, ausente sem confiança
    static constexpr int papelMapeado = Qt::UserRole + 23;     // bool
    static constexpr int papelTravado = Qt::UserRole + 24;     // bool: vem da turma escolhida
    static constexpr int papelComRegras = Qt::UserRole + 25;   // bool: a cadeia tem passos
    static constexpr int papelIndiceColuna = Qt::UserRole + 26;// int: coluna da entrada, -1 sem

    explicit ModeloMapeamento(const EstadoAssistente& estado, QObject* pai = nullptr);
    // Relê os campos visíveis e as entradas do estado.
    void atualizar(const QString& filtro, bool soNaoMapeados);
    const CampoDestino* campoDe(int linha) const;
    int linhaDe(const std::string& campo) const;  // -1 quando não listado

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

private:
    const EstadoAssistente& estado_;
    std::vector<const CampoDestino*> campos_;
};

// Desenha o campo (rótulo em negrito, "*" vermelho, chave e tipo em fonte
// fixa), o selo de confiança, o botão de regras e o seletor de coluna.
// `colunaEscolhida` avisa a escolha feita no seletor (-1: " não importar ").
class DelegadoMapeamento : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegadoMapeamento(const EstadoAssistente& estado, QObject* pai = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;

signals:
    void colunaEscolhida(int linha, int indice) const;

private:
    const EstadoAssistente& estado_;
};
