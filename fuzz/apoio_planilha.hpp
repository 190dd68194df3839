#pragma once
// Leitura completa de uma pasta de trabalho pelos alvos de fuzzing: as abas e
// cada uma (até 4) como matriz de textos, mais um intervalo pedido.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "origem/planilha.hpp"

namespace apoio_fuzz {

inline void lerPasta(const std::uint8_t* dados, std::size_t tamanho) {
    const std::span<const unsigned char> bytes(dados, tamanho);
    auto abas = listarAbas(bytes);
    if (!abas) return;
    std::size_t lidas = 0;
    for (const auto& aba : *abas) {
        if (++lidas > 4) break;
        auto lida = lerPlanilha(bytes, aba, std::nullopt);
        if (!lida) continue;
        for (std::size_t l = 0; l < lida->matriz.linhas() && l < 2000; ++l) (void)lida->matriz.linha(l);
    }
    (void)lerPlanilha(bytes, std::nullopt, std::string("B2:D5"));
}

}  // namespace apoio_fuzz
