/*
 * Runs the SQL behind conciliation spaces, their loads and the links between loads, on the Banco
 * passed by the caller. Adding or removing a load or a link follows one path:
 * exigirConciliacaoAlteravel decides whether the space accepts it, the rows are written, and
 * voltarARascunho resets the status. The guard has to come first, because there is no transaction
 * to undo a write once a later step refuses. Reads go straight to a query, and database errors
 * travel up unchanged through Resultado.
 */
#include "armazenamento/conciliacoes.hpp"

#include <array>

#include <fmt/format.h>

#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/interno.hpp"
#include "comum/texto.hpp"

namespace {

// Keys that atualizarConciliacao accepts in a partial row. atualizado_em stays out because that
// function appends it to the UPDATE itself, and listing it here would let one statement assign the
// column twice.
constexpr std::array<std::string_view, 7> kColunasAtualizaveis{
    "nome", "descricao", "tenant_id", "tenant_nome", "ambiente", "status", "finalizado_em",
};

// Goes through atualizarConciliacao rather than its own UPDATE, so atualizado_em is refreshed too
// and the space moves up in listarConciliacoes. finalizado_em is left as it was.
Resultado<void> voltarARascunho(Banco& banco, std::int64_t conciliacaoId) {
    return atualizarConciliacao(banco, conciliacaoId, Json{{"status", "rascunho"}});
}

}  // namespace

Resultado<void> exigirConciliacaoAlteravel(Banco& banco, std::int64_t conciliacaoId) {
    auto espaco = banco.consultarUm("SELECT nome, status FROM conciliacoes WHERE id = ?", {conciliacaoId});
    if (!espaco) return std::unexpected(espaco.error());
    if (!*espaco) return {};
    const Registro& r = **espaco;
    const std::string nome = r["nome"].is_string() ? r["nome"].get<std::string>() : std::string();
    const Json& status = r["status"];
    if (status == "concluida") return falha(fmt::format(
            "A conciliação “{}” foi concluída e não aceita mais mudanças: nenhuma carga, vínculo, correção ou retirada.",
            nome));
    // The stored status alone does not block: "importando" can outlive the process that wrote it,
    // so the live executions decide. Other statuses return here and save two queries.
    if (status != "importando") return {};
    // This set covers live jobs of the whole local database, so it is crossed with the loads of
    // this space. With loads 4 and 7, live jobs {7, 9} refuse the change, while {9} alone lets it
    // pass.
    auto vivos = jobsEmExecucao(banco);
    if (!vivos) return std::unexpected(vivos.error());
    auto cargas = banco.consultarSql("SELECT job_id FROM conciliacao_cargas WHERE conciliacao_id = ?", {conciliacaoId});
    if (!cargas) return std::unexpected(cargas.error());
    for (const auto& c : *cargas)
        if (vivos->contains(c["job_id"].get<std::int64_t>()))
            return falha(
                fmt::format("A conciliação “{}” está importando: espere a importação terminar para mudá-la.", nome));
    return {};
}

Resultado<std::int64_t> criarConciliacao(Banco& banco, const NovaConciliacao& nova) {
    // A missing description and one with nothing left after trimming both leave this optional
    // empty, so the column has a single form for "no description".
    std::optional<std::string> descricao;
    if (nova.descricao) {
        std::string aparada(aparar(*nova.descricao));
        if (!aparada.empty()) descricao = std::move(aparada);
    }
    // Read once and bound twice, so a new row has equal criado_em and atualizado_em.
    const std::string instante = banco.instante();
    auto r = banco.executarSql(
        "INSERT INTO conciliacoes (nome, descricao, tenant_id, tenant_nome, ambiente, status, criado_em, "
        "atualizado_em) VALUES (?, ?, ?, ?, ?, 'rascunho', ?, ?)",
        {aparar(nova.nome), descricao, nova.tenantId, nova.tenantNome, nova.ambiente, instante, instante});
    if (!r) return std::unexpected(r.error());
    return r->lastInsertId;
}

// The id breaks ties between spaces changed at the same instant, which keeps the order stable
// between calls.
Resultado<Registros> listarConciliacoes(Banco& banco, std::int64_t tenantId) {
    return banco.consultarSql("SELECT * FROM conciliacoes WHERE tenant_id = ? ORDER BY atualizado_em DESC, id DESC",
                              {tenantId});
}

