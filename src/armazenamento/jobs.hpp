#pragma once
// Operações sobre as execuções de importação guardadas: jobs, suas linhas
// preparadas (job_linhas) e seu log (job_log). Linhas lidas voltam como
// Registro, exatamente como guardadas (colunas _json como texto).
//
// Cada operação devolve a falha do banco sem mudá-la; seguras entre threads
// como o próprio Banco (vários trabalhadores atualizam linhas distintas ao mesmo
// tempo). Nenhuma mantém estado.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"
#include "armazenamento/registros_job.hpp"

// Linha preparada para inserção. Payload ausente ou null é gravado como NULL,
// senão como seu texto JSON. `payloadTexto`, quando presente, é esse texto já
// escrito (acrescentarTextoJson, armazenamento/valor_sql.hpp) e vale no lugar
// de `payload`: quem prepara em várias threads escreve o texto lá.
struct LinhaPreparada {
    std::int64_t linha = 0;
    std::optional<std::string> chaveDedupe;
    std::optional<Json> payload;
    StatusLinha status = StatusLinha::pendente;
    std::optional<std::string> erro;
    std::optional<EstagioLinha> estagio;
    std::optional<std::string> payloadTexto;
};

// Mudança de estado de uma linha; registroId, erro e estagio ausentes limpam o valor guardado.
struct AtualizacaoLinha {
    StatusLinha status = StatusLinha::pendente;
    std::optional<std::string> registroId;
    std::optional<std::string> erro;
    std::optional<EstagioLinha> estagio;
    bool incrementaTentativa = false;
};

// Contagem das linhas de um job por status; um status fora dos cinco conhecidos
// entra em `outros`. total soma todos.
struct ResumoJob {
    std::int64_t total = 0;
    std::int64_t pendente = 0;
    std::int64_t ok = 0;
    std::int64_t duplicado = 0;
    std::int64_t erro = 0;
    std::int64_t ignorado = 0;
    std::map<std::string, std::int64_t> outros;

    // O contador do status (total não inclui: quem soma cuida dele).
    std::int64_t& contagem(StatusLinha status);

    // {"total", "pendente", "ok", "duplicado", "erro", "ignorado", ...outros}
    Json paraJson() const;
    friend bool operator==(const ResumoJob&, const ResumoJob&) = default;
};

// Nova chave de dedupe para atualizarPayloadLinha: chave vazia grava NULL.
struct NovaChaveDedupe {
    std::optional<std::string> chave;
};

// Insere um job com as colunas da linha parcial `job` (chaves = nomes das
// colunas; outras chaves são ignoradas). Ausentes viram NULL, exceto ambiente
// "producao", total_linhas 0, modo "criar", status "rascunho"; criado_em é
// agora. destino e tenant_id são obrigatórios (a restrição NOT NULL falha).
// Devolve o novo id.
Resultado<std::int64_t> criarJob(Banco& banco, const Json& job);

// Grava as colunas da linha parcial no job `id` (null grava NULL). Linha vazia:
// nada. Só aceita colunas de jobs, exceto id; outra chave é recusada sem gravar.
Resultado<void> atualizarJob(Banco& banco, std::int64_t id, const Json& parcial);

// Grava só os membros dados da mudança no job `id`, numa instrução. Mudança
// vazia: nada. É a forma do motor; a de JSON acima serve a ferramentas e testes.
Resultado<void> atualizarJob(Banco& banco, std::int64_t id, const AtualizacaoJob& mudanca);

// O job `id`, ou nullopt quando não existe.
Resultado<std::optional<Job>> obterJob(Banco& banco, std::int64_t id);

// Jobs do tenant, do mais novo criado_em para o mais antigo, no máximo
// `limite`. Os de outro tenant não aparecem: o banco local é do computador,
// e quem entrou com outra conta não vê nem age sobre eles.
Resultado<Registros> listarJobs(Banco& banco, std::int64_t tenantId, std::int64_t limite = 100);

