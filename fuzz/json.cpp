// Documento JSON: análise (aninhamento, números extremos), localização da lista
// de registros e achatamento em grade.
#include <string_view>

#include "origem/json_origem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    auto documento = analisarJson(texto);
    if (!documento) return 0;
    for (std::string_view caminho : {"", "dados", "dados.registros", "0", "a.0.b"}) {
        auto registros = localizarArrayRegistros(*documento, caminho);
        (void)registrosParaGrade(registros);
    }
    (void)achatarJson(*documento);
    return 0;
}
