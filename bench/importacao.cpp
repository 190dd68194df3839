// Simulação e preparação de um arquivo grande de formandos (20 campos
// mapeados com as cadeias padrão: CPF, datas, valores, e-mails, telefones,
// textos), cada uma ao lado do seu par na mesma execução:
// - simularImportacao (linhas/s e pico de memória) x DuckDB numa thread
//   rodando uma limpeza equivalente (trim/lower, só dígitos em CPF e telefone,
//   strptime nas datas, valores com vírgula decimal) sobre o mesmo arquivo;
// - prepararJob x um laço simples da API C do SQLite gravando os mesmos
//   payloads preparados na mesma tabela, numa transação, 200 linhas por instrução.
// Linhas: ROZIDUREVO_BENCH_LINHAS (padrão 1.000.000). Arquivos em /tmp.
// Escala (linhas/s e pico de memória de simular e preparar em cada tamanho):
//   for n in 10000 100000 1000000; do
//     ROZIDUREVO_BENCH_LINHAS=$n build/bench/bench_importacao --benchmark_filter='Simular|PrepararJob'; done
// O DuckDB vem do npm (`make bench-pares`, bench/pares.hpp; sem ele, o par é pulado).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "pares.hpp"
#include "armazenamento/banco.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/preparacao_job.hpp"
#include "importacao/simulacao.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

namespace fs = std::filesystem;

// Times import simulation and job preparation over one generated CSV, and runs a DuckDB script or
// a plain SQLite insert loop on the same data for comparison. The row count comes from the
// environment, 1000000 when unset, and is part of the file name; whichever benchmark first needs
// the file creates it and the rest reuse it. The column table and the row writer are tied by
// position, and the mappings follow the table, so a column change must reach both. Simulation and
// preparation start their clock after the file is open, then repeat the work in a child process to
// measure peak memory.
std::int64_t linhasAlvo() {
    const char* v = std::getenv("ROZIDUREVO_BENCH_LINHAS");
    return v ? std::strtoll(v, nullptr, 10) : 1000000;
}

// Colunas do arquivo e o campo de formandos que cada uma alimenta.
const std::vector<std::pair<std::string, std::string>> kColunas{
    {"CPF", "cpf"},
    {"Nome", "nome_completo"},
    {"E-mail", "email_pessoal"},
    {"Celular", "telefone"},
    {"Nascimento", "data_nascimento"},
    {"Curso", "curso"},
    {"Matrícula", "matricula"},
    {"Endereço", "endereco"},
    {"Cidade", "cidade"},
    {"UF", "estado"},
    {"CEP", "cep"},
    {"Pai", "nome_pai"},
    {"Mãe", "nome_mae"},
    {"Tel. responsável", "telefone_responsavel"},
    {"E-mail 2", "email_secundario"},
    {"Desistência", "data_desistencia"},
    {"Peso", "peso_kg"},
    {"Manga", "beca_manga_cm"},
    {"Altura", "altura_cm"},
    {"Turma", "codigo_turma_id"},
};

// Takes the low nine decimal digits of base, then computes each check digit from all the digits
// before it, so the second sum includes the first check digit. For 100000000 the first sum is 10,
// and 10 * 10 % 11 gives 1; the second is 11 + 2 = 13, and 130 % 11 gives 9, so the result is
// 100.000.000-19. The final % 10 turns a remainder of 10 into 0.
std::string cpfValido(std::uint64_t base) {
    int d[11];
    for (int i = 8; i >= 0; --i, base /= 10) d[i] = static_cast<int>(base % 10);
    for (int k = 9; k <= 10; ++k) {
        int soma = 0;
        for (int i = 0; i < k; ++i) soma += d[i] * (k + 1 - i);
        d[k] = soma * 10 % 11 % 10;
    }
    return fmt::format("{}{}{}.{}{}{}.{}{}{}-{}{}", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10]);
}

