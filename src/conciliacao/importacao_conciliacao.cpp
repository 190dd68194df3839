/*
 * Sends the loads of a space one after another and stops at the first that does not end clean.
 * importarConciliacao makes its checks and settles the order before touching the status, then
 * builds an Importacao, which borrows the caller's objects and gathers the result. The space must
 * be marked "importando" before importarEmOrdem runs, since that method writes the closing status
 * on its way out. For each load, importarCarga first writes the reference ids into its rows and
 * then runs the executor, so it relies on the earlier loads having finished.
 */
#include "conciliacao/importacao_conciliacao.hpp"

#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "conciliacao/ordem_cargas.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/execucao_job.hpp"

std::string_view chaveEtapaCarga(EtapaCarga e) {
    switch (e) {
        case EtapaCarga::iniciando: return "iniciando";
        case EtapaCarga::progresso: return "progresso";
        case EtapaCarga::concluido: return "concluido";
    }
    // Reached only by a value outside the three stages. Leaving out a default lets compilers warn
    // when a new stage has no case.
    return "";
}

namespace {

// Uma importação que parou depois de enviar tudo (processo morto antes de
// marcar "concluida") não tem mais pendentes, e a checagem nunca mais daria
// `pronta`: sem nada a corrigir, importar de novo só termina o que falta.
bool soFaltaTerminar(const AnaliseConciliacao& a, const Json& status) {
    const bool interrompida = status == "importando" || status == "erro";
    // Requiring at least one load keeps an empty space from being closed as "concluida", since its
    // other counts could all be zero too.
    return interrompida && a.cargas > 0 && a.prontos == 0 && a.erros == 0 && a.payloadsInvalidos == 0 &&
           a.duplicadosEntreCargas == 0 && a.pendenciasVinculo == 0;
}

// Holds references, so it must not outlive the call that builds it. `resultado` is moved out on
// return, which makes an instance good for one run.
struct Importacao {
    Banco& banco;
    const ClienteApi& cliente;
    std::int64_t conciliacaoId;
    const Catalogo& catalogo;
    const OpcoesImportacaoConciliacao& opcoes;
    ResultadoImportacaoConciliacao resultado;

    void relatar(const PassoImportacao& p) const {
        // The callback is optional, and calling an empty std::function would throw.
        if (opcoes.aoPasso) opcoes.aoPasso(p);
    }

    // Uma carga; false quando ela não terminou limpa (resultado já diz por quê).
    Resultado<bool> importarCarga(const Carga& carga, const std::vector<Vinculo>& vinculos) {
        const Destino* destino = acharDestino(catalogo, carga.destino);
        // Has to run after the reference loads have finished, because their ids exist only then,
        // and before executarJob, which sends the rows as they are stored.
        if (auto r = propagarIds(banco, carga, vinculos, destino); !r) return std::unexpected(r.error());
        if (!destino) return falha(fmt::format("Destino “{}” não existe no catálogo atual.", carga.destino));
        const std::string nome = carga.nome();
        // The parsed value is only a check and is then discarded. A load without configuration
        // passes; a text that is broken or not an object stops it before anything is sent.
        if (carga.configJson) {
            const Json config = Json::parse(*carga.configJson, nullptr, false);
            if (!config.is_object()) return falha(fmt::format("A configuração da carga “{}” está inválida.", nome));
        }
        OpcoesExecucaoJob execucao;
        execucao.tipo = TipoExecucaoJob::inicio;
        // Cancelar a importação do espaço pausa a carga em curso ao fim do bloco.
        execucao.pausar = opcoes.cancelar;
        // The hash text is built from the space and the job, so space 7 with job 12 gives
        // "conciliacao-7-12": the same on every new attempt and different for each load.
        execucao.config = {.permitirCargaConciliacao = true,
                           .hashSemArquivo = fmt::format("conciliacao-{}-{}", conciliacaoId, carga.jobId)};
        // The lambda captures `carga` by reference and this object by pointer, so it is valid only
        // while executarJob runs inside this call.
        execucao.callbacks.onProgresso = [this, &carga, destino](const ProgressoExecucao& p) {
            relatar({carga.jobId, destino->nome, EtapaCarga::progresso, p});
        };
        relatar({carga.jobId, destino->nome, EtapaCarga::iniciando, std::nullopt});
        auto execucaoCarga = executarJob(banco, cliente, carga.jobId, catalogo, std::move(execucao));
        if (!execucaoCarga) return std::unexpected(execucaoCarga.error());
        const ResumoJob& resumo = execucaoCarga->resumo;
        relatar({carga.jobId, destino->nome, EtapaCarga::concluido, ProgressoExecucao{resumo, 0, 0, std::nullopt}});
        // Added before the outcome is judged, so a load that ended with errors is listed too.
        resultado.cargas.push_back({carga.jobId, destino->nome, resumo});
        if (resumo.erro == 0 && resumo.pendente == 0) return true;
        // A pause reason counts only while rows are still pending. With a reason, 3 errors and 0
        // pending, both interruption branches fail and the load is reported as cargaComErros.
        if (const auto& motivo = execucaoCarga->motivoPausa; motivo && resumo.pendente > 0) {
            // Sessão expirada ou servidor sem resposta: nada falhou, as linhas
            // ficam pendentes e importar de novo continua.
            resultado.desfecho = DesfechoConciliacao::interrompida;
            resultado.mensagem = fmt::format("{} (carga “{}”)", *motivo, destino->nome);
        } else if (opcoes.cancelar.stop_requested() && resumo.pendente > 0) {
            resultado.desfecho = DesfechoConciliacao::interrompida;
            resultado.mensagem = fmt::format(
                "Importação interrompida na carga “{}”: importe a conciliação de novo para continuar.",
                destino->nome);
        } else {
            // Also takes pending rows left with neither a pause reason nor a cancel request.
            resultado.desfecho = DesfechoConciliacao::cargaComErros;
            resultado.mensagem = fmt::format("A carga “{}” terminou com {} erro(s).", destino->nome, resumo.erro);
        }
        return false;
    }

