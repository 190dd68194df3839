/*
 * Makes a file and its missing folders exist for the owner alone: on POSIX systems it creates
 * folders, then the file, then strips wider permissions, stopping at the first error; on Windows
 * it only creates the folders.
 */
#include "nativo/arquivo_privado.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string causa(int erro) { return std::generic_category().message(erro); }

#if !defined(_WIN32)
// Tira as permissões de grupo e de outros de um arquivo que exista.
Resultado<void> restringir(const fs::path& arquivo) {
    struct stat st {};
    if (::stat(arquivo.c_str(), &st) != 0) {
        // The companion files may not exist, so absence counts as success.
        if (errno == ENOENT) return {};
        return falha(arquivo.string() + ": " + causa(errno));
    }
    // Clears group and other bits only when some are set: 0644 becomes 0600.
    if ((st.st_mode & 077) != 0 && ::chmod(arquivo.c_str(), st.st_mode & 0700) != 0)
        return falha(arquivo.string() + ": " + causa(errno));
    return {};
}
#endif

}  // namespace

Resultado<void> prepararArquivoPrivado(const fs::path& arquivo) {
    fs::path pasta = arquivo.parent_path();
#if defined(_WIN32)
    std::error_code ec;
    if (!pasta.empty()) fs::create_directories(pasta, ec);
    if (ec) return falha(pasta.string() + ": " + ec.message());
    return {};
#else
    if (!pasta.empty()) {
        // Da raiz para o fim, cada parte que falta nasce 0700.
        fs::path parcial;
        for (const auto& parte : pasta) {
            parcial /= parte;
            if (::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST)
                return falha(parcial.string() + ": " + causa(errno));
        }
        // mkdir also reports EEXIST when a regular file holds the name, so the final path is
        // checked here.
        if (!fs::is_directory(pasta)) return falha(pasta.string() + ": " + causa(ENOTDIR));
    }
    // Without O_TRUNC existing contents survive. Must run before SQLite opens the file in this
    // process, since closing this descriptor would drop its POSIX locks.
    int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return falha(arquivo.string() + ": " + causa(errno));
    ::close(fd);
    for (const char* sufixo : {"", "-wal", "-shm", "-journal"}) {
        fs::path a = arquivo;
        a += sufixo;
        if (auto r = restringir(a); !r) return r;
    }
    return {};
#endif
}
