#pragma once
// O servidor local de verdade para os benchmarks, pelo mesmo apoio dos testes:
// o binário vem de ROZIDUREVO_SERVIDOR ou fica ao lado do benchmark
// (build/bench/../src/rozidurevo-servidor).
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_apoio {
inline std::string caminhoServidor() {
    if (const char* c = std::getenv("ROZIDUREVO_SERVIDOR")) return c;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../src/rozidurevo-servidor").string();
}
}  // namespace bench_apoio
#define ROZIDUREVO_SERVIDOR bench_apoio::caminhoServidor()
#include "../tests/apoio/servidor_local.hpp"
