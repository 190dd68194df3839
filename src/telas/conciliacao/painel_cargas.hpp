#pragma once
// "Cargas temporárias": a contagem, o texto de lista vazia e a tabela das
// cargas do espaço ("Revisar" abre os registros; "Desfazer" e "Retirar carga"
// pedem à tela).
#include <QLabel>
#include <QWidget>

#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/tabela_conciliacao.hpp"

class PainelCargas : public QFrame {
    Q_OBJECT
  public:
    explicit PainelCargas(QWidget* pai = nullptr);
    void definir(const std::vector<CargaDaArea>& cargas, bool alteravel);

    QLabel* contagem;
    QLabel* vazio;
    TabelaConciliacao* tabela;
    ModeloCargas* modelo;

  signals:
    void revisar(std::int64_t jobId);
    void retirar(std::int64_t jobId);
    void desfazer(std::int64_t jobId);
};
