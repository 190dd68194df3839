// Banco local: inserção de 100.000 linhas preparadas contra um laço simples da
// API C do SQLite (mesmas linhas, uma transação, uma instrução preparada de
// 200 linhas), atualizações de linha vindas de 8 threads e as consultas do
// executor (resumoJob, proximasPendentes) sobre um job de 1.000.000 linhas,
// com o plano de cada consulta impresso.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "armazenamento/banco.hpp"
#include "armazenamento/jobs.hpp"

#include "pasta_temporaria.hpp"

namespace {

// Must stay a multiple of 200: lacoApiC binds exactly 200 rows per step, here 500 steps, and
// indexes the rows without checking for a shorter last batch.
constexpr int kLinhasInsercao = 100'000;
constexpr std::int64_t kLinhasGrande = 1'000'000;
constexpr int kThreads = 8;
// With 8 threads this makes 40,000 updates per iteration, over rows that are inserted beforehand.
constexpr int kAtualizacoesPorThread = 5'000;

// Registro de formando com ~600 bytes em JSON.
Json payloadDe(int i) {
    // The LL suffix makes the sum 64-bit, since the base alone does not fit in a 32-bit int. Row 1
    // gives CPF 10000007919, and row 100,000 gives 10791900000, still 11 digits. Equal steps of
    // 7919 keep the values distinct.
    return Json{{"nome", fmt::format("Formando Número {} da Silva Albuquerque", i)},
                {"cpf", fmt::format("{:011}", 10'000'000'000LL + i * 7919LL)},
                {"email", fmt::format("formando.{}@exemplo-universidade.edu.br", i)},
                {"telefone", fmt::format("(11) 9{:04}-{:04}", i % 10000, (i * 31) % 10000)},
                {"data_nascimento", fmt::format("{:04}-{:02}-{:02}", 1990 + i % 15, 1 + i % 12, 1 + i % 28)},
                {"endereco", fmt::format("Rua das Acácias, {} - Apartamento {} - Bloco C", i % 2000, i % 300)},
                {"bairro", "Jardim Paulista"},
                {"cidade", "São Paulo"},
                {"uf", "SP"},
                {"cep", fmt::format("{:05}-{:03}", i % 100000, i % 1000)},
                {"curso", "Engenharia de Produção"},
                {"turma_id", 1000 + i % 40},
                {"valor_contrato", 12345.67 + i % 100},
                {"parcelas", 12},
                {"observacao", "Contrato assinado na colação; entregar convites extras na secretaria do campus central."},
                {"ativo", true}};
}

// Lines are numbered from 1, and chaveDedupe repeats the formula used for the payload's CPF, so
// the two must be changed together.
std::vector<LinhaPreparada> linhasPreparadas(int n) {
    std::vector<LinhaPreparada> linhas;
    linhas.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        linhas.push_back({.linha = i, .chaveDedupe = fmt::format("{:011}", 10'000'000'000LL + i * 7919LL),
                          .payload = payloadDe(i)});
    return linhas;
}

const std::vector<LinhaPreparada>& linhasInsercao() {
    // Built once and shared by the insertion benchmarks. They call it before their timing loops,
    // so generating the rows is not measured.
    static const auto linhas = linhasPreparadas(kLinhasInsercao);
    return linhas;
}

// Banco novo com um job 1.
std::unique_ptr<Banco> bancoComJob(const PastaTemporaria& pasta) {
    // A failed opening is reported by the object and turned into an exception here. Callers then
    // use job id 1 directly, which relies on the database being new.
    auto banco = std::make_unique<Banco>(pasta.arquivo());
    if (!banco->aberto()) throw std::runtime_error(banco->erroAbertura()->mensagem);
    if (!criarJob(*banco, {{"destino", "formandos"}, {"tenant_id", 1}}))
        throw std::runtime_error("criarJob falhou");
    return banco;
}

void BM_InserirLinhasJob(benchmark::State& state) {
    const auto& linhas = linhasInsercao();
    for (auto _ : state) {
        // Each iteration starts from an empty database, so no insertion meets rows left by an
        // earlier one. Creating the folder, the schema and the job happens with the clock stopped.
        state.PauseTiming();
        PastaTemporaria pasta("insercao");
        auto banco = bancoComJob(pasta);
        state.ResumeTiming();
        if (auto r = inserirLinhasJob(*banco, 1, linhas); !r) state.SkipWithError(r.error().mensagem.c_str());
        state.PauseTiming();
        // Closes the connection with the clock stopped and before pasta goes out of scope.
        banco.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLinhasInsercao);
}

// O mesmo INSERT pela API C: uma transação, uma instrução de 200 linhas.
// Com serializar, o JSON de cada payload é gerado no laço, como em inserirLinhasJob.
void lacoApiC(benchmark::State& state, bool serializar) {
    const auto& linhas = linhasInsercao();
    std::vector<std::string> textos;
    // The texts are made before the loop, so in the TextoPronto variant the timed part holds only
    // SQLite work. They also outlive every step, as the SQLITE_STATIC bindings below require.
    for (const auto& l : linhas) textos.push_back(textoJson(*l.payload));
    const std::string instante = "2026-03-01T10:00:00.000Z";
    std::string sql = "INSERT OR REPLACE INTO job_linhas (job_id, linha, chave_dedupe, payload_json, status, erro, "
                      "estagio, atualizado_em) VALUES ";
    // Adds 200 groups of 8 placeholders, 1600 parameters in all. The order inside a group is the
    // column order above, and the bindings must follow it.
    for (int i = 0; i < 200; ++i) sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?)";

    for (auto _ : state) {
        state.PauseTiming();
        PastaTemporaria pasta("api-c");
        bancoComJob(pasta).reset();  // esquema e job criados; conexão fechada
        sqlite3* db = nullptr;
        // NOMUTEX drops SQLite's locking on the connection, which is allowed because a single
        // thread uses it.
        sqlite3_open_v2(pasta.arquivo().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // foreign_keys and synchronous belong to the connection, not to the file, so they have to
        // be set again on this one even though the schema already exists.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
        // Without an explicit transaction, each of the 500 steps would commit on its own and the
        // commits would weigh on the time.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::string payload;
        for (int inicio = 0; inicio < kLinhasInsercao; inicio += 200) {
            // SQLite numbers parameters from 1. The counter restarts with each batch and runs up
            // to 1600.
            int p = 1;
            std::vector<std::string> serializados;
            // Reserving the whole batch keeps emplace_back from reallocating. The strings must not
            // move, because texto points at them and their buffers are bound without a copy. The
            // vector lives until after the step, which reads those buffers.
            if (serializar) serializados.reserve(200);
            for (int i = inicio; i < inicio + 200; ++i) {
                const auto& l = linhas[static_cast<std::size_t>(i)];
                const std::string* texto = &textos[static_cast<std::size_t>(i)];
                if (serializar) texto = &serializados.emplace_back(textoJson(*l.payload));
                sqlite3_bind_int64(st, p++, 1);
                sqlite3_bind_int64(st, p++, l.linha);
                sqlite3_bind_text(st, p++, l.chaveDedupe->data(), static_cast<int>(l.chaveDedupe->size()), SQLITE_STATIC);
                sqlite3_bind_text(st, p++, texto->data(), static_cast<int>(texto->size()), SQLITE_STATIC);
                // The 8 is the length of "pendente" in bytes; the text is a literal, so
                // SQLITE_STATIC holds.
                sqlite3_bind_text(st, p++, "pendente", 8, SQLITE_STATIC);
                // This and the next null fill erro and estagio.
                sqlite3_bind_null(st, p++);
                sqlite3_bind_null(st, p++);
                sqlite3_bind_text(st, p++, instante.data(), static_cast<int>(instante.size()), SQLITE_STATIC);
            }
            // An INSERT that returns no rows finishes in a single step, so anything other than
            // SQLITE_DONE is a failure.
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            // The statement has to be reset before the next batch can bind to it. The old bindings
            // survive the reset, but all 1600 are overwritten.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The statement must be finalized before sqlite3_close, which refuses to close a
        // connection that still has one open.
        sqlite3_finalize(st);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLinhasInsercao);
}

void BM_LacoApiC_TextoPronto(benchmark::State& state) { lacoApiC(state, false); }
// The gap between this and the TextoPronto variant is the cost of generating the JSON. This is the
// closer counterpart of BM_InserirLinhasJob, which receives payloads as Json values.
void BM_LacoApiC_SerializandoJson(benchmark::State& state) { lacoApiC(state, true); }

void BM_AtualizarLinhaJob_8Threads(benchmark::State& state) {
    PastaTemporaria pasta("atualizacao");
    auto banco = bancoComJob(pasta);
    std::vector<LinhaPreparada> linhas;
    // Lines start at 0 here, unlike in linhasPreparadas, so that they match the ranges the threads
    // walk through below.
    for (int i = 0; i < kThreads * kAtualizacoesPorThread; ++i) linhas.push_back({.linha = i, .payload = Json{{"i", i}}});
    if (!inserirLinhasJob(*banco, 1, linhas)) state.SkipWithError("inserção falhou");
    int rodada = 0;
    for (auto _ : state) {
        // Alternates between iterations: ok, erro, ok, erro. Each round thus writes a status
        // different from the one already stored.
        const StatusLinha status = ++rodada % 2 ? StatusLinha::ok : StatusLinha::erro;
        // The jthreads are joined when this vector is destroyed at the end of the iteration, so
        // the measured time covers all the updates.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread owns its own range, for example 5000 to 9999 for t = 1. No row is
                // updated by two threads, which leaves only the contention for the shared Banco.
                for (int i = t * kAtualizacoesPorThread; i < (t + 1) * kAtualizacoesPorThread; ++i)
                    (void)atualizarLinhaJob(*banco, 1, i,
                                            {.status = status, .registroId = std::to_string(i), .incrementaTentativa = true});
            });
    }
    state.SetItemsProcessed(state.iterations() * kThreads * kAtualizacoesPorThread);
}

// Job de 1.000.000 linhas (payload de ~150 bytes), criado uma vez por execução.
Banco& bancoGrande() {
    // Declared before banco so that it is destroyed after it: the folder object outlives the
    // connection to the file inside it.
    static PastaTemporaria pasta("grande");
    static std::unique_ptr<Banco> banco = [] {
        auto b = bancoComJob(pasta);
        const std::vector<std::string> colunas{"job_id", "linha", "chave_dedupe", "payload_json", "status", "atualizado_em"};
        // The callback receives a zero-based half-open range and appends six values per row, in
        // the order of colunas. A batch of 200 rows is 1200 values.
        auto r = b->inserirEmLotes("job_linhas", colunas, kLinhasGrande, 200,
                                   [](std::size_t inicio, std::size_t fim, ValoresSql& v) {
                                       for (std::size_t i = inicio; i < fim; ++i) {
                                           v.emplace_back(1);
                                           // Lines run from 1 to 1,000,000, so the "linha <= ?" of
                                           // prepararAndamento marks exactly as many rows as it is
                                           // asked to.
                                           v.emplace_back(static_cast<std::int64_t>(i + 1));
                                           v.emplace_back(fmt::format("{:011}", i * 7919));
                                           v.emplace_back(fmt::format(
                                               R"({{"nome":"Formando {}","cpf":"{:011}","email":"f{}@exemplo.com.br","curso":"Engenharia de Produção","turma_id":{}}})",
                                               i, i * 7919, i, 1000 + i % 40));
                                           v.emplace_back("pendente");
                                           v.emplace_back("2026-03-01T10:00:00.000Z");
                                       }
                                   });
        if (!r) throw std::runtime_error(r.error().mensagem);
        return b;
    }();
    return *banco;
}

// EXPLAIN QUERY PLAN describes how SQLite would run the text without running it. The callers pass
// the SQL as a literal written here, so a change to the query used by resumoJob or
// proximasPendentes has to be repeated in it.
void imprimirPlano(Banco& banco, const std::string& titulo, const std::string& sql, const ValoresSql& valores) {
    auto plano = banco.consultarSql("EXPLAIN QUERY PLAN " + sql, valores);
    std::printf("-- plano de %s:\n   %s\n", titulo.c_str(), sql.c_str());
    if (plano)
        for (const auto& p : *plano) std::printf("   %s\n", p["detail"].get<std::string>().c_str());
    std::fflush(stdout);
}

// Marca como "ok" as linhas até `feitas` e "pendente" as demais.
void prepararAndamento(Banco& banco, std::int64_t feitas) {
    (void)banco.executarSql(
        "UPDATE job_linhas SET status = CASE WHEN linha <= ? THEN 'ok' ELSE 'pendente' END WHERE job_id = 1", {feitas});
}

void BM_ResumoJob_1M(benchmark::State& state) {
    Banco& banco = bancoGrande();
    // Half the rows in each status gives the GROUP BY two groups of 500,000.
    prepararAndamento(banco, kLinhasGrande / 2);
    static bool impresso = false;
    // exchange returns the old value, so the plan is printed once even though the library may call
    // the function several times while it looks for an iteration count.
    if (!std::exchange(impresso, true))
        imprimirPlano(banco, "resumoJob",
                  "SELECT status, COUNT(*) AS quantidade FROM job_linhas WHERE job_id = ? GROUP BY status", {1});
    for (auto _ : state) {
        auto r = resumoJob(banco, 1);
        if (!r || r->total != kLinhasGrande) state.SkipWithError("contagem errada");
        benchmark::DoNotOptimize(r);
    }
}

// Argumento: linhas já feitas antes das pendentes (0, metade, 99%).
void BM_ProximasPendentes_1M(benchmark::State& state) {
    Banco& banco = bancoGrande();
    // This rewrites the status of the whole job, so the outcome does not depend on which benchmark
    // used the shared database before.
    prepararAndamento(banco, state.range(0));
    static bool impresso = false;
    if (!std::exchange(impresso, true)) {
        // INDEXED BY makes SQLite report an error instead of choosing another path if the index
        // cannot be used. The smallest 64-bit integer as lower bound lets the search start at the
        // first pending row.
        imprimirPlano(banco, "proximasPendentes",
                      "SELECT * FROM job_linhas INDEXED BY ix_job_linhas_status_linha WHERE job_id = ? AND "
                      "status = 'pendente' AND linha > ? ORDER BY linha LIMIT ?",
                      {1, std::numeric_limits<std::int64_t>::min(), 500});
    }
    for (auto _ : state) {
        auto r = proximasPendentes(banco, 1, 500);
        if (!r || r->size() != 500) state.SkipWithError("consulta falhou");
        benchmark::DoNotOptimize(r);
    }
}

// O executor que guarda a última linha enviada pula o começo já feito.
void BM_ProximasPendentesAposLinha_1M(benchmark::State& state) {
    Banco& banco = bancoGrande();
    prepararAndamento(banco, state.range(0));
    for (auto _ : state) {
        // Passing the last finished line gives the search its starting point: with 500,000 done,
        // the expected rows are 500,001 to 500,500.
        auto r = proximasPendentes(banco, 1, 500, state.range(0));
        if (!r || r->size() != 500) state.SkipWithError("consulta falhou");
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

// The count is fixed because most of the work around each iteration is unmeasured setup, which the
// library would not see when choosing a count.
BENCHMARK(BM_InserirLinhasJob)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LacoApiC_TextoPronto)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LacoApiC_SerializandoJson)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_AtualizarLinhaJob_8Threads)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_ResumoJob_1M)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments are 0, 500,000 and 990,000 finished rows. The last leaves 10,000 pending, still
// more than the 500 that each query must return.
BENCHMARK(BM_ProximasPendentes_1M)->Arg(0)->Arg(kLinhasGrande / 2)->Arg(kLinhasGrande - 10'000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProximasPendentesAposLinha_1M)->Arg(kLinhasGrande / 2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
