#pragma once
// "Registros · {destino}": até 500 linhas da carga em revisão, erros primeiro,
// com o resumo dos dados, o problema e "Editar" (que pede o editor à tela).
#include <QLabel>
#include <QWidget>

#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/tabela_conciliacao.hpp"

class PainelRegistros : public QFrame {
    Q_OBJECT
  public:
    explicit PainelRegistros(QWidget* pai = nullptr);
    void definir(const QString& destino, std::vector<LinhaRevisao> linhas, bool alteravel);

    QLabel* titulo;
    TabelaConciliacao* tabela;
    ModeloRevisao* modelo;

  signals:
    void editar(const LinhaRevisao& linha);
};
