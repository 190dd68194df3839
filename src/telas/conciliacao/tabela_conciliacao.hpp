#pragma once
// As tabelas da seção Conciliação: só leitura, linha inteira selecionada, sem
// grade, e as colunas de ação ativadas por clique ou Enter (só as células
// ligadas). Enter fora de uma coluna de ação roda a ação padrão da linha.
#include <QTableView>

#include <functional>
#include <set>

class TabelaConciliacao : public QTableView {
    Q_OBJECT
  public:
    TabelaConciliacao(const QString& nome, QWidget* pai = nullptr);

    // `acao(indice)` para um clique ou Enter numa das `colunas`; `padrao(linha)`
    // para Enter fora delas (opcional).
    void definirAcoes(std::set<int> colunas, std::function<void(const QModelIndex&)> acao,
                      std::function<void(int linha)> padrao = {});
    // Altura para mostrar todas as linhas até `maximo` linhas (e o cabeçalho).
    void ajustarAltura(int maximo);

  protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    std::set<int> colunas_;
    std::function<void(const QModelIndex&)> acao_;
    std::function<void(int)> padrao_;
};
