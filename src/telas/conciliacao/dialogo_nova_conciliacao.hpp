#pragma once
// Diálogo "Nova conciliação": nome (com o foco), descrição e "Criar área",
// desligado enquanto o nome está em branco. Só coleta: quem abre cria a área
// pelo adaptador ao receber `criarPedido`.
#include <QLineEdit>
#include <QPushButton>

#include "telas/componentes.hpp"

class DialogoNovaConciliacao : public Sobreposicao {
    Q_OBJECT
  public:
    explicit DialogoNovaConciliacao(QWidget* janela);

    // Limpa os campos, abre e põe o foco no nome.
    void abrirDialogo();
    // Enquanto a criação roda, "Criar área" fica ocupado.
    void definirOcupado(bool ocupado);

    QLineEdit* nome;
    QLineEdit* descricao;
    QPushButton* cancelar;
    QPushButton* criar;

  signals:
    void criarPedido(const QString& nome, const QString& descricao);

  private:
    void atualizarBotao();
    bool ocupado_ = false;
};
