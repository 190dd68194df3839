#pragma once
// O CSV de formandos dos benchmarks de importação ("CPF;Nome completo;Email
// pessoal;Curso;Cidade"), com um CPF válido e distinto por linha.
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench_importacao {

// Os onze dígitos de um CPF válido e distinto para cada i < 10^9.
inline std::string cpfDe(std::int64_t i) {
    int d[11];
    std::int64_t base = 100000000 + (i * 7919) % 900000000;
    for (int k = 8; k >= 0; --k, base /= 10) d[k] = static_cast<int>(base % 10);
    for (int k = 9; k <= 10; ++k) {
        int soma = 0;
        for (int j = 0; j < k; ++j) soma += d[j] * (k + 1 - j);
        d[k] = soma * 10 % 11 % 10;
    }
    std::string cpf(11, '0');
    for (int k = 0; k < 11; ++k) cpf[static_cast<std::size_t>(k)] = static_cast<char>('0' + d[k]);
    return cpf;
}

inline void escreverCsv(const std::filesystem::path& arquivo, std::int64_t linhas) {
    std::ofstream f(arquivo, std::ios::binary);
    f << "CPF;Nome completo;Email pessoal;Curso;Cidade\n";
    for (std::int64_t i = 0; i < linhas; ++i)
        f << fmt::format("{};Formando {};f{}@exemplo.test;Administração;São Paulo\n", cpfDe(i), i, i);
}

}  // namespace bench_importacao
