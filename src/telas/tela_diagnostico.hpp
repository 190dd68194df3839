#pragma once
// Seção "Diagnóstico": pede ao servidor a comparação do catálogo com as
// tabelas da base e mostra métricas, a lista filtrável ("Só pendências" ou
// "Todos") com as frases do que está fora do lugar, e a nota final. Uma
// falha deixa o resultado anterior na tela e mostra o painel de falha, com a
// frase de sempre e, abaixo dela, o detalhe técnico.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <optional>

#include "telas/adaptadores.hpp"
#include "telas/componentes.hpp"

class TelaDiagnostico : public QWidget {
    Q_OBJECT
public:
    TelaDiagnostico(AdaptadorDiagnostico* adaptador, QWidget* pai = nullptr);
    void verificar();
    void definirModo(ModoDiagnostico modo);

    QPushButton* verificarBotao;
    QLabel* emOrdem;
    QLabel* comPendencia;
    QLabel* destinos;
    QLabel* tituloLista;
    QLineEdit* filtro;
    QTableWidget* tabela;
    QWidget* vazio;
    QLabel* vazioTitulo;
    QLabel* vazioTexto;
    QFrame* falha;
    QLabel* falhaTexto;    // sempre "O servidor não respondeu ao diagnóstico."
    QLabel* falhaDetalhe;  // o detalhe técnico da falha, em texto simples

signals:
    void atualizado();

private:
    void mostrar();

    AdaptadorDiagnostico* adaptador_;
    std::optional<Diagnostico> dados_;
    ModoDiagnostico modo_ = ModoDiagnostico::soPendencias;
    QPushButton* soPendencias_;
    QPushButton* todos_;
};