Resultado<void> atualizarConciliacao(Banco& banco, std::int64_t id, const Json& parcial) {
    // Leaving before the UPDATE is built means an empty object does not touch atualizado_em
    // either.
    if (parcial.is_object() && parcial.empty()) return {};
    auto montada = montarAtualizacaoParcial("conciliacoes", parcial, kColunasAtualizaveis);
    if (!montada) return std::unexpected(montada.error());
    // Values must follow the placeholders of the text below: first those of the assignments, then
    // atualizado_em, then the id of the WHERE. Swapping these two lines would bind the id as the
    // date.
    montada->valores.emplace_back(banco.instante());
    montada->valores.emplace_back(id);
    return semValor(banco.executarSql(
        fmt::format("UPDATE conciliacoes SET {}, atualizado_em = ? WHERE id = ?", montada->atribuicoes),
        montada->valores));
}

// Deletes one row; the loads and links go by the ON DELETE CASCADE of their tables, which SQLite
// applies only with foreign_keys turned on for the connection.
Resultado<void> excluirConciliacao(Banco& banco, std::int64_t id) {
    return semValor(banco.executarSql("DELETE FROM conciliacoes WHERE id = ?", {id}));
}

Resultado<void> adicionarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId) {
    if (auto r = exigirConciliacaoAlteravel(banco, conciliacaoId); !r) return r;
    // O job que vem de outro espaço sai de lá: aquele também precisa aceitar a mudança.
    auto anterior = conciliacaoDaCarga(banco, jobId);
    if (!anterior) return std::unexpected(anterior.error());
    // The target space was checked above, so the second check runs only when the job comes from a
    // different one.
    if (*anterior && **anterior != conciliacaoId)
        if (auto r = exigirConciliacaoAlteravel(banco, **anterior); !r) return r;
    // COALESCE turns the NULL of an empty space into 0, so its first load gets ordem 1. With
    // ordens 1, 2 and 5 the next is 6: gaps left by removals are not refilled. A job already in
    // this space counts too, so the last load moves from 5 to 6 when added again.
    auto maior = banco.consultarUm(
        "SELECT COALESCE(MAX(ordem), 0) AS maior FROM conciliacao_cargas WHERE conciliacao_id = ?", {conciliacaoId});
    if (!maior) return std::unexpected(maior.error());
    const std::int64_t ordem = (*maior ? (**maior)["maior"].get<std::int64_t>() : 0) + 1;
    // The move between spaces rests on job_id being UNIQUE in conciliacao_cargas: OR REPLACE
    // deletes the row that holds the job, in whichever space, before inserting the new one.
    // Without that constraint the job would stay in both.
    auto r = banco.executarSql(
        "INSERT OR REPLACE INTO conciliacao_cargas (conciliacao_id, job_id, ordem, criado_em) VALUES (?, ?, ?, ?)",
        {conciliacaoId, jobId, ordem, banco.instante()});
    if (!r) return std::unexpected(r.error());
    return voltarARascunho(banco, conciliacaoId);
}

Resultado<void> retirarCarga(Banco& banco, std::int64_t conciliacaoId, std::int64_t jobId) {
    if (auto r = exigirConciliacaoAlteravel(banco, conciliacaoId); !r) return r;
    // Links go before the load, whichever side of the link the job is on. If the second DELETE
    // fails, the job is still a load without links, rather than links citing a job that has left
    // the space.
    auto vinculos = banco.executarSql(
        "DELETE FROM conciliacao_vinculos WHERE conciliacao_id = ? AND (job_dependente_id = ? OR job_referencia_id = ?)",
        {conciliacaoId, jobId, jobId});
    if (!vinculos) return std::unexpected(vinculos.error());
    auto carga = banco.executarSql("DELETE FROM conciliacao_cargas WHERE conciliacao_id = ? AND job_id = ?",
                                   {conciliacaoId, jobId});
    if (!carga) return std::unexpected(carga.error());
    return voltarARascunho(banco, conciliacaoId);
}

