#pragma once
// As linhas com erro mais novas de uma execução ("Linha", "Erro"), as mais
// novas primeiro, trocadas de uma vez a cada atualização da tela. Texto puro.
// Só a thread da interface.
#include <QAbstractTableModel>

#include <deque>

#include "telas/adaptador_execucao.hpp"

class ModeloErrosExecucao : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Nada muda (nem sinal) quando a lista é a mesma.
    void definir(const std::deque<ErroLinhaExecucao>& erros);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    std::deque<ErroLinhaExecucao> erros_;
};
