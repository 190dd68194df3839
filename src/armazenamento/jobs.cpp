/*
 * Creates, changes, reads and deletes import jobs and their log, and decides whether a job is
 * ready to be sent. Each function works through the Banco it receives and hands failures back to
 * its caller. Column names placed in SQL text come from fixed lists or literals, while values are
 * bound by position, so the order of pushes must follow the order of markers. A job is created as
 * a draft unless told otherwise, updated through one of two atualizarJob forms, and checked by
 * exigirPreparacaoCompleta against the lines actually stored.
 */
#include "armazenamento/jobs.hpp"
#include "armazenamento/preparacao_completa.hpp"

#include <array>

#include <fmt/format.h>

#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/interno.hpp"

namespace {

// This list produces both the column names and the values of the INSERT, which keeps them aligned.
// resumo_json, iniciado_em and finalizado_em are left out and can only be set by a later update.
// The size is written by hand: if it exceeded the names given, the extra entries would be empty
// names in the SQL.
constexpr std::array<std::string_view, 19> kColunasNovoJob{
    "template_id",  "template_nome",   "destino",      "destino_nome",    "tenant_id",
    "tenant_nome",  "turma_id",        "turma_nome",   "ambiente",        "arquivo_nome",
    "arquivo_caminho", "arquivo_hash", "arquivo_tamanho", "total_linhas", "modo",
    "status",       "config_json",     "usuario_nome", "criado_em",
};

// Todas as colunas de jobs menos a chave.
constexpr std::array<std::string_view, 22> kColunasAtualizaveisJob{
    "template_id",     "template_nome", "destino",         "destino_nome", "tenant_id",    "tenant_nome",
    "turma_id",        "turma_nome",    "ambiente",        "arquivo_nome", "arquivo_caminho", "arquivo_hash",
    "arquivo_tamanho", "total_linhas",  "modo",            "status",       "config_json",  "resumo_json",
    "usuario_nome",    "criado_em",     "iniciado_em",     "finalizado_em",
};

// A missing key and an explicit null are treated alike, so {"modo": null} also receives the
// default. Without a third argument the default is an empty ValorSql.
ValorSql campoOuPadrao(const Json& linha, std::string_view coluna, ValorSql padrao = {}) {
    auto it = linha.find(coluna);
    if (it == linha.end() || it->is_null()) return padrao;
    return ValorSql::deJson(*it);
}

}  // namespace

std::int64_t& ResumoJob::contagem(StatusLinha status) {
    // There is no default label, which lets a compiler warn when a new status is added without a
    // counter here.
    switch (status) {
        case StatusLinha::pendente: return pendente;
        case StatusLinha::ok: return ok;
        case StatusLinha::duplicado: return duplicado;
        case StatusLinha::erro: return erro;
        case StatusLinha::ignorado: return ignorado;
    }
    // Reached only by a value outside the listed statuses, which is then counted as an error.
    return erro;
}

Json ResumoJob::paraJson() const {
    Json j = {{"total", total}, {"pendente", pendente}, {"ok", ok},
              {"duplicado", duplicado}, {"erro", erro}, {"ignorado", ignorado}};
    // resumoJob fills `outros` only with statuses that statusLinhaDeChave does not recognise, so
    // these entries add keys beside the five known counters.
    for (const auto& [status, n] : outros) j[status] = n;
    return j;
}

