// Custo por valor das regras de texto que rodam em cada célula de arquivos
// de milhões de linhas: dobra, caixa, aparas, comprimento UTF-16 e números.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

namespace {

// The sets are built on the first call and returned by reference. The benchmarks fetch theirs
// before the timed loop, so construction is not measured. The index is not checked: tipo must be
// 0, 1 or 2, matching the Arg values registered below.
const std::vector<std::string>& valores(int tipo) {
    static const std::vector<std::vector<std::string>> conjuntos{
        {"MARIA DA SILVA SANTOS", "Turma 2026 - Medicina", "maria.santos@exemplo.com.br",
         "11987654321", "Rua das Flores, 123", "Formatura"},
        {"JOÃO CONCEIÇÃO", "Ana Lúcia Gonçalves", "São Paulo", "Engenharia Elétrica",
         "Avenida Paulista, 1000", "Inês Araújo"},
        {"ΟΔΟΣ ΑΘΗΝΑΣ", "Москва", "İstanbul Şehir", "日本語テキスト", "Ελληνικά", "Việt Nam"},
    };
    return conjuntos[static_cast<std::size_t>(tipo)];
}

void BM_dobrar(benchmark::State& estado) {
    const auto& v = valores(static_cast<int>(estado.range(0)));
    std::size_t i = 0, bytes = 0;
    for (auto _ : estado) {
        const std::string& s = v[i++ % v.size()];
        // Without DoNotOptimize the unused result could let the compiler remove the call and time
        // an empty loop.
        benchmark::DoNotOptimize(dobrar(s));
        bytes += s.size();
    }
    // Throughput is based on the UTF-8 bytes of the input, not on characters: "São Paulo" has 9
    // characters and counts as 10 bytes.
    estado.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_dobrar)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"ascii0_latino1_outros2"});

void BM_minusculas(benchmark::State& estado) {
    const auto& v = valores(static_cast<int>(estado.range(0)));
    std::size_t i = 0;
    for (auto _ : estado) benchmark::DoNotOptimize(minusculas(v[i++ % v.size()]));
}
BENCHMARK(BM_minusculas)->Arg(0)->Arg(1)->Arg(2);

void BM_maiusculas(benchmark::State& estado) {
    const auto& v = valores(static_cast<int>(estado.range(0)));
    std::size_t i = 0;
    for (auto _ : estado) benchmark::DoNotOptimize(maiusculas(v[i++ % v.size()]));
}
BENCHMARK(BM_maiusculas)->Arg(0)->Arg(1)->Arg(2);

void BM_aparar(benchmark::State& estado) {
    // Covers ordinary spaces, the two-byte UTF-8 no-break space, a text with nothing to trim, and
    // tab with carriage return. After \xA0, a letter from A to F or a digit would be read as part
    // of the escape, so such a text would need a split literal.
    const std::vector<std::string> v{"  MARIA DA SILVA  ", "\xC2\xA0R$ 1.234,56\xC2\xA0",
                                     "sem espaço", "\t12345678901\r"};
    std::size_t i = 0;
    for (auto _ : estado) benchmark::DoNotOptimize(aparar(v[i++ % v.size()]));
}
BENCHMARK(BM_aparar);

void BM_comprimentoUtf16(benchmark::State& estado) {
    const auto& v = valores(static_cast<int>(estado.range(0)));
    std::size_t i = 0;
    for (auto _ : estado) benchmark::DoNotOptimize(comprimentoUtf16(v[i++ % v.size()]));
}
BENCHMARK(BM_comprimentoUtf16)->Arg(0)->Arg(1)->Arg(2);

void BM_textoDeNumero(benchmark::State& estado) {
    // The fixed seed gives the same 1,024 numbers in every run, and they are drawn before timing
    // starts.
    std::mt19937_64 gerador(1);
    std::vector<double> v;
    // Gives amounts from 0.00 to 99999.99 with at most two decimal places: 1234567 becomes
    // 12345.67.
    for (int i = 0; i < 1024; ++i) v.push_back(static_cast<double>(gerador() % 10000000) / 100.0);
    std::size_t i = 0;
    for (auto _ : estado) benchmark::DoNotOptimize(textoDeNumero(v[i++ % v.size()]));
}
BENCHMARK(BM_textoDeNumero);

}  // namespace

BENCHMARK_MAIN();
