// UTF-16LE/BE leniente (e o ISO-8859-1 verdadeiro das planilhas binárias), como o decodificador WHATWG: surrogate isolado vira
// U+FFFD (a unidade seguinte é reprocessada) e um byte ou surrogate alto
// pendente no fim dá um único U+FFFD.
#include "comum/codificacao/interno.hpp"

namespace codificacao_interno {

void decodificarUtf16(Bytes bytes, bool bigEndian, std::string& saida) {
    saida.reserve(saida.size() + bytes.size() + bytes.size() / 2 + 3);
    const std::size_t pares = bytes.size() / 2;
    char16_t alto = 0;  // surrogate alto pendente
    for (std::size_t i = 0; i < pares; ++i) {
        unsigned char a = bytes[2 * i], b = bytes[2 * i + 1];
        char16_t u = bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
        if (alto != 0) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                anexarUtf8(saida, 0x10000 + ((static_cast<char32_t>(alto) - 0xD800) << 10) + (u - 0xDC00));
                alto = 0;
                continue;
            }
            alto = 0;
            anexarUtf8(saida, 0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            alto = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            anexarUtf8(saida, 0xFFFD);
        } else {
            anexarUtf8(saida, u);
        }
    }
    if (alto != 0 || bytes.size() % 2 != 0) anexarUtf8(saida, 0xFFFD);
}

}  // namespace codificacao_interno

std::string deUtf16le(Bytes bytes) {
    std::string saida;
    codificacao_interno::decodificarUtf16(bytes, false, saida);
    return saida;
}

std::string deLatin1(Bytes bytes) {
    std::string saida;
    saida.reserve(bytes.size() + bytes.size() / 4);
    for (const unsigned char b : bytes) codificacao_interno::anexarUtf8(saida, b);
    return saida;
}