std::string arquivo() {
    const auto n = linhasAlvo();
    fs::path p = fs::temp_directory_path() / fmt::format("rozidurevo_importacao_{}.csv", n);
    // An existing file is reused as it stands, so after a change to the generator or the columns
    // the old file must be deleted for the change to take effect.
    if (fs::exists(p)) return p.string();
    const char* nomes[] = {"João", "Maria", "José", "Conceição", "Antônio", "Lúcia", "Sebastião", "Inês"};
    const char* sobrenomes[] = {"da Silva", "Gonçalves", "Araújo", "Simões", "Brandão", "Magalhães"};
    const char* cidades[] = {"São Paulo", "Santos", "Campinas", "Belo Horizonte", "Curitiba"};
    std::mt19937_64 rng(7);
    // Writes under a .tmp name and renames only after closing, so an interrupted run leaves no
    // partial file that the check above would accept.
    std::ofstream out(p.string() + ".tmp", std::ios::binary);
    for (std::size_t i = 0; i < kColunas.size(); ++i) out << (i ? ";" : "") << kColunas[i].first;
    out << '\n';
    for (std::int64_t i = 0; i < n; ++i) {
        // One random number feeds the whole row, with shifts and remainders choosing the fields.
        // Days stop at 28 so the date exists in every month, and Desistência is filled only when r
        // % 10 is 0.
        auto r = rng();
        std::string nome = fmt::format("{} {}", nomes[r % 8], sobrenomes[(r >> 8) % 6]);
        // Steps of 7 give each row a distinct nine-digit base: row 1 uses 100000007, and one
        // million rows end at 106999993. The spaces around the name leave something to trim.
        out << cpfValido(100000000 + static_cast<std::uint64_t>(i) * 7) << ';' << ' ' << nome << ' ' << ';'
            << fmt::format("Pessoa.{}@Exemplo.com.br", i) << ';'
            << fmt::format("(11) 9{:04}-{:04}", r % 10000, (r >> 16) % 10000) << ';'
            << fmt::format("{:02}/{:02}/{}", 1 + r % 28, 1 + (r >> 5) % 12, 1970 + (r >> 9) % 35) << ';'
            << "Administração;" << fmt::format("M{:07}", i) << ';'
            << fmt::format("Rua das Flores, {}", r % 2000) << ';' << cidades[(r >> 12) % 5] << ";SP;"
            << fmt::format("{:05}-{:03}", (r >> 20) % 100000, (r >> 40) % 1000) << ';' << "José " << sobrenomes[r % 6]
            << ';' << "Maria " << sobrenomes[(r >> 3) % 6] << ';'
            << fmt::format("(21) 3{:03}-{:04}", r % 1000, (r >> 22) % 10000) << ';'
            << fmt::format("outra{}@gmail.com", i) << ';' << (r % 10 == 0 ? "15/03/2025" : "") << ';'
            << fmt::format("{},{}", 50 + r % 60, r % 10) << ';' << fmt::format("R$ {},50", 50 + r % 20) << ';'
            << 150 + r % 50 << ';' << 1 + r % 40 << '\n';
    }
    out.close();
    fs::rename(p.string() + ".tmp", p);
    return p.string();
}

// Maps column i to the field named in kColunas[i], with that field's default transformations. Each
// name must exist in the destination, because the lookup result is dereferenced directly. The
// context holds a pointer to the catalogue's destination, not a copy.
ContextoProcessamento contextoFormandos(const GradeOrigem& grade) {
    const Destino& d = *acharDestino(catalogoEmbutido(), "formandos");
    ContextoProcessamento c;
    c.destino = &d;
    c.cabecalhos = grade.cabecalhos();
    for (std::size_t i = 0; i < kColunas.size(); ++i) {
        Mapeamento m;
        m.campo = kColunas[i].second;
        m.origem = OrigemValor::coluna(static_cast<std::int64_t>(i));
        m.transformacoes = tratativasPadrao(*acharCampo(d, m.campo));
        c.config.mapeamentos.push_back(std::move(m));
    }
    return c;
}

std::unique_ptr<GradeOrigem> abrir(const std::string& caminho) {
    auto g = abrirOrigem(configInicial(caminho, static_cast<std::int64_t>(fs::file_size(caminho))));
    if (!g) throw std::runtime_error(g.error().mensagem);
    return std::move(*g);
}

