#pragma once
// Chamadas POSIX usadas pelos comandos de arquivo: abertura só-leitura, leitura
// única e leitura até o fim com repetição em EINTR, e o texto de erro do sistema.
// Sem estado; seguro entre threads. Nenhuma função lança.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Descritor dono: fecha no destrutor.
class Descritor {
  public:
    Descritor() = default;
    explicit Descritor(int fd) : fd_(fd) {}
    Descritor(Descritor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descritor& operator=(Descritor&& o) noexcept;
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    ~Descritor();

    int fd() const { return fd_; }
    // Deixa de ser dono e devolve o descritor (para fechar checando o erro).
    int liberar() { return std::exchange(fd_, -1); }
    bool valido() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Código (fora da faixa do errno) de "não é um arquivo comum": pipe, soquete ou
// dispositivo, recusados antes de abrir.
inline constexpr int kErroNaoRegular = 0x10000;

// Descrição do erro do sistema para errno ("No such file or directory");
// kErroNaoRegular tem texto próprio.
std::string textoErroSistema(int erro);

// Abre só para leitura (O_CLOEXEC), repetindo em EINTR, apenas um arquivo
// comum ou uma pasta: o tipo é conferido antes de abrir e de novo no descritor aberto (sem
// bloqueio na abertura), então um FIFO sem escritor ou /dev/zero nunca prendem
// quem lê. Inválido em falha, com errno (kErroNaoRegular para os recusados).
Descritor abrirLeitura(const std::string& caminho);

// Um único pread de até `tamanho` bytes a partir de `posicao` (repete só EINTR).
// Devolve o número lido ou -1 com errno.
std::int64_t lerUmaVez(int fd, void* destino, std::size_t tamanho, std::uint64_t posicao);

// pread repetido até encher `tamanho` bytes ou chegar ao fim do arquivo.
// Devolve o total lido ou -1 com errno.
std::int64_t lerCheio(int fd, void* destino, std::size_t tamanho, std::uint64_t posicao);

// Identidade de um arquivo aberto: muda quando o arquivo é trocado ou reescrito.
struct IdentidadeArquivo {
    std::uint64_t dispositivo = 0;
    std::uint64_t inode = 0;
    std::uint64_t tamanho = 0;
    std::int64_t mtimeSeg = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const IdentidadeArquivo&) const = default;
};

IdentidadeArquivo identidadeDe(const struct stat& st);
