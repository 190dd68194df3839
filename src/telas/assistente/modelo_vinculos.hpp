#pragma once
// A tabela de um campo do passo Tratativas (Model/View): uma linha por valor
// distinto da amostra, com as colunas "Valor na planilha" (fonte fixa),
// "Linhas", "Registro no sistema" (o registro ligado ou " sem vínculo ", com
// borda vermelha enquanto não há vínculo) e "Sugestão" ("Usar «rótulo»" para o
// valor sem vínculo com um registro parecido que não foi ligado sozinho). O
// registro é escolhido num seletor com busca criado só ao editar (F2, Enter ou
// duplo clique). Textos do arquivo e do servidor são sempre texto puro.
// Só a thread da interface.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <map>
#include <string>
#include <vector>

#include "vinculos/vinculos.hpp"

class ModeloVinculos : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { valor, linhas, registro, sugestao, total };
    static constexpr int papelSemVinculo = Qt::UserRole + 30;  // bool
    static constexpr int papelId = Qt::UserRole + 31;          // QString: id ligado, vazio sem vínculo

    explicit ModeloVinculos(QObject* pai = nullptr);
    // Troca o que a tabela mostra. Com os mesmos valores, só avisa a mudança
    // dos dados (a linha atual e a seleção ficam).
    void definir(std::vector<ValorAmostra> valores, TabelaVinculos tabela, std::vector<RegistroSistema> registros,
                 std::vector<SugestaoVinculo> sugestoes);
    const std::vector<RegistroSistema>& registros() const { return registros_; }
    const ValorAmostra* valorDe(int linha) const;
    int linhaDe(const std::string& valor) const;  // -1 quando não está
    // A sugestão da linha quando o valor está sem vínculo, ou nullptr.
    const SugestaoVinculo* sugestaoDe(int linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

private:
    std::vector<ValorAmostra> valores_;
    TabelaVinculos tabela_;
    std::vector<RegistroSistema> registros_;
    std::map<std::string, std::string> rotulos_;  // id -> rótulo
    std::vector<SugestaoVinculo> sugestoes_;
};

// Desenha o seletor do registro (borda vermelha sem vínculo) e a sugestão;
// edita o registro num seletor que filtra os rótulos pelo texto digitado.
// `registroEscolhido` avisa a escolha (id vazio: " sem vínculo ").
class DelegadoVinculos : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;

signals:
    void registroEscolhido(int linha, const QString& id) const;
};
