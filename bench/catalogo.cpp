// Custo de montar o catálogo embutido (tabelas, rótulos e sinônimos) e das
// consultas que a tela de destinos faz sobre ele.
#include <benchmark/benchmark.h>

#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"
#include "catalogo/planilha_modelo.hpp"

// Builds a new catalogue in every iteration, and destroying it is timed too, as cat goes out of
// scope inside the loop.
static void BM_MontarCatalogoEmbutido(benchmark::State& estado) {
    for (auto _ : estado) {
        auto cat = montarCatalogoEmbutido();
        benchmark::DoNotOptimize(cat);
    }
}
BENCHMARK(BM_MontarCatalogoEmbutido)->Unit(benchmark::kMillisecond);

static void BM_BuscarDestinos(benchmark::State& estado) {
    // Obtained before the loop, so building the catalogue does not weigh on the search time.
    const auto& cat = catalogoEmbutido();
    for (auto _ : estado) benchmark::DoNotOptimize(buscarDestinos(cat, "Patrimônio"));
}
BENCHMARK(BM_BuscarDestinos)->Unit(benchmark::kMicrosecond);

static void BM_AgruparDestinos(benchmark::State& estado) {
    const auto& cat = catalogoEmbutido();
    // Groups the full destination list, with no search applied first.
    for (auto _ : estado) benchmark::DoNotOptimize(agruparDestinos(cat.destinos));
}
BENCHMARK(BM_AgruparDestinos)->Unit(benchmark::kMicrosecond);

static void BM_GerarModeloFormandos(benchmark::State& estado) {
    // The lookup result is dereferenced directly, so "formandos" has to exist in the catalogue.
    const Destino& d = *acharDestino(catalogoEmbutido(), "formandos");
    for (auto _ : estado) benchmark::DoNotOptimize(gerarModelo(d));
}
BENCHMARK(BM_GerarModeloFormandos)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
