#pragma once
// Pergunta de confirmação sobre a janela: o texto, "Cancelar" e o botão que
// confirma. `perguntar` guarda a ação; ela roda uma vez, no clique de
// confirmar (Cancelar, Esc ou clique fora a esquecem).
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "telas/componentes.hpp"

class DialogoConfirmacao : public Sobreposicao {
    Q_OBJECT
  public:
    explicit DialogoConfirmacao(QWidget* janela);

    void perguntar(const QString& texto, const QString& confirmar, std::function<void()> acao,
                   bool perigo = false);

    QLabel* texto;
    QPushButton* cancelar;
    QPushButton* confirmar;

  private:
    std::function<void()> acao_;
};
