// arquivo_info e arquivo_ler_linhas: os comandos que leem o arquivo em fluxo.
#include <cstdint>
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
#include "nativo/utf8_rapido.hpp"
#include "nativo/varredura_linhas.hpp"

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
        a.escolha.encoding =
            detectarEncodingHost(bytes, r, static_cast<std::uint64_t>(st.st_size) > bytes.size());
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

// Reserva o texto da janela de uma vez pelo tamanho médio das linhas do primeiro
// bloco (sem passar do que resta do arquivo): evita realocar e copiar a janela
// várias vezes enquanto ela cresce.
void reservarPelaMedia(LinhasTexto& linhas, std::size_t bytesBloco, std::size_t linhasBloco,
                       std::uint64_t quantidade, std::uint64_t restoArquivo) {
    const double media = static_cast<double>(bytesBloco) / static_cast<double>(linhasBloco);
    const double estimativa = media * 1.1 * static_cast<double>(quantidade);
    linhas.texto().reserve(
        static_cast<std::size_t>(std::min(estimativa, static_cast<double>(restoArquivo))));
}

// Linhas inteiras (terminadas em 0x0A, fins relativos a `regiao`) de uma
// codificação de um byte: decodifica a região de uma vez e corta o texto nas
// quebras. Uma linha que começa com marca de ordem de bytes pede a regra da
// marca, então a região vai linha a linha.
void acrescentarDecodificado(LinhasTexto& linhas, std::string_view regiao,
                             const std::vector<std::size_t>& fins, const std::string& enc) {
    auto bytesDe = [](std::string_view s) {
        return Bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    bool comMarca = false;
    std::size_t ini = 0;
    for (std::size_t fim : fins) {
        comMarca = comMarca || marcaOrdemBytes(bytesDe(regiao.substr(ini, 3))).has_value();
        ini = fim;
    }
    if (comMarca) {
        ini = 0;
        for (std::size_t fim : fins) {
            linhas.acrescentar(decodificarHost(
                bytesDe(semQuebrasFinais(regiao.substr(ini, fim - ini), UnidadeLinha::Byte)), enc));
            ini = fim;
        }
        return;
    }
    const std::string texto = decodificar(bytesDe(regiao), enc);
    std::string_view resto = texto;
    while (!resto.empty()) {
        const std::size_t quebra = std::min(resto.find('\n'), resto.size() - 1);
        linhas.acrescentar(semQuebrasFinais(resto.substr(0, quebra + 1), UnidadeLinha::Byte));
        resto.remove_prefix(quebra + 1);
    }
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

    // O fim do arquivo já conhecido (de uma contagem ou de uma janela que chegou
    // até ele) dá o número de linhas sem varrer o arquivo de novo.
    auto& cache = CacheContinuacao::global();
    const PontoLinha fim = cache.melhorPonto(caminho, arquivo->id, arquivo->unidade, UINT64_MAX);
    if (fim.posicao > 0 && fim.posicao == arquivo->id.tamanho) {
        info.linhas = fim.linha;
        return info;
    }
    auto contagem = contarLinhas(arquivo->fd.fd(), arquivo->unidade);
    if (!contagem) return falhaSistema(kFalhaLer, contagem.error());
    info.linhas = contagem->linhas;
    // O fim do arquivo também é um ponto de continuação (janela além do fim).
    if (contagem->bytes == arquivo->id.tamanho)
        cache.guardarPonto(caminho, arquivo->id, arquivo->unidade, {contagem->linhas, contagem->bytes});
    return info;
}

Resultado<JanelaLinhas> arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio,
                                         std::uint64_t quantidade, const OpcoesLeitura& opcoes) {
    return arquivoLerLinhas(caminho, inicio, quantidade, opcoes, LinhasTexto());
}

