// `rozidurevo-cli ler --saida csv` (o programa de verdade, saída em /dev/null)
// sobre o CSV grande de formandos, ao lado da leitura do núcleo por lerBloco e
// do DuckDB numa thread lendo todas as colunas do mesmo arquivo. Meta: a
// conversão a pelo menos 0,8× a leitura do núcleo e em no máximo 1,25× o
// tempo do DuckDB. Tamanho: ROZIDUREVO_BENCH_MB (padrão aqui: 200).
// O DuckDB vem do npm: `cd bench/node && npm install` (sem ele, o par é pulado).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formandos_csv.hpp"
#include "origem/grade.hpp"

namespace {

namespace fs = std::filesystem;
using bench_formandos::arquivoFormandos;

double segundosDe(const std::string& comando) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(comando.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Nucleo_LerBlocos(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        ConfigOrigem c = configInicial(caminho, static_cast<std::int64_t>(bytes));
        c.delimitador = ";";
        auto grade = abrirOrigem(c);
        if (!grade) {
            state.SkipWithError(grade.error().mensagem.c_str());
            return;
        }
        auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0;; i += 2000) {
            auto bloco = (*grade)->lerBloco(i, 2000);
            if (!bloco || bloco->empty()) break;
            benchmark::DoNotOptimize(bloco->front().front().data());
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["MB_s"] = bytes / 1048576.0 / s;
        state.counters["segundos"] = s;
    }
}

void BM_Cli_LerSaidaCsv(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        double s = segundosDe(std::string(ROZIDUREVO_CLI) + " ler '" + caminho +
                              "' --delimitador ';' --saida csv > /dev/null");
        if (s < 0) {
            state.SkipWithError("rozidurevo-cli falhou");
            return;
        }
        state.counters["MB_s"] = bytes / 1048576.0 / s;
        state.counters["segundos"] = s;
    }
}

void BM_Par_DuckDB_1thread(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    fs::path script = fs::path(DIR_RAIZ) / "bench/node/duckdb_ler.mjs";
    if (!fs::exists(fs::path(DIR_RAIZ) / "bench/node/node_modules/@duckdb/node-api")) {
        state.SkipWithError("DuckDB ausente: cd bench/node && npm install");
        return;
    }
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        std::string saida = fs::temp_directory_path() / "rozidurevo_duckdb_cli.json";
        double total = segundosDe("node " + script.string() + " " + caminho + " > " + saida);
        std::ifstream f(saida);
        std::string json((std::istreambuf_iterator<char>(f)), {});
        auto pos = json.find("\"segundos\":");
        double s = pos == std::string::npos ? total : std::strtod(json.c_str() + pos + 11, nullptr);
        state.counters["MB_s"] = bytes / 1048576.0 / s;
        state.counters["segundos"] = s;
    }
}

}  // namespace

BENCHMARK(BM_Nucleo_LerBlocos)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Cli_LerSaidaCsv)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Par_DuckDB_1thread)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    setenv("ROZIDUREVO_BENCH_MB", "200", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
