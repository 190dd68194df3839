// Pico de memória e linhas por segundo do `rozidurevo-cli importar` inteiro
// (ler, simular, preparar, consultar existentes, enviar) de um CSV de
// formandos com 20.000, 200.000 e 1.000.000 de linhas, contra o servidor
// local de verdade. Metas: o pico a 200.000 linhas no máximo 20 MB acima do
// de 20.000, e abaixo de 80 MB a 1.000.000 (memória que não cresce com o
// número de linhas). O pico é o do processo da CLI (wait4), não o deste.
// O servidor vem de ROZIDUREVO_SERVIDOR ou de ../src/rozidurevo-servidor.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formandos_importacao.hpp"
#include "servidor_local_bench.hpp"

namespace {

using bench_importacao::escreverCsv;

void BM_ImportarPicoMemoria(benchmark::State& state) {
    const std::int64_t linhas = state.range(0);
    for (auto _ : state) {
        teste::ServidorLocal servidor;
        const auto csv = servidor.pasta() / "formandos.csv";
        escreverCsv(csv, linhas);
        const auto dados = servidor.pasta() / "local";
        const std::vector<std::string> ambiente{"ROZIDUREVO_API_URL=" + servidor.url(),
                                                "ROZIDUREVO_DADOS=" + dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
                                                "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8"};
        const auto inicio = std::chrono::steady_clock::now();
        auto r = apoio_teste::rodarProcesso(
            {ROZIDUREVO_CLI, "importar", "formandos", csv.string(), "--turma", "1", "--email", teste::emailDemo},
            {.entrada = std::string(teste::senhaDemo) + "\n",
             .ambiente = ambiente,
             .saida = apoio_teste::DestinoSaida::Descartar,
             .erros = apoio_teste::DestinoSaida::Capturar,
             .prazo = std::chrono::minutes(20)});
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        if (r.codigo != 0) {
            state.SkipWithError(fmt::format("importar saiu com {}: {}", r.codigo, r.err.substr(0, 400)).c_str());
            return;
        }
        state.counters["pico_MB"] = static_cast<double>(r.picoKb) / 1024.0;
        state.counters["linhas_s"] = static_cast<double>(linhas) / s;
        std::fprintf(stderr, "importar %lld linhas: pico %.1f MB, %.1f s\n", static_cast<long long>(linhas),
                     static_cast<double>(r.picoKb) / 1024.0, s);
    }
}

}  // namespace

BENCHMARK(BM_ImportarPicoMemoria)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