Resultado<std::optional<Registro>> obterConciliacao(Banco& banco, std::int64_t id) {
    return banco.consultarUm("SELECT * FROM conciliacoes WHERE id = ?", {id});
}

// The outer Resultado carries a database failure and the inner optional says whether the job is a
// load, so callers test both. UNIQUE on job_id allows at most one row.
Resultado<std::optional<std::int64_t>> conciliacaoDaCarga(Banco& banco, std::int64_t jobId) {
    auto r = banco.consultarUm("SELECT conciliacao_id FROM conciliacao_cargas WHERE job_id = ?", {jobId});
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>((**r).at("conciliacao_id").get<std::int64_t>());
}

Resultado<Registros> listarCargas(Banco& banco, std::int64_t conciliacaoId) {
    return banco.consultarSql(
        "SELECT j.*, c.conciliacao_id AS conciliacao_id, c.ordem AS ordem FROM conciliacao_cargas c "
        "JOIN jobs j ON j.id = c.job_id WHERE c.conciliacao_id = ? ORDER BY c.ordem, j.id",
        {conciliacaoId});
}

Resultado<std::int64_t> criarVinculo(Banco& banco, const NovoVinculo& v) {
    if (v.jobDependenteId == v.jobReferenciaId)
        return falha("A carga dependente e a carga de referência devem ser diferentes");
    if (auto alteravel = exigirConciliacaoAlteravel(banco, v.conciliacaoId); !alteravel)
        return std::unexpected(alteravel.error());
    // Only an explicit false stores 0. An absent obrigatorio compares unequal to false and stores
    // 1, the same as true.
    auto r = banco.executarSql(
        "INSERT INTO conciliacao_vinculos (conciliacao_id, nome, job_dependente_id, campo_origem, job_referencia_id, "
        "campo_referencia, campo_destino, obrigatorio, criado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {v.conciliacaoId, aparar(v.nome), v.jobDependenteId, v.campoOrigem, v.jobReferenciaId, v.campoReferencia,
         v.campoDestino, v.obrigatorio == false ? 0 : 1, banco.instante()});
    if (!r) return std::unexpected(r.error());
    // The id returned below comes from the result of the INSERT, kept in r, so this UPDATE does
    // not disturb it.
    if (auto rascunho = voltarARascunho(banco, v.conciliacaoId); !rascunho) return std::unexpected(rascunho.error());
    return r->lastInsertId;
}

Resultado<Registros> listarVinculos(Banco& banco, std::int64_t conciliacaoId) {
    return banco.consultarSql("SELECT * FROM conciliacao_vinculos WHERE conciliacao_id = ? ORDER BY id",
                              {conciliacaoId});
}

// Filters by the dependent job alone, without the space. DISTINCT merges links that write the same
// field, and the result comes in alphabetical order, not in order of creation.
Resultado<std::vector<std::string>> camposDosVinculosDaCarga(Banco& banco, std::int64_t jobDependente) {
    auto linhas = banco.consultarSql(
        "SELECT DISTINCT campo_destino FROM conciliacao_vinculos WHERE job_dependente_id = ? ORDER BY campo_destino",
        {jobDependente});
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<std::string> campos;
    for (const auto& l : *linhas) campos.push_back(l.at("campo_destino").get<std::string>());
    return campos;
}

Resultado<void> excluirVinculo(Banco& banco, std::int64_t vinculoId) {
    // The space is read before the DELETE because the link's row is the one place here that tells
    // which space to check and reset. For an unknown id the check is skipped, the DELETE matches
    // nothing and the call succeeds without touching a space.
    auto vinculo = banco.consultarUm("SELECT conciliacao_id FROM conciliacao_vinculos WHERE id = ?", {vinculoId});
    if (!vinculo) return std::unexpected(vinculo.error());
    if (*vinculo)
        if (auto alteravel = exigirConciliacaoAlteravel(banco, (**vinculo)["conciliacao_id"].get<std::int64_t>());
            !alteravel)
            return alteravel;
    auto r = banco.executarSql("DELETE FROM conciliacao_vinculos WHERE id = ?", {vinculoId});
    if (!r) return std::unexpected(r.error());
    if (!*vinculo) return {};
    return voltarARascunho(banco, (**vinculo)["conciliacao_id"].get<std::int64_t>());
}
