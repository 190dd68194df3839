#pragma once
// Tela de entrada (janela no modo "login", 460 × 700): faixa que arrasta a
// janela com minimizar e fechar, a marca, as abas "Senha", "Código" e
// "QR Code", a linha de alerta e o rodapé com a versão. Cada aba fala só com
// o AdaptadorSessao; a sessão nova chega à janela por `sessaoMudou`.
//
// O e-mail lembrado fica em QSettings ("rozidurevo.login.email"); ler ou
// gravar nunca atrapalha a entrada. A consulta do QR existe só enquanto a
// aba dele está à vista. Só a thread da interface.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include "api/acompanhamento_qr.hpp"
#include "telas/adaptador_sessao.hpp"
#include "telas/componentes.hpp"

namespace email_lembrado {
QString ler();
void gravar(const QString& email);
void esquecer();
}  // namespace email_lembrado

class AbaSenha : public QWidget {
    Q_OBJECT
public:
    AbaSenha(AdaptadorSessao* sessao, Alerta* alerta, QWidget* pai = nullptr);
    void recarregar();
    void entrar();

    QLineEdit* email;
    QLineEdit* senha;
    QCheckBox* lembrar;
    QPushButton* botaoEntrar;
    QAction* mostrar;

private:
    AdaptadorSessao* sessao_;
    Alerta* alerta_;
};

class AbaCodigo : public QWidget {
    Q_OBJECT
public:
    enum Passo { pedido = 0, canal = 1, verificacao = 2 };
    AbaCodigo(AdaptadorSessao* sessao, Alerta* alerta, QWidget* pai = nullptr);
    void recomecar();
    Passo passo() const { return static_cast<Passo>(passos_->currentIndex()); }

    void continuar();
    void escolherCanal(const QString& tipo);
    void entrar();
    void reenviar();

    QLineEdit* email;
    QPushButton* botaoContinuar;
    QLabel* dica;
    QWidget* canais;
    QLineEdit* codigo;
    QPushButton* botaoEntrar;
    QPushButton* reenviarBotao;
    QPushButton* trocarEmail;

private:
    void irParaVerificacao(const QString& emailFluxo, const QString& canalEscolhido, const QString& mascarado);
    void ocupado(bool sim);
    void montarCanais(const std::vector<OpcaoCanal>& opcoes);

    AdaptadorSessao* sessao_;
    Alerta* alerta_;
    QStackedWidget* passos_;
    QString emailFluxo_, canal_, mascarado_;
    QList<QPushButton*> botoesCanal_;
};

class AbaQr : public QWidget {
    Q_OBJECT
public:
    AbaQr(AdaptadorSessao* sessao, QWidget* pai = nullptr);
    void iniciar();
    void parar();
    bool consultando() const { return timer_.isActive(); }

    QLabel* desenho;
    Carregando* girando;
    QLabel* situacao;
    QPushButton* novo;

private:
    void aplicar(const PassoQr& passo);
    void consultar();

    AdaptadorSessao* sessao_;
    AcompanhamentoQr acompanhamento_;
    QTimer timer_;
    int geracao_ = 0;          // descarta respostas de um QR anterior
    bool emVoo_ = false;       // uma consulta por vez
};

class TelaEntrar : public QWidget {
    Q_OBJECT
public:
    TelaEntrar(AdaptadorSessao* sessao, QWidget* pai = nullptr);
    void mostrarAba(int indice);  // 0 senha, 1 código, 2 QR
    int abaAtual() const { return paginas_->currentIndex(); }
    void recarregar();            // e-mail lembrado, aba "Senha", sem erro

    AbaSenha* senha;
    AbaCodigo* codigo;
    AbaQr* qr;
    Alerta* alerta;

protected:
    void hideEvent(QHideEvent*) override;

private:
    QStackedWidget* paginas_;
    QButtonGroup* abas_;
    MarcaNominativa* marca_;
};
