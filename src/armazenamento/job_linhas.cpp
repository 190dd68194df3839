// Operações sobre job_linhas (inserção em lotes, estado de cada linha e consultas).
#include <unicode/ucol.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "armazenamento/interno.hpp"
#include "armazenamento/jobs.hpp"

namespace {

// Column order is a contract with inserirLinhasJob, whose callback pushes eight values per row in
// exactly this sequence; moving a name here without moving its push would store values in the
// wrong column. registro_id, tentativas and envios are absent, so an insert never supplies them.
const std::vector<std::string> kColunasLinha{"job_id", "linha",   "chave_dedupe", "payload_json",
                                             "status", "erro",    "estagio",      "atualizado_em"};

// Máximo de payloads lidos por camposDosPayloads.
constexpr std::int64_t kPayloadsAmostrados = 200;

// Ordena pela colação do português do Brasil (ICU); empates pelos bytes.
void ordenarPtBr(std::vector<std::string>& textos) {
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the collator on each way out, including the early return, and does not
    // call ucol_close on a null pointer.
    std::unique_ptr<UCollator, decltype(&ucol_close)> colador(ucol_open("pt_BR", &status), &ucol_close);
    // Without a usable collator the texts are still sorted, by plain bytes, so the caller gets a
    // deterministic list rather than a failure. ICU warnings, such as falling back to another
    // locale's data, do not count as U_FAILURE and keep the collator.
    if (U_FAILURE(status) || !colador) {
        std::sort(textos.begin(), textos.end());
        return;
    }
    std::sort(textos.begin(), textos.end(), [&](const std::string& a, const std::string& b) {
        // Each comparison needs its own status: ICU functions do nothing when handed a code that
        // already signals failure, so one shared variable would spoil every comparison after the
        // first error.
        UErrorCode st = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(colador.get(), a.data(), static_cast<int32_t>(a.size()),
                                                    b.data(), static_cast<int32_t>(b.size()), &st);
        // Different strings can collate as equal; comparing their bytes then gives them a fixed
        // order, so the result does not depend on how std::sort moves them.
        if (U_FAILURE(st) || r == UCOL_EQUAL) return a < b;
        return r == UCOL_LESS;
    });
}

// Takes the query result whole, failure included, so the query functions can wrap their
// consultarSql call directly. It is all or nothing: the first record that cannot be converted ends
// the conversion and its error replaces the rows already typed.
Resultado<std::vector<LinhaJob>> tiparLinhas(Resultado<Registros> registros) {
    if (!registros) return std::unexpected(registros.error());
    std::vector<LinhaJob> linhas;
    linhas.reserve(registros->size());
    for (const auto& r : *registros) {
        auto l = linhaJobDeRegistro(r);
        if (!l) return std::unexpected(l.error());
        linhas.push_back(std::move(*l));
    }
    return linhas;
}

}  // namespace

Resultado<std::vector<LinhaJob>> linhasDoJob(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql("SELECT * FROM job_linhas WHERE job_id = ? ORDER BY linha", {jobId}));
}

// Three outcomes must be kept apart: a database or conversion failure is the error, a missing row
// is a success holding nullopt, and a found row is a success holding the line.
Resultado<std::optional<LinhaJob>> obterLinhaJob(Banco& banco, std::int64_t jobId, std::int64_t linha) {
    auto r = banco.consultarUm("SELECT * FROM job_linhas WHERE job_id = ? AND linha = ?", {jobId, linha});
    if (!r) return std::unexpected(r.error());
    // The outer test above covers failure; this one looks at the optional inside, which is empty
    // when no row matched.
    if (!*r) return std::optional<LinhaJob>();
    auto l = linhaJobDeRegistro(**r);
    if (!l) return std::unexpected(l.error());
    return std::optional<LinhaJob>(std::move(*l));
}

Resultado<std::vector<LinhaJob>> linhasComPayloadERegistro(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND payload_json IS NOT NULL AND registro_id IS NOT NULL "
        "ORDER BY linha",
        {jobId}));
}

