#pragma once
// Diálogo "Salvar como template": nome (proposto), descrição opcional e a
// explicação do que é um template; "Salvar" ("Salvando…" enquanto grava,
// desabilitado com o nome em branco) atualiza o template aplicado ou salvo
// antes, no lugar. Esc e "Cancelar" fecham. Só a thread da interface.
#include <QLineEdit>
#include <QPushButton>

#include "telas/adaptador_assistente.hpp"
#include "telas/componentes.hpp"

class DialogoTemplate : public Sobreposicao {
    Q_OBJECT
public:
    DialogoTemplate(AdaptadorAssistente* assistente, QWidget* janela);
    void abrirDialogo();

    QLineEdit* nome;
    QLineEdit* descricao;
    QLabel* explicacao;
    QPushButton* cancelar;
    QPushButton* salvar;

private:
    void atualizarBotao();
    AdaptadorAssistente* assistente_;
};