Resultado<JanelaLinhas> arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio,
                                         std::uint64_t quantidade, const OpcoesLeitura& opcoes,
                                         LinhasTexto&& reuso) {
    auto arquivo = abrirParaLinhas(caminho, opcoes.encoding);
    if (!arquivo) return std::unexpected(arquivo.error());

    JanelaLinhas janela;
    {
        // A janela anterior sai de quem chamou já aqui (não fica viva ao lado da
        // nova); a memória de uma que guardou uma linha enorme é devolvida.
        LinhasTexto anterior = std::move(reuso);
        if (anterior.texto().capacity() <= (16u << 20)) janela.linhas = std::move(anterior);
    }
    janela.linhas.limpar();
    janela.inicio = inicio;
    janela.encoding = arquivo->escolha.encoding;

    auto& cache = CacheContinuacao::global();
    PontoLinha ponto = cache.melhorPonto(caminho, arquivo->id, arquivo->unidade, inicio);
    LeitorLinhas leitor(arquivo->fd.fd(), arquivo->unidade, ponto.posicao);
    if (ponto.linha == inicio && inicio > 0) {
        if (auto sobra = cache.pegarSobra(caminho, arquivo->id, arquivo->unidade, ponto))
            leitor.adotar(std::move(*sobra));
    }

    auto pulados = leitor.pular(inicio - ponto.linha);
    if (!pulados) return falhaSistema(kFalhaLer, pulados.error());
    if (ponto.linha + *pulados < inicio) return janela;  // começa depois da última linha
    if (inicio != ponto.linha)
        cache.guardarPonto(caminho, arquivo->id, arquivo->unidade, {inicio, leitor.posicao()});

    const std::string& enc = arquivo->encodingLinhas;
    const bool transparente = asciiTransparente(enc);
    const bool utf8 = enc == "UTF-8";
    // Caminho rápido: blocos de linhas que vão direto para a janela numa só
    // varredura; o resto (e a linha que atravessa o fim do buffer) vai uma a uma.
    const bool byteUnico = ehByteUnico(enc);
    const bool emBlocos = arquivo->unidade == UnidadeLinha::Byte && (utf8 || transparente);
    const ModoVarredura modo = utf8        ? ModoVarredura::Utf8
                               : byteUnico ? ModoVarredura::ByteUnico
                                           : ModoVarredura::Ascii;
    std::vector<std::size_t> fins;
    janela.linhas.reservar(static_cast<std::size_t>(std::min<std::uint64_t>(quantidade, 5000)));
    std::string_view bruta;
    for (;;) {
        if (janela.linhas.size() == quantidade) {
            auto mais = leitor.haMais();
            if (!mais) return falhaSistema(kFalhaLer, mais.error());
            janela.temMais = *mais;
            break;
        }
        if (emBlocos) {
            auto bloco = leitor.disponivel();
            if (!bloco) return falhaSistema(kFalhaLer, bloco.error());
            if (bloco->empty()) break;
            fins.clear();
            auto r = varrerLinhas(reinterpret_cast<const unsigned char*>(bloco->data()),
                                  bloco->size(), quantidade - janela.linhas.size(), modo, fins);
            if (janela.linhas.empty() && !fins.empty())
                reservarPelaMedia(
                    janela.linhas, r.consumidos, fins.size(), quantidade,
                    arquivo->id.tamanho - std::min(arquivo->id.tamanho, leitor.posicao()));
            const std::string_view regiao = bloco->substr(0, r.consumidos);
            if (modo == ModoVarredura::ByteUnico && !todoAscii(regiao)) {
                acrescentarDecodificado(janela.linhas, regiao, fins, enc);
            } else {
                std::size_t ini = 0;
                for (std::size_t fim : fins) {
                    janela.linhas.acrescentar(
                        semQuebrasFinais(regiao.substr(ini, fim - ini), UnidadeLinha::Byte));
                    ini = fim;
                }
            }
            leitor.consumir(r.consumidos);
            if (janela.linhas.size() == quantidade) continue;
        }
        auto r = leitor.proxima(bruta);
        if (!r) return falhaSistema(kFalhaLer, r.error());
        if (!*r) break;
        std::string_view linha = semQuebrasFinais(bruta, arquivo->unidade);
        Bytes bytes(reinterpret_cast<const unsigned char*>(linha.data()), linha.size());
        // Atalhos que dão o mesmo texto que o decodificador, sem passar por ele.
        const bool direto =
            utf8 ? (!marcaOrdemBytes(bytes) && utf8ValidoRapido(bytes.data(), bytes.size()))
                 : (transparente && todoAscii(linha));
        if (direto && leitor.linhaAcumulada()) {
            const std::size_t tamanho = linha.size();
            janela.linhas.acrescentarMovendo(leitor.tomarLinha(), tamanho);
        } else if (direto) {
            janela.linhas.acrescentar(linha);
        } else {
            std::string texto = decodificarHost(bytes, enc);
            const std::size_t tamanho = texto.size();
            janela.linhas.acrescentarMovendo(std::move(texto), tamanho);
        }
    }
    const PontoLinha fim{inicio + janela.linhas.size(), leitor.posicao()};
    cache.guardarPonto(caminho, arquivo->id, arquivo->unidade, fim);
    if (janela.temMais) {
        if (auto sobra = leitor.entregarSobra())
            cache.guardarSobra(caminho, arquivo->id, arquivo->unidade, fim.linha,
                               std::move(*sobra));
    }
    return janela;
}
