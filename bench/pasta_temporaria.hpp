#pragma once
// Pasta temporária de um benchmark, com o arquivo do banco local dentro;
// apagada com tudo o que tiver quando sai de escopo.
#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class PastaTemporaria {
public:
    explicit PastaTemporaria(const std::string& nome) {
        std::random_device rd;
        caminho_ = std::filesystem::temp_directory_path() / fmt::format("rozidurevo-bench-{}-{:08x}", nome, rd());
        std::filesystem::create_directories(caminho_);
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    std::filesystem::path arquivo() const { return caminho_ / "rozidurevo.db"; }

private:
    std::filesystem::path caminho_;
};
