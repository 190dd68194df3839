#pragma once
// A tela "Importar dados": o assistente de sete passos. Barra de passos no
// topo (número e título; atual, feito; clicável até o passo mais adiante
// alcançado, sem pular um passo bloqueado, com "›" entre eles), a página do
// passo e o rodapé ("Salvar como template", a mensagem que bloqueia,
// "Voltar" e "Continuar"). Enter continua quando o foco não usa a tecla.
// Os passos falam com o AdaptadorAssistente; esta classe só monta a moldura.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <vector>

#include "telas/adaptador_assistente.hpp"

class DialogoTemplate;
class PassoArquivo;
class PassoDestino;
class PassoMapeamento;
class PassoPendente;
class PassoExecucao;
class AdaptadorExecucao;
class AdaptadorHistorico;

class TelaAssistente : public QWidget {
    Q_OBJECT
public:
    // Sem `execucao`, o passo Execução fica na página de passo pendente.
    TelaAssistente(AdaptadorAssistente* assistente, QWidget* pai = nullptr, AdaptadorExecucao* execucao = nullptr,
                   AdaptadorHistorico* historico = nullptr);

    AdaptadorAssistente* assistente() const { return assistente_; }
    std::vector<QPushButton*> passos;  // um por passo, na ordem
    PassoDestino* destino;
    PassoArquivo* arquivo;
    PassoMapeamento* mapeamento;
    PassoPendente* pendente;
    PassoExecucao* execucao = nullptr;
    QPushButton* salvarTemplate;
    QLabel* bloqueio;
    QPushButton* voltar;
    QPushButton* continuar;
    DialogoTemplate* dialogoTemplate;
    QStackedWidget* paginas;

    // Foco no primeiro controle do passo atual.
    void focarPasso();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void atualizar();

    AdaptadorAssistente* assistente_;
    int passoMostrado_ = -1;
};
