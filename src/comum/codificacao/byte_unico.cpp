// Decodificação de byte único por tabela: ASCII copiado em blocos de 8 bytes,
// demais bytes trocados pelo UTF-8 pré-calculado, numa saída alocada uma vez.
#include <array>
#include <bit>
#include <cstring>

#include "comum/codificacao/interno.hpp"
#include "comum/codificacao/tabelas_byte_unico.hpp"

namespace codificacao_interno {
namespace {

static_assert(std::endian::native == std::endian::little,
              "o UTF-8 empacotado é escrito com memcpy de 4 bytes em little-endian");

// Packs the UTF-8 form of one code into the low three bytes and its length into the top byte.
// U+00E9 gives 0xC3, 0xA9 and length 2, hence 0x0200A9C3. A char16_t needs at most three bytes, so
// the top byte is always free for the length.
std::uint32_t empacotar(char16_t cp) {
    std::uint32_t b0, b1 = 0, b2 = 0, n;
    if (cp < 0x80) {
        b0 = cp;
        n = 1;
    } else if (cp < 0x800) {
        b0 = 0xC0u | (cp >> 6u);
        b1 = 0x80u | (cp & 0x3Fu);
        n = 2;
    } else {
        b0 = 0xE0u | (cp >> 12u);
        b1 = 0x80u | ((cp >> 6u) & 0x3Fu);
        b2 = 0x80u | (cp & 0x3Fu);
        n = 3;
    }
    return b0 | (b1 << 8) | (b2 << 16) | (n << 24);
}

constexpr std::size_t kTotalIndices = kIndicesIso8859.size() + kIndicesOutrosByteUnico.size();

// Presents the two index tables as one sequence, so a single position also selects the packed
// table.
const IndiceByteUnico* indicePorPosicao(std::size_t i) {
    return i < kIndicesIso8859.size() ? &kIndicesIso8859[i] : &kIndicesOutrosByteUnico[i - kIndicesIso8859.size()];
}

// Compares names exactly, so the canonical spelling is required. posicao is written only on a
// match; callers must not read it after a null result.
const IndiceByteUnico* indicePorNome(std::string_view encoding, std::size_t& posicao) {
    for (std::size_t i = 0; i < kTotalIndices; ++i)
        if (indicePorPosicao(i)->encoding == encoding) {
            posicao = i;
            return indicePorPosicao(i);
        }
    return nullptr;
}

using TabelaEmpacotada = std::array<std::uint32_t, 128>;

// Packs all the tables on first use. Initialisation of the local static is thread-safe, and the
// storage never moves, so a decoder can keep a pointer into it.
const std::array<TabelaEmpacotada, kTotalIndices>& tabelasEmpacotadas() {
    static const auto tabelas = [] {
        std::array<TabelaEmpacotada, kTotalIndices> t{};
        for (std::size_t i = 0; i < kTotalIndices; ++i)
            for (std::size_t b = 0; b < 128; ++b) t[i][b] = empacotar(indicePorPosicao(i)->pontos[b]);
        return t;
    }();
    return tabelas;
}

}  // namespace

const std::uint32_t* tabelaByteUnico(std::string_view encodingCanonico) {
    std::size_t i;
    return indicePorNome(encodingCanonico, i) ? tabelasEmpacotadas()[i].data() : nullptr;
}

// Looks the name up on every call and skips the packed tables, so it suits single bytes rather
// than whole texts. An unknown name gives U+FFFD.
char16_t pontoByteUnico(std::string_view encodingCanonico, unsigned char byte) {
    if (byte < 0x80) return byte;
    std::size_t i;
    const IndiceByteUnico* indice = indicePorNome(encodingCanonico, i);
    return indice ? indice->pontos[byte - 0x80] : char16_t{0xFFFD};
}

void decodificarByteUnico(Bytes bytes, const std::uint32_t* tabela, std::string& saida) {
    const std::size_t antes = saida.size();
    const std::size_t n = bytes.size();
    // Pior caso: 3 bytes de UTF-8 por byte, mais folga para as escritas de 4 e 8 bytes.
    saida.resize_and_overwrite(antes + n * 3 + 8, [&](char* buf, std::size_t) {
        char* o = buf + antes;
        const unsigned char* p = bytes.data();
        const unsigned char* fim = p + n;
        while (p < fim) {
            // Blocks need eight readable bytes; a shorter tail goes through the byte-by-byte path
            // below.
            if (fim - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                std::memcpy(o, p, 8);  // copia o bloco; o que não for ASCII é reescrito
                // Keeps the top bit of each byte, so zero means eight ASCII bytes. If the first
                // high byte is the third, the lowest set bit is 23, and 23 / 8 = 2 ASCII bytes to
                // skip.
                const std::uint64_t altos = w & 0x8080808080808080ULL;
                if (altos == 0) {
                    o += 8;
                    p += 8;
                    continue;
                }
                // Avança o trecho ASCII até o primeiro byte alto do bloco.
                const auto ascii = static_cast<std::size_t>(std::countr_zero(altos) / 8);
                o += ascii;
                p += ascii;
            }
            unsigned char b = *p++;
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
            } else {
                // Bytes from 0x80 up map to entries 0 to 127.
                std::uint32_t e = tabela[b - 0x80];
                std::memcpy(o, &e, 4);  // little-endian: bytes do UTF-8 em ordem
                // Advances by the length only. The surplus bytes just written, the length byte
                // included, are overwritten by the next write or cut off by the returned size.
                o += e >> 24;
            }
        }
        // The final size counts from the start of the buffer, so it includes the text that was
        // already in saida.
        return static_cast<std::size_t>(o - buf);
    });
}

}  // namespace codificacao_interno
