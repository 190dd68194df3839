#pragma once
// Página dos passos que ainda não têm tela nesta versão (mapeamento,
// tratativas, regras, simulação e execução): diz o que o passo fará. A barra
// de passos e o rodapé continuam funcionando sobre ela.
#include <QLabel>
#include <QWidget>

#include "importacao/assistente.hpp"

class PassoPendente : public QWidget {
    Q_OBJECT
public:
    explicit PassoPendente(QWidget* pai = nullptr);
    void mostrar(PassoAssistente passo);
    QLabel* titulo;
    QLabel* texto;
};
