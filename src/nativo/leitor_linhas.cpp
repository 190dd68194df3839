/*
 * Splits an open file into lines through one 256 KiB window that slides forward by explicit file
 * offsets. Bytes in [ini_, fim_) are read but not consumed; encher() refills when no whole unit is
 * left, and proxima(), pular() and disponivel() consume from there. A line that fits in the window
 * is returned as a view into it, while one that crosses its end is gathered in linha_. Buffers
 * pass between readers through a per-thread slot or, with their unread bytes, through
 * entregarSobra() and adotar(). contarLinhas() runs its own loop over a private buffer and shares
 * none of this state.
 */
#include "nativo/leitor_linhas.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "nativo/contagem_bytes.hpp"
#include "nativo/io_posix.hpp"

// The match is exact and case-sensitive. Any other name, "UTF-8" included, falls to Byte, which is
// right for encodings where 0x0A occurs just as a line feed.
UnidadeLinha unidadeParaEncoding(std::string_view encoding) {
    if (encoding == "UTF-16LE") return UnidadeLinha::Utf16Le;
    if (encoding == "UTF-16BE") return UnidadeLinha::Utf16Be;
    return UnidadeLinha::Byte;
}

namespace {
// Reads u[0] and u[1], so the caller must pass the start of a whole unit.
bool ehQuebraUtf16(const unsigned char* u, UnidadeLinha unidade) {
    return unidade == UnidadeLinha::Utf16Le ? (u[0] == 0x0A && u[1] == 0x00)
                                            : (u[0] == 0x00 && u[1] == 0x0A);
}
}  // namespace

namespace {
// Um buffer de leitura guardado por thread: comandos seguidos reaproveitam a
// mesma memória em vez de pedir (e sujar) 256 KiB novos a cada janela.
thread_local std::unique_ptr<unsigned char[]> bufferGuardado;

// Moving out empties the slot, so a second reader alive on the same thread allocates its own
// buffer instead of sharing this one. A new buffer is left uninitialised; its bytes count only
// once encher() has put them below fim_.
std::unique_ptr<unsigned char[]> pegarBuffer() {
    if (bufferGuardado) return std::move(bufferGuardado);
    return std::make_unique_for_overwrite<unsigned char[]>(LeitorLinhas::kTamanhoBuffer);
}
}  // namespace

LeitorLinhas::LeitorLinhas(int fd, UnidadeLinha unidade, std::uint64_t posicao)
    : fd_(fd), unidade_(unidade), buf_(pegarBuffer()), posBuffer_(posicao) {
    linha_.reserve(4096);
    struct stat st {};
    // For a pipe, or when fstat fails, the size stays 0 and reservarAcumulador() applies no
    // ceiling.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) tamanhoArquivo_ = static_cast<std::uint64_t>(st.st_size);
}

std::string LeitorLinhas::tomarLinha() {
    acumulada_ = false;
    std::string r = std::move(linha_);
    // A moved-from string has an unspecified value, so it is replaced by an empty one before
    // proxima() uses it again.
    linha_ = std::string();
    return r;
}

void LeitorLinhas::reservarAcumulador(std::size_t n) {
    const std::size_t preciso = linha_.size() + n;
    if (preciso <= linha_.capacity()) return;
    // Doubling keeps the copying linear over a long line. In a 600000-byte file of one line, with
    // 524288 bytes gathered and the capacity equal to that, the last 75712 bytes would double it
    // to 1048576; the ceiling 524288 + 75712 brings the request down to 600000.
    std::size_t alvo = std::max(preciso, linha_.capacity() * 2);
    const std::uint64_t lidoAte = posBuffer_ + ini_;
    if (tamanhoArquivo_ > lidoAte) {
        // O resto do arquivo a partir daqui cabe inteiro; mais que isso só se ele crescer.
        const std::uint64_t teto = linha_.size() + (tamanhoArquivo_ - lidoAte);
        // A ceiling below what is needed now means the file grew after the constructor measured
        // it, so it is ignored.
        if (teto >= preciso && teto < alvo) alvo = static_cast<std::size_t>(teto);
    }
    linha_.reserve(alvo);
}

LeitorLinhas::~LeitorLinhas() {
    // The slot holds one buffer per thread; if it is taken, this one is freed. buf_ is null after
    // entregarSobra().
    if (buf_ && !bufferGuardado) bufferGuardado = std::move(buf_);
}

