#pragma once
// Ciclo de vida de um job guardado: as regras com que ele roda de novo
// (regrasDoJob), a configuração do executor para retomá-lo (configDoJob) e o
// rollback dos registros que a execução criou (desfazerImportacao).
//
// Desenho: retomar usa o mesmo hashArquivo da primeira execução (ou o id do
// job quando ele não tem hash), então cada linha mantém sua chave de
// idempotência. Um job que não foi preparado por inteiro (o processo parou na
// preparação) ou que é carga de uma conciliação é recusado: enviar metade de
// um arquivo ou uma carga fora da ordem das dependências estragaria os dados.
//
// Erros: Resultado com a mensagem para o usuário; o rollback nunca lança por
// resposta do servidor (cada falha vira uma entrada de `falhas`).
// Threads: funções independentes; o banco e o cliente são seguros entre threads.
// Custos: o rollback faz uma requisição por registro, uma de cada vez.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/configuracao.hpp"
#include "importacao/executor.hpp"

// As regras guardadas no config_json do job sobre os padrões de um job
// guardado; um config_json ilegível dá só os padrões.
RegrasImportacao regrasDoJob(const Registro& job);

// Se os registros que já existem no servidor precisam ser consultados antes
// do envio: sempre em "upsert" e "atualizar" (sem a consulta nenhuma linha
// acharia o registro a atualizar), e em "criar" só quando as regras pedem
// "Conferir existentes no servidor". Sem a rota `buscar`, nunca.
bool consultarExistentesAntes(ModoImportacao modo, const RegrasImportacao& regras, const Destino& destino);

// O que reabrirErros fez, em uma ou duas frases para o usuário: quantas
// linhas voltaram para a fila e quantas só se resolvem corrigindo o arquivo.
std::string mensagemReabertura(const ReaberturaErros& r);
// A frase das linhas que falharam na preparação e continuam com erro.
std::string mensagemParaCorrigir(std::int64_t n);

struct OpcoesConfigJob {
    // A importação de uma conciliação roda suas próprias cargas.
    bool permitirCargaConciliacao = false;
    // hashArquivo de um job sem arquivo_hash; vazio: o id do job.
    std::string hashSemArquivo;
};

// Configuração do executor para o job guardado (modo da coluna `modo`, as
// regras de regrasDoJob, hash do arquivo ou o id do job); `existentes` fica
// vazio (quem chama consulta o servidor quando as regras pedem). Falha quando
// o destino saiu do catálogo, o job não foi preparado por inteiro ou é uma
// carga de conciliação.
Resultado<ConfigExecutor> configDoJob(Banco& banco, const Registro& job, const Catalogo& catalogo,
                                      const OpcoesConfigJob& opcoes = {});

// Job pela id; falha com "Job {id} não encontrado." quando não existe.
Resultado<Registro> lerJob(Banco& banco, std::int64_t jobId);

// Recusa, antes de qualquer envio, o job de outro tenant que não o da sessão
// do cliente: seus registros iriam para a base de quem entrou. `acao` completa
// a mensagem ("continuá-la", "desfazê-la"...). Sem sessão, nada a recusar (o
// servidor não aceita nada sem credenciais).
Resultado<void> exigirJobDoTenant(const Registro& job, const ClienteApi& cliente, std::string_view acao);

struct FalhaRollback {
    std::int64_t linha = 0;
    std::string erro;
};

struct ResultadoRollback {
    std::int64_t removidos = 0;
    std::vector<FalhaRollback> falhas;
    std::int64_t atualizadosMantidos = 0;  // linhas "ok" que só atualizaram um registro antigo
    // Linhas cuja criação pode ter ficado no servidor e que não deu para
    // confirmar (mensagemNaoConfirmadas): o rollback não está completo.
    std::int64_t naoConfirmadas = 0;
};

// "{n} linha(s) não puderam ser confirmadas: podem ter ficado no sistema"
std::string mensagemNaoConfirmadas(std::int64_t n);

struct OpcoesRollback {
    std::stop_token cancelar;
    std::function<void(std::int64_t feitos, std::int64_t total)> onProgresso;
};

// Apaga, da última linha para a primeira, os registros que o job criou (linhas
// "ok" com registro_id; as que só atualizaram registros que já existiam ficam).
// Antes, acerta as linhas incertas (linhasIncertas: em voo quando o processo
// morreu, sem resposta ou 5xx, "duplicado" de um envio seu que se perdeu):
// procura cada uma pela chave de dedupe e, quando o registro achado foi criado
// por este job, o apaga também. As que não dá para confirmar contam em
// `naoConfirmadas` e nada é apagado por elas.
// Sucesso ou 404 contam como removido e a linha vira "ignorado" / "Removido
// pelo rollback". Sem rota de exclusão, o job de outro tenant ou um job com
// execução em andamento: falha sem enviar nada. O status do job não muda.
Resultado<ResultadoRollback> desfazerImportacao(Banco& banco, const ClienteApi& cliente, std::int64_t jobId,
                                                const Destino& destino, const OpcoesRollback& opcoes = {});

// Apaga o registro local do job (linhas, log, células guardadas e o job); os
// registros já gravados no sistema ficam como estão. Um job com execução viva
// (reserva_execucao.hpp) é recusado sem mudar nada: apagá-lo tiraria as linhas
// de baixo do executor.
Resultado<void> removerRegistroDoJob(Banco& banco, std::int64_t jobId);
// A recusa de removerRegistroDoJob sozinha, para recusar antes de perguntar.
Resultado<void> exigirSemExecucaoViva(Banco& banco, std::int64_t jobId);
