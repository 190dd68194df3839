/*
 * Builds the executor that carries on a stored job and keeps the server's record of a run.
 * criarExecutorDoJob passes through ordered gates (tenant, configuration, reservation, lookup of
 * existing keys), and a failure at one of them returns its error before an executor exists. What
 * the gates gather, the reservation and the ids found, travels inside the configuration that is
 * moved into ExecutorImportacao. The server record is separate: the caller keeps the id from
 * abrirJobServidor and hands it to fecharJobServidor.
 */
#include "importacao/executor_job.hpp"

#include "api/entrada.hpp"
#include "comum/formatacao.hpp"
#include "importacao/consulta_existentes.hpp"
#include <fmt/format.h>

namespace {

// A missing or null column gives an empty string; a value that is not a string gives its JSON
// text, so the number 42 becomes "42".
std::string texto(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

Resultado<ExistentesPorChave> buscarExistentesDoJob(Banco& banco, const ClienteApi& cliente, const Destino& destino,
                                                    std::int64_t jobId, std::stop_token cancelar) {
    // A destination without a search endpoint yields an empty map as a success, so the caller goes
    // on as if no key existed.
    if (!destino.endpoints.buscar) return ExistentesPorChave{};
    auto total = contarChavesPendentes(banco, jobId);
    if (!total) return std::unexpected(total.error());
    std::optional<std::string> apos;
    // Each call reads one block and moves the shared cursor to its last key: after a page ending
    // in "c", the next call asks for the keys after "c". A failed or empty page leaves the cursor
    // where it was.
    auto proxima = [&]() -> Resultado<std::vector<std::string>> {
        auto pagina = chavesPendentesApos(banco, jobId, apos, static_cast<std::int64_t>(kBlocoConsulta));
        if (pagina && !pagina->empty()) apos = pagina->back();
        return pagina;
    };
    return buscarExistentesEmPaginas(cliente, destino, *total, proxima, {ModoConsulta::execucao, cancelar, {}});
}

Resultado<std::unique_ptr<ExecutorImportacao>> criarExecutorDoJob(Banco& banco, const ClienteApi& cliente,
                                                                  const Registro& job, const Catalogo& catalogo,
                                                                  OpcoesExecutorJob opcoes) {
    if (auto doTenant = exigirJobDoTenant(job, cliente, "continuá-la"); !doTenant)
        return std::unexpected(doTenant.error());
    auto cfg = configDoJob(banco, job, catalogo, opcoes.config);
    if (!cfg) return std::unexpected(cfg.error());
    // A reservation handed in by the caller is kept, since the job is already held; one is taken
    // here only when none came.
    if (!opcoes.reserva) {
        auto reserva = reservarExecucao(banco, cfg->jobId);
        if (!reserva) return std::unexpected(reserva.error());
        opcoes.reserva = std::move(*reserva);
    }
    // From here the configuration holds the reservation, so an error return below also drops this
    // function's share of it.
    cfg->reserva = std::move(opcoes.reserva);
    const RegrasImportacao regras = regrasDoJob(job);
    // The lookup needs both a mode and rules that call for it and a source of keys; with neither
    // chavesDoBanco nor a listed key there is nothing to ask.
    if (consultarExistentesAntes(cfg->modo, regras, cfg->destino) &&
        (opcoes.chavesDoBanco || !opcoes.chavesPendentes.empty())) {
        Resultado<ExistentesPorChave> existentes;
        // A supplied function wins over both built-in lookups and receives chavesPendentes,
        // whatever chavesDoBanco says.
        if (opcoes.consultarExistentes) {
            existentes = opcoes.consultarExistentes(cfg->destino, opcoes.chavesPendentes, opcoes.cancelar);
        } else if (opcoes.chavesDoBanco) {
            existentes = buscarExistentesDoJob(banco, cliente, cfg->destino, cfg->jobId, opcoes.cancelar);
        } else {
            existentes = buscarExistentes(cliente, cfg->destino, opcoes.chavesPendentes,
                                          {ModoConsulta::execucao, opcoes.cancelar, {}});
        }
        if (!existentes) return std::unexpected(existentes.error());
        cfg->existentes.swap(*existentes);
    }
    return std::make_unique<ExecutorImportacao>(banco, cliente, std::move(*cfg), std::move(opcoes.callbacks));
}

std::optional<std::string> abrirJobServidor(const ClienteApi& cliente, const Registro& job) {
    OpcoesRequisicao op;
    op.method = "POST";
    std::int64_t total = 0;
    // A total that is absent or not an integer is sent as 0 instead of stopping the opening.
    if (auto it = job.find("total_linhas"); it != job.end() && it->is_number_integer()) total = it->get<std::int64_t>();
    op.body = Json{{"jobLocalId", texto(job, "id")},  {"destino", texto(job, "destino")},
                   {"modo", texto(job, "modo")},      {"arquivoNome", texto(job, "arquivo_nome")},
                   {"totalLinhas", total},            {"iniciadoEm", agora()}};
    auto r = cliente.chamar("/api/admin/rozidurevo/jobs", op);
    if (!r.ok || !r.dados.is_object()) return std::nullopt;
    // The id is looked for inside "dados" when the reply wraps the record there, otherwise in the
    // reply itself.
    return ExecutorImportacao::extrairId(r.dados.contains("dados") ? r.dados["dados"] : r.dados);
}

void fecharJobServidor(const ClienteApi& cliente, const std::string& idServidor, const ResumoJob& resumo) {
    // With an empty id there is no record to address, so no request is sent.
    if (idServidor.empty()) return;
    OpcoesRequisicao op;
    op.method = "PATCH";
    op.body = Json{{"importados", resumo.ok},
                   {"duplicados", resumo.duplicado},
                   {"erros", resumo.erro},
                   {"totalLinhas", resumo.total},
                   {"finalizadoEm", agora()}};
    (void)cliente.chamar("/api/admin/rozidurevo/jobs/" + codificarSegmentoUrl(idServidor), op);
}