Resultado<std::vector<LinhaJob>> pendentesComPayload(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND status = 'pendente' AND payload_json IS NOT NULL "
        "ORDER BY linha",
        {jobId}));
}

// inserirEmLotes drives the work: for each group it calls the lambda with a half-open range
// [inicio, fim) of `linhas`, and the lambda appends the values of those rows to `v`. A full group
// of 200 rows carries 200 x 8 = 1600 values. Most texts are lent instead of copied, so whatever
// they point to must stay alive and unmoved until the group has been written.
Resultado<void> inserirLinhasJob(Banco& banco, std::int64_t jobId, const std::vector<LinhaPreparada>& linhas) {
    // Read once so that all rows share the same time, and kept in a local that outlives the batch
    // call because every row borrows it.
    const std::string instante = banco.instante();
    // Os textos das linhas vivem em `linhas` durante toda a chamada: ligados sem cópia.
    auto texto = [](const std::optional<std::string>& t) {
        return t ? ValorSql::emprestado(*t) : ValorSql();
    };
    // Textos JSON de um grupo, reaproveitados de grupo em grupo (sem alocar de novo).
    std::vector<std::string> payloads;
    return banco.inserirEmLotes(
        "job_linhas", kColunasLinha, linhas.size(), 200, [&](std::size_t inicio, std::size_t fim, ValoresSql& v) {
            // Growing must happen before the first payload of the group is lent, since a
            // reallocation would move the strings and leave borrowed values dangling. The vector
            // never shrinks, so a shorter last group just uses its first slots.
            if (payloads.size() < fim - inicio) payloads.resize(fim - inicio);
            for (std::size_t i = inicio; i < fim; ++i) {
                const LinhaPreparada& l = linhas[i];
                // Slots are counted from the start of the group: in the group 400 to 450, row 437
                // writes to slot 37. Each row needs its own slot, because a single shared string
                // would make all borrowed values show the last payload.
                std::string& payload = payloads[i - inicio];
                v.emplace_back(jobId);
                v.emplace_back(l.linha);
                v.push_back(texto(l.chaveDedupe));
                if (l.payloadTexto) {
                    v.push_back(ValorSql::emprestado(*l.payloadTexto));
                } else if (l.payload && !l.payload->is_null()) {
                    // clear() empties the text but in practice keeps its capacity, which is what
                    // makes reuse across groups worthwhile. It is required anyway, as the next
                    // call appends.
                    payload.clear();
                    acrescentarTextoJson(*l.payload, payload);
                    v.push_back(ValorSql::emprestado(payload));
                } else {
                    v.emplace_back();
                }
                v.push_back(valorSql(l.status));
                v.push_back(texto(l.erro));
                v.push_back(valorSql(l.estagio));
                v.push_back(ValorSql::emprestado(instante));
            }
        });
}

// payload_json, chave_dedupe and envios are left alone, so the count of sends survives an outcome.
// semValor drops the affected-row count, so a caller cannot tell from the result whether the line
// existed.
Resultado<void> atualizarLinhaJob(Banco& banco, std::int64_t jobId, std::int64_t linha,
                                  const AtualizacaoLinha& a) {
    return semValor(banco.executarSql(
        "UPDATE job_linhas SET status = ?, registro_id = ?, erro = ?, estagio = ?, tentativas = tentativas + ?, "
        "atualizado_em = ? WHERE job_id = ? AND linha = ?",
        {valorSql(a.status), a.registroId, a.erro, valorSql(a.estagio), a.incrementaTentativa ? 1 : 0, banco.instante(), jobId, linha}));
}

