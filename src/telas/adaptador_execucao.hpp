#pragma once
// Adaptador das execuções da janela: prepara o job do assistente e o envia,
// continua, reprocessa, desfaz e reenvia a planilha corrigida de um job
// guardado. Um por janela com sessão (criado pelo Quadro); a execução segue
// quando o usuário sai do passo ou da seção, e qualquer tela mostra o seu
// andamento pelo estado e pelo sinal `mudou`.
//
// Uma operação por vez na janela: enquanto uma roda (`ocupado`), as outras
// são recusadas com um aviso e nada muda. Entre processos e janelas, a
// reserva do job no motor (reserva_execucao.hpp) recusa a segunda execução.
// Um início que falha depois de o job ter sido preparado mantém o job
// (`estado().envioPendente`): a tela oferece "Continuar envio" (`continuar`),
// que usa as mesmas linhas e chaves de idempotência, em vez de preparar outro.
//
// Progresso: as contagens da preparação, do envio e do rollback chegam de
// qualquer thread e saem em `mudou` no máximo a cada 100 ms
// (ProgressoCoalescido). Erros de linha não são um aviso cada: as 40 linhas
// com erro mais novas ficam no estado, e um aviso resume a rajada ("37 linhas
// com erro — veja a lista"), no máximo um a cada kIntervaloAvisoErrosMs. A
// sessão perdida (401/403) pausa a execução com um único aviso e o sinal
// `sessaoPerdida`; depois de entrar de novo, a retomada termina o envio.
//
// Pausa e cancelamento valem ao fim do bloco em curso (executarJob). Pedidos
// durante a preparação: a pausa vale assim que a preparação termina (nada é
// enviado); o cancelamento interrompe a leitura, e o job incompleto não pode
// ser enviado.
//
// Só a thread da interface chama os métodos; os sinais saem nela. O trabalho
// roda na thread "execucao" (TrabalhoFora). Destruir o adaptador pede a pausa
// e espera o fim do bloco.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "importacao/assistente.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/executor.hpp"
#include "importacao/preparacao_job.hpp"
#include "importacao/reenvio_corrigido.hpp"
#include "telas/assistente/textos_execucao.hpp"
#include "telas/componentes.hpp"
#include "telas/trabalho_fora.hpp"

class AdaptadorSessao;

inline constexpr std::size_t kErrosRecentesExecucao = 40;
inline constexpr std::int64_t kIntervaloAvisoErrosMs = 2000;

// Qual operação a janela está rodando (nenhuma quando ociosa).
enum class OperacaoExecucao { nenhuma, inicio, continuar, reprocessar, desfazer, reenvio };

struct ErroLinhaExecucao {
    std::int64_t linha = 0;
    std::string mensagem;
};

struct EstadoExecucaoTela {
    std::optional<std::int64_t> jobId;
    FaseExecucao fase = FaseExecucao::pronto;
    OperacaoExecucao operacao = OperacaoExecucao::nenhuma;
    // Preparação: linhas lidas de `totalPreparar` (0 quando ainda não se sabe).
    std::int64_t preparadas = 0;
    std::int64_t totalPreparar = 0;
    std::optional<ProgressoExecucao> progresso;  // o mais novo do envio
    std::deque<ErroLinhaExecucao> erros;         // as mais novas primeiro, até kErrosRecentesExecucao
    std::int64_t errosVistos = 0;                // linhas com erro relatadas nesta execução
    std::optional<std::string> motivoPausa;      // kMensagemSessaoExpirada, kMensagemServidorSemResposta
    std::optional<ResumoJob> resumo;             // contagens do job no fim da última execução
    // O job foi preparado mas o envio não começou ou falhou: "Continuar envio".
    bool envioPendente = false;
    std::optional<std::string> falha;           // a mensagem da última operação que falhou
    std::optional<std::string> reabertura;      // mensagemReabertura do reprocessamento
    // Rollback: registros removidos de `totalDesfazer` durante; o resultado no fim.
    std::int64_t desfeitos = 0;
    std::int64_t totalDesfazer = 0;
    std::optional<ResultadoRollback> rollback;
    std::optional<ResultadoCorrecao> correcao;  // do último reenvio da planilha corrigida
    std::optional<ResultadoPreparacao> preparacao;  // contagens da preparação do início
    std::optional<std::string> conciliacaoNome;     // a área que recebeu a carga ("adicionada")
    // A fase do mesmo job antes da operação em curso (o rollback de um job concluído segue "concluído").
    std::optional<FaseExecucao> faseAntes;
    bool pausaPedida = false;                       // vale ao fim do bloco em curso
    bool cancelamentoPedido = false;
};

