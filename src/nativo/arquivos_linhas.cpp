// arquivo_info e arquivo_ler_linhas: os comandos que leem o arquivo em fluxo.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "comum/codificacao.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "nativo/cache_continuacao.hpp"
#include "nativo/encoding_host.hpp"
#include "nativo/io_posix.hpp"
#include "nativo/leitor_linhas.hpp"

namespace {

std::unexpected<Erro> falhaSistema(std::string_view prefixo, int erro) {
    return falha(std::string(prefixo) + textoErroSistema(erro));
}

constexpr std::string_view kFalhaAbrirAmostra = "Não foi possível abrir o arquivo: ";
constexpr std::string_view kFalhaLer = "Falha ao ler: ";

// Arquivo aberto para um comando de linhas, com a codificação já escolhida.
struct ArquivoAberto {
    Descritor fd;
    IdentidadeArquivo id;
    EncodingEscolhido escolha;
    UnidadeLinha unidade = UnidadeLinha::Byte;
    std::string encodingLinhas;  // o que decodifica as linhas: a marca, senão o escolhido
};

// Abre, identifica e escolhe a codificação pela amostra de detecção (ou pelo que
// já se sabe deste mesmo arquivo com este mesmo rótulo).
Resultado<ArquivoAberto> abrirParaLinhas(const std::string& caminho,
                                         const std::optional<std::string>& rotulo) {
    ArquivoAberto a;
    a.fd = abrirLeitura(caminho);
    if (!a.fd.valido()) return falhaSistema(kFalhaAbrirAmostra, errno);
    struct stat st;
    if (::fstat(a.fd.fd(), &st) != 0) return falhaSistema(kFalhaLer, errno);
    a.id = identidadeDe(st);

    auto& cache = CacheContinuacao::global();
    if (auto conhecido = cache.encoding(caminho, a.id, rotulo)) {
        a.escolha = std::move(*conhecido);
    } else {
        auto amostra = std::make_unique_for_overwrite<unsigned char[]>(kAmostraDeteccao);
        std::int64_t n = lerUmaVez(a.fd.fd(), amostra.get(), kAmostraDeteccao, 0);
        if (n < 0) return falhaSistema(kFalhaLer, errno);
        Bytes bytes(amostra.get(), static_cast<std::size_t>(n));
        std::optional<std::string_view> r;
        if (rotulo) r = *rotulo;
        a.escolha.encoding = detectarEncodingHost(bytes, r);
        if (auto marca = marcaOrdemBytes(bytes)) a.escolha.encodingMarca = marca->encoding;
        cache.guardarEncoding(caminho, a.id, rotulo, a.escolha);
    }
    a.encodingLinhas =
        a.escolha.encodingMarca.empty() ? a.escolha.encoding : a.escolha.encodingMarca;
    a.unidade = unidadeParaEncoding(a.encodingLinhas);
    return a;
}

bool todoAscii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size(), i = 0;
    std::uint64_t acumulado = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        acumulado |= w;
    }
    for (; i < n; ++i) acumulado |= static_cast<unsigned char>(p[i]);
    return (acumulado & 0x8080808080808080ull) == 0;
}

// Tira as quebras finais (0x0A e 0x0D; em UTF-16, as unidades 0x000A e 0x000D).
std::string_view semQuebrasFinais(std::string_view l, UnidadeLinha unidade) {
    if (unidade == UnidadeLinha::Byte) {
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        return l;
    }
    const std::size_t iBaixo = unidade == UnidadeLinha::Utf16Le ? 0 : 1;
    while (l.size() >= 2 && l.size() % 2 == 0) {
        const char* u = l.data() + l.size() - 2;
        if (u[1 - iBaixo] != 0 || (u[iBaixo] != '\n' && u[iBaixo] != '\r')) break;
        l.remove_suffix(2);
    }
    return l;
}

}  // namespace

bool ehExtensaoPlanilha(std::string_view e) {
    return e == "xls" || e == "ods" || e == "xlsx" || e == "xlsm" || e == "xlsb";
}

namespace {
std::string_view ultimoComponente(std::string_view caminho) {
    while (caminho.size() > 1 && caminho.back() == '/') caminho.remove_suffix(1);
    auto barra = caminho.rfind('/');
    std::string_view nome = barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
    if (nome == "." || nome == ".." || nome == "/") return {};
    return nome;
}

bool utf8(std::string_view s) {
    return utf8Valido(Bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()), false);
}
}  // namespace