namespace {

// "(?, ?, ...)" com n marcadores, separados por vírgula, `grupos` vezes.
std::string marcadores(std::size_t grupos, std::size_t porGrupo) {
    // The first marker is written outright and the loop adds the others, so porGrupo must be at
    // least 1. For example, marcadores(2, 3) gives "(?, ?, ?), (?, ?, ?)", and marcadores(1, 3)
    // gives the list for an IN.
    std::string grupo = "(?";
    for (std::size_t i = 1; i < porGrupo; ++i) grupo += ", ?";
    grupo += ')';
    std::string r;
    // Counts two characters of separator per group, slightly more than needed: in the 2 by 3
    // example it reserves 2 x (9 + 2) = 22 for a text of 20.
    r.reserve(grupos * (grupo.size() + 2));
    for (std::size_t i = 0; i < grupos; ++i) {
        if (i > 0) r += ", ";
        r += grupo;
    }
    return r;
}

// Bounds the bound values of one statement: atualizarLinhasJob reaches at most 1 + 100 x 6 + 1 =
// 602, and marcarEnvio at most 2 + 100 = 102.
constexpr std::size_t kLinhasPorInstrucao = 100;

}  // namespace

// Each statement joins job_linhas to an inline VALUES table, whose columns SQLite names column1 to
// column6: line, status, registro_id, erro, estagio and the attempt increment. Line numbers must
// not repeat, because when several joined rows match one target SQLite applies just one of them,
// chosen arbitrarily.
Resultado<void> atualizarLinhasJob(Banco& banco, std::int64_t jobId,
                                   const std::vector<std::pair<std::int64_t, AtualizacaoLinha>>& desfechos) {
    if (desfechos.empty()) return {};
    const std::string instante = banco.instante();
    // One transaction spans all the groups, so a failure in the third statement does not leave the
    // first two applied.
    return banco.emTransacao([&]() -> Resultado<void> {
        ValoresSql valores;
        for (std::size_t inicio = 0; inicio < desfechos.size(); inicio += kLinhasPorInstrucao) {
            const std::size_t fim = std::min(desfechos.size(), inicio + kLinhasPorInstrucao);
            // The text depends on the group size, so it is rebuilt each time: 250 outcomes produce
            // statements of 100, 100 and 50 lines.
            const std::string sql = fmt::format(
                "UPDATE job_linhas SET status = v.column2, registro_id = v.column3, erro = v.column4, "
                "estagio = v.column5, tentativas = tentativas + v.column6, atualizado_em = ? "
                "FROM (VALUES {}) AS v WHERE job_linhas.job_id = ? AND job_linhas.linha = v.column1",
                marcadores(fim - inicio, 6));
            // Binding is positional and follows the SQL text. The time comes first because its
            // marker sits in SET, ahead of the VALUES table.
            valores.clear();
            valores.emplace_back(instante);
            for (std::size_t i = inicio; i < fim; ++i) {
                const auto& [linha, a] = desfechos[i];
                // These six pushes must keep the order column1 to column6 used by the statement.
                // registro_id and erro are borrowed from `desfechos`, which outlives the call,
                // while the status and stage keys are handed over as strings of their own.
                valores.emplace_back(linha);
                valores.emplace_back(std::string(chaveStatusLinha(a.status)));
                valores.emplace_back(a.registroId ? ValorSql::emprestado(*a.registroId) : ValorSql());
                valores.emplace_back(a.erro ? ValorSql::emprestado(*a.erro) : ValorSql());
                valores.emplace_back(a.estagio ? ValorSql(std::string(chaveEstagio(*a.estagio))) : ValorSql());
                valores.emplace_back(a.incrementaTentativa ? 1 : 0);
            }
            // O job vem depois dos valores: o "?" dele é o último da instrução.
            valores.emplace_back(jobId);
            if (auto r = banco.executarSql(sql, valores); !r) return std::unexpected(r.error());
        }
        return {};
    });
}

