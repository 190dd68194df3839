#pragma once
// Passo 6 do assistente, "Simulação": roda a simulação do arquivo inteiro
// (pelo adaptador, fora da interface) e mostra o resultado: as métricas, os
// alertas da configuração, os valores sem vínculo, os grupos de problemas, as
// correções aplicadas, a comparação com os registros existentes (com a marca
// "Grava" de cada campo) e o JSON que uma linha da amostra enviaria. Sem
// simulação, o estado vazio. Tudo o que muda vai ao adaptador; textos de
// arquivo e do servidor entram como texto puro. Só a thread da interface.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <vector>

#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelos_simulacao.hpp"

class PassoSimulacao : public QWidget {
    Q_OBJECT
public:
    PassoSimulacao(AdaptadorAssistente* assistente, QWidget* pai = nullptr);
    void mostrado();

    // Um cartão de métrica: o nome em cima, o número embaixo.
    struct Metrica {
        QFrame* cartao;
        QLabel* nome;
        QLabel* valor;
    };

    QLabel* titulo;
    QLabel* subtitulo;
    QPushButton* exportarErros;
    QPushButton* simular;
    class Carregando* girando;     // ao lado de "Simulando… {p}%"
    QFrame* vazio;                 // "Nada simulado ainda"
    QWidget* resultado;
    Metrica prontas, comAviso, comErro, repetidas, descartadas, corrigidos, analisadas;
    QWidget* alertas;              // uma caixa por alerta da configuração
    QFrame* caixaSemVinculo;
    QLabel* textoSemVinculo;
    QFrame* painelProblemas;
    QLabel* tituloProblemas;
    QTableView* tabelaProblemas;
    ModeloGruposProblema* modeloProblemas;
    QFrame* caixaSemProblemas;     // "Nenhum problema encontrado. …"
    QFrame* painelCorrecoes;
    QLabel* tituloCorrecoes;
    QTableView* tabelaCorrecoes;
    ModeloCorrecoes* modeloCorrecoes;
    QFrame* painelComparacao;
    QPushButton* conferir;
    QLabel* textoAntesConferir;
    QLabel* erroComparacao;        // "Não foi possível comparar com o sistema: …"
    QWidget* metricasComparacao;
    Metrica existentes, mudariam, iguais, comparados;
    QLabel* textoAmostraComparada;
    QLabel* instrucaoGrava;
    QTableView* tabelaMudancas;
    ModeloMudancas* modeloMudancas;
    QLabel* textoGravados;         // o que a execução vai gravar
    QLabel* textoSemMudancas;
    QFrame* painelPrevia;
    QComboBox* escolhaLinha;       // "Escolha uma linha…" e as 30 primeiras da amostra
    QPlainTextEdit* payload;
    QLabel* textoSemLinha;

private:
    void atualizar();
    void atualizarResultado(const Simulacao& s);
    void atualizarComparacao();
    void atualizarPrevia();
    void mostrarAlertas(const Simulacao& s);

    AdaptadorAssistente* assistente_;
    std::shared_ptr<const Simulacao> mostrada_;  // a simulação que as listas mostram
    std::uint64_t conferenciaMostrada_ = 0;
    bool focoNoBotao_ = false;  // o foco estava em "Iniciar simulação" quando ela começou      // a geração da conferência que a tabela mostra
};
