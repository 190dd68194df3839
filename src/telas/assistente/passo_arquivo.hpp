#pragma once
// Passo 2 do assistente, "De onde vêm os dados": escolha do arquivo (área de
// soltar, clique ou Enter; "Trocar arquivo"), a linha do arquivo, o erro da
// abertura, as opções de leitura ("Como ler o arquivo"), o editor do layout
// de largura fixa e a prévia sobre as linhas de amostra. Cada mudança de
// opção reabre a origem pelo adaptador; os campos de texto, depois de uma
// pausa na digitação. Só a thread da interface.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QWidget>

#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/modelos_assistente.hpp"

class Alerta;
class Carregando;

// Botão grande que aceita um arquivo solto sobre ele.
class AreaSoltar : public QPushButton {
    Q_OBJECT
public:
    explicit AreaSoltar(QWidget* pai = nullptr);
    QSize sizeHint() const override;

signals:
    void arquivoSolto(const QString& caminho);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;  // Enter também escolhe
};

class PassoArquivo : public QWidget {
    Q_OBJECT
public:
    PassoArquivo(AdaptadorAssistente* assistente, QWidget* pai = nullptr);
    void mostrado();
    // Abre o diálogo (vários permitidos, só o primeiro é usado).
    void escolherArquivo();

    QPushButton* trocar;
    AreaSoltar* soltar;
    QFrame* oferta;
    QLabel* textoOferta;
    QFrame* linhaArquivo;
    QLabel* nomeArquivo;
    QLabel* detalhesArquivo;
    Carregando* ocupado;
    Alerta* erro;
    QFrame* dica;  // "O separador parece ser ;" com "Ler assim"
    QLabel* textoDica;
    QPushButton* aceitarDica;
    QFrame* opcoes;
    QComboBox* formato;
    QComboBox* separador;
    QComboBox* aba;
    QComboBox* codificacao;
    QSpinBox* linhaCabecalho;
    QSpinBox* pularApos;
    QSpinBox* pularFim;
    QLineEdit* intervalo;
    QLineEdit* caminhoArray;
    QFrame* layout;
    QLabel* tituloLayout;
    QPushButton* adicionarCampo;
    QTableView* tabelaLayout;
    QFrame* previa;
    QLabel* tituloPrevia;
    QTableView* tabelaPrevia;
    ModeloLayout* modeloLayout;
    ModeloPrevia* modeloPrevia;

private:
    void atualizar();
    void atualizarLayout();
    QWidget* campo(const QString& rotulo, QWidget* controle, const QString& ajuda);

    AdaptadorAssistente* assistente_;
    std::vector<QWidget*> camposEmOrdem_;
    class QGridLayout* grade_ = nullptr;
    std::vector<QWidget*> camposSeparador_, camposAba_, camposCodificacao_, camposIntervalo_, camposArray_;
};
