// Motor de formatos de número das planilhas: o código do formato (seções,
// condições, cores, literais, frações, datas, tempo decorrido) aplicado a um
// número e a um texto. Os 8 primeiros bytes são o número (double), o resto o código.
#include <cstring>
#include <string_view>

#include "origem/planilha/formato_numero.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 8) return 0;
    double valor;
    std::memcpy(&valor, dados, sizeof valor);
    const std::string_view codigo(reinterpret_cast<const char*>(dados) + 8, tamanho - 8);
    const planilha::FormatoNumero formato(codigo);
    (void)formato.numero(valor, false);
    (void)formato.numero(valor, true);
    (void)formato.numero(-valor, false);
    (void)formato.texto("texto");
    return 0;
}
