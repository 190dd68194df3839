#pragma once
// O editor de um campo do mapeamento (sobreposição modal, até 760 px de
// largura, corpo rolando além de 66 % da altura da janela; fecha pelo "×",
// por "Concluir", por Esc ou por um clique fora): "De onde vem o valor" com os
// sete tipos de origem e seus controles (o editor de condições na origem
// condicional), "Tratativas (n)" com o seletor do catálogo por grupo e a
// cadeia com seus parâmetros, e "Prévia com os dados reais" sobre a amostra.
// Cada mudança vai já ao mapeamento do assistente e refaz a prévia; o texto
// digitado não remonta os controles (o foco fica onde está).
// Só a thread da interface.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>

#include <string>

#include "telas/adaptador_assistente.hpp"
#include "telas/componentes.hpp"

class EditorCampo : public Sobreposicao {
    Q_OBJECT
public:
    EditorCampo(AdaptadorAssistente* assistente, QWidget* janela);
    void abrirCampo(const std::string& campo);
    const std::string& campo() const { return campo_; }

    QLabel* titulo;
    QLabel* subtitulo;
    QPushButton* botaoFechar;
    QScrollArea* rolagem;
    QComboBox* tipoOrigem;
    QWidget* controlesOrigem;     // refeito ao trocar o tipo
    QLabel* erroExpressao = nullptr;
    QLineEdit* expressao = nullptr;
    QLabel* tituloTratativas;
    QPushButton* adicionar;
    QWidget* seletor;             // grupos e entradas do catálogo
    std::vector<QPushButton*> grupos;
    QListView* entradas;
    QStandardItemModel* modeloEntradas;
    QWidget* cadeia;              // um cartão por passo
    QWidget* previa;
    QPushButton* concluir;

private:
    void montarOrigem();
    void montarCadeia();
    void mostrarGrupo(int grupo);
    void adicionarTratativa(const QModelIndex& i);
    void atualizarPrevia();
    void validarExpressao();
    void ajustarAltura();
    void gravar();  // a entrada editada vai ao assistente, e a prévia é refeita
    QComboBox* seletorColuna(std::int64_t atual, QWidget* pai, const QString& nome);

    AdaptadorAssistente* assistente_;
    std::string campo_;
    Mapeamento m_;
    int grupo_ = 0;
};
