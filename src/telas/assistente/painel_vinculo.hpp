#pragma once
// O painel de um campo de lookup no passo Tratativas: o rótulo (com " *" em
// vermelho no obrigatório), a linha "{n} valor(es) na amostra · {m} no
// sistema", a tag "{k} sem vínculo", o botão " Relacionar automaticamente" e
// o corpo: a tabela dos valores (até 320 px de altura, rolando), o aviso de
// que não há registros no sistema, ou a falha da busca com "Tentar de novo"
// (uma falha nunca diz que não há registros). Tudo o que muda vai ao
// adaptador. Só a thread da interface.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <string>

#include "importacao/passo_tratativas.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelo_vinculos.hpp"

class PainelVinculo : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAlturaTabelaMax = 320;

    PainelVinculo(AdaptadorAssistente* assistente, const std::string& campo, QWidget* pai = nullptr);
    const std::string& campo() const { return campo_; }
    // Relê o campo (valores, tabela) e o que o adaptador tem dos registros.
    void atualizar(const CampoVinculo& c);
    // O primeiro controle que recebe o foco.
    QWidget* primeiroControle() const;

    QLabel* nome;
    QLabel* obrigatorio;   // " *"
    QLabel* contagem;
    QLabel* semVinculo;    // tag
    QPushButton* relacionar;
    QTableView* tabela;
    ModeloVinculos* modelo;
    DelegadoVinculos* delegado;
    QFrame* caixaSemRegistros;
    QLabel* textoSemRegistros;
    QFrame* caixaFalha;
    QLabel* textoFalha;
    QPushButton* tentarDeNovo;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aceitarSugestao(int linha);
    void ajustarColunas();

    AdaptadorAssistente* assistente_;
    std::string campo_;
};
