// arquivo_salvar_bytes: gravação por um temporário na mesma pasta e rename,
// recusando bancos SQLite e, quando pedido, arquivos que já existem.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include "nativo/arquivos.hpp"
#include "nativo/io_posix.hpp"

namespace {

std::unexpected<Erro> falhaSalvar(int erro) { return falha("Falha ao salvar: " + textoErroSistema(erro)); }

namespace fs = std::filesystem;

constexpr std::string_view kCompanheiros[] = {"-wal", "-shm", "-journal"};

std::mutex protegidosMutex;
std::vector<fs::path> protegidos;  // protegido por protegidosMutex

fs::path normalizado(const fs::path& p) {
    std::error_code ec;
    auto r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

bool mesmoArquivo(const std::string& a, const struct stat& sa, const fs::path& b) {
    struct stat sb;
    if (::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    return normalizado(a) == normalizado(b);
}

// O caminho é um banco marcado (ou companheiro dele), pelo nome ou pelo arquivo.
bool ehBancoProtegido(const std::string& caminho, bool existe, const struct stat& atual) {
    std::lock_guard trava(protegidosMutex);
    for (const auto& banco : protegidos) {
        std::vector<fs::path> alvos{banco};
        for (auto sufixo : kCompanheiros) alvos.push_back(fs::path(banco.string() + std::string(sufixo)));
        for (const auto& alvo : alvos) {
            if (existe ? mesmoArquivo(caminho, atual, alvo) : normalizado(caminho) == normalizado(alvo)) return true;
        }
    }
    return false;
}

// O arquivo começa com o cabeçalho de um banco SQLite ("SQLite format 3\0").
bool ehBancoSqlite(const std::string& caminho) {
    Descritor fd = abrirLeitura(caminho);
    if (!fd.valido()) return false;
    char cabecalho[16];
    return lerUmaVez(fd.fd(), cabecalho, sizeof cabecalho, 0) == 16 &&
           std::memcmp(cabecalho, "SQLite format 3", 16) == 0;
}

// O caminho é um banco SQLite ou um arquivo companheiro dele (-wal, -shm,
// -journal), exista o companheiro ou não.
bool ehArquivoDeBanco(const std::string& caminho) {
    if (ehBancoSqlite(caminho)) return true;
    for (std::string_view sufixo : kCompanheiros)
        if (caminho.ends_with(sufixo) && ehBancoSqlite(caminho.substr(0, caminho.size() - sufixo.size())))
            return true;
    return false;
}

// Cria, com O_EXCL, um temporário oculto ao lado do destino.
int criarTemporario(const std::filesystem::path& destino, std::string& nome) {
    std::random_device semente;
    std::mt19937_64 sorteio((std::uint64_t{semente()} << 32) | semente());
    const auto pasta = destino.parent_path();
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        nome = (pasta / fmt::format(".{}.{:012x}.tmp", destino.filename().string(), sorteio() & 0xFFFFFFFFFFFF))
                   .string();
        int fd;
        do {
            fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool escreverTudo(int fd, std::span<const unsigned char> conteudo) {
    std::size_t escritos = 0;
    while (escritos < conteudo.size()) {
        ssize_t n = ::write(fd, conteudo.data() + escritos, conteudo.size() - escritos);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        escritos += static_cast<std::size_t>(n);
    }
    return true;
}

// Põe o temporário no lugar do destino. Sem substituir, o rename recusa um
// destino que já exista (renameat2 com RENAME_NOREPLACE; link+unlink onde o
// sistema de arquivos não tem essa opção).
bool colocarNoLugar(const std::string& temporario, const std::string& destino, bool substituir) {
    if (substituir) return ::rename(temporario.c_str(), destino.c_str()) == 0;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temporario.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    if (::link(temporario.c_str(), destino.c_str()) != 0) return false;
    ::unlink(temporario.c_str());
    return true;
}

}  // namespace

void protegerArquivoDeBanco(const fs::path& banco) {
    const fs::path p = normalizado(banco);
    std::lock_guard trava(protegidosMutex);
    if (std::find(protegidos.begin(), protegidos.end(), p) == protegidos.end()) protegidos.push_back(p);
}

std::string mensagemSalvarSobreBanco(const std::string& caminho) {
    return "Não é possível salvar sobre um banco de dados (" + caminho + "): escolha outro arquivo.";
}

std::string mensagemArquivoExiste(const std::string& caminho) { return "O arquivo " + caminho + " já existe."; }

Resultado<void> conferirDestinoSalvar(const std::string& caminho, const OpcoesSalvar& opcoes) {
    struct stat atual;
    const bool existe = ::stat(caminho.c_str(), &atual) == 0;
    if (existe && S_ISDIR(atual.st_mode)) return falhaSalvar(EISDIR);
    // Um banco marcado nem é aberto; os outros são reconhecidos pelo cabeçalho.
    if (ehBancoProtegido(caminho, existe, atual) || ehArquivoDeBanco(caminho))
        return falha(mensagemSalvarSobreBanco(caminho));
    if (existe && !opcoes.substituir) return falha(mensagemArquivoExiste(caminho));
    return {};
}

Resultado<void> arquivoSalvarBytes(const std::string& caminho, std::span<const unsigned char> conteudo,
                                   const OpcoesSalvar& opcoes) {
    if (auto r = conferirDestinoSalvar(caminho, opcoes); !r) return r;
    struct stat atual;
    const bool existe = ::stat(caminho.c_str(), &atual) == 0;

    std::string temporario;
    const int fd = criarTemporario(std::filesystem::path(caminho), temporario);
    if (fd < 0) return falhaSalvar(errno);
    Descritor dono(fd);
    auto desistir = [&](int erro) {
        dono = Descritor();
        ::unlink(temporario.c_str());
        return falhaSalvar(erro);
    };
    // Um arquivo substituído mantém as permissões que tinha.
    if (existe && S_ISREG(atual.st_mode)) (void)::fchmod(fd, atual.st_mode & 07777);
    if (!escreverTudo(fd, conteudo)) return desistir(errno);
    // fsync e close relatam o erro de uma escrita adiada (disco cheio, rede).
    if (::fsync(fd) != 0 && errno != EINVAL) return desistir(errno);
    if (::close(dono.liberar()) != 0 && errno != EINTR) return desistir(errno);
    if (!colocarNoLugar(temporario, caminho, opcoes.substituir)) {
        const int erro = errno;
        ::unlink(temporario.c_str());
        if (erro == EEXIST) return falha(mensagemArquivoExiste(caminho));
        return falhaSalvar(erro);
    }
    return {};
}