// The database does the counting, so only one row per status comes back; a status with no rows is
// simply missing and its counter stays 0.
Resultado<ResumoJob> resumoJob(Banco& banco, std::int64_t jobId) {
    auto grupos = banco.consultarSql(
        "SELECT status, COUNT(*) AS quantidade FROM job_linhas WHERE job_id = ? GROUP BY status", {jobId});
    if (!grupos) return std::unexpected(grupos.error());
    ResumoJob resumo;
    for (const auto& g : *grupos) {
        const std::string status = g["status"].get<std::string>();
        const std::int64_t n = g["quantidade"].get<std::int64_t>();
        // Seven "ok", two "erro" and one unrecognised status give ok = 7, erro = 2, one entry of 1
        // in `outros` and total = 10. contagem returns a reference, so the addition changes the
        // summary itself.
        if (auto conhecido = statusLinhaDeChave(status)) resumo.contagem(*conhecido) += n;
        else resumo.outros[status] += n;
        resumo.total += n;
    }
    return resumo;
}

// Without aposLinha the bound is the smallest 64-bit integer, so a single statement serves both
// the first page and the later ones. To advance, pass the last line number received. INDEXED BY
// makes SQLite reject the query if that index is missing, so renaming the index means changing
// this text too.
Resultado<std::vector<LinhaJob>> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t n,
                                       std::optional<std::int64_t> aposLinha) {
    // O índice (job_id, status, linha) entrega as pendentes já em ordem: o
    // custo é o das linhas lidas, mesmo num job de 1.000.000 quase todo enviado.
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas INDEXED BY ix_job_linhas_status_linha "
        "WHERE job_id = ? AND status = 'pendente' AND linha > ? ORDER BY linha LIMIT ?",
        {jobId, aposLinha.value_or(std::numeric_limits<std::int64_t>::min()), n}));
}

// Splits the list into runs of neighbours with the same mark and issues one UPDATE per run. Marks
// A, A, B, A become three statements, of 2, 1 and 1 lines, so keeping equal marks together saves
// work. A line repeated inside one IN list adds only 1 to envios.
Resultado<void> marcarEnvio(Banco& banco, std::int64_t jobId,
                            const std::vector<std::pair<std::int64_t, MarcaEnvio>>& marcas) {
    if (marcas.empty()) return {};
    return banco.emTransacao([&]() -> Resultado<void> {
        // Uma instrução por marca (todas as linhas de um lote têm a mesma)
        // para até 100 linhas de cada vez.
        ValoresSql valores;
        std::size_t inicio = 0;
        while (inicio < marcas.size()) {
            // A run holds at least one entry, which guarantees that the outer loop advances.
            std::size_t fim = inicio + 1;
            while (fim < marcas.size() && fim - inicio < kLinhasPorInstrucao && marcas[fim].second == marcas[inicio].second)
                ++fim;
            const std::string sql = fmt::format(
                "UPDATE job_linhas SET estagio = ?, envios = envios + 1 WHERE job_id = ? AND status = 'pendente' "
                "AND linha IN {}",
                marcadores(1, fim - inicio));
            valores.clear();
            valores.emplace_back(marcas[inicio].second.chave());
            valores.emplace_back(jobId);
            for (std::size_t i = inicio; i < fim; ++i) valores.emplace_back(marcas[i].first);
            if (auto r = banco.executarSql(sql, valores); !r) return std::unexpected(r.error());
            inicio = fim;
        }
        return {};
    });
}

// The two patterns cover both forms of the mark, the single line and the batch. The status test
// matters as well, and it lets the named index narrow the search before estagio is examined.
Resultado<std::vector<LinhaJob>> pendentesComMarcaEnvio(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas INDEXED BY ix_job_linhas_status_linha WHERE job_id = ? AND status = 'pendente' AND "
        "(estagio = 'envio' OR estagio LIKE 'envio:lote:%') ORDER BY linha",
        {jobId}));
}

// The offset counts rows that hold the status at the time of the query. If 10 lines of the first
// page change status before the page at offset 500 is read, 10 later lines move up and are
// skipped; proximasPendentes avoids this by continuing from a line number.
Resultado<std::vector<LinhaJob>> linhasPorStatus(Banco& banco, std::int64_t jobId, StatusLinha status,
                                                 std::int64_t limite, std::int64_t deslocamento) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND status = ? ORDER BY linha LIMIT ? OFFSET ?",
        {jobId, valorSql(status), limite, deslocamento}));
}

