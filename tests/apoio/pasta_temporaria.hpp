#pragma once
// A pasta temporária dos testes: nova (mkdtemp, nome único mesmo entre
// processos e testes em paralelo) na pasta temporária do sistema, apagada com
// tudo o que tiver no destrutor, mesmo sem permissão de escrita na raiz
// (testes que a tiram).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

class PastaTemporaria {
public:
    // `prefixo` começa o nome da pasta (para achar o que sobrou de um teste).
    explicit PastaTemporaria(std::string_view prefixo = "rozidurevo-teste") {
        std::string modelo = (std::filesystem::temp_directory_path() / (std::string(prefixo) + "-XXXXXX")).string();
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou: " + modelo);
        raiz_ = modelo;
    }
    ~PastaTemporaria() {
        if (raiz_.empty()) return;
        std::error_code e;
        std::filesystem::permissions(raiz_, std::filesystem::perms::owner_all, e);
        std::filesystem::remove_all(raiz_, e);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    const std::filesystem::path& caminho() const { return raiz_; }
    // O caminho de `nome` dentro da pasta (sem criar nada).
    std::string caminho(std::string_view nome) const { return (raiz_ / nome).string(); }
    std::string operator/(std::string_view nome) const { return caminho(nome); }

    // Grava `conteudo` (bytes exatos) em `nome`; devolve o caminho.
    std::string escrever(std::string_view nome, std::string_view conteudo) const {
        std::string c = caminho(nome);
        std::ofstream(c, std::ios::binary).write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
        return c;
    }

    // Arquivo esparso do tamanho dado (sem ocupar disco nem tempo).
    std::string esparso(std::string_view nome, std::uint64_t tamanho) const {
        std::string c = caminho(nome);
        int fd = ::open(c.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(tamanho)) != 0) throw std::runtime_error("ftruncate falhou");
        ::close(fd);
        return c;
    }

private:
    std::filesystem::path raiz_;
};