// Jobs do tenant "pausado" ou "executando" com ao menos uma linha "pendente",
// mais novos primeiro, menos os que têm agora uma execução viva
// (execucoes_job.hpp): um envio em andamento não está interrompido.
Resultado<std::vector<Job>> jobsInterrompidos(Banco& banco, std::int64_t tenantId);

// Apaga linhas, log e o job, nessa ordem e cada um por si (sem transação: uma
// falha no meio deixa o resto, e chamar de novo termina o serviço). As cascatas
// levam as cargas e os vínculos de conciliação que o citam.
Resultado<void> excluirJob(Banco& banco, std::int64_t id);

// Grava as linhas em grupos de 200 numa só transação (tudo ou nada), todas com
// o mesmo atualizado_em. Uma linha já guardada com o mesmo número é substituída
// inteira (registro_id volta a NULL, tentativas a 0).
Resultado<void> inserirLinhasJob(Banco& banco, std::int64_t jobId, const std::vector<LinhaPreparada>& linhas);

// Atualiza status, registro_id, erro, estagio (ausentes = NULL), tentativas
// (+1 quando pedido) e atualizado_em de uma linha.
Resultado<void> atualizarLinhaJob(Banco& banco, std::int64_t jobId, std::int64_t linha,
                                  const AtualizacaoLinha& atualizacao);

// O mesmo para várias linhas distintas (os desfechos de um lote), numa
// transação só e em instruções de conjunto (um UPDATE para até 100 linhas).
Resultado<void> atualizarLinhasJob(Banco& banco, std::int64_t jobId,
                                   const std::vector<std::pair<std::int64_t, AtualizacaoLinha>>& desfechos);

// Contagem das linhas do job por status (tudo 0 para um job sem linhas).
Resultado<ResumoJob> resumoJob(Banco& banco, std::int64_t jobId);

// Até n linhas "pendente" do job em ordem de linha. Com `aposLinha`, só as de
// número maior (quem percorre o job em ordem evita reler o começo já enviado).
Resultado<std::vector<LinhaJob>> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t n,
                                                   std::optional<std::int64_t> aposLinha = std::nullopt);

// Marca de envio: antes de mandar as criações de um bloco, o executor grava em
// `estagio` de cada linha a requisição que a leva ("envio" para a linha sozinha,
// "envio:lote:N" para o lote que começa na linha N), numa transação só. Uma linha
// que segue "pendente" com a marca pode ter sido gravada pelo servidor sem que a
// resposta chegasse (processo morto, conexão caída): a retomada a reenvia na mesma
// requisição, com a mesma chave de idempotência, e o servidor devolve o registro
// já criado em vez de ela virar "duplicado" de si mesma. Só linhas "pendente"
// são marcadas; qualquer desfecho gravado troca a marca pelo estágio final.
Resultado<void> marcarEnvio(Banco& banco, std::int64_t jobId,
                            const std::vector<std::pair<std::int64_t, MarcaEnvio>>& marcas);

// Cada marca também soma 1 em `envios` da linha, que nenhum desfecho zera:
// quantas vezes a criação dela foi mandada ao servidor.

// Linhas "pendente" do job que ainda têm marca de envio, em ordem de linha.
Resultado<std::vector<LinhaJob>> pendentesComMarcaEnvio(Banco& banco, std::int64_t jobId);

// Linhas cuja criação pode ter ficado no servidor sem que o job soubesse, em
// ordem de linha: "pendente" com marca de envio (a resposta não chegou);
// "erro" no envio depois de mandada (sem resposta ou 5xx: o servidor pode ter
// gravado); "duplicado" no envio de uma criação mandada mais de uma vez (um
// envio anterior se perdeu, e o registro achado pode ser o que ele criou).
// Uma linha "duplicado" que nunca foi mandada, ou que ouviu 409 no seu único
// envio, é de um registro que já existia e não entra.
Resultado<std::vector<LinhaJob>> linhasIncertas(Banco& banco, std::int64_t jobId);

// Linhas do job com o status dado, em ordem de linha, com limite e deslocamento.
Resultado<std::vector<LinhaJob>> linhasPorStatus(Banco& banco, std::int64_t jobId, StatusLinha status,
                                     std::int64_t limite = 500, std::int64_t deslocamento = 0);