    Resultado<void> marcar(StatusConciliacao status) {
        Json parcial{{"status", chaveStatusConciliacao(status)}};
        // The finishing time goes into the update only on success; "importando" and "erro" send
        // the status alone.
        if (status == StatusConciliacao::concluida) parcial["finalizado_em"] = banco.instante();
        return atualizarConciliacao(banco, conciliacaoId, parcial);
    }

    // Do "importando" em diante: toda saída que não é "concluida" marca "erro".
    Resultado<ResultadoImportacaoConciliacao> importarEmOrdem(const std::vector<Carga>& ordem,
                                                             const std::vector<Vinculo>& vinculos) {
        for (const auto& carga : ordem) {
            // Tested before each load, the first included, so a request made early sends nothing.
            // The result still lists the loads that had already run.
            if (opcoes.cancelar.stop_requested()) {
                resultado.desfecho = DesfechoConciliacao::interrompida;
                resultado.mensagem = fmt::format(
                    "Importação interrompida antes da carga “{}”: importe a conciliação de novo para continuar.",
                    carga.nome());
                if (auto r = marcar(StatusConciliacao::erro); !r) return std::unexpected(r.error());
                return std::move(resultado);
            }
            // Turns an exception into an ordinary failure so that the code below can mark "erro".
            // Without this, it would leave the function with the space still in "importando".
            Resultado<bool> limpa = [&]() -> Resultado<bool> {
                try {
                    return importarCarga(carga, vinculos);
                } catch (const std::exception& e) {
                    return falha(e.what());
                }
            }();
            // Covers both a failure and a load that ended unclean. The status is written first; if
            // that write fails, its error is returned in place of the original one. Later loads
            // are not started, since they may need ids from this one.
            if (!limpa || !*limpa) {
                if (auto r = marcar(StatusConciliacao::erro); !r) return std::unexpected(r.error());
                if (!limpa) return std::unexpected(limpa.error());
                return std::move(resultado);
            }
        }
        // If this write fails, the caller gets an error although every load was sent. The status
        // then stays "importando", a state soFaltaTerminar can accept on the next attempt.
        if (auto r = marcar(StatusConciliacao::concluida); !r) return std::unexpected(r.error());
        resultado.desfecho = DesfechoConciliacao::concluida;
        return std::move(resultado);
    }
};

}  // namespace

Resultado<ResultadoImportacaoConciliacao> importarConciliacao(Banco& banco, const ClienteApi& cliente,
                                                              std::int64_t conciliacaoId, const Catalogo& catalogo,
                                                              const OpcoesImportacaoConciliacao& opcoes) {
    auto espaco = lerConciliacao(banco, conciliacaoId);
    if (!espaco) return std::unexpected(espaco.error());
    // As cargas foram preparadas para o tenant do espaço: outro tenant receberia registros que não são dele.
    if (auto sessao = cliente.sessao(); sessao && (*espaco)["tenant_id"] != Json(sessao->tenantId))
        return falha(fmt::format("A conciliação {} é de outro tenant: entre com uma conta dele para importá-la.",
                                 conciliacaoId));
    auto analise = analisarConciliacao(banco, conciliacaoId, &catalogo);
    if (!analise) return std::unexpected(analise.error());
    // There are two ways in: a check that says ready, or an interrupted run with nothing left to
    // send or correct.
    if (!analise->pronta && !soFaltaTerminar(*analise, (*espaco)["status"])) return falha(kMensagemPendencias);
    auto cargas = lerCargas(banco, conciliacaoId);
    if (!cargas) return std::unexpected(cargas.error());
    auto vinculos = lerVinculos(banco, conciliacaoId);
    if (!vinculos) return std::unexpected(vinculos.error());
    // Ordering can fail, so it comes before the status changes and a refusal leaves the space
    // untouched.
    auto ordem = ordenarCargas(*cargas, *vinculos);
    if (!ordem) return std::unexpected(ordem.error());

    Importacao importacao{banco, cliente, conciliacaoId, catalogo, opcoes, {}};
    // From here on the stored status has changed, so any new check that may refuse the import
    // belongs above this line.
    if (auto r = importacao.marcar(StatusConciliacao::importando); !r) return std::unexpected(r.error());
    return importacao.importarEmOrdem(*ordem, *vinculos);
}
