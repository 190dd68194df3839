/*
 * Runs the history operations on the local database away from the interface thread. Each method
 * reads the tenant first, then gives trabalho_ a lambda that opens the database, does its steps
 * and returns a Resultado, which goes to the caller's callback. The first step that fails ends the
 * lambda, and its error is passed on. Operations on a single job go through jobDoTenant before
 * anything else, because the calls that follow take only the job id and would not tell one tenant
 * from another.
 */
#include "telas/adaptador_historico.hpp"

#include "importacao/ciclo_job.hpp"

#include <fmt/format.h>

#include "armazenamento/execucoes_job.hpp"
#include "importacao/reserva_execucao.hpp"
#include "importacao/relatorio.hpp"
#include "nativo/arquivos.hpp"

namespace {

// Flattens a result that holds an optional. The outer error is passed on as it came, and an empty
// optional becomes a failure with the id in its text, so id 42 without a match gives "Importação
// 42 não encontrada.". On success both layers are unwrapped and the job is moved out.
Resultado<JobHistorico> jobDoTenant(Banco& banco, std::int64_t tenantId, std::int64_t id) {
    auto j = jobDoHistorico(banco, tenantId, id);
    if (!j) return std::unexpected(j.error());
    if (!*j) return falha(fmt::format("Importação {} não encontrada.", id));
    return std::move(**j);
}

}  // namespace

AdaptadorHistorico::AdaptadorHistorico(std::shared_ptr<ClienteApi> cliente, QObject* dono)
    : QObject(dono), cliente_(std::move(cliente)) {}

// A null client counts as no session, so this returns 0 instead of dereferencing it.
std::int64_t AdaptadorHistorico::tenantId() const {
    auto s = cliente_ ? cliente_->sessao() : std::nullopt;
    return s ? s->tenantId : 0;
}

void AdaptadorHistorico::listar(QObject* ctx, std::int64_t deslocamento,
                                std::function<void(Resultado<PaginaHistorico>)> pronto) {
    // Taken before the work is queued, so a change of session while it waits does not change whose
    // jobs are read. The other methods do the same.
    const auto tenant = tenantId();
    trabalho_.rodar(ctx, [tenant, deslocamento]() -> Resultado<PaginaHistorico> {
        Banco& banco = abrirBanco();
        auto jobs = listarHistorico(banco, tenant, kPaginaHistorico, deslocamento);
        if (!jobs) return std::unexpected(jobs.error());
        // This call takes no tenant or page, so the set is meant for lookup by job id, not as a
        // list of the jobs on this page.
        auto vivos = jobsEmExecucao(banco);
        if (!vivos) return std::unexpected(vivos.error());
        return PaginaHistorico{std::move(*jobs), std::move(*vivos)};
    }, std::move(pronto));
}

void AdaptadorHistorico::detalhar(QObject* ctx, std::int64_t id, std::function<void(Resultado<DetalhesJob>)> pronto) {
    const auto tenant = tenantId();
    trabalho_.rodar(ctx, [tenant, id]() -> Resultado<DetalhesJob> {
        Banco& banco = abrirBanco();
        auto job = jobDoTenant(banco, tenant, id);
        if (!job) return std::unexpected(job.error());
        // Filtered by job id alone: the tenant check above must come first.
        auto tipadas = linhasPorStatus(banco, id, StatusLinha::erro, kLinhasComErroDetalhe);
        if (!tipadas) return std::unexpected(tipadas.error());
        Registros erros;
        erros.reserve(tipadas->size());
        for (const auto& l : *tipadas) erros.push_back(paraRegistro(l));
        auto log = listarLog(banco, id, kEntradasLogDetalhe);
        if (!log) return std::unexpected(log.error());
        auto vivos = jobsEmExecucao(banco);
        if (!vivos) return std::unexpected(vivos.error());
        return DetalhesJob{std::move(*job), std::move(erros), std::move(*log), vivos->contains(id)};
    }, std::move(pronto));
}

void AdaptadorHistorico::interrompidos(QObject* ctx,
                                       std::function<void(Resultado<std::vector<JobHistorico>>)> pronto) {
    const auto tenant = tenantId();
    trabalho_.rodar(ctx, [tenant]() -> Resultado<std::vector<JobHistorico>> {
        auto r = jobsInterrompidos(abrirBanco(), tenant);
        if (!r) return std::unexpected(r.error());
        std::vector<JobHistorico> jobs;
        // There is no direct conversion here: each job becomes a generic record, and
        // jobHistoricoDe builds the history type from that.
        for (const auto& j : *r) jobs.push_back(jobHistoricoDe(paraRegistro(j)));
        return jobs;
    }, std::move(pronto));
}

void AdaptadorHistorico::excluir(QObject* ctx, std::int64_t id, std::function<void(Resultado<void>)> pronto) {
    const auto tenant = tenantId();
    trabalho_.rodar(ctx, [tenant, id]() -> Resultado<void> {
        Banco& banco = abrirBanco();
        // The job itself is not used. The lookup only proves that the id belongs to the tenant
        // before the removal, whose own result is returned unchanged.
        if (auto job = jobDoTenant(banco, tenant, id); !job) return std::unexpected(job.error());
        return removerRegistroDoJob(banco, id);
    }, std::move(pronto));
}

void AdaptadorHistorico::exportar(QObject* ctx, std::int64_t id, bool soErros, const QString& caminho,
                                  std::function<void(Resultado<void>)> pronto) {
    const auto tenant = tenantId();
    // Converted to a string the lambda can own, since the caller's QString may be gone by the time
    // the work runs.
    const std::string c = caminho.toStdString();
    trabalho_.rodar(ctx, [tenant, id, soErros, c]() -> Resultado<void> {
        Banco& banco = abrirBanco();
        if (auto job = jobDoTenant(banco, tenant, id); !job) return std::unexpected(job.error());
        // The whole report is built in memory before the path is touched, so a failure to generate
        // it does not disturb a file already there.
        auto bytes = soErros ? gerarErrosExecucao(banco, id) : gerarRelatorioExecucao(banco, id);
        if (!bytes) return std::unexpected(bytes.error());
        return arquivoSalvarBytes(c, *bytes);
    }, std::move(pronto));
}

void AdaptadorHistorico::reabrirErros(QObject* ctx, std::int64_t id,
                                      std::function<void(Resultado<ReaberturaErros>)> pronto) {
    const auto tenant = tenantId();
    trabalho_.rodar(ctx, [tenant, id]() -> Resultado<ReaberturaErros> {
        Banco& banco = abrirBanco();
        auto job = jobDoTenant(banco, tenant, id);
        if (!job) return std::unexpected(job.error());
        // Refused before the reservation is requested, so a job tied to a conciliation is never
        // reserved from here.
        if (job->conciliacaoId)
            return falha("Esta carga é enviada pela conciliação, na ordem das dependências: reabra os erros por lá.");
        // Reservado enquanto reabre: um envio não começa com as linhas mudando.
        auto reserva = reservarExecucao(banco, id);
        // A refused reservation leaves before any row changes. On success the local variable lives
        // until the lambda returns, so it is destroyed only after the result below is computed.
        if (!reserva) return std::unexpected(reserva.error());
        // The leading :: picks the free function; without it the name would resolve to this
        // class's own method.
        return ::reabrirErros(banco, id);
    }, std::move(pronto));
}