// Chaves de dedupe distintas e não nulas das linhas "pendente", na ordem do banco.
Resultado<std::vector<std::string>> listarChavesPendentes(Banco& banco, std::int64_t jobId);

// As mesmas chaves aos poucos, para quem não quer todas na memória (um job de
// 1.000.000 de linhas): quantas são, e até n delas em ordem de bytes, depois
// de `apos` (ausente: do começo). Cada página lê o índice de dedupe a partir
// da última chave da anterior.
Resultado<std::int64_t> contarChavesPendentes(Banco& banco, std::int64_t jobId);
Resultado<std::vector<std::string>> chavesPendentesApos(Banco& banco, std::int64_t jobId,
                                                        const std::optional<std::string>& apos, std::int64_t n);

// Todas as linhas do job, em ordem de linha.
Resultado<std::vector<LinhaJob>> linhasDoJob(Banco& banco, std::int64_t jobId);

// A linha `linha` do job, ou nullopt quando não existe.
Resultado<std::optional<LinhaJob>> obterLinhaJob(Banco& banco, std::int64_t jobId, std::int64_t linha);

// Linhas do job com payload e registro_id, em ordem de linha.
Resultado<std::vector<LinhaJob>> linhasComPayloadERegistro(Banco& banco, std::int64_t jobId);

// Linhas "pendente" do job com payload, em ordem de linha.
Resultado<std::vector<LinhaJob>> pendentesComPayload(Banco& banco, std::int64_t jobId);

// Linhas do job com registro_id, em ordem de linha.
Resultado<std::vector<LinhaJob>> linhasComRegistro(Banco& banco, std::int64_t jobId);

struct ReaberturaErros {
    std::int64_t reabertas = 0;     // falharam no envio: voltaram a "pendente"
    std::int64_t paraCorrigir = 0;  // falharam na preparação: continuam "erro"
};

// As linhas "erro" do envio (estagio "gravacao": rede, recusa do servidor)
// voltam a "pendente" limpando erro e estagio (tentativas ficam). As que
// falharam na preparação (mapeamento, validação, vínculo) não mudam: enviadas
// como estão, gravariam dados inválidos; só o arquivo corrigido as conserta.
// Uma linha cuja criação já foi mandada e falhou no envio (sem resposta, 5xx:
// o servidor pode tê-la gravado) volta com a marca de envio "envio": o próximo
// envio repete a criação com a mesma chave de idempotência, e o servidor
// devolve o registro que já gravou em vez de ele virar "duplicado" ou uma
// atualização de si mesmo.
Resultado<ReaberturaErros> reabrirErros(Banco& banco, std::int64_t jobId);

// Novo payload (texto JSON) de uma linha. Com `reiniciar`, status "pendente" e
// erro/estagio NULL; senão ficam. A chave de dedupe só muda quando `novaChave`
// é passada. atualizado_em sempre vira agora.
Resultado<void> atualizarPayloadLinha(Banco& banco, std::int64_t jobId, std::int64_t linha, const Json& payload,
                                      bool reiniciar = true, std::optional<NovaChaveDedupe> novaChave = std::nullopt);

// Linhas do job: "erro" primeiro, depois "pendente", depois as demais, cada
// grupo em ordem de linha; com limite e deslocamento.
Resultado<Registros> listarLinhasJob(Banco& banco, std::int64_t jobId, std::int64_t limite = 200,
                                     std::int64_t deslocamento = 0);

// União das chaves de primeiro nível de até 200 payloads do job (os que não são
// objeto JSON válido não contam), ordenada pela colação do português do Brasil.
Resultado<std::vector<std::string>> camposDosPayloads(Banco& banco, std::int64_t jobId);

// Acrescenta uma entrada ao log do job (nível "info", "aviso" ou "erro").
Resultado<void> registrarLog(Banco& banco, std::int64_t jobId, const std::string& nivel,
                             const std::string& mensagem);

// Entradas do log do job, mais novas primeiro, no máximo `limite`.
Resultado<Registros> listarLog(Banco& banco, std::int64_t jobId, std::int64_t limite = 300);
