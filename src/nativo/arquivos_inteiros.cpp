// arquivo_ler_texto, arquivo_ler_bytes, arquivo_salvar_bytes e
// arquivo_amostra_bruta: os comandos que leem ou gravam o arquivo de uma vez.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>

#include "comum/numero_texto.hpp"
#include "nativo/arquivos.hpp"
#include "nativo/encoding_host.hpp"
#include "nativo/io_posix.hpp"

namespace {

std::unexpected<Erro> falhaSistema(std::string_view prefixo, int erro) {
    return falha(std::string(prefixo) + textoErroSistema(erro));
}

constexpr double kMegabyte = 1048576.0;
// Maior pedido que um único read(2) atende no Linux.
constexpr std::uint64_t kMaiorLeitura = 0x7ffff000;

std::string mensagemTexto(std::uint64_t tamanho, std::uint64_t teto) {
    return fmt::format(
        "Arquivo com {:.1f} MB excede o limite de {} MB para leitura completa. Use a leitura por "
        "blocos.",
        static_cast<double>(tamanho) / kMegabyte, textoDeNumero(static_cast<double>(teto) / kMegabyte));
}

std::string mensagemPlanilha(std::uint64_t tamanho) {
    return fmt::format("Planilha com {:.1f} MB excede o limite suportado.",
                       static_cast<double>(tamanho) / kMegabyte);
}

// Lê o arquivo inteiro: recusa pelo tamanho antes de alocar, aloca o tamanho do
// arquivo e lê até o fim. Um arquivo que cresça durante a leitura além do teto
// (ou um dispositivo sem fim) é recusado com a mesma mensagem de tamanho.
template <class Mensagem>
Resultado<std::vector<unsigned char>> lerInteiro(const std::string& caminho, std::uint64_t teto,
                                                 Mensagem mensagemTamanho) {
    struct stat st;
    if (::stat(caminho.c_str(), &st) != 0) return falhaSistema("Arquivo inacessível: ", errno);
    auto tamanho = static_cast<std::uint64_t>(st.st_size);
    if (tamanho > teto) return falha(mensagemTamanho(tamanho));

    Descritor fd = abrirLeitura(caminho);
    if (!fd.valido()) return falhaSistema("Não foi possível abrir: ", errno);
    std::vector<unsigned char> dados(static_cast<std::size_t>(tamanho));
    std::int64_t n = lerCheio(fd.fd(), dados.data(), dados.size(), 0);
    if (n < 0) return falhaSistema("Falha ao ler: ", errno);
    std::uint64_t lidos = static_cast<std::uint64_t>(n);
    if (lidos < dados.size()) {  // encolheu desde os metadados
        dados.resize(static_cast<std::size_t>(lidos));
        return dados;
    }
    // Cresceu desde os metadados (ou não tem tamanho, como um dispositivo): o resto
    // vem aos poucos, sem passar do teto.
    unsigned char extra[65536];
    for (;;) {
        n = lerUmaVez(fd.fd(), extra, sizeof extra, lidos);
        if (n < 0) return falhaSistema("Falha ao ler: ", errno);
        if (n == 0) break;
        lidos += static_cast<std::uint64_t>(n);
        if (lidos > teto) return falha(mensagemTamanho(lidos));
        dados.insert(dados.end(), extra, extra + n);
    }
    return dados;
}

}  // namespace

Resultado<std::string> arquivoLerTexto(const std::string& caminho,
                                       std::optional<std::uint64_t> limiteBytes,
                                       const OpcoesLeitura& opcoes) {
    const std::uint64_t teto = limiteBytes.value_or(kTetoTextoPadrao);
    auto dados = lerInteiro(caminho, teto, [teto](std::uint64_t t) { return mensagemTexto(t, teto); });
    if (!dados) return std::unexpected(dados.error());
    Bytes tudo(dados->data(), dados->size());
    std::optional<std::string_view> rotulo;
    if (opcoes.encoding) rotulo = *opcoes.encoding;
    std::string encoding =
        detectarEncodingHost(tudo.first(std::min<std::size_t>(tudo.size(), kAmostraDeteccao)), rotulo);
    return decodificarHost(tudo, encoding);
}

Resultado<std::vector<unsigned char>> arquivoLerBytes(const std::string& caminho,
                                                      std::optional<std::uint64_t> limiteBytes) {
    return lerInteiro(caminho, limiteBytes.value_or(kTetoBytesPadrao), mensagemPlanilha);
}

Resultado<void> arquivoSalvarBytes(const std::string& caminho,
                                   std::span<const unsigned char> conteudo) {
    int fd;
    do {
        fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return falhaSistema("Falha ao salvar: ", errno);
    Descritor dono(fd);
    std::size_t escritos = 0;
    while (escritos < conteudo.size()) {
        ssize_t n = ::write(fd, conteudo.data() + escritos, conteudo.size() - escritos);
        if (n < 0) {
            if (errno == EINTR) continue;
            return falhaSistema("Falha ao salvar: ", errno);
        }
        escritos += static_cast<std::size_t>(n);
    }
    // close() pode relatar o erro de uma escrita adiada (disco cheio, rede).
    if (::close(dono.liberar()) != 0 && errno != EINTR)
        return falhaSistema("Falha ao salvar: ", errno);
    return {};
}

Resultado<std::string> arquivoAmostraBruta(const std::string& caminho,
                                           std::optional<std::uint64_t> bytes) {
    Descritor fd = abrirLeitura(caminho);
    if (!fd.valido()) return falhaSistema("Não foi possível abrir o arquivo: ", errno);
    std::uint64_t pedido = std::min(bytes.value_or(kAmostraBrutaPadrao), kMaiorLeitura);
    // Não aloca além do que o arquivo tem: um pedido enorme não vira memória.
    struct stat st;
    if (::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode))
        pedido = std::min<std::uint64_t>(pedido, static_cast<std::uint64_t>(st.st_size));
    std::vector<unsigned char> amostra(static_cast<std::size_t>(pedido));
    std::int64_t n = lerUmaVez(fd.fd(), amostra.data(), amostra.size(), 0);
    if (n < 0) return falhaSistema("Falha ao ler: ", errno);
    amostra.resize(static_cast<std::size_t>(n));
    Bytes b(amostra.data(), amostra.size());
    return decodificarHost(b, detectarEncodingHost(b));
}
