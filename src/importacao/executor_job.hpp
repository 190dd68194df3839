#pragma once
// Executor de um job guardado (retomar, reprocessar, continuar do histórico)
// e o registro de execução no servidor que uma importação nova abre e fecha.
//
// criarExecutorDoJob recusa, sem enviar nada, o job cujo destino saiu do
// catálogo, que não foi preparado por inteiro, que é carga de conciliação
// (ciclo_job.hpp), que é de outro tenant que não o da sessão ou que já tem
// uma execução em andamento (reserva_execucao.hpp); o executor devolvido
// segura a reserva do job enquanto vive. Quando consultarExistentesAntes pede (ciclo_job.hpp), consulta antes
// quais chaves pendentes já existem no servidor, e uma consulta que falha
// também impede o envio (gravar sem saber criaria repetidos).
// Threads: como o executor. Custos: uma requisição por 500 chaves pendentes.
#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "importacao/ciclo_job.hpp"
#include "importacao/consulta_existentes.hpp"
#include "importacao/executor.hpp"
#include "importacao/reserva_execucao.hpp"

// Consulta de quais chaves já existem no servidor (chave -> id), no modo de
// execução: uma falha impede o envio.
using ConsultaExistentes = std::function<Resultado<std::unordered_map<std::string, std::string>>(
    const Destino&, const std::vector<std::string>& chaves, std::stop_token)>;

struct OpcoesExecutorJob {
    std::vector<std::string> chavesPendentes;
    // As chaves pendentes lidas do banco em páginas de kBlocoConsulta, uma
    // consulta por página, em vez de `chavesPendentes` (num job grande, todas
    // de uma vez pesariam na memória).
    bool chavesDoBanco = false;
    ConsultaExistentes consultarExistentes;  // vazio: buscarExistentes no modo de execução
    CallbacksExecutor callbacks;
    OpcoesConfigJob config;
    std::stop_token cancelar;  // interrompe a consulta de existentes
    // A reserva do job já tomada por quem chama (que a segura desde antes de
    // reabrir erros, por exemplo); vazia: criarExecutorDoJob a toma.
    std::shared_ptr<ReservaExecucao> reserva;
};

// Quais chaves pendentes do job já existem no servidor (modo de execução),
// lendo-as do banco em páginas: só as existentes ficam na memória.
Resultado<ExistentesPorChave> buscarExistentesDoJob(Banco& banco, const ClienteApi& cliente, const Destino& destino,
                                                    std::int64_t jobId, std::stop_token cancelar);

Resultado<std::unique_ptr<ExecutorImportacao>> criarExecutorDoJob(Banco& banco, const ClienteApi& cliente,
                                                                  const Registro& job, const Catalogo& catalogo,
                                                                  OpcoesExecutorJob opcoes = {});

// POST do registro de execução no servidor; o id dele, ou nullopt quando a
// abertura falha (a execução segue sem ele).
std::optional<std::string> abrirJobServidor(const ClienteApi& cliente, const Registro& job);

// PATCH com as contagens finais (qualquer que seja o estado); a resposta não é examinada.
void fecharJobServidor(const ClienteApi& cliente, const std::string& idServidor, const ResumoJob& resumo);