Resultado<std::int64_t> criarJob(Banco& banco, const Json& job) {
    if (!job.is_object()) return falha("criarJob espera um objeto de colunas.");
    ValoresSql valores;
    valores.reserve(kColunasNovoJob.size());
    // Walks the fixed list rather than the keys of `job`, so an unknown key is never looked at and
    // the values come out in column order. A criado_em sent by the caller is likewise ignored.
    for (std::string_view coluna : kColunasNovoJob) {
        if (coluna == "ambiente") valores.push_back(campoOuPadrao(job, coluna, "producao"));
        else if (coluna == "total_linhas") valores.push_back(campoOuPadrao(job, coluna, 0));
        else if (coluna == "modo") valores.push_back(campoOuPadrao(job, coluna, "criar"));
        else if (coluna == "status") valores.push_back(campoOuPadrao(job, coluna, "rascunho"));
        else if (coluna == "criado_em") valores.push_back(banco.instante());
        else valores.push_back(campoOuPadrao(job, coluna));
    }
    // Built on the first call and reused; initialisation of a local static is thread-safe. One
    // marker plus 18 from the loop match the 19 columns.
    static const std::string sql = [] {
        std::string marcas = "?";
        for (std::size_t i = 1; i < kColunasNovoJob.size(); ++i) marcas += ", ?";
        return fmt::format("INSERT INTO jobs ({}) VALUES ({})", fmt::join(kColunasNovoJob, ", "), marcas);
    }();
    auto r = banco.executarSql(sql, valores);
    if (!r) return std::unexpected(r.error());
    return r->lastInsertId;
}

