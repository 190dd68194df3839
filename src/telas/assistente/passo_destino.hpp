#pragma once
// Passo 1 do assistente, "Para onde vão os dados": busca no catálogo, lista de
// destinos agrupados por módulo (indisponíveis desabilitados), turma quando o
// destino tem escopo de turma (com "Tentar de novo" quando a lista falha),
// aviso do destino, planilha-modelo e templates salvos do destino.
// Fala só com o AdaptadorAssistente. Só a thread da interface.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QWidget>

#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelos_assistente.hpp"

class PassoDestino : public QWidget {
    Q_OBJECT
public:
    PassoDestino(AdaptadorAssistente* assistente, QWidget* pai = nullptr);

    // Chamado a cada vez que o passo aparece: foco na busca.
    void mostrado();

    QLabel* titulo;
    QLabel* subtitulo;
    QLineEdit* busca;
    QListView* destinos;
    QWidget* vazio;          // "Nenhum destino encontrado"
    QFrame* painelTurma;
    QLabel* rotuloTurma;
    QComboBox* turma;
    QWidget* falhaTurmas;    // "Não foi possível carregar as turmas" + "Tentar de novo"
    QPushButton* tentarDeNovo;
    QFrame* aviso;
    QLabel* textoAviso;
    QFrame* painelModelo;
    QLabel* tituloModelo;
    QLabel* textoModelo;
    QPushButton* baixarModelo;
    QWidget* blocoTemplates;
    QListView* templates;
    ModeloDestinos* modeloDestinos;
    ModeloTemplates* modeloTemplates;

private:
    void atualizar();
    void atualizarTurmas();
    void escolherIndice(const QModelIndex& i);
    void pedirModelo();

    AdaptadorAssistente* assistente_;
};

// O botão da planilha-modelo (passos Destino e Arquivo): "Baixar modelo (.xlsx)".
QPushButton* botaoBaixarModelo(AdaptadorAssistente* assistente, QWidget* pai);