Resultado<std::vector<std::string>> listarChavesPendentes(Banco& banco, std::int64_t jobId) {
    auto linhas = banco.consultarSql(
        "SELECT DISTINCT chave_dedupe FROM job_linhas "
        "WHERE job_id = ? AND status = 'pendente' AND chave_dedupe IS NOT NULL",
        {jobId});
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<std::string> chaves;
    chaves.reserve(linhas->size());
    for (auto& l : *linhas) {
        const Json& c = l["chave_dedupe"];
        // Text is taken as it is; a value of another type is returned in its JSON form, so the
        // number 12 becomes "12".
        chaves.push_back(c.is_string() ? c.get<std::string>() : c.dump());
    }
    return chaves;
}

// COUNT(DISTINCT ...) ignores NULL, which makes this agree with the explicit IS NOT NULL in the
// listing functions.
Resultado<std::int64_t> contarChavesPendentes(Banco& banco, std::int64_t jobId) {
    auto r = banco.consultarUm(
        "SELECT COUNT(DISTINCT chave_dedupe) AS n FROM job_linhas WHERE job_id = ? AND status = 'pendente'", {jobId});
    if (!r) return std::unexpected(r.error());
    return *r ? (**r)["n"].get<std::int64_t>() : 0;
}

// Pages by key instead of by offset: with keys a, b, c, d and n = 2, the first call gives a, b and
// a call with apos = b gives c, d. Only the first form needs IS NOT NULL, since `chave_dedupe > ?`
// is never true for NULL.
Resultado<std::vector<std::string>> chavesPendentesApos(Banco& banco, std::int64_t jobId,
                                                        const std::optional<std::string>& apos, std::int64_t n) {
    auto linhas = apos ? banco.consultarSql("SELECT DISTINCT chave_dedupe FROM job_linhas INDEXED BY "
                                            "ix_job_linhas_dedupe WHERE job_id = ? AND chave_dedupe > ? AND "
                                            "status = 'pendente' ORDER BY chave_dedupe LIMIT ?",
                                            {jobId, *apos, n})
                       : banco.consultarSql("SELECT DISTINCT chave_dedupe FROM job_linhas INDEXED BY "
                                            "ix_job_linhas_dedupe WHERE job_id = ? AND chave_dedupe IS NOT NULL AND "
                                            "status = 'pendente' ORDER BY chave_dedupe LIMIT ?",
                                            {jobId, n});
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<std::string> chaves;
    chaves.reserve(linhas->size());
    for (auto& l : *linhas) {
        Json& c = l["chave_dedupe"];
        // The records are discarded on return, so the string is moved out of them; this is why the
        // reference is not const, unlike in listarChavesPendentes.
        chaves.push_back(c.is_string() ? std::move(c.get_ref<std::string&>()) : c.dump());
    }
    return chaves;
}

Resultado<std::vector<LinhaJob>> linhasComRegistro(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND registro_id IS NOT NULL ORDER BY linha", {jobId}));
}

Resultado<ReaberturaErros> reabrirErros(Banco& banco, std::int64_t jobId) {
    // Lives outside the lambda so that the counts outlast the transaction; they are returned only
    // if it succeeded.
    ReaberturaErros contagem;
    auto feito = banco.emTransacao([&]() -> Resultado<void> {
        // The CASE has no ELSE, so a line with envios = 0 gets a NULL estagio, while one with
        // envios = 2 gets 'envio' and is then found by pendentesComMarcaEnvio.
        auto r = banco.executarSql(
            "UPDATE job_linhas SET status = 'pendente', erro = NULL, "
            "estagio = CASE WHEN envios > 0 THEN 'envio' END "
            "WHERE job_id = ? AND status = 'erro' AND estagio = 'gravacao'",
            {jobId});
        if (!r) return std::unexpected(r.error());
        contagem.reabertas = r->rowsAffected;
        // Must run after the UPDATE, so that it counts only what was not reopened. With 5 errors,
        // 3 of them at 'gravacao', reabertas is 3 and paraCorrigir is 2.
        auto restantes =
            banco.consultarUm("SELECT COUNT(*) AS n FROM job_linhas WHERE job_id = ? AND status = 'erro'", {jobId});
        if (!restantes) return std::unexpected(restantes.error());
        if (*restantes) contagem.paraCorrigir = (**restantes)["n"].get<std::int64_t>();
        return {};
    });
    if (!feito) return std::unexpected(feito.error());
    return contagem;
}

