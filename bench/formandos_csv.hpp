/*
 * Produces a large, repeatable CSV in the temporary folder and returns its path. The target size
 * comes from the environment and, with the encoding, forms the file name, so each combination is
 * generated once and reused by later calls. Lines are composed in UTF-8 from a fixed seed,
 * converted if requested, and written until the byte count reaches the target.
 */
#pragma once
// O CSV grande de formandos dos benchmarks de leitura (20 colunas, ";",
// valores entre aspas com ";" e quebras de linha), gerado uma vez em /tmp.
// Tamanho: ROZIDUREVO_BENCH_MB (padrão 1024).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench_formandos {

namespace fs = std::filesystem;

inline std::uint64_t megabytesAlvo() {
    const char* v = std::getenv("ROZIDUREVO_BENCH_MB");
    // Text that is not a number yields 0, and the file then contains only the header.
    return v ? std::strtoull(v, nullptr, 10) : 1024;
}

// Gera (uma vez) o arquivo; `latin1` grava os acentos em windows-1252.
inline std::string arquivoFormandos(bool latin1) {
    auto mb = megabytesAlvo();
    fs::path p = fs::temp_directory_path() /
                 ("rozidurevo_formandos_" + std::to_string(mb) + (latin1 ? "_cp1252" : "_utf8") + ".csv");
    // Only the name is checked, so after changing the generator the old file has to be deleted for
    // the change to take effect.
    if (fs::exists(p)) return p.string();
    const char* nomes[] = {"João", "Maria", "José", "Conceição", "Antônio", "Lúcia", "Sebastião",
                           "Inês", "Ângela", "Cláudio", "Fábio", "Márcia"};
    const char* sobrenomes[] = {"da Silva", "Gonçalves", "Araújo", "Simões", "Brandão",
                                "Conceição", "Magalhães", "Assunção", "Pereira"};
    const char* cursos[] = {"Administração", "Engenharia Elétrica", "Educação Física", "Música",
                            "Ciências Contábeis", "Psicologia"};
    auto converter = [&](std::string s) {
        if (!latin1) return s;
        std::string r;  // UTF-8 (só Latin-1 aqui) -> windows-1252
        for (std::size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0xC0 && i + 1 < s.size()) {
                // Joins the two UTF-8 bytes into one: for é, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
                // It holds only up to U+00FF, a limit that new texts must respect.
                r.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
                ++i;
            } else {
                r.push_back(static_cast<char>(c));
            }
        }
        return r;
    };
    // With a fixed seed both encodings get the same sequence of records, though the windows-1252
    // file needs more of them to reach the same size.
    std::mt19937_64 rng(42);
    std::ofstream out(p, std::ios::binary);
    std::string cab;
    for (int c = 1; c <= 20; ++c) cab += (c > 1 ? ";" : "") + std::string("coluna_") + std::to_string(c);
    out << cab << "\n";
    const std::uint64_t alvo = mb << 20;
    std::uint64_t escrito = cab.size() + 1;
    std::string linha;
    char tmp[64];
    for (std::uint64_t n = 0; escrito < alvo; ++n) {
        linha.clear();
        linha += nomes[rng() % 12];
        linha += ' ';
        linha += sobrenomes[rng() % 9];
        std::snprintf(tmp, sizeof tmp, ";%03llu.%03llu.%03llu-%02llu", (unsigned long long)(rng() % 1000),
                      (unsigned long long)(rng() % 1000), (unsigned long long)(rng() % 1000),
                      (unsigned long long)(rng() % 100));
        linha += tmp;
        std::snprintf(tmp, sizeof tmp, ";%02llu/%02llu/%04llu", (unsigned long long)(rng() % 28 + 1),
                      (unsigned long long)(rng() % 12 + 1), (unsigned long long)(1970 + rng() % 40));
        linha += tmp;
        std::snprintf(tmp, sizeof tmp, ";%llu.%03llu,%02llu", (unsigned long long)(rng() % 9 + 1),
                      (unsigned long long)(rng() % 1000), (unsigned long long)(rng() % 100));
        linha += tmp;
        linha += ';';
        linha += cursos[rng() % 6];
        linha += ";Turma 2026/";
        linha += std::to_string(rng() % 9 + 1);
        linha += ";rua das Acácias, 1";
        linha += std::to_string(rng() % 1000);
        linha += ";São Paulo;SP;01310-100;(11) 98765-4321;formando";
        linha += std::to_string(n);
        linha += "@exemplo.com.br";
        // The order decides ties: record 350 is a multiple of both 50 and 7 and gets the field
        // with the line break. Record 0 gets it too, so a quoted newline appears right after the
        // header.
        if (n % 50 == 0)
            linha += ";\"observação com ; e\numa quebra de linha\"";
        else if (n % 7 == 0)
            linha += ";\"Pago; parcela única\"";
        else
            linha += ";sem observações";
        // Closes the record at 20 fields, matching the header; a column added to one must be added
        // to the other.
        linha += ";ativo;12;1.500,00;325,50;nao;2026;fim\n";
        linha = converter(std::move(linha));
        out << linha;
        // Counted after conversion, so the target refers to bytes on disk. The last line is
        // written whole and may pass it slightly.
        escrito += linha.size();
    }
    return p.string();
}

}  // namespace bench_formandos
