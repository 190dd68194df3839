#pragma once
// Uma execução de um job guardado, a mesma para o CLI, as telas e a
// importação de uma conciliação: o início de um job recém-preparado, a
// retomada das linhas pendentes ou o reprocessamento das que falharam.
//
// Desenho: executarJob lê o job, reserva-o (uma execução por job; outra viva
// recusa com kMensagemJobEmAndamento) e, sem mudar nada, recusa o que não pode
// ser enviado (as recusas de criarExecutorDoJob: outro tenant que não o da
// sessão, destino fora do catálogo, job preparado pela metade, carga de
// conciliação fora dela); no reprocessamento
// reabre antes as linhas que falharam no envio (reabrirErros, aviso com
// mensagemReabertura); consulta os registros existentes das chaves pendentes
// quando as regras pedem; no início abre o registro de execução no servidor
// (uma retomada ou um reprocessamento não abre outro nem atualiza o antigo);
// roda o executor e fecha o registro aberto com as contagens finais, qualquer
// que seja o estado (também depois de pausa ou cancelamento).
//
// Regra de falha: quando a execução lança (o banco local falha fora de uma
// tarefa) ou um callback de quem chama lança, em qualquer thread (o executor é
// cancelado logo e nenhuma exceção atravessa uma thread trabalhadora), o job
// fica "pausado", a mensagem vai para o log
// do job, o registro aberto no servidor é fechado com as contagens relidas do
// banco, e a mensagem volta como Erro. Um banco que já não grava deixa o
// status como estava; a mensagem volta do mesmo jeito.
//
// Pausa e cancelamento: `pausar` vale ao fim do bloco em curso (e interrompe
// logo a espera do freio ou de uma nova tentativa); `cancelar` impede novas
// requisições e deixa as linhas não enviadas pendentes. Um pedido feito antes
// de o executor existir (também durante a consulta de existentes, que ele
// interrompe) termina a execução ali: nada é enviado nem aberto no servidor, o
// job fica como estava (fora a reabertura do reprocessamento) e o desfecho diz
// "pausado" ou "cancelado". Um pedido feito depois (até durante a abertura do
// registro no servidor) vale para a execução: o executor para antes do
// primeiro bloco e grava o estado.
//
// Erros: recusas, falhas do banco antes do envio e a consulta de existentes
// que falha (gravar sem saber criaria repetidos) voltam como Erro sem mudar o
// job; uma execução que termina com linhas em "erro" ou pendentes é desfecho,
// não Erro.
// Threads: roda na thread de quem chama e bloqueia até o fim; os callbacks vêm
// das threads do executor, um de cada vez; os tokens podem ser acionados de
// qualquer thread.
// Custos: os do executor, mais uma requisição por 500 chaves pendentes na
// consulta de existentes e duas pelo registro no servidor.
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "api/cliente_api.hpp"
#include "armazenamento/banco.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/executor.hpp"
#include "importacao/reserva_execucao.hpp"

enum class TipoExecucaoJob {
    inicio,           // job recém-preparado: abre e fecha o registro no servidor
    retomada,         // só as linhas pendentes
    reprocessamento,  // reabre as linhas que falharam no envio e envia as pendentes
};
std::string_view chaveTipoExecucao(TipoExecucaoJob t);

struct OpcoesExecucaoJob {
    TipoExecucaoJob tipo = TipoExecucaoJob::retomada;
    std::stop_token pausar;
    std::stop_token cancelar;
    // Progresso, erros de linha e avisos (sessão expirada, servidor sem
    // resposta, espera do freio limitada, a reabertura do reprocessamento).
    CallbacksExecutor callbacks;
    OpcoesConfigJob config;
    // A reserva do job (uma execução por job, reserva_execucao.hpp) já tomada
    // por quem chama; vazia: executarJob a toma antes de mudar qualquer coisa.
    std::shared_ptr<ReservaExecucao> reserva;
};

struct ResultadoExecucaoJob {
    std::int64_t jobId = 0;
    EstadoExecutor estado = EstadoExecutor::ocioso;  // concluido, pausado ou cancelado
    ResumoJob resumo;                                // contagens do job no fim
    // Por que a execução pausou sozinha (kMensagemSessaoExpirada,
    // kMensagemServidorSemResposta); nullopt quando não foi por isso.
    std::optional<std::string> motivoPausa;
    std::optional<std::string> idServidor;       // registro aberto e fechado no servidor
    std::optional<ReaberturaErros> reabertura;  // só no reprocessamento
};

Resultado<ResultadoExecucaoJob> executarJob(Banco& banco, const ClienteApi& cliente, std::int64_t jobId,
                                            const Catalogo& catalogo, OpcoesExecucaoJob opcoes = {});