// Returns true when bytes were added and false at the end of the file, which is remembered so that
// later calls do not read again. With ini_ = 4 and fim_ = 5, the odd byte moves to slot 0,
// posBuffer_ advances by 4 and the read goes into slot 1 from the file offset just after that
// byte.
ResultadoIo<bool> LeitorLinhas::encher() {
    if (fimArquivo_) return false;
    // Só sobra algo quando uma unidade UTF-16 ficou cortada: vai para o começo.
    std::size_t resto = fim_ - ini_;
    if (resto > 0) std::memmove(buf_.get(), buf_.get() + ini_, resto);
    posBuffer_ += ini_;
    ini_ = 0;
    fim_ = resto;
    std::int64_t n = lerUmaVez(fd_, buf_.get() + resto, kTamanhoBuffer - resto, posBuffer_ + resto);
    if (n < 0) return std::unexpected(errno);
    if (n == 0) {
        fimArquivo_ = true;
        return false;
    }
    fim_ += static_cast<std::size_t>(n);
    return true;
}

std::size_t LeitorLinhas::completos() const {
    std::size_t n = fim_ - ini_;
    // Clearing the low bit rounds down to whole UTF-16 units: 5 bytes give 4.
    return unidade_ == UnidadeLinha::Byte ? n : (n & ~std::size_t{1});
}

std::size_t LeitorLinhas::fimDaLinha() const {
    const unsigned char* p = buf_.get() + ini_;
    if (unidade_ == UnidadeLinha::Byte) {
        const void* q = std::memchr(p, '\n', fim_ - ini_);
        return q ? static_cast<std::size_t>(static_cast<const unsigned char*>(q) - p) + 1
                 : std::string_view::npos;
    }
    std::size_t n = completos();
    // Stepping by two from ini_ keeps unit alignment. In UTF-16LE the bytes 41 0A 00 42 hold 0A 00
    // at an odd offset, across two units, and that must not count as a break.
    for (std::size_t i = 0; i < n; i += 2)
        if (ehQuebraUtf16(p + i, unidade_)) return i + 2;
    return std::string_view::npos;
}

// Loops until a break or the end of the file. Blocks without a break are appended to linha_ and
// consumed, so the next encher() may overwrite the buffer. An unterminated last line also passes
// through linha_, even in a tiny file, because its end is known only after a further read.
ResultadoIo<bool> LeitorLinhas::proxima(std::string_view& linha) {
    bool acumulando = false;
    acumulada_ = false;
    linha_.clear();
    for (;;) {
        if (completos() == 0) {
            auto r = encher();
            if (!r) return std::unexpected(r.error());
            if (!*r) {
                // Fim do arquivo: a última linha não termina em quebra (e, em UTF-16,
                // pode ter um byte solto).
                if (ini_ < fim_) {
                    reservarAcumulador(fim_ - ini_);
                    linha_.append(reinterpret_cast<const char*>(buf_.get() + ini_), fim_ - ini_);
                    ini_ = fim_;
                    acumulando = true;
                }
                if (acumulando && !linha_.empty()) {
                    linha = linha_;
                    acumulada_ = true;
                    return true;
                }
                return false;
            }
            continue;
        }
        const char* p = reinterpret_cast<const char*>(buf_.get() + ini_);
        std::size_t fim = fimDaLinha();
        if (fim != std::string_view::npos) {
            ini_ += fim;
            if (!acumulando) {
                linha = std::string_view(p, fim);
            } else {
                reservarAcumulador(fim);
                linha_.append(p, fim);
                linha = linha_;
                acumulada_ = true;
            }
            return true;
        }
        acumulando = true;
        std::size_t n = completos();
        reservarAcumulador(n);
        linha_.append(p, n);
        ini_ += n;
    }
}

