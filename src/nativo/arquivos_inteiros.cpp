// arquivo_ler_texto, arquivo_ler_bytes e arquivo_amostra_bruta: os comandos
// que leem o arquivo de uma vez (arquivo_salvar_bytes mora em arquivo_salvar.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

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
        static_cast<double>(tamanho) / kMegabyte,
        textoDeNumero(static_cast<double>(teto) / kMegabyte));
}

std::string mensagemPlanilha(std::uint64_t tamanho) {
    return fmt::format("Planilha com {:.1f} MB excede o limite suportado.",
                       static_cast<double>(tamanho) / kMegabyte);
}

// Memória de um arquivo lido inteiro. O texto dispensa zerar o buffer antes da
// leitura (que o sobrescreve todo); os bytes devolvidos ao chamador são um vector.
struct BufferSemZerar {
    std::unique_ptr<unsigned char[]> dados;
    std::size_t tamanho = 0;
    void alocar(std::size_t n) {
        dados = std::make_unique_for_overwrite<unsigned char[]>(n);
        tamanho = n;
    }
    unsigned char* data() { return dados.get(); }
    void encolher(std::size_t n) { tamanho = n; }
    void acrescentar(const unsigned char* p, std::size_t n) {
        auto maior = std::make_unique_for_overwrite<unsigned char[]>(tamanho + n);
        std::memcpy(maior.get(), dados.get(), tamanho);
        std::memcpy(maior.get() + tamanho, p, n);
        dados = std::move(maior);
        tamanho += n;
    }
};

struct BufferVetor {
    std::vector<unsigned char> dados;
    void alocar(std::size_t n) { dados.resize(n); }
    unsigned char* data() { return dados.data(); }
    void encolher(std::size_t n) { dados.resize(n); }
    void acrescentar(const unsigned char* p, std::size_t n) { dados.insert(dados.end(), p, p + n); }
};

// Lê o arquivo inteiro: recusa pelo tamanho antes de alocar, aloca o tamanho do
// arquivo e lê até o fim. Um arquivo que cresça durante a leitura além do teto
// (ou um dispositivo sem fim) é recusado com a mesma mensagem de tamanho.
template <class Buffer, class Mensagem>
Resultado<void> lerInteiro(const std::string& caminho, std::uint64_t teto, Mensagem mensagemTamanho,
                           Buffer& buffer) {
    struct stat st;
    if (::stat(caminho.c_str(), &st) != 0) return falhaSistema("Arquivo inacessível: ", errno);
    auto tamanho = static_cast<std::uint64_t>(st.st_size);
    if (tamanho > teto) return falha(mensagemTamanho(tamanho));

    Descritor fd = abrirLeitura(caminho);
    if (!fd.valido()) return falhaSistema("Não foi possível abrir: ", errno);
    buffer.alocar(static_cast<std::size_t>(tamanho));
    std::int64_t n = lerCheio(fd.fd(), buffer.data(), static_cast<std::size_t>(tamanho), 0);
    if (n < 0) return falhaSistema("Falha ao ler: ", errno);
    std::uint64_t lidos = static_cast<std::uint64_t>(n);
    if (lidos < tamanho) {  // encolheu desde os metadados
        buffer.encolher(static_cast<std::size_t>(lidos));
        return {};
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
        buffer.acrescentar(extra, static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

Resultado<std::string> arquivoLerTexto(const std::string& caminho,
                                       std::optional<std::uint64_t> limiteBytes,
                                       const OpcoesLeitura& opcoes) {
    const std::uint64_t teto = limiteBytes.value_or(kTetoTextoPadrao);
    BufferSemZerar dados;
    auto lido = lerInteiro(
        caminho, teto, [teto](std::uint64_t t) { return mensagemTexto(t, teto); }, dados);
    if (!lido) return std::unexpected(lido.error());
    Bytes tudo(dados.data(), dados.tamanho);
    std::optional<std::string_view> rotulo;
    if (opcoes.encoding) rotulo = *opcoes.encoding;
    std::string encoding =
        detectarEncodingHost(tudo.first(std::min<std::size_t>(tudo.size(), kAmostraDeteccao)),
                             rotulo, tudo.size() > kAmostraDeteccao);
    return decodificarHost(tudo, encoding);
}

Resultado<std::vector<unsigned char>> arquivoLerBytes(const std::string& caminho,
                                                      std::optional<std::uint64_t> limiteBytes) {
    BufferVetor dados;
    auto lido =
        lerInteiro(caminho, limiteBytes.value_or(kTetoBytesPadrao), mensagemPlanilha, dados);
    if (!lido) return std::unexpected(lido.error());
    return std::move(dados.dados);
}

Resultado<std::string> arquivoAmostraBruta(const std::string& caminho,
                                           std::optional<std::uint64_t> bytes) {
    Descritor fd = abrirLeitura(caminho);
    if (!fd.valido()) return falhaSistema("Não foi possível abrir o arquivo: ", errno);
    std::uint64_t pedido = std::min(bytes.value_or(kAmostraBrutaPadrao), kMaiorLeitura);
    // Não aloca além do que o arquivo tem: um pedido enorme não vira memória.
    struct stat st;
    const bool regular = ::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular) pedido = std::min<std::uint64_t>(pedido, static_cast<std::uint64_t>(st.st_size));
    std::vector<unsigned char> amostra(static_cast<std::size_t>(pedido));
    std::int64_t n = lerUmaVez(fd.fd(), amostra.data(), amostra.size(), 0);
    if (n < 0) return falhaSistema("Falha ao ler: ", errno);
    amostra.resize(static_cast<std::size_t>(n));
    Bytes b(amostra.data(), amostra.size());
    const bool continua = !regular || static_cast<std::uint64_t>(st.st_size) > b.size();
    return decodificarHost(b, detectarEncodingHost(b, std::nullopt, continua));
}
