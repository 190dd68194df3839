/*
 * Gives a test its own uniquely named directory under the system temp path and fills it with files
 * whose full paths are handed to the code under test. The object must outlive every use of those
 * paths.
 */
#pragma once
// Pasta temporária por teste (apagada no destrutor) e escrita de arquivos nela.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

class PastaTemporaria {
  public:
    PastaTemporaria() {
        std::string modelo =
            (std::filesystem::temp_directory_path() / "rozidurevo-nativo-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so raiz_ can be taken from modelo only after
        // the call succeeds.
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
        raiz_ = modelo;
    }
    ~PastaTemporaria() {
        std::error_code e;
        // The error_code overload reports failure without throwing, as a destructor must not throw
        // here.
        std::filesystem::remove_all(raiz_, e);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    std::string caminho(std::string_view nome) const { return (raiz_ / nome).string(); }

    std::string escrever(std::string_view nome, std::string_view conteudo) const {
        std::string c = caminho(nome);
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written out before the path is returned.
        std::ofstream(c, std::ios::binary)
            .write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
        return c;
    }

    // Arquivo esparso do tamanho dado (sem ocupar disco nem tempo).
    std::string esparso(std::string_view nome, std::uint64_t tamanho) const {
        std::string c = caminho(nome);
        int fd = ::open(c.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(tamanho)) != 0)
            throw std::runtime_error("ftruncate falhou");
        ::close(fd);
        return c;
    }

  private:
    std::filesystem::path raiz_;
};
