// JSON Lines: uma linha por registro, linhas inválidas contadas e avisadas.
#include <string_view>

#include "origem/json_origem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    auto lidas = lerJsonLinhas(texto);
    (void)registrosParaGrade(lidas.registros);
    std::vector<std::int64_t> invalidas(lidas.invalidas.begin(), lidas.invalidas.end());
    (void)avisoLinhasInvalidas(invalidas);
    return 0;
}