Resultado<void> atualizarJob(Banco& banco, std::int64_t id, const Json& parcial) {
    // An empty object must stop here, since it would leave SET with no assignments and the SQL
    // invalid. A value that is not an object goes on, so that montarAtualizacaoParcial refuses it.
    if (parcial.is_object() && parcial.empty()) return {};
    auto montada = montarAtualizacaoParcial("jobs", parcial, kColunasAtualizaveisJob);
    if (!montada) return std::unexpected(montada.error());
    // The id is added last because the marker in WHERE follows all the assignments.
    montada->valores.emplace_back(id);
    auto r = banco.executarSql(fmt::format("UPDATE jobs SET {} WHERE id = ?", montada->atribuicoes), montada->valores);
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<void> atualizarJob(Banco& banco, std::int64_t id, const AtualizacaoJob& m) {
    if (m.vazia()) return {};
    std::string atribuicoes;
    ValoresSql valores;
    // Adds the assignment and its value together, which keeps markers and values in step. A change
    // with status and totalLinhas gives "status = ?, total_linhas = ?" and, once the id is added,
    // three values.
    auto gravar = [&](std::string_view coluna, ValorSql valor) {
        if (!atribuicoes.empty()) atribuicoes += ", ";
        atribuicoes += coluna;
        atribuicoes += " = ?";
        valores.push_back(std::move(valor));
    };
    // Members that are absent add nothing, so their columns keep the stored value; this form has
    // no way to write NULL on purpose.
    if (m.status) gravar("status", std::string(chaveStatusJob(*m.status)));
    if (m.totalLinhas) gravar("total_linhas", *m.totalLinhas);
    if (m.iniciadoEm) gravar("iniciado_em", *m.iniciadoEm);
    if (m.finalizadoEm) gravar("finalizado_em", *m.finalizadoEm);
    if (m.resumoJson) gravar("resumo_json", *m.resumoJson);
    if (m.arquivoHash) gravar("arquivo_hash", *m.arquivoHash);
    valores.emplace_back(id);
    auto r = banco.executarSql(fmt::format("UPDATE jobs SET {} WHERE id = ?", atribuicoes), valores);
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<std::optional<Job>> obterJob(Banco& banco, std::int64_t id) {
    auto r = banco.consultarUm("SELECT * FROM jobs WHERE id = ?", {id});
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<Job>();
    auto job = jobDeRegistro(**r);
    if (!job) return std::unexpected(job.error());
    return std::optional<Job>(std::move(*job));
}

Resultado<Registros> listarJobs(Banco& banco, std::int64_t tenantId, std::int64_t limite) {
    return banco.consultarSql("SELECT * FROM jobs WHERE tenant_id = ? ORDER BY criado_em DESC, id DESC LIMIT ?",
                              {tenantId, limite});
}

// Works in two steps: the query finds the candidates by status and pending lines, then the jobs
// with a live execution are removed. The stored status is not enough, since "executando" may
// describe a running job or one whose process died.
Resultado<std::vector<Job>> jobsInterrompidos(Banco& banco, std::int64_t tenantId) {
    auto jobs = banco.consultarSql(
        "SELECT * FROM jobs j WHERE j.tenant_id = ? AND j.status IN ('pausado', 'executando') AND EXISTS ("
        "SELECT 1 FROM job_linhas l WHERE l.job_id = j.id AND l.status = 'pendente') "
        "ORDER BY j.criado_em DESC, j.id DESC",
        {tenantId});
    if (!jobs) return std::unexpected(jobs.error());
    // Read after the candidates, so a job whose execution starts between the two reads is still
    // recognised as live.
    auto vivos = jobsEmExecucao(banco);
    if (!vivos) return std::unexpected(vivos.error());
    std::vector<Job> interrompidos;
    for (const auto& r : *jobs) {
        auto j = jobDeRegistro(r);
        if (!j) return std::unexpected(j.error());
        if (!vivos->contains(j->id)) interrompidos.push_back(std::move(*j));
    }
    return interrompidos;
}

Resultado<void> excluirJob(Banco& banco, std::int64_t id) {
    // Each statement has a single marker, bound to the same id. The jobs row goes last, so after a
    // partial failure the job can still be found and deleted again.
    for (std::string_view sql : {"DELETE FROM job_linhas WHERE job_id = ?", "DELETE FROM job_log WHERE job_id = ?",
                                 "DELETE FROM jobs WHERE id = ?"}) {
        if (auto r = banco.executarSql(sql, {id}); !r) return std::unexpected(r.error());
    }
    return {};
}

Resultado<void> registrarLog(Banco& banco, std::int64_t jobId, const std::string& nivel,
                             const std::string& mensagem) {
    auto r = banco.executarSql(
        "INSERT INTO job_log (job_id, nivel, mensagem, detalhe_json, criado_em) VALUES (?, ?, ?, NULL, ?)",
        {jobId, nivel, mensagem, banco.instante()});
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<Registros> listarLog(Banco& banco, std::int64_t jobId, std::int64_t limite) {
    // Ordering by id rather than by criado_em keeps entries written at the same instant in a
    // definite order.
    return banco.consultarSql("SELECT * FROM job_log WHERE job_id = ? ORDER BY id DESC LIMIT ?", {jobId, limite});
}

Resultado<void> exigirPreparacaoCompleta(Banco& banco, std::int64_t jobId) {
    // Status, declared total and stored count come from one statement, so they describe the same
    // moment.
    auto job = banco.consultarUm(
        "SELECT status, total_linhas, (SELECT COUNT(*) FROM job_linhas WHERE job_id = jobs.id) AS guardadas "
        "FROM jobs WHERE id = ?",
        {jobId});
    if (!job) return std::unexpected(job.error());
    if (!*job) return falha(fmt::format("Job {} não encontrado.", jobId));
    const std::string status = (**job)["status"].get<std::string>();
    const std::int64_t total = (**job)["total_linhas"].get<std::int64_t>();
    const std::int64_t guardadas = (**job)["guardadas"].get<std::int64_t>();
    // Checked before the counts, because a job still in preparation is refused even when the
    // numbers happen to match, as with a new draft whose total is 0.
    if (status == "validando" || status == "rascunho")
        return falha(fmt::format("A preparação do job {} não terminou ({} linha(s) guardada(s)): ele não pode ser "
                                 "enviado. Prepare o arquivo de novo.",
                                 jobId, guardadas));
    // With a total of 1000, 600 stored lines are refused and 1000 pass. Only a shortage is an
    // error; more lines than declared are accepted.
    if (guardadas < total)
        return falha(fmt::format("O job {} está incompleto: {} de {} linhas preparadas. Prepare o arquivo de novo.",
                                 jobId, guardadas, total));
    return {};
}
