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

using TabelaEmpacotada = std::array<std::uint32_t, 128>;

const std::array<TabelaEmpacotada, kIndicesByteUnico.size()>& tabelasEmpacotadas() {
    static const auto tabelas = [] {
        std::array<TabelaEmpacotada, kIndicesByteUnico.size()> t{};
        for (std::size_t i = 0; i < kIndicesByteUnico.size(); ++i)
            for (std::size_t b = 0; b < 128; ++b) t[i][b] = empacotar(kIndicesByteUnico[i].pontos[b]);
        return t;
    }();
    return tabelas;
}

}  // namespace

const std::uint32_t* tabelaByteUnico(std::string_view encodingCanonico) {
    for (std::size_t i = 0; i < kIndicesByteUnico.size(); ++i)
        if (kIndicesByteUnico[i].encoding == encodingCanonico) return tabelasEmpacotadas()[i].data();
    return nullptr;
}

char16_t pontoByteUnico(std::string_view encodingCanonico, unsigned char byte) {
    if (byte < 0x80) return byte;
    for (const auto& indice : kIndicesByteUnico)
        if (indice.encoding == encodingCanonico) return indice.pontos[byte - 0x80];
    return 0xFFFD;
}

void decodificarByteUnico(Bytes bytes, const std::uint32_t* tabela, std::string& saida) {
    const std::size_t antes = saida.size();
    const std::size_t n = bytes.size();
    // Pior caso: 3 bytes de UTF-8 por byte, mais folga para a escrita de 4 bytes.
    saida.resize_and_overwrite(antes + n * 3 + 4, [&](char* buf, std::size_t) {
        char* o = buf + antes;
        const unsigned char* p = bytes.data();
        const unsigned char* fim = p + n;
        while (p < fim) {
            if (fim - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if ((w & 0x8080808080808080ULL) == 0) {
                    std::memcpy(o, p, 8);
                    o += 8;
                    p += 8;
                    continue;
                }
            }
            unsigned char b = *p++;
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
            } else {
                std::uint32_t e = tabela[b - 0x80];
                std::memcpy(o, &e, 4);  // little-endian: bytes do UTF-8 em ordem
                o += e >> 24;
            }
        }
        return static_cast<std::size_t>(o - buf);
    });
}

}  // namespace codificacao_interno
