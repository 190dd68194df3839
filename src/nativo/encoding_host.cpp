#include "nativo/encoding_host.hpp"

namespace {
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
}

std::optional<MarcaOrdemBytes> marcaOrdemBytes(Bytes b) {
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return MarcaOrdemBytes{"UTF-8", 3};
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return MarcaOrdemBytes{"UTF-16LE", 2};
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return MarcaOrdemBytes{"UTF-16BE", 2};
    return std::nullopt;
}

std::string detectarEncodingHost(Bytes amostra, std::optional<std::string_view> rotulo) {
    if (rotulo) {
        if (auto nome = resolverRotuloEncoding(*rotulo)) return *nome;
    }
    if (auto marca = marcaOrdemBytes(amostra)) return std::string(marca->encoding);
    if (utf8Valido(amostra, /*toleraCorteNoFim=*/true)) return "UTF-8";
    return adivinharEncodingLegado(amostra);
}

std::string decodificarHost(Bytes bytes, std::string_view encoding) {
    if (auto marca = marcaOrdemBytes(bytes)) {
        encoding = marca->encoding;
        bytes = bytes.subspan(marca->tamanho);
    }
    std::string texto = decodificar(bytes, encoding);
    std::size_t inicio = 0;
    while (std::string_view(texto).substr(inicio, 3) == kBomUtf8) inicio += 3;
    if (inicio > 0) texto.erase(0, inicio);
    return texto;
}

bool ehUtf16(std::string_view encoding) {
    return encoding == "UTF-16LE" || encoding == "UTF-16BE";
}

bool asciiTransparente(std::string_view encoding) {
    return !ehUtf16(encoding) && encoding != "ISO-2022-JP" && encoding != "replacement";
}
