#pragma once
// Leitura de linhas de um arquivo aberto em fluxo, com um buffer de 256 KiB:
// memória proporcional à linha, nunca ao arquivo. Uma linha é a sequência até a
// próxima quebra inclusive (byte 0x0A; em UTF-16, a unidade 0x000A) ou até o fim.
// Um leitor não é compartilhável entre threads; leitores distintos são independentes.
// Falhas de leitura devolvem o errno; leituras interrompidas (EINTR) são repetidas.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

template <class T>
using ResultadoIo = std::expected<T, int>;  // erro = errno

// Como o arquivo é cortado em linhas.
enum class UnidadeLinha { Byte, Utf16Le, Utf16Be };

UnidadeLinha unidadeParaEncoding(std::string_view encoding);

// Bytes já lidos e não consumidos por um leitor, a partir do início de uma linha:
// permitem que o leitor da janela seguinte continue sem reler o que sobrou.
struct SobraLeitura {
    std::unique_ptr<unsigned char[]> buffer;  // kTamanhoBuffer bytes
    std::uint64_t posBuffer = 0;              // posição no arquivo de buffer[0]
    std::size_t ini = 0, fim = 0;             // trecho não consumido
    std::uint64_t posicao() const { return posBuffer + ini; }
};

class LeitorLinhas {
  public:
    static constexpr std::size_t kTamanhoBuffer = 262144;

    // `fd` não passa a ser do leitor. `posicao` deve ser o início de uma linha.
    LeitorLinhas(int fd, UnidadeLinha unidade, std::uint64_t posicao = 0);
    ~LeitorLinhas();
    LeitorLinhas(const LeitorLinhas&) = delete;
    LeitorLinhas& operator=(const LeitorLinhas&) = delete;

    // Próxima linha com sua quebra; false no fim do arquivo. A vista vale até a
    // próxima chamada.
    ResultadoIo<bool> proxima(std::string_view& linha);

    // Pula até `n` linhas sem entregá-las; devolve quantas pulou (menos no fim).
    ResultadoIo<std::uint64_t> pular(std::uint64_t n);

    // A última linha entregue por proxima() foi montada no acumulador do
    // leitor (atravessou o fim do buffer)? Então tomarLinha() a entrega sem
    // cópia, e a vista deixa de valer.
    bool linhaAcumulada() const { return acumulada_; }
    std::string tomarLinha();

    // Há ao menos mais um byte (logo, mais uma linha) por ler?
    ResultadoIo<bool> haMais();

    // Acesso direto ao buffer, para varrer muitas linhas de uma vez (só para
    // UnidadeLinha::Byte): os bytes ainda não consumidos, lendo mais se não houver
    // nenhum (vazio no fim do arquivo); consumir(n) avança n bytes sobre eles.
    ResultadoIo<std::string_view> disponivel();
    void consumir(std::size_t n) { ini_ += n; }

    // Troca o buffer pela sobra de um leitor anterior do mesmo arquivo, que deve
    // começar exatamente na posição atual. Antes de ler qualquer coisa.
    void adotar(SobraLeitura sobra);
    // O buffer com o que ainda não foi consumido (nullopt se não há nada).
    std::optional<SobraLeitura> entregarSobra();

    // Posição no arquivo do início da próxima linha.
    std::uint64_t posicao() const { return posBuffer_ + ini_; }

  private:
    ResultadoIo<bool> encher();
    // Índice (relativo a ini_) logo após a próxima quebra em [ini_, fim_), ou npos.
    std::size_t fimDaLinha() const;
    // Bytes de [ini_, fim_) que formam unidades inteiras.
    std::size_t completos() const;

    int fd_;
    UnidadeLinha unidade_;
    std::unique_ptr<unsigned char[]> buf_;
    std::uint64_t posBuffer_;  // posição no arquivo de buf_[0]
    std::size_t ini_ = 0;      // primeiro byte ainda não consumido
    std::size_t fim_ = 0;      // fim dos bytes válidos do buffer
    bool fimArquivo_ = false;
    // Reserva para acrescentar n bytes ao acumulador: dobra, mas nunca além
    // do que resta do arquivo (uma linha de 300 MB não pede 512 MB).
    void reservarAcumulador(std::size_t n);

    std::string linha_;  // linha que atravessa o fim do buffer
    bool acumulada_ = false;
    std::uint64_t tamanhoArquivo_ = 0;  // no início da leitura; 0 se desconhecido
};

// Número de linhas do arquivo inteiro: quebras, mais uma quando o arquivo não
// está vazio e não termina em quebra. CR não é quebra. `bytes` é o total lido.
struct ContagemLinhas {
    std::uint64_t linhas = 0;
    std::uint64_t bytes = 0;
};
ResultadoIo<ContagemLinhas> contarLinhas(int fd, UnidadeLinha unidade);