Resultado<void> atualizarPayloadLinha(Banco& banco, std::int64_t jobId, std::int64_t linha, const Json& payload,
                                      bool reiniciar, std::optional<NovaChaveDedupe> novaChave) {
    std::string sql = "UPDATE job_linhas SET payload_json = ?";
    // The values are added in the same order as the markers appear in the text, so each optional
    // piece of SQL has to push its value at the same point.
    ValoresSql valores{textoJson(payload)};
    if (novaChave) {
        sql += ", chave_dedupe = ?";
        valores.emplace_back(novaChave->chave);
    }
    // Uses literals only and therefore binds nothing. registro_id, tentativas and envios keep
    // their values even when restarting.
    if (reiniciar) sql += ", status = 'pendente', erro = NULL, estagio = NULL";
    sql += ", atualizado_em = ? WHERE job_id = ? AND linha = ?";
    valores.emplace_back(banco.instante());
    valores.emplace_back(jobId);
    valores.emplace_back(linha);
    return semValor(banco.executarSql(sql, valores));
}

Resultado<Registros> listarLinhasJob(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                     std::int64_t deslocamento) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? "
        "ORDER BY CASE status WHEN 'erro' THEN 0 WHEN 'pendente' THEN 1 ELSE 2 END, linha LIMIT ? OFFSET ?",
        {jobId, limite, deslocamento});
}

// The query has no ORDER BY, so the database decides which payloads make up the sample. In a
// larger job, a key found only outside the sample does not appear.
Resultado<std::vector<std::string>> camposDosPayloads(Banco& banco, std::int64_t jobId) {
    auto linhas = banco.consultarSql(
        "SELECT payload_json FROM job_linhas WHERE job_id = ? AND payload_json IS NOT NULL LIMIT ?",
        {jobId, kPayloadsAmostrados});
    if (!linhas) return std::unexpected(linhas.error());
    std::set<std::string> chaves;
    for (const auto& l : *linhas) {
        const Json& texto = l["payload_json"];
        if (!texto.is_string()) continue;
        // With exceptions turned off, invalid JSON yields a discarded value, which fails the
        // is_object test below and is skipped like any other non-object.
        Json payload = Json::parse(texto.get_ref<const std::string&>(), nullptr, false);
        if (!payload.is_object()) continue;
        for (const auto& item : payload.items()) chaves.insert(item.key());
    }
    std::vector<std::string> campos(chaves.begin(), chaves.end());
    // The set has removed repeats but orders by bytes, which would put "Ágio" after "Zona"; the
    // collation puts it among the words in A.
    ordenarPtBr(campos);
    return campos;
}

// The envios thresholds differ by case: an "erro" at 'gravacao' enters from 1 send, a "duplicado"
// only from 2. A line in the second case stays in the result after reabrirErros, because it
// becomes "pendente" with the mark 'envio' and so meets the first case.
Resultado<std::vector<LinhaJob>> linhasIncertas(Banco& banco, std::int64_t jobId) {
    return tiparLinhas(banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND ("
        "(status = 'pendente' AND (estagio = 'envio' OR estagio LIKE 'envio:lote:%')) OR "
        "(status = 'erro' AND estagio = 'gravacao' AND envios > 0) OR "
        "(status = 'duplicado' AND estagio = 'gravacao' AND envios > 1)) ORDER BY linha",
        {jobId}));
}