std::string nomeDoCaminho(const std::string& caminho) {
    std::string_view nome = ultimoComponente(caminho);
    return utf8(nome) ? std::string(nome) : std::string();
}

std::string extensaoDoNome(std::string_view nome) {
    auto ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto == 0) return {};
    std::string_view ext = nome.substr(ponto + 1);
    return utf8(ext) ? minusculas(ext) : std::string();
}

Resultado<InfoArquivo> arquivoInfo(const std::string& caminho, const OpcoesLeitura& opcoes) {
    struct stat st;
    if (::stat(caminho.c_str(), &st) != 0) return falhaSistema("Arquivo inacessível: ", errno);

    InfoArquivo info;
    info.caminho = caminho;
    info.nome = nomeDoCaminho(caminho);
    info.extensao = extensaoDoNome(ultimoComponente(caminho));
    info.tamanho = static_cast<std::uint64_t>(st.st_size);
    if (ehExtensaoPlanilha(info.extensao)) {
        info.encoding = "binary";
        info.binario = true;
        return info;
    }

    auto arquivo = abrirParaLinhas(caminho, opcoes.encoding);
    if (!arquivo) return std::unexpected(arquivo.error());
    info.encoding = arquivo->escolha.encoding;
    info.bom = !arquivo->escolha.encodingMarca.empty();

    auto contagem = contarLinhas(arquivo->fd.fd(), arquivo->unidade);
    if (!contagem) return falhaSistema(kFalhaLer, contagem.error());
    info.linhas = contagem->linhas;
    // O fim do arquivo também é um ponto de continuação (janela além do fim).
    if (contagem->bytes == arquivo->id.tamanho)
        CacheContinuacao::global().guardarPonto(caminho, arquivo->id, arquivo->unidade,
                                                {contagem->linhas, contagem->bytes});
    return info;
}

Resultado<JanelaLinhas> arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio,
                                         std::uint64_t quantidade, const OpcoesLeitura& opcoes) {
    auto arquivo = abrirParaLinhas(caminho, opcoes.encoding);
    if (!arquivo) return std::unexpected(arquivo.error());

    JanelaLinhas janela;
    janela.inicio = inicio;
    janela.encoding = arquivo->escolha.encoding;

    auto& cache = CacheContinuacao::global();
    PontoLinha ponto = cache.melhorPonto(caminho, arquivo->id, arquivo->unidade, inicio);
    LeitorLinhas leitor(arquivo->fd.fd(), arquivo->unidade, ponto.posicao);

    auto pulados = leitor.pular(inicio - ponto.linha);
    if (!pulados) return falhaSistema(kFalhaLer, pulados.error());
    if (ponto.linha + *pulados < inicio) return janela;  // começa depois da última linha
    if (inicio != ponto.linha)
        cache.guardarPonto(caminho, arquivo->id, arquivo->unidade, {inicio, leitor.posicao()});

    const std::string& enc = arquivo->encodingLinhas;
    const bool transparente = asciiTransparente(enc);
    janela.linhas.reservar(static_cast<std::size_t>(std::min<std::uint64_t>(quantidade, 5000)));
    std::string_view bruta;
    for (;;) {
        if (janela.linhas.size() == quantidade) {
            auto mais = leitor.haMais();
            if (!mais) return falhaSistema(kFalhaLer, mais.error());
            janela.temMais = *mais;
            break;
        }
        auto r = leitor.proxima(bruta);
        if (!r) return falhaSistema(kFalhaLer, r.error());
        if (!*r) break;
        std::string_view linha = semQuebrasFinais(bruta, arquivo->unidade);
        if (transparente && todoAscii(linha)) {
            janela.linhas.acrescentar(linha);
        } else {
            janela.linhas.acrescentar(decodificarHost(
                Bytes(reinterpret_cast<const unsigned char*>(linha.data()), linha.size()), enc));
        }
    }
    cache.guardarPonto(caminho, arquivo->id, arquivo->unidade,
                       {inicio + janela.linhas.size(), leitor.posicao()});
    return janela;
}