double segundosDe(const std::string& comando) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(comando.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Pico de memória de um processo filho que roda `f` (o pai não conta a própria memória).
template <class F>
double picoEmFilhoMB(F&& f) {
    pid_t filho = fork();
    if (filho == 0) {
        f();
        // _exit skips the exit handlers and stdio flushing inherited from the parent, which could
        // otherwise print its buffered output twice.
        _exit(0);
    }
    int status = 0;
    rusage uso{};
    // wait4 returns the usage of this child alone, so children from earlier benchmarks do not mix
    // in. Linux gives ru_maxrss in kilobytes: 512000 becomes 500 MB.
    wait4(filho, &status, 0, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void BM_SimularImportacao(benchmark::State& state) {
    const auto caminho = arquivo();
    for (auto _ : state) {
        auto grade = abrir(caminho);
        auto ctx = contextoFormandos(*grade);
        auto t0 = std::chrono::steady_clock::now();
        auto s = simularImportacao(*grade, ctx);
        double seg = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!s) {
            state.SkipWithError(s.error().mensagem.c_str());
            return;
        }
        state.counters["linhas_s"] = static_cast<double>(s->total) / seg;
        state.counters["validas"] = static_cast<double>(s->validas);
        state.counters["com_erro"] = static_cast<double>(s->comErro);
    }
    state.counters["pico_MB"] = picoEmFilhoMB([&] {
        auto grade = abrir(caminho);
        auto ctx = contextoFormandos(*grade);
        (void)simularImportacao(*grade, ctx);
    });
}

void BM_Par_DuckDB_Limpeza_1thread(benchmark::State& state) {
    const auto caminho = arquivo();
    fs::path script = fs::path(DIR_RAIZ) / "bench/node/duckdb_limpar.mjs";
    if (!pares::temDuckDB()) {
        state.SkipWithError(pares::ausente("DuckDB").c_str());
        return;
    }
    for (auto _ : state) {
        std::string saida = fs::temp_directory_path() / "rozidurevo_duckdb_limpar.json";
        double total = segundosDe("node " + script.string() + " " + caminho + " > " + saida);
        std::ifstream f(saida);
        std::string json((std::istreambuf_iterator<char>(f)), {});
        auto pos = json.find("\"segundos\":");
        // The key with its quotes and colon is 11 characters long, so the number starts at pos +
        // 11. Without the key, the wall time of the whole command is used, including node's
        // start-up.
        double s = pos == std::string::npos ? total : std::strtod(json.c_str() + pos + 11, nullptr);
        state.counters["linhas_s"] = static_cast<double>(linhasAlvo()) / s;
    }
}

// prepararJob num banco novo em /tmp.
void BM_PrepararJob(benchmark::State& state) {
    const auto caminho = arquivo();
    for (auto _ : state) {
        fs::path pasta = fs::temp_directory_path() / "rozidurevo_bench_preparar";
        fs::remove_all(pasta);
        Banco banco(pasta / "rozidurevo.db");
        auto grade = abrir(caminho);
        auto ctx = contextoFormandos(*grade);
        DadosJob dados;
        dados.destino = "formandos";
        dados.tenantId = 1;
        auto t0 = std::chrono::steady_clock::now();
        auto r = prepararJob(banco, *grade, ctx, dados);
        double seg = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r) {
            state.SkipWithError(r.error().mensagem.c_str());
            return;
        }
        state.counters["linhas_s"] = static_cast<double>(r->total) / seg;
    }
    // The loop's database is already closed here, and the child opens its own in a separate
    // folder: an SQLite connection must not be carried across a fork.
    state.counters["pico_MB"] = picoEmFilhoMB([&] {
        fs::path pasta = fs::temp_directory_path() / "rozidurevo_bench_preparar_pico";
        fs::remove_all(pasta);
        Banco banco(pasta / "rozidurevo.db");
        auto grade = abrir(caminho);
        auto ctx = contextoFormandos(*grade);
        DadosJob dados;
        dados.destino = "formandos";
        dados.tenantId = 1;
        (void)prepararJob(banco, *grade, ctx, dados);
    });
    fs::remove_all(fs::temp_directory_path() / "rozidurevo_bench_preparar_pico");
}

// O par: os mesmos payloads (preparados antes, fora do tempo) gravados pela
// API C do SQLite em job_linhas, numa transação, 200 linhas por instrução.
void BM_Par_SqliteLaco200(benchmark::State& state) {
    const auto caminho = arquivo();
    // Payloads prontos, como texto, preparados uma vez.
    std::vector<std::pair<std::string, std::string>> prontas;  // (chave, payload)
    {
        auto grade = abrir(caminho);
        auto ctx = contextoFormandos(*grade);
        PreparadorLinhas p(ctx);
        // Reads 2000 rows at a time until a block is empty or fails; i + k is the zero-based row
        // index, so the second block starts at 2000.
        for (std::size_t i = 0;; i += 2000) {
            auto bloco = grade->lerBloco(i, 2000);
            if (!bloco || bloco->empty()) break;
            for (std::size_t k = 0; k < bloco->size(); ++k) {
                auto r = p.processar((*bloco)[k], static_cast<std::int64_t>(i + k));
                prontas.emplace_back(r.chaveDedupe.value_or(""), r.payload.dump());
            }
        }
    }
    for (auto _ : state) {
        fs::path pasta = fs::temp_directory_path() / "rozidurevo_bench_laco";
        fs::remove_all(pasta);
        { Banco criar(pasta / "rozidurevo.db"); (void)criarJob(criar, Json{{"destino", "formandos"}, {"tenant_id", 1}}); }
        sqlite3* db = nullptr;
        sqlite3_open((pasta / "rozidurevo.db").c_str(), &db);
        // synchronous and foreign_keys apply per connection, so they are set here, and before
        // BEGIN because foreign_keys cannot change inside a transaction.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", nullptr, nullptr,
                     nullptr);
        auto t0 = std::chrono::steady_clock::now();
        std::string sql = "INSERT OR REPLACE INTO job_linhas (job_id, linha, chave_dedupe, payload_json, status, erro, "
                          "estagio, atualizado_em) VALUES ";
        // Builds 200 groups of eight placeholders, 1600 parameters in all; only the first group
        // goes without a leading comma.
        for (int i = 0; i < 200; ++i) sql += i ? ", (?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?)";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Only full groups fit the fixed statement: 10050 rows give 10000, the last 50 are not
        // written, and the rate below uses the same reduced count.
        const std::size_t inteiros = prontas.size() / 200 * 200;
        for (std::size_t base = 0; base < inteiros; base += 200) {
            for (int k = 0; k < 200; ++k) {
                const auto& [chave, payload] = prontas[base + k];
                // SQLite parameters count from 1, so row k = 1 of a group fills parameters 9 to
                // 16.
                int c = k * 8;
                // Relies on the job created above being the first in a new database and so having
                // id 1.
                sqlite3_bind_int64(st, c + 1, 1);
                sqlite3_bind_int64(st, c + 2, static_cast<sqlite3_int64>(base + k + 2));
                // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because
                // prontas is not modified while the statement is in use.
                sqlite3_bind_text(st, c + 3, chave.c_str(), static_cast<int>(chave.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, c + 4, payload.c_str(), static_cast<int>(payload.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, c + 5, "pendente", -1, SQLITE_STATIC);
                sqlite3_bind_null(st, c + 6);
                sqlite3_bind_null(st, c + 7);
                sqlite3_bind_text(st, c + 8, "2026-01-01T00:00:00.000Z", -1, SQLITE_STATIC);
            }
            sqlite3_step(st);
            // A statement must be reset before it can be bound again. Old bindings survive the
            // reset, but the next group overwrites all 1600.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        double seg = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The statement goes first, as sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        sqlite3_finalize(st);
        sqlite3_close(db);
        state.counters["linhas_s"] = static_cast<double>(inteiros) / seg;
    }
}

}  // namespace

// One iteration already covers the whole file, and registering each import benchmark next to its
// counterpart puts the two together in the report.
BENCHMARK(BM_SimularImportacao)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Par_DuckDB_Limpeza_1thread)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PrepararJob)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Par_SqliteLaco200)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
