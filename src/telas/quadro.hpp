#pragma once
// A moldura do aplicativo depois da entrada: barra superior (marca, tenant,
// cinco seções, selo das execuções interrompidas, busca, menu do usuário,
// botões da janela) e, abaixo, a tela da seção atual. Recria-se a cada
// entrada, então a seção volta a "inicio". Conta as execuções interrompidas
// a cada troca de seção (uma falha conta 0). A paleta (Ctrl+K) e o diálogo
// de configurações são camadas sobre ele.
#include <QLabel>
#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include "catalogo/modelo.hpp"
#include "telas/adaptador_sessao.hpp"
#include "telas/adaptadores.hpp"
#include "telas/componentes.hpp"

class AdaptadorAssistente;
class AdaptadorConciliacao;
class TelaConciliacao;
class AdaptadorHistorico;
class AdaptadorExecucao;
class Confirmacao;
class TelaHistorico;
class TelaInicio;
class ControleAtualizacao;
class TelaAssistente;
class DialogoConfiguracoes;
class PaletaComandos;
class TelaDiagnostico;
struct ItemPaleta;

struct SecaoQuadro {
    const char* chave;
    const char* rotulo;
    Icone icone;
};

// "inicio", "importar", "conciliacao", "historico", "diagnostico".
const std::array<SecaoQuadro, 5>& secoesQuadro();

class Quadro : public QWidget {
    Q_OBJECT
public:
    Quadro(AdaptadorSessao* sessao, AdaptadorDiagnostico* diagnostico, AdaptadorArmazenamento* armazenamento,
           ControleAtualizacao* atualizacao, const Catalogo& catalogo, QWidget* pai = nullptr);

    void irPara(const QString& secao);
    QString secao() const { return secao_; }
    void abrirPaleta();
    void abrirConfiguracoes();

    PaletaComandos* paleta;
    DialogoConfiguracoes* configuracoes;
    TelaDiagnostico* diagnostico;
    QLabel* selo;
    QLabel* tenant;
    QPushButton* busca;
    QPushButton* usuario;
    AdaptadorAssistente* adaptadorAssistente;  // o assistente desta sessão
    TelaAssistente* assistente;               // a seção "importar"
    AdaptadorHistorico* adaptadorHistorico;
    AdaptadorExecucao* adaptadorExecucao;      // as execuções desta sessão
    TelaHistorico* historico;                 // a seção "historico"
    TelaInicio* inicio;                       // a seção "inicio"
    AdaptadorConciliacao* adaptadorConciliacao;
    TelaConciliacao* conciliacao;             // a seção "conciliacao"
    // Abre o histórico; com um id, também os detalhes desse job e, com
    // `continuarEnvio`, a continuação do envio das pendentes.
    void abrirHistorico(std::optional<std::int64_t> jobId = std::nullopt, bool continuarEnvio = false);
    // Recomeça o assistente e roda `depois`; com uma execução em andamento na
    // janela, pergunta antes ("pausar e começar outra?") e, aceitando, pede a pausa.
    void pedirNovaImportacao(std::function<void()> depois = {});
    QLabel* seloExecucao;                     // no botão "Importar dados" enquanto uma execução roda
    Confirmacao* confirmarOutra;

signals:
    void contagemAtualizada(int interrompidos);
    // Um aviso para o canto da janela (texto, tipo).
    void avisoPedido(const QString& texto, TipoAviso tipo);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void executar(const ItemPaleta& item);
    void ajustarBarra();
    // Conta as execuções interrompidas do tenant para o selo do histórico.
    void contarInterrompidas();
    void mostrarExecucao();
    void recolorir();
    QWidget* marcador(const QString& titulo, const QString& texto);

    AdaptadorSessao* sessao_;
    AdaptadorArmazenamento* armazenamento_;
    QString secao_;
    QStackedWidget* paginas_;
    std::vector<QPushButton*> botoesSecao_;
    QLabel* atalho_;
    MarcaNominativa* marca_;
    bool disponibilidadePedida_ = false;
    std::function<void()> depoisDeOutra_;
};