class AdaptadorExecucao : public QObject {
    Q_OBJECT
public:
    AdaptadorExecucao(AdaptadorSessao* sessao, const Catalogo& catalogo, QObject* dono = nullptr);
    ~AdaptadorExecucao() override;

    const EstadoExecucaoTela& estado() const { return estado_; }
    // O job que esta janela está rodando agora (preparando, enviando, desfazendo).
    std::optional<std::int64_t> jobEmCurso() const;
    bool ocupado() const { return estado_.operacao != OperacaoExecucao::nenhuma; }

    // Prepara o job com o que o assistente tem (destino, arquivo, mapeamento,
    // regras, vínculos, turma e a simulação) e o envia; dentro de uma área de
    // conciliação, só prepara e o adiciona como a próxima carga ("adicionada").
    // Recusa sem simulação, sem linhas válidas ou com a janela ocupada. Lê o
    // arquivo por conta própria: a origem do assistente não é tocada.
    void iniciarDoAssistente(const EstadoAssistente& assistente);
    void continuar(std::int64_t jobId);    // retomada: só as linhas pendentes
    void reprocessar(std::int64_t jobId);  // reabre as que falharam no envio e consulta os existentes de novo
    void desfazer(std::int64_t jobId);     // rollback dos registros criados; nada mais roda enquanto isso
    // Aplica a aba "Corrigir" da planilha em `caminho` ao job e retoma as linhas que voltaram.
    void reenviarCorrigida(std::int64_t jobId, const QString& caminho);

    void pausar();
    void cancelar();
    // Para fechar a janela: pede a pausa (e interrompe uma preparação) e
    // espera até `ms` que a execução termine o bloco e grave o estado.
    // Devolve true quando nada mais roda.
    bool pausarEEsperar(int ms);

    // Volta a "pronto" sem job (para uma nova importação); nada com a janela ocupada.
    void limpar();

signals:
    void mudou();
    void terminou(std::int64_t jobId);
    void avisar(const QString& texto, TipoAviso tipo);
    // A sessão venceu durante o envio: o job ficou pausado; entrar de novo e retomar.
    void sessaoPerdida(std::int64_t jobId);
    // O job do assistente virou a próxima carga da área de conciliação `conciliacaoId`.
    void cargaAdicionada(std::int64_t conciliacaoId, std::int64_t jobId);

private:
    struct Andamento;
    struct Desfecho;
    // Começa uma operação: zera o andamento, liga os tokens e o progresso.
    std::shared_ptr<Andamento> comecar(OperacaoExecucao op, FaseExecucao fase, std::optional<std::int64_t> jobId);
    bool recusarSeOcupado();
    static CallbacksExecutor callbacksDe(const std::shared_ptr<Andamento>& a, std::function<void(int)> postar);
    void rodarExecucao(OperacaoExecucao op, std::int64_t jobId, std::optional<std::string> planilha);
    void aplicarAndamento();
    void terminar(Desfecho d);
    void avisarErros(bool forcar);

    // Constantes depois da construção.
    AdaptadorSessao* sessao_;
    const Catalogo& catalogo_;

    // Só a thread da interface.
    EstadoExecucaoTela estado_;
    std::shared_ptr<Andamento> andamento_;  // o da operação em curso (compartilhado com a thread)
    std::stop_source pausar_, cancelar_;
    std::int64_t errosNaoAvisados_ = 0;
    bool pularReabertura_ = false;
    std::optional<FaseExecucao> faseAnterior_;  // do mesmo job, antes da operação em curso  // o aviso da reabertura sai no fim, com o texto da tela
    QElapsedTimer desdeAvisoErros_;
    std::unique_ptr<ProgressoCoalescido<int>> progresso_;

    TrabalhoFora trabalho_{"execucao"};  // por último: destruído primeiro
};
