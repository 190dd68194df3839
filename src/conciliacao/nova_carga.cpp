/*
 * Prepares one more file as a job and attaches it to a conciliation space. The space is checked
 * first, prepararJob then reads the origin, and the job receives a file hash when the caller gave
 * none. Linking the job to the space is the last step, so a return at an earlier point leaves the
 * space without it.
 */
#include "conciliacao/nova_carga.hpp"

#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "conciliacao/cargas.hpp"
#include "importacao/hash_arquivo.hpp"

Resultado<void> exigirEspacoAceitaCargas(Banco& banco, std::int64_t conciliacaoId) {
    // The read is made just for its error, which is returned ahead of the check on whether changes
    // are accepted.
    if (auto espaco = lerConciliacao(banco, conciliacaoId); !espaco) return std::unexpected(espaco.error());
    return exigirConciliacaoAlteravel(banco, conciliacaoId);
}

Resultado<ResultadoPreparacao> prepararCargaDeConciliacao(Banco& banco, std::int64_t conciliacaoId,
                                                          GradeOrigem& origem,
                                                          const ContextoProcessamento& contexto,
                                                          const DadosJob& dados, const OpcoesPreparacao& opcoes) {
    if (auto aceita = exigirEspacoAceitaCargas(banco, conciliacaoId); !aceita) return std::unexpected(aceita.error());
    // Sem turma escolhida, a turma é de outra carga do espaço: o vínculo escreve o id antes do envio.
    ContextoProcessamento daCarga = contexto;
    // A list already filled by the caller is kept as it came.
    if (daCarga.destino && daCarga.preenchidosPorVinculo.empty())
        daCarga.preenchidosPorVinculo = camposPreenchidosPorVinculo(*daCarga.destino, daCarga.escopo);
    auto prep = prepararJob(banco, origem, daCarga, dados, opcoes);
    // An incomplete preparation comes back as a value, not an error, so callers must also look at
    // completa.
    if (!prep || !prep->completa) return prep;
    if (dados.hashArquivo.empty()) {
        const std::string hash =
            calcularHashArquivo(textoIdentidadeArquivo(dados.arquivoNome, dados.arquivoTamanho, prep->total));
        // The hash has to wait for prep->total, known after the reading.
        if (auto r = atualizarJob(banco, prep->jobId, AtualizacaoJob{.arquivoHash = hash}); !r)
            return std::unexpected(r.error());
    }
    if (auto r = adicionarCarga(banco, conciliacaoId, prep->jobId); !r) return std::unexpected(r.error());
    return prep;
}
