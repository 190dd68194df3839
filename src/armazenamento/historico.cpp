/*
 * Builds the import history with a single query per call. The public functions supply the SQL that
 * picks the jobs, and consultar wraps it, joins line counts and conciliation space, and folds the
 * rows into one JobHistorico per job. jobHistoricoDe fills the job's own columns and leaves the
 * counts and the space to consultar.
 */
#include "armazenamento/historico.hpp"

namespace {

// A NULL column becomes nullopt, and so does a value that is not text.
std::optional<std::string> textoOpcional(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

std::string texto(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

// The row must carry every column read here, so a field added to this function must also enter the
// SELECT list of consultar. id and tenant_id have to be numbers, while total_linhas falls back to
// 0.
JobHistorico jobHistoricoDe(const Registro& r) {
    JobHistorico j;
    j.id = r.at("id").get<std::int64_t>();
    j.tenantId = r.at("tenant_id").get<std::int64_t>();
    j.destino = texto(r.at("destino"));
    j.destinoNome = textoOpcional(r.at("destino_nome"));
    j.arquivoNome = textoOpcional(r.at("arquivo_nome"));
    j.modo = texto(r.at("modo"));
    j.status = texto(r.at("status"));
    j.ambiente = texto(r.at("ambiente"));
    j.totalLinhas = r.at("total_linhas").is_number() ? r.at("total_linhas").get<std::int64_t>() : 0;
    j.criadoEm = texto(r.at("criado_em"));
    j.iniciadoEm = textoOpcional(r.at("iniciado_em"));
    j.tenantNome = textoOpcional(r.at("tenant_nome"));
    j.turmaNome = textoOpcional(r.at("turma_nome"));
    return j;
}

namespace {

// Os jobs escolhidos por `filtro` (com os seus parâmetros), com uma linha por
// (job, status das linhas); dobradas aqui num JobHistorico por job.
Resultado<std::vector<JobHistorico>> consultar(Banco& banco, const std::string& pagina,
                                               const ValoresSql& parametros) {
    // The page is cut inside the WITH, so LIMIT counts jobs and not pairs of job and status. The
    // LEFT JOINs keep jobs without lines or space, and the join with cargas does not inflate COUNT
    // because job_id is UNIQUE there. The outer ORDER BY is needed again, and its p.id keeps the
    // rows of one job together for the fold below.
    const std::string sql =
        "WITH pagina AS (" + pagina +
        ") SELECT p.id, p.destino, p.destino_nome, p.arquivo_nome, p.modo, p.status, p.ambiente, p.total_linhas, "
        "p.tenant_id, p.criado_em, p.iniciado_em, p.tenant_nome, p.turma_nome, cc.conciliacao_id, c.nome AS conciliacao_nome, "
        "l.status AS linha_status, COUNT(l.job_id) AS n "
        "FROM pagina p LEFT JOIN job_linhas l ON l.job_id = p.id "
        "LEFT JOIN conciliacao_cargas cc ON cc.job_id = p.id LEFT JOIN conciliacoes c ON c.id = cc.conciliacao_id "
        "GROUP BY p.id, l.status ORDER BY p.criado_em DESC, p.id DESC";
    auto linhas = banco.consultarSql(sql, parametros);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<JobHistorico> jobs;
    for (const auto& r : *linhas) {
        const auto id = r.at("id").get<std::int64_t>();
        // Comparing with the last entry is enough because a job's rows are adjacent. Rows (9, ok,
        // 5) and (9, erro, 2) give one entry with total 7, ok 5 and erro 2.
        if (jobs.empty() || jobs.back().id != id) {
            JobHistorico j = jobHistoricoDe(r);
            if (r.at("conciliacao_id").is_number()) j.conciliacaoId = r.at("conciliacao_id").get<std::int64_t>();
            j.conciliacaoNome = textoOpcional(r.at("conciliacao_nome"));
            jobs.push_back(std::move(j));
        }
        if (!r.at("linha_status").is_string()) continue;  // job sem linhas
        const std::string status = r.at("linha_status").get<std::string>();
        const auto n = r.at("n").get<std::int64_t>();
        ResumoJob& c = jobs.back().linhas;
        // The total adds up over the rows, while each status is simply assigned, since GROUP BY
        // yields one row per job and status. An unlisted status goes to outros and still counts in
        // the total.
        c.total += n;
        if (status == "pendente") c.pendente = n;
        else if (status == "ok") c.ok = n;
        else if (status == "duplicado") c.duplicado = n;
        else if (status == "erro") c.erro = n;
        else if (status == "ignorado") c.ignorado = n;
        else c.outros[status] = n;
    }
    return jobs;
}

}  // namespace

Resultado<std::vector<JobHistorico>> listarHistorico(Banco& banco, std::int64_t tenantId, std::int64_t limite,
                                                     std::int64_t deslocamento) {
    return consultar(banco,
                     "SELECT * FROM jobs WHERE tenant_id = ? ORDER BY criado_em DESC, id DESC LIMIT ? OFFSET ?",
                     {tenantId, limite, deslocamento});
}

// The tenant is part of the WHERE, so another tenant's job looks the same as a missing one. The id
// is the primary key, so the list has at most one entry.
Resultado<std::optional<JobHistorico>> jobDoHistorico(Banco& banco, std::int64_t tenantId, std::int64_t id) {
    auto r = consultar(banco, "SELECT * FROM jobs WHERE tenant_id = ? AND id = ?", {tenantId, id});
    if (!r) return std::unexpected(r.error());
    if (r->empty()) return std::optional<JobHistorico>{};
    return std::optional<JobHistorico>(std::move(r->front()));
}
