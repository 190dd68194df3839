// Pasta de trabalho XLSB (zip com registros binários): lista de abas e
// cada aba lida como grade de textos exibidos. Todas as pastas passam pela mesma
// entrada (o formato é reconhecido pelo conteúdo); o que muda entre os alvos é
// o corpus de partida.
#include "fuzz/apoio_planilha.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    apoio_fuzz::lerPasta(dados, tamanho);
    return 0;
}
