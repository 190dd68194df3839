#pragma once
// Listas do passo Simulação: os grupos de problemas, as correções aplicadas e
// os campos que mudariam nos registros existentes (com a marca "Grava"), mais
// o delegado que desenha os exemplos de uma célula como chips. Os modelos
// apontam para dados imutáveis (a simulação guardada, a conferência) e são
// redefinidos por inteiro a cada mudança. Só a thread da interface.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "importacao/comparacao.hpp"
#include "importacao/simulacao.hpp"

// Papel com os chips de uma célula (QStringList); o texto da célula é o
// mesmo unido por "  ·  " (para leitores de tela e para copiar).
inline constexpr int kPapelChips = Qt::UserRole + 1;

class ModeloGruposProblema : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { campo, ocorrencias, mensagem, exemplos, linhas, totalColunas };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::shared_ptr<const Simulacao> s);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : totalColunas; }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    std::shared_ptr<const Simulacao> sim_;
};

class ModeloCorrecoes : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { campo, linhas, exemplos, totalColunas };
    using QAbstractTableModel::QAbstractTableModel;
    void definir(std::shared_ptr<const Simulacao> s);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : totalColunas; }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    std::shared_ptr<const Simulacao> sim_;
};

// "Grava" é uma marca: `grava` diz se o campo está marcado; mudar a marca
// chama `alternar` (o modelo não guarda a escolha, só a pergunta de novo).
class ModeloMudancas : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { grava, campo, registros, exemplos, totalColunas };
    ModeloMudancas(std::function<bool(const std::string&)> marcado, std::function<void(const std::string&)> alternar,
                   QObject* dono = nullptr);
    void definir(std::vector<ResumoMudanca> mudancas);
    // As marcas mudaram (as linhas não).
    void remarcar();

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : totalColunas; }
    QVariant data(const QModelIndex& i, int papel) const override;
    bool setData(const QModelIndex& i, const QVariant& valor, int papel) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    std::function<bool(const std::string&)> marcado_;
    std::function<void(const std::string&)> alternar_;
    std::vector<ResumoMudanca> mudancas_;
};

// Desenha os textos de kPapelChips como chips lado a lado (o que não cabe
// some no fim da célula); as outras células, como de costume.
class DelegadoChips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};
