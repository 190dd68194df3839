#pragma once
// Índices dos encodings de byte único do WHATWG (dados constantes, conferidos
// com os arquivos index-*.txt do padrão).
#include <array>
#include <string_view>

namespace codificacao_interno {

struct IndiceByteUnico {
    std::string_view encoding;         // nome canônico
    std::array<char16_t, 128> pontos;  // bytes 0x80–0xFF; 0xFFFD = sem mapeamento
};

extern const std::array<IndiceByteUnico, 13> kIndicesIso8859;
extern const std::array<IndiceByteUnico, 15> kIndicesOutrosByteUnico;

}  // namespace codificacao_interno
