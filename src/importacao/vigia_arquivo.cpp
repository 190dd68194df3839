/*
 * Records a file's size and modification time on construction and compares them with fresh values
 * on each check. It reads metadata only, so a check costs the same whatever the file's size.
 */
#include "importacao/vigia_arquivo.hpp"

#include <filesystem>

#include <fmt/format.h>

namespace fs = std::filesystem;

VigiaArquivo::VigiaArquivo(std::string caminho) : caminho_(std::move(caminho)) {
    if (!caminho_.empty()) inicio_ = marcar(caminho_);
}

std::optional<VigiaArquivo::Marca> VigiaArquivo::marcar(const std::string& caminho) {
    // The error_code overloads report a failure without throwing, and it becomes an empty mark.
    std::error_code erro;
    auto tamanho = fs::file_size(caminho, erro);
    if (erro) return std::nullopt;
    auto modificado = fs::last_write_time(caminho, erro);
    if (erro) return std::nullopt;
    return Marca{tamanho, std::chrono::duration_cast<std::chrono::nanoseconds>(modificado.time_since_epoch()).count()};
}

Resultado<void> VigiaArquivo::conferir() const {
    // Without a starting mark there is nothing to compare, so the check passes, also when the file
    // could not be read on construction.
    if (caminho_.empty() || !inicio_) return {};
    const std::string nome = fs::path(caminho_).filename().string();
    auto agora = marcar(caminho_);
    if (!agora)
        return falha(fmt::format("O arquivo {} não está mais disponível (foi apagado, movido ou ficou "
                                 "inacessível durante a leitura).",
                                 nome));
    if (agora->tamanho != inicio_->tamanho || agora->modificado != inicio_->modificado)
        return falha(fmt::format("O arquivo {} foi alterado durante a leitura. Abra-o de novo e refaça "
                                 "a operação.",
                                 nome));
    return {};
}
