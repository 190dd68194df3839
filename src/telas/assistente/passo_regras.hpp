#pragma once
// Passo 5 do assistente, "Regras da importação": os alertas da configuração
// que a simulação vai mostrar, e os painéis "Modo de gravação", "Erros e
// correções", "Desempenho" e "Filtrar linhas ({n})". O que cada controle
// mostra e deixa mudar vem de vistaRegras (importacao/passo_regras.hpp); cada
// mudança vai ao adaptador (alterarRegras, definirFiltros), que prende os
// números aos limites, e a tela mostra o valor preso. Os números valem ao
// sair do campo, com Enter ou nas setas (não a cada tecla: "50" não passa
// por "5"). Só a thread da interface.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelo_filtros.hpp"

class PassoRegras : public QWidget {
    Q_OBJECT
public:
    PassoRegras(AdaptadorAssistente* assistente, QWidget* pai = nullptr);
    void mostrado();

    QLabel* vazio;  // "Escolha o destino e o arquivo primeiro"
    QScrollArea* rolagem;
    QWidget* conteudo;
    QLabel* titulo;
    QLabel* subtitulo;
    std::vector<QFrame*> caixasAlerta;  // uma por alerta, na ordem de gerarAlertas

    // "Modo de gravação"
    QComboBox* modo;
    QLabel* ajudaModo;
    QComboBox* aoDuplicar;
    QLabel* ajudaAoDuplicar;
    QComboBox* verificar;
    QFrame* caixaIdentificacao;
    QLabel* textoIdentificacao;
    // "Erros e correções"
    QComboBox* politica;
    QLabel* rotuloLimite;
    QSpinBox* limiteErros;
    QComboBox* correcoes;
    QLabel* rotuloColunaVazia;
    QComboBox* colunaVazia;
    QLabel* ajudaColunaVazia;
    QFrame* caixaSobrescrita;
    QLabel* textoSobrescrita;
    // "Desempenho"
    QSpinBox* paralelismo;
    QComboBox* lote;
    QLabel* rotuloTamanhoLote;
    QSpinBox* tamanhoLote;
    // "Filtrar linhas ({n})"
    QLabel* tituloFiltros;
    QPushButton* adicionarFiltro;
    QLabel* semFiltros;
    QTableView* filtros;
    ModeloFiltros* modeloFiltros;
    DelegadoFiltros* delegadoFiltros;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void atualizar();
    void atualizarAlertas();
    void adicionar();

    AdaptadorAssistente* assistente_;
    QVBoxLayout* listaAlertas_ = nullptr;
    QString chaveAlertas_;
};
