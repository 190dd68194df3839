#pragma once
// Peças comuns aos comandos que enviam um job (importar, retomar,
// reprocessar): a barra de progresso em stderr, Ctrl-C (o primeiro pede
// pausa depois do bloco atual, ou logo durante a espera de um 429; o segundo
// cancela), os avisos da execução em stderr (sessão expirada, servidor sem
// resposta, espera limitada), o resumo final e o código de saída (0 concluído
// sem linhas com erro, 3 com linhas com erro, 4 pausado ou cancelado, também
// quando a sessão expira ou o servidor para de responder).
#include <signal.h>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "importacao/execucao_job.hpp"
#include "importacao/executor.hpp"

inline constexpr int kSaidaComErros = 3;
inline constexpr int kSaidaPausado = 4;

// Roda o job guardado até o fim (executarJob) com Ctrl-C e progresso;
// imprime o resumo (texto ou JSON) e devolve o código de saída. Uma falha da
// execução lança FalhaOperacao com a mensagem (o job já ficou "pausado").
// `reserva`: a do job, quando quem chama já a tomou; vazia: executarJob a toma.
int executarJobCli(std::int64_t jobId, TipoExecucaoJob tipo, bool json,
                   std::shared_ptr<ReservaExecucao> reserva = nullptr);

// retomar (reabrir = false) ou reprocessar (reabrir = true) um job guardado;
// reprocessar reabre só as linhas que falharam no envio e diz quantas outras
// precisam do arquivo corrigido.
int executarJobGuardado(std::int64_t jobId, const std::string& email, bool reabrir, bool json);

// Uma linha de andamento em stderr (só num terminal, no máximo 5 vezes por segundo).
void mostrarAndamento(std::int64_t feitos, std::int64_t total, const std::string& sufixo);
void terminarAndamento();

// Callback de progresso que desenha a barra do executor.
CallbacksExecutor callbacksDeTerminal();

// Ctrl-C fora do executor (leitura, importação de uma conciliação): pede
// parada ao stop_source e escreve `aviso` em stderr. Enquanto vive, SIGINT
// chega só à sua thread (e às threads criadas depois, que herdam o bloqueio);
// um Ctrl-C depois do fim dela fica pendente para quem vier em seguida.
class InterrupcaoCtrlC {
public:
    explicit InterrupcaoCtrlC(std::string aviso);
    ~InterrupcaoCtrlC();
    InterrupcaoCtrlC(const InterrupcaoCtrlC&) = delete;
    InterrupcaoCtrlC& operator=(const InterrupcaoCtrlC&) = delete;
    std::stop_token token() const { return parar_.get_token(); }
    bool pedida() const { return parar_.stop_requested(); }

private:
    sigset_t sinais_{};
    std::string aviso_;
    std::stop_source parar_;
    std::thread vigia_;
};
