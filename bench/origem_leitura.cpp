// Leitura em fluxo de um CSV grande de formandos (20 colunas, ";", valores entre
// aspas com ";" e quebras de linha) por lerBloco em blocos de 2.000 linhas, ao
// lado do DuckDB numa thread e do `.import` do sqlite3 sobre o mesmo arquivo.
// Tamanho: ROZIDUREVO_BENCH_MB (padrão 1024). Os arquivos ficam em /tmp.
// O DuckDB vem do npm (`make bench-pares`, bench/pares.hpp; sem ele, o par é pulado).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "formandos_csv.hpp"
#include "pares.hpp"
#include "origem/grade.hpp"

namespace {

namespace fs = std::filesystem;
using bench_formandos::arquivoFormandos;

// Wall-clock time of a shell command, so starting the shell and the program counts too. Any
// non-zero exit status gives -1, a value no real duration can take.
double segundosDe(const std::string& comando) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(comando.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

// Shared body of the two lerBloco benchmarks; latin1 picks the file. Rates use the size on disk,
// so for Windows-1252 they count source bytes, not the converted text.
void lerTudo(benchmark::State& state, bool latin1) {
    auto caminho = arquivoFormandos(latin1);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        ConfigOrigem c = configInicial(caminho, static_cast<std::int64_t>(bytes));
        c.delimitador = ";";
        auto grade = abrirOrigem(c);
        if (!grade) {
            state.SkipWithError(grade.error().mensagem.c_str());
            return;
        }
        std::size_t linhas = 0;
        auto t0 = std::chrono::steady_clock::now();
        // The loop has no bound of its own: i is the row offset (0, 2000, 4000...) and a failed or
        // empty block ends it. The clock starts after abrirOrigem, so MB_s and linhas_s leave the
        // opening out.
        for (std::size_t i = 0;; i += 2000) {
            auto bloco = (*grade)->lerBloco(i, 2000);
            if (!bloco || bloco->empty()) break;
            linhas += bloco->size();
            // front() is valid here because the empty block has already left the loop. Using the
            // first cell keeps the compiler from dropping the read.
            benchmark::DoNotOptimize(bloco->front().front().data());
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["MB_s"] = bytes / 1048576.0 / s;
        state.counters["linhas_s"] = static_cast<double>(linhas) / s;
        state.counters["linhas"] = static_cast<double>(linhas);
        (*grade)->fechar();
    }
    // ru_maxrss is in KiB on Linux and is the peak of the whole process so far, so it also
    // reflects benchmarks run earlier in the same process.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["pico_RSS_MB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void BM_LerBlocos_Utf8(benchmark::State& state) { lerTudo(state, false); }
void BM_LerBlocos_Windows1252(benchmark::State& state) { lerTudo(state, true); }

void BM_Par_DuckDB_1thread(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    fs::path script = fs::path(DIR_RAIZ) / "bench/node/duckdb_ler.mjs";
    if (!pares::temDuckDB()) {
        state.SkipWithError(pares::ausente("DuckDB").c_str());
        return;
    }
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        std::string saida = fs::temp_directory_path() / "rozidurevo_duckdb.json";
        double total = segundosDe("node " + script.string() + " " + caminho + " > " + saida);
        std::ifstream f(saida);
        std::string json((std::istreambuf_iterator<char>(f)), {});
        auto pos = json.find("\"segundos\":");
        // Prefers the time the script reports, which leaves out node's startup, and falls back to
        // the whole process. The 11 skips the key "segundos": with its quotes and colon; a value
        // of 2.5 for 1024 MiB gives 409.6 MB_s.
        double s = pos == std::string::npos ? total : std::strtod(json.c_str() + pos + 11, nullptr);
        state.counters["MB_s"] = bytes / 1048576.0 / s;
    }
}

void BM_Par_Sqlite3Import(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        // .separator must follow .mode csv, which resets the separator to a comma. The database
        // lives in memory, so the time covers parsing and inserting without writing a database
        // file.
        double s = segundosDe("sqlite3 :memory: '.mode csv' '.separator ;' '.import " + caminho +
                              " t' > /dev/null 2>&1");
        state.counters["MB_s"] = bytes / 1048576.0 / s;
    }
}

// Encoding conversion alone, with no CSV parsing: a reference for BM_LerBlocos_Windows1252 on the
// same file.
void BM_Par_IconvCp1252(benchmark::State& state) {
    auto caminho = arquivoFormandos(true);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        double s = segundosDe("iconv -f CP1252 -t UTF-8 " + caminho + " > /dev/null");
        state.counters["MB_s"] = bytes / 1048576.0 / s;
    }
}

}  // namespace

// One iteration is enough, since each pass reads the whole file.
BENCHMARK(BM_LerBlocos_Utf8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LerBlocos_Windows1252)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Par_DuckDB_1thread)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Par_Sqlite3Import)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Par_IconvCp1252)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
