#pragma once
// Os registros que o AdaptadorExecucao troca com a sua thread de trabalho:
// o andamento (escrito pela thread, lido pela interface a cada entrega do
// progresso, sob o mutex) e o desfecho de cada operação. Só para
// adaptador_execucao*.cpp.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "importacao/execucao_job.hpp"
#include "telas/adaptador_execucao.hpp"

// O que a thread de trabalho relata enquanto a operação roda; lido pela
// thread da interface a cada entrega do progresso.
struct AdaptadorExecucao::Andamento {
    std::mutex mutex;
    std::optional<std::int64_t> jobId;
    bool executando = false;  // a preparação acabou e o envio começou
    std::optional<ResultadoPreparacao> preparacao;
    std::int64_t preparadas = 0, totalPreparar = 0;
    std::optional<ProgressoExecucao> progresso;
    std::deque<ErroLinhaExecucao> erros;  // só as novas desde a última leitura, as mais novas primeiro
    std::int64_t errosNovos = 0;
    std::int64_t desfeitos = 0, totalDesfazer = 0;
    std::vector<std::string> avisos;
    bool acabou = false;
    std::condition_variable fim;
};

// O resultado da operação, entregue na thread da interface.
struct AdaptadorExecucao::Desfecho {
    std::optional<std::int64_t> jobId;
    std::optional<std::string> falha;
    bool envioPendente = false;  // job preparado e completo, mas não enviado por inteiro por falha
    bool adicionada = false;
    std::int64_t conciliacaoId = 0;  // a área que recebeu a carga, com `adicionada`
    bool preparacaoInterrompida = false;
    std::optional<ResultadoExecucaoJob> execucao;
    std::optional<ResultadoRollback> rollback;
    std::optional<ResultadoCorrecao> correcao;
    std::optional<ResultadoPreparacao> preparacao;
    std::optional<ResumoJob> resumo;  // relido depois do rollback
};
