#pragma once
// Diálogo de detalhes de uma importação: título "Importação #{id}" com o
// destino, a linha do arquivo, tenant, ambiente e turma, as métricas, as
// ações, as linhas com erro (até 300) e o log técnico. Uma carga de área de
// conciliação abre só para leitura, com o caminho para a área: enviá-la
// sozinha quebraria a ordem das dependências.
//
// Ações pelo serviço de execução da janela (AdaptadorExecucao): continuar o
// envio das pendentes, pausar, desfazer (com confirmação) e reenviar a
// planilha corrigida; reabrir os erros pelo adaptador do histórico. Fechar o
// diálogo não para a execução: ao reabrir, ele mostra o andamento ao vivo. Um
// job que roda em outro processo não oferece ações que mudem as linhas. Uma
// recusa (destino fora do catálogo, outro tenant, job pela metade) aparece no
// diálogo e num aviso; o status do job fica como estava. Exportar relatório e
// exportar erros gravam pelo diálogo de salvar do sistema.
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <optional>

#include "catalogo/modelo.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/componentes.hpp"

class AdaptadorExecucao;
class BarraEnvio;
class DialogosArquivo;
class ModeloRegistros;

class DialogoJob : public Sobreposicao {
    Q_OBJECT
public:
    DialogoJob(QWidget* janela, AdaptadorHistorico* adaptador, AdaptadorExecucao* execucao, const Catalogo& catalogo,
               std::function<DialogosArquivo*()> dialogos);

    // Lê e mostra os detalhes do job (abre quando chegam); com `continuarAoAbrir`
    // (o " Retomar" da tela inicial), continua o envio das pendentes quando pode.
    void abrirJob(std::int64_t id, bool continuarAoAbrir = false);
    // Continua o envio das pendentes do job aberto (o botão "Continuar envio").
    void continuarEnvio();
    std::optional<std::int64_t> jobAberto() const { return id_; }
    bool carregado() const { return dados_.has_value(); }

    QLabel* titulo;
    QLabel* linhaArquivo;
    QFrame* somenteLeitura;   // carga de conciliação
    QPushButton* abrirArea;
    QLabel* importados;
    QLabel* duplicados;
    QLabel* erros;
    QLabel* pendentes;
    QPushButton* continuar;
    QPushButton* pausar;
    QPushButton* reabrirErros;
    QPushButton* desfazer;
    QPushButton* reenviar;    // "Reenviar planilha corrigida"
    QLabel* semExclusao;      // o destino não permite desfazer
    QFrame* andamento;        // enquanto uma execução desta janela roda o job
    BarraEnvio* barra;
    QLabel* textoAndamento;
    Alerta* recusa;           // a recusa da última ação sobre o job
    Sobreposicao* confirmacaoDesfazer = nullptr;
    QPushButton* confirmarDesfazer = nullptr;
    QPushButton* exportarRelatorio;
    QPushButton* exportarErros;
    QLabel* tituloErros;
    QTableView* tabelaErros;
    QTableView* tabelaLog;
    ModeloRegistros* modeloErros;
    ModeloRegistros* modeloLog;

signals:
    void avisar(const QString& texto, TipoAviso tipo);
    void irParaConciliacao();
    // Uma ação mudou o job: a lista relê.
    void jobMudou(std::int64_t id);

private:
    void mostrar(DetalhesJob d);
    void exportar(bool soErros);
    void reabrir();
    void pedirDesfazer();
    void escolherCorrigida();
    // Liga ou desliga as ações pelo job aberto e pelo que a janela roda.
    void atualizarAcoes();
    // A barra e as métricas ao vivo enquanto a janela roda este job.
    void mostrarAndamento();
    // Uma operação da janela terminou: o aviso do desfecho da que este diálogo pediu.
    void terminouExecucao(std::int64_t jobId);
    bool rodandoAqui() const;
    // O painel na altura do que mostra agora (as ações e o andamento aparecem e somem).
    void ajustarPainel();
    // Relê os detalhes do job aberto (depois de uma ação) e avisa a lista.
    void reler();

    AdaptadorHistorico* adaptador_;
    AdaptadorExecucao* execucao_;
    const Catalogo& catalogo_;
    std::function<DialogosArquivo*()> dialogos_;
    std::optional<std::int64_t> id_;
    std::optional<DetalhesJob> dados_;
    // A operação que este diálogo pediu à janela e o seu job (o aviso do desfecho é dele).
    struct Pedido {
        std::int64_t jobId;
        bool desfazer;
    };
    std::optional<Pedido> pedido_;
    bool continuarAoAbrir_ = false;  // o " Retomar" da tela inicial
    bool vivoFora_ = false;          // na última leitura, outra janela ou processo rodava o job
};
