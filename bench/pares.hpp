#pragma once
// Onde estão os pares npm dos benchmarks: o DuckDB (pacotes de bench/node) e o
// SheetJS (pacote "xlsx" de bench/). Com ROZIDUREVO_BENCH_PARES=DIR, só em DIR
// (`make bench-pares` instala ali, a partir dos lockfiles: DIR/node_modules e
// DIR/node/node_modules), e a árvore pode ser só de leitura; sem ela, em
// bench/ da própria árvore. Os scripts .js/.mjs de bench/ leem a mesma
// variável (herdada pelo node) e acham o pacote no mesmo lugar que aqui.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pares {

// A pasta que faz as vezes de bench/: a de ROZIDUREVO_BENCH_PARES ou a da árvore.
inline std::filesystem::path pasta() {
    if (const char* p = std::getenv("ROZIDUREVO_BENCH_PARES"); p && *p) return p;
    return std::filesystem::path(DIR_RAIZ) / "bench";
}

inline bool temDuckDB() { return std::filesystem::exists(pasta() / "node/node_modules/@duckdb/node-api"); }
inline bool temSheetJS() { return std::filesystem::exists(pasta() / "node_modules/xlsx"); }

// O texto de quando o par falta, com o que fazer.
inline std::string ausente(const std::string& par) {
    return par + " ausente em " + pasta().string() +
           ": make bench-pares e ROZIDUREVO_BENCH_PARES=DIR (o make bench já passa a pasta)";
}

}  // namespace pares