// In a file "a\nb\nc", pular(3) counts two breaks, sees that the block ends inside a line and
// returns 3 at the end of the file; for "a\nb\n" it returns 2.
ResultadoIo<std::uint64_t> LeitorLinhas::pular(std::uint64_t n) {
    std::uint64_t pulados = 0;
    bool noMeio = false;  // já se consumiu parte de uma linha ainda não terminada
    while (pulados < n) {
        std::size_t disponivel = completos();
        if (disponivel == 0) {
            auto r = encher();
            if (!r) return std::unexpected(r.error());
            if (!*r) {
                if (ini_ < fim_) {  // byte UTF-16 solto no fim
                    ini_ = fim_;
                    noMeio = true;
                }
                return pulados + (noMeio ? 1 : 0);
            }
            continue;
        }
        const unsigned char* p = buf_.get() + ini_;
        std::uint64_t falta = n - pulados;
        if (unidade_ == UnidadeLinha::Byte) {
            std::uint64_t quebras = contarByte(p, disponivel, '\n');
            // Too few breaks to finish, so the whole block is dropped without locating them one by
            // one.
            if (quebras < falta) {
                pulados += quebras;
                noMeio = p[disponivel - 1] != '\n';
                ini_ += disponivel;
                continue;
            }
            const unsigned char* q = p;
            for (std::uint64_t k = 0; k < falta; ++k)
                q = static_cast<const unsigned char*>(std::memchr(q, '\n', p + disponivel - q)) + 1;
            ini_ += static_cast<std::size_t>(q - p);
            return n;
        }
        for (std::size_t i = 0; i < disponivel; i += 2) {
            if (ehQuebraUtf16(p + i, unidade_)) {
                noMeio = false;
                if (++pulados == n) {
                    ini_ += i + 2;
                    return n;
                }
            } else {
                noMeio = true;
            }
        }
        ini_ += disponivel;
    }
    return pulados;
}

void LeitorLinhas::adotar(SobraLeitura sobra) {
    // The reader's own buffer goes to the thread's slot if that is free; otherwise the next
    // assignment frees it.
    if (!bufferGuardado) bufferGuardado = std::move(buf_);
    buf_ = std::move(sobra.buffer);
    posBuffer_ = sobra.posBuffer;
    ini_ = sobra.ini;
    fim_ = sobra.fim;
}

std::optional<SobraLeitura> LeitorLinhas::entregarSobra() {
    if (ini_ >= fim_ || !buf_) return std::nullopt;
    // Leaves buf_ null, so this must be the last use of the reader unless adotar() gives it
    // another buffer.
    SobraLeitura sobra{std::move(buf_), posBuffer_, ini_, fim_};
    ini_ = fim_ = 0;
    return sobra;
}

ResultadoIo<std::string_view> LeitorLinhas::disponivel() {
    if (ini_ == fim_) {
        auto r = encher();
        if (!r) return std::unexpected(r.error());
    }
    return std::string_view(reinterpret_cast<const char*>(buf_.get() + ini_), fim_ - ini_);
}

ResultadoIo<bool> LeitorLinhas::haMais() {
    if (ini_ < fim_) return true;
    auto r = encher();
    if (!r) return std::unexpected(r.error());
    return ini_ < fim_;
}

ResultadoIo<ContagemLinhas> contarLinhas(int fd, UnidadeLinha unidade) {
    auto buf = std::make_unique_for_overwrite<unsigned char[]>(LeitorLinhas::kTamanhoBuffer);
    std::uint64_t posicao = 0, quebras = 0;
    std::size_t resto = 0;  // byte de unidade UTF-16 cortada, já no início do buffer
    bool terminaEmQuebra = false;
    const bool be = unidade == UnidadeLinha::Utf16Be;
    for (;;) {
        std::int64_t n =
            lerUmaVez(fd, buf.get() + resto, LeitorLinhas::kTamanhoBuffer - resto, posicao + resto);
        if (n < 0) return std::unexpected(errno);
        if (n == 0) break;
        std::size_t total = resto + static_cast<std::size_t>(n);
        if (unidade == UnidadeLinha::Byte) {
            quebras += contarByte(buf.get(), total, '\n');
            terminaEmQuebra = buf[total - 1] == '\n';
            posicao += total;
            resto = 0;
        } else {
            std::size_t pares = total & ~std::size_t{1};
            quebras += contarQuebraUtf16(buf.get(), pares, be);
            // With no whole unit in this round, the answer from the previous one stands.
            if (pares > 0) terminaEmQuebra = ehQuebraUtf16(buf.get() + pares - 2, unidade);
            resto = total - pares;
            // The cut byte is carried to slot 0 and posicao advances by whole units only, so the
            // next read starts after it and the final size counts it once.
            if (resto) buf[0] = buf[pares];
            posicao += pares;
        }
    }
    // Um byte solto no fim é uma unidade incompleta: não é quebra.
    if (resto) terminaEmQuebra = false;
    std::uint64_t tamanho = posicao + resto;
    return ContagemLinhas{quebras + ((tamanho > 0 && !terminaEmQuebra) ? 1 : 0), tamanho};
}
