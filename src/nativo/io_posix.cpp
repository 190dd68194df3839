/*
 * Wraps the POSIX calls for opening, reading and identifying files, and turns error codes into
 * user-facing text. Opening yields an owning descriptor, or an invalid one with the reason in
 * errno, which the caller should read before another call changes it. Reads take an explicit
 * position, so they neither use nor move the descriptor's file offset.
 */
#include "nativo/io_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Descritor& Descritor::operator=(Descritor&& o) noexcept {
    // On self-assignment, closing first would leave the object owning a descriptor number that is
    // already closed.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

Descritor::~Descritor() {
    if (fd_ >= 0) ::close(fd_);
}

std::string textoErroSistema(int erro) {
    // This code is not a system errno, so it is answered before the switch and never reaches
    // strerror_r.
    if (erro == kErroNaoRegular) return "não é um arquivo comum (pipe, soquete ou dispositivo)";
    // Os erros que um usuário encontra com arquivos, em português; os demais
    // ficam com o texto do sistema e o número, para quem for investigar.
    switch (erro) {
        case ENOENT: return "arquivo ou pasta não encontrado";
        case EACCES:
        case EPERM: return "permissão negada";
        case EISDIR: return "é uma pasta, não um arquivo";
        case ENOTDIR: return "uma parte do caminho não é uma pasta";
        case ENAMETOOLONG: return "nome de arquivo longo demais";
        case ELOOP: return "links simbólicos demais no caminho";
        case ENOSPC: return "sem espaço no disco";
        case EDQUOT: return "cota de disco esgotada";
        case EROFS: return "o disco é somente leitura";
        case EEXIST: return "o arquivo já existe";
        case EBUSY:
        case ETXTBSY: return "o arquivo está em uso";
        case EMFILE:
        case ENFILE: return "arquivos abertos demais";
        case EIO: return "erro de leitura ou gravação no disco";
        case ENOMEM: return "memória insuficiente";
        case EFBIG: return "arquivo grande demais";
        case EINVAL: return "operação inválida para este arquivo";
        case EPIPE: return "a saída foi fechada";
        case ENXIO:
        case ENODEV: return "dispositivo inexistente";
        case EAGAIN: return "recurso temporariamente indisponível";
        case ETIMEDOUT: return "tempo esgotado";
        case ESTALE: return "arquivo de rede não está mais disponível";
        default: break;
    }
    char buf[256];
    // strerror_r GNU devolve o ponteiro para o texto (que pode não ser buf).
    const char* texto = ::strerror_r(erro, buf, sizeof buf);
    return std::string("erro do sistema ") + std::to_string(erro) + (texto ? std::string(" (") + texto + ")" : "");
}

namespace {
// Arquivo comum; uma pasta também passa (abrir não prende, e a leitura falha com
// "Is a directory", como sempre).
bool aceitavel(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }
}  // namespace

// Checks the type by path first, so a pipe or device is not even opened, then again on the
// descriptor, because the path may point elsewhere by then.
Descritor abrirLeitura(const std::string& caminho) {
    struct stat st;
    if (::stat(caminho.c_str(), &st) != 0) return Descritor();
    if (!aceitavel(st)) {
        errno = kErroNaoRegular;
        return Descritor();
    }
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting for a writer if a FIFO took the path's place
        // after the first check.
        fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Descritor();
    // Trocado por outro tipo entre o stat e o open?
    if (::fstat(fd, &st) != 0 || !aceitavel(st)) {
        ::close(fd);
        // Set after close, which could itself overwrite errno.
        errno = kErroNaoRegular;
        return Descritor();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed only for the open; clearing it hands the caller an ordinary blocking
    // descriptor.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return Descritor(fd);
}

std::int64_t lerUmaVez(int fd, void* destino, std::size_t tamanho, std::uint64_t posicao) {
    ssize_t n;
    do {
        n = ::pread(fd, destino, tamanho, static_cast<off_t>(posicao));
    } while (n < 0 && errno == EINTR);
    return n;
}

// Short reads are continued from where they stopped: asking for 10 bytes when 6 remain returns 6,
// once a further read gives 0. An error discards the partial count and returns -1, though the
// buffer may already be partly written.
std::int64_t lerCheio(int fd, void* destino, std::size_t tamanho, std::uint64_t posicao) {
    auto* p = static_cast<unsigned char*>(destino);
    std::size_t total = 0;
    while (total < tamanho) {
        std::int64_t n = lerUmaVez(fd, p + total, tamanho - total, posicao + total);
        if (n < 0) return -1;
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(total);
}

// Seconds and nanoseconds are both kept, so two writes within the same second can still be told
// apart where the file system records that precision.
IdentidadeArquivo identidadeDe(const struct stat& st) {
    return IdentidadeArquivo{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}
