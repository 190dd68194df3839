// `rozidurevo-cli ler --saida csv` (o programa de verdade, saída em /dev/null)
// sobre o CSV grande de formandos, ao lado da leitura do núcleo por lerBloco e
// do DuckDB numa thread lendo todas as colunas do mesmo arquivo. Meta: a
// conversão a pelo menos 0,8× a leitura do núcleo e em no máximo 1,25× o
// tempo do DuckDB. Tamanho: ROZIDUREVO_BENCH_MB (padrão aqui: 200).
// O DuckDB vem do npm (`make bench-pares`, bench/pares.hpp; sem ele, o par é pulado).
//
// Numa máquina dividida com outros processos o relógio engana; por isso cada
// medida traz também o tempo de CPU (do laço de leitura no próprio processo;
// do processo filho inteiro para a CLI e o DuckDB, partida do node incluída), e
// o fim da execução imprime as razões das duas contas.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formandos_csv.hpp"
#include "pares.hpp"
#include "origem/grade.hpp"

namespace {

namespace fs = std::filesystem;
using bench_formandos::arquivoFormandos;

struct Tempo {
    double relogio = -1;  // segundos de parede
    double cpu = -1;      // segundos de CPU (usuário + sistema)
};

double segundos(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Roda `comando` no shell e mede o relógio e a CPU do filho (com os netos).
Tempo medirComando(const std::string& comando) {
    auto t0 = std::chrono::steady_clock::now();
    const pid_t filho = fork();
    if (filho == 0) {
        execl("/bin/sh", "sh", "-c", comando.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    if (filho < 0 || wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return {};
    auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), segundos(uso.ru_utime) + segundos(uso.ru_stime)};
}

double cpuDoProcesso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Tempo nucleo, cli, duckdb;

void contar(benchmark::State& state, double bytes, const Tempo& t) {
    state.counters["MB_s"] = bytes / 1048576.0 / t.relogio;
    state.counters["segundos"] = t.relogio;
    state.counters["MB_s_cpu"] = bytes / 1048576.0 / t.cpu;
    state.counters["cpu_s"] = t.cpu;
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
        const double c0 = cpuDoProcesso();
        for (std::size_t i = 0;; i += 2000) {
            auto bloco = (*grade)->lerBloco(i, 2000);
            if (!bloco || bloco->empty()) break;
            benchmark::DoNotOptimize(bloco->front().front().data());
        }
        nucleo = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                  cpuDoProcesso() - c0};
        contar(state, bytes, nucleo);
    }
}

void BM_Cli_LerSaidaCsv(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        cli = medirComando(std::string(ROZIDUREVO_CLI) + " ler '" + caminho +
                           "' --delimitador ';' --saida csv > /dev/null");
        if (cli.relogio < 0) {
            state.SkipWithError("rozidurevo-cli falhou");
            return;
        }
        contar(state, bytes, cli);
    }
}

void BM_Par_DuckDB_1thread(benchmark::State& state) {
    auto caminho = arquivoFormandos(false);
    fs::path script = fs::path(DIR_RAIZ) / "bench/node/duckdb_ler.mjs";
    if (!pares::temDuckDB()) {
        state.SkipWithError(pares::ausente("DuckDB").c_str());
        return;
    }
    const double bytes = static_cast<double>(fs::file_size(caminho));
    for (auto _ : state) {
        std::string saida = fs::temp_directory_path() / "rozidurevo_duckdb_cli.json";
        Tempo total = medirComando("node " + script.string() + " " + caminho + " > " + saida);
        if (total.relogio < 0) {
            state.SkipWithError("o DuckDB falhou");
            return;
        }
        std::ifstream f(saida);
        std::string json((std::istreambuf_iterator<char>(f)), {});
        auto pos = json.find("\"segundos\":");
        // Relógio: o que o próprio DuckDB leva na leitura; CPU: o processo node inteiro.
        duckdb = {pos == std::string::npos ? total.relogio : std::strtod(json.c_str() + pos + 11, nullptr),
                  total.cpu};
        contar(state, bytes, duckdb);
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
    // Metas: conversão >= 0,8x a leitura do núcleo; tempo da conversão <= 1,25x o do DuckDB.
    if (nucleo.relogio > 0 && cli.relogio > 0)
        std::printf("conversão / leitura do núcleo (taxa): %.2fx no relógio, %.2fx na CPU (meta >= 0,8x)\n",
                    nucleo.relogio / cli.relogio, nucleo.cpu / cli.cpu);
    if (duckdb.relogio > 0 && cli.relogio > 0)
        std::printf("tempo da conversão / tempo do DuckDB: %.2fx no relógio, %.2fx na CPU (meta <= 1,25x)\n",
                    cli.relogio / duckdb.relogio, cli.cpu / duckdb.cpu);
    return 0;
}
