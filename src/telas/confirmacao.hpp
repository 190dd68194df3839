#pragma once
// Uma pergunta sobre a janela inteira com "Cancelar" e o botão que confirma:
// o texto (simples, nunca HTML), e `confirmada` quando o usuário aceita. Esc,
// clique fora ou "Cancelar" fecham sem confirmar. O foco vai para "Cancelar"
// ao abrir: Enter sozinho não confirma o que não tem volta.
// Só a thread da interface.
#include <QLabel>
#include <QPushButton>

#include "telas/componentes.hpp"

class Confirmacao : public Sobreposicao {
    Q_OBJECT
public:
    // `nome`: o nome acessível do painel; `sim`: o rótulo do botão que confirma.
    Confirmacao(QWidget* janela, const QString& nome, const QString& texto, const QString& sim);

    void perguntar();

    QLabel* texto;
    QPushButton* nao;
    QPushButton* sim;

signals:
    void confirmada();
};
