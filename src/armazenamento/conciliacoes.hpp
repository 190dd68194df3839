#pragma once
// Espaços de conciliação: conciliacoes, suas cargas (jobs do espaço, em ordem)
// e os vínculos entre cargas. Toda mudança de cargas ou vínculos devolve o
// espaço ao status "rascunho". Um espaço "concluida", ou importando agora (uma
// carga dele com execução viva, execucoes_job.hpp), não aceita mudança de
// cargas nem de vínculos: a operação falha com a mensagem de
// exigirConciliacaoAlteravel e nada muda. Os passos de uma operação são instruções
// separadas, sem transação: uma falha no meio deixa os passos anteriores feitos.
// Cada operação devolve a falha do banco sem mudá-la; seguras entre threads.
#include <cstdint>
#include <optional>
#include <string>

#include "armazenamento/banco.hpp"

struct NovaConciliacao {
    std::string nome;
    std::optional<std::string> descricao;
    std::int64_t tenantId = 0;
    std::optional<std::string> tenantNome;
    std::string ambiente = "producao";
};

struct NovoVinculo {
    std::int64_t conciliacaoId = 0;
    std::string nome;
    std::int64_t jobDependenteId = 0;
    std::string campoOrigem;
    std::int64_t jobReferenciaId = 0;
    std::string campoReferencia;
    std::string campoDestino;
    std::optional<bool> obrigatorio;  // ausente = obrigatório
};

// Falha quando o espaço não aceita mudanças: "concluida" ("A conciliação
// “{nome}” foi concluída e não aceita mais mudanças: nenhuma carga, vínculo,
// correção ou retirada.") ou com a importação em andamento agora, isto é, com
// uma carga em execução viva ("A conciliação “{nome}” está importando: espere
// a importação terminar para mudá-la."). Um espaço que ficou em "importando" porque o
// processo morreu aceita: a correção é o caminho para terminá-lo. Um espaço
// que não existe também passa (a operação falha por conta própria).
Resultado<void> exigirConciliacaoAlteravel(Banco& banco, std::int64_t conciliacaoId);

// Nome e descrição aparados (descrição vazia vira NULL), status "rascunho".
Resultado<std::int64_t> criarConciliacao(Banco& banco, const NovaConciliacao& nova);

// Espaços do tenant, alterados mais recentemente primeiro.
Resultado<Registros> listarConciliacoes(Banco& banco, std::int64_t tenantId);

// Grava as colunas da linha parcial e atualizado_em = agora. Linha vazia: nada.
// Só aceita nome, descricao, tenant_id, tenant_nome, ambiente, status e
// finalizado_em; outra chave é recusada sem gravar.
Resultado<void> atualizarConciliacao(Banco& banco, std::int64_t id, const Json& parcial);

// Apaga o espaço com suas cargas e vínculos (os jobs ficam).
Resultado<void> excluirConciliacao(Banco& banco, std::int64_t id);

// Põe o job no fim das cargas do espaço (ordem = maior + 1). Um job de outro
// espaço sai de lá e vem para este; um job já deste espaço vai para o fim.
Resultado<void> adicionarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);

// Tira o job do espaço com os vínculos deste espaço que o citam.
Resultado<void> retirarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId);

// A linha `id` de conciliacoes, ou nullopt quando não existe.
Resultado<std::optional<Registro>> obterConciliacao(Banco& banco, std::int64_t id);

// O espaço de que o job é carga, ou nullopt quando ele não é carga de nenhum.
Resultado<std::optional<std::int64_t>> conciliacaoDaCarga(Banco& banco, std::int64_t jobId);

// Cargas do espaço: todas as colunas do job mais conciliacao_id e ordem, por
// ordem e depois id do job.
Resultado<Registros> listarCargas(Banco& banco, std::int64_t conciliacaoId);

// Falha com "A carga dependente e a carga de referência devem ser diferentes"
// quando as duas cargas são o mesmo job, sem gravar nada. Devolve o novo id.
Resultado<std::int64_t> criarVinculo(Banco& banco, const NovoVinculo& novo);

// Vínculos do espaço em ordem de criação.
Resultado<Registros> listarVinculos(Banco& banco, std::int64_t conciliacaoId);

// Os campos que os vínculos escrevem nas linhas da carga `jobDependente` (o
// campo_destino de cada vínculo em que ela é a dependente), sem repetição.
Resultado<std::vector<std::string>> camposDosVinculosDaCarga(Banco& banco, std::int64_t jobDependente);

// Apaga o vínculo; se ele existia, o espaço volta a "rascunho".
Resultado<void> excluirVinculo(Banco& banco, std::int64_t vinculoId);
