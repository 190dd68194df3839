#pragma once
// Peças pequenas que todas as telas usam: indicador de carregamento, áreas
// que arrastam a janela sem moldura, botões da janela, a linha de alerta,
// sobreposições (paleta, diálogos) que fecham com clique fora, avisos no
// canto inferior direito (`notificar`) e o avatar com iniciais. As cores vêm
// do tema atual; só a thread da interface.
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <string_view>

#include "telas/icones.hpp"

inline QString qtexto(const std::string& s) { return QString::fromStdString(s); }
inline QString qvista(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QLabel* rotulo(const QString& texto, const char* papel = nullptr, QWidget* pai = nullptr);
// Rótulo de texto vindo de arquivo ou do servidor: sempre texto puro, com quebra de linha.
QLabel* textoPuro(const QString& texto, const char* papel = nullptr, QWidget* pai = nullptr);

// A página de um passo que rola inteira: `pagina` ganha uma área de rolagem sem
// moldura e, dentro dela, o conteúdo com as margens de página e o espaçamento dado.
struct PaginaRolavel {
    QScrollArea* rolagem;
    QWidget* conteudo;
    QVBoxLayout* layout;
};
PaginaRolavel paginaRolavel(QWidget* pagina, int espacamento);

// Tabela de edição por célula (seletores num delegado): uma célula por vez,
// edição por duplo clique, F2/Enter ou clique na já escolhida; Tab sai da
// tabela; linhas de altura fixa `alturaLinha`, sem cabeçalho vertical.
void configurarTabelaEditavel(QTableView* tabela, QAbstractItemModel* modelo, QAbstractItemDelegate* delegado,
                              int alturaLinha);
QPushButton* botao(const QString& texto, const char* tipo = nullptr, QWidget* pai = nullptr);
// Reaplica a folha de estilo depois de trocar uma propriedade usada nela.
void repolir(QWidget* w);

// Arco girando; anima só enquanto visível.
class Carregando : public QWidget {
    Q_OBJECT
public:
    explicit Carregando(int lado = 20, QWidget* pai = nullptr);
    QSize sizeHint() const override { return {lado_, lado_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

private:
    int lado_;
    int angulo_ = 0;
    QTimer timer_;
};

// Botão que mostra o indicador no lugar do rótulo e fica desabilitado.
void ocupar(QPushButton* b, bool ocupado);

// Faz `alvo` (e o que nele não for interativo) arrastar a janela; duplo
// clique alterna maximizar quando a janela é redimensionável.
void arrastarJanela(QWidget* alvo);

// Minimizar, (maximizar,) fechar. Fechar chama encerrarAplicacao.
class BotoesJanela : public QWidget {
    Q_OBJECT
public:
    explicit BotoesJanela(bool comMaximizar, QWidget* pai = nullptr);
    void recolorir();

private:
    QToolButton* minimizar_;
    QToolButton* maximizar_ = nullptr;
    QToolButton* fechar_;
};

void minimizarJanela(QWidget* w);
void alternarMaximizar(QWidget* w);
// Fecha a janela e, se ela aceitar fechar, pede ao processo que saia com 0.
void encerrarAplicacao(QWidget* w);

// Uma linha de erro com ícone; escondida quando vazia.
class Alerta : public QFrame {
    Q_OBJECT
public:
    explicit Alerta(QWidget* pai = nullptr);
    void mostrar(const QString& texto);
    void limpar() { mostrar(QString()); }
    QString texto() const;

private:
    QLabel* icone_;
    QLabel* texto_;
};

// Camada sobre a janela inteira com um painel no centro; clique fora do
// painel ou Esc fecham (quando `fechavel`).
class Sobreposicao : public QWidget {
    Q_OBJECT
public:
    Sobreposicao(QWidget* janela, int largura);
    QFrame* painel() const { return painel_; }
    QVBoxLayout* corpo() const { return corpo_; }
    void abrir();
    void fechar();
    void definirFechavel(bool f) { fechavel_ = f; }
    bool aberta() const { return isVisible(); }

signals:
    void fechada();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void devolverFoco();

    QFrame* painel_;
    QVBoxLayout* corpo_;
    bool fechavel_ = true;
    QPointer<QWidget> focoAntes_;  // quem tinha o foco ao abrir; volta a tê-lo ao fechar
    // Quem abriu, desabilitado ou escondido na hora de fechar (um botão
    // ocupado, por exemplo): recebe o foco quando voltar, se ninguém o levou.
    QPointer<QWidget> focoPendente_;
};

enum class TipoAviso { info, success, error };

// Avisos empilhados no canto inferior direito (o mais novo por último);
// cada um some depois de 4.200 ms ou ao ser clicado. A pilha tem teto: no
// máximo kMaximoVisiveis avisos, e o mais antigo sai quando chega outro. Um
// aviso igual (texto e tipo) a um que ainda está na tela não empilha: o que
// está lá conta a repetição ("3x") e recomeça seus 4.200 ms.
class Notificacoes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximoVisiveis = 4;
    static constexpr int kDuracaoMs = 4200;

    explicit Notificacoes(QWidget* janela);
    void notificar(const QString& texto, TipoAviso tipo = TipoAviso::info);
    // Tira todos os avisos na hora (trocas de conta, capturas de tela).
    void limpar();
    // Os textos na tela, do mais antigo ao mais novo (sem a contagem).
    QStringList textos() const;
    // Quantas vezes o aviso com este texto chegou enquanto estava na tela (0: não está).
    int repeticoes(const QString& texto) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QFrame* avisoNaPilha(int i) const;
    void tirar(QFrame* aviso);
    void reposicionar();
    QVBoxLayout* pilha_;
};

// Foto (quando houver) ou as iniciais num círculo.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(int lado, QWidget* pai = nullptr);
    void definir(const QString& iniciais);
    QSize sizeHint() const override { return {lado_, lado_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int lado_;
    QString iniciais_;
};
