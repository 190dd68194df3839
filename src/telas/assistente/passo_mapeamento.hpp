#pragma once
// Passo 3 do assistente, "Para onde vai cada coluna": o subtítulo com as
// contagens, "Remapear automaticamente", o quadro da mudança de layout desde
// o template (um clique aceita a coluna parecida), a informação do template
// aplicado, os obrigatórios sem origem, o filtro, "Mostrar só os não
// mapeados" e a tabela do mapeamento. Enter (ou clique) em "Tratativas" abre
// o editor do campo. Tudo o que muda vai ao adaptador. Só a thread da interface.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelo_mapeamento.hpp"

class EditorCampo;

class PassoMapeamento : public QWidget {
    Q_OBJECT
public:
    PassoMapeamento(AdaptadorAssistente* assistente, QWidget* pai = nullptr);
    void mostrado();
    // Abre o editor do campo da linha (nada fora da tabela ou no campo travado).
    void editarLinha(int linha);

    QLabel* vazio;          // "Escolha o destino e o arquivo primeiro"
    QWidget* conteudo;
    QLabel* titulo;
    QLabel* subtitulo;
    QPushButton* remapear;
    QFrame* caixaLayout;    // o arquivo mudou desde o template
    QLabel* textoLayout;
    std::vector<QPushButton*> parecidas;  // "Usar «Email» no lugar de «E-mail»"
    QFrame* caixaInfo;
    QLabel* textoInfo;
    QFrame* caixaPendentes;
    QLabel* textoPendentes;
    QLineEdit* filtro;
    QCheckBox* soNaoMapeados;
    QLabel* colunas;
    QTableView* tabela;
    ModeloMapeamento* modelo;
    DelegadoMapeamento* delegado;
    EditorCampo* editor;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void atualizar();
    void atualizarLayout();

    AdaptadorAssistente* assistente_;
    class QVBoxLayout* listaParecidas_ = nullptr;
};
