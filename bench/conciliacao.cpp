// Conciliação: checagem (analisarConciliacao) e propagação de ids de um
// espaço com uma carga de referência e uma dependente de N linhas cada, para
// N e 2N no mesmo processo (o índice por forma normal deve deixar o tempo
// linear), ao lado da simples leitura dos payloads das duas cargas, que é o
// piso de qualquer checagem.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "conciliacao/ordem_cargas.hpp"

#include "pasta_temporaria.hpp"

namespace {

// Turmas com id gerado (registro_id) e formandos pendentes que apontam para elas.
struct Espaco {
    explicit Espaco(int n) : banco(pasta.arquivo()) {
        id = *criarConciliacao(banco, NovaConciliacao{"bench", std::nullopt, 1, std::nullopt, "producao"});
        referencia = *criarJob(banco, Json{{"destino", "turmas"}, {"tenant_id", 1}, {"status", "pronto"}});
        dependente = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"status", "pronto"}});
        std::vector<LinhaPreparada> turmas, formandos;
        for (int i = 0; i < n; ++i) {
            // The names differ on purpose from those in formandos: "Turma  Número 5", with two
            // spaces and capitals, against "turma número 5". They match only after normalization,
            // so an exact comparison would reconcile none.
            turmas.push_back({i + 2, fmt::format("codigo:t{}", i),
                              Json{{"codigo", fmt::format("T{}", i)}, {"nome_turma", fmt::format("Turma  Número {}", i)}},
                              StatusLinha::ok, std::nullopt, std::nullopt});
            formandos.push_back({i + 2, fmt::format("cpf:{:011}", i),
                                 Json{{"nome_completo", fmt::format("Formando {}", i)},
                                      {"turma", fmt::format("turma número {}", i)}},
                                 StatusLinha::pendente, std::nullopt, std::nullopt});
        }
        (void)inserirLinhasJob(banco, referencia, turmas);
        (void)inserirLinhasJob(banco, dependente, formandos);
        (void)banco.executarSql("UPDATE job_linhas SET registro_id = CAST(9007199254740993 + linha AS TEXT) "
                                "WHERE job_id = ?",
                                {referencia});
        (void)adicionarCarga(banco, id, referencia);
        (void)adicionarCarga(banco, id, dependente);
        (void)criarVinculo(banco, NovoVinculo{id, "turma", dependente, "turma", referencia, "nome_turma",
                                              "codigo_turma_id", true});
    }
    // Must stay before banco, whose constructor takes the path from it.
    PastaTemporaria pasta{"conciliacao"};
    Banco banco;
    std::int64_t id = 0, referencia = 0, dependente = 0;
};

void BM_LerPayloadsDasDuasCargas(benchmark::State& state) {
    Espaco e(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping reads whose results are not used.
        benchmark::DoNotOptimize(lerPayloadsValidos(e.banco, e.referencia));
        benchmark::DoNotOptimize(lerPayloadsValidos(e.banco, e.dependente));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void BM_AnalisarConciliacao(benchmark::State& state) {
    Espaco e(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto a = analisarConciliacao(e.banco, e.id);
        // Every formando points to an existing turma, so the only link must reconcile all N rows.
        // A fast but incomplete check fails here.
        if (!a || a->vinculos[0].conciliados != state.range(0)) state.SkipWithError("checagem errada");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void BM_PropagarIds(benchmark::State& state) {
    Espaco e(static_cast<int>(state.range(0)));
    const auto cargas = *lerCargas(e.banco, e.id);
    // Loads and links are read outside the timed loop. cargas[1] below is taken to be the
    // dependent load, the second one Espaco adds.
    const auto vinculos = *lerVinculos(e.banco, e.id);
    for (auto _ : state) {
        auto r = propagarIds(e.banco, cargas[1], vinculos);
        // Iterations repeat on the same database, and each must report N rows written, even with
        // the ids of the previous one in place.
        if (!r || r->escritos != state.range(0)) state.SkipWithError("propagação errada");
    }
    // Only the dependent rows are written, hence no factor of 2.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// With linear cost, the 100,000 case should take about twice as long as the 50,000 one.
BENCHMARK(BM_LerPayloadsDasDuasCargas)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalisarConciliacao)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropagarIds)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
