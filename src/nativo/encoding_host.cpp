#include "nativo/encoding_host.hpp"

namespace {
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";

// Numa amostra que é UTF-8 válido salvo por uma sequência cortada no fim: há
// alguma sequência multibyte completa antes do corte? (Antes do byte inicial da
// sequência cortada, todo byte alto pertence a uma sequência completa.)
bool temMultibyteAntesDoCorte(Bytes b) {
    std::size_t inicioCorte = b.size();
    for (std::size_t k = 0; k < 4 && k < b.size(); ++k) {
        const unsigned char x = b[b.size() - 1 - k];
        if (x >= 0xC0) {
            inicioCorte = b.size() - 1 - k;
            break;
        }
    }
    for (std::size_t i = 0; i < inicioCorte; ++i)
        if (b[i] >= 0x80) return true;
    return false;
}
}  // namespace

std::optional<MarcaOrdemBytes> marcaOrdemBytes(Bytes b) {
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return MarcaOrdemBytes{"UTF-8", 3};
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return MarcaOrdemBytes{"UTF-16LE", 2};
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return MarcaOrdemBytes{"UTF-16BE", 2};
    return std::nullopt;
}

std::string detectarEncodingHost(Bytes amostra, std::optional<std::string_view> rotulo,
                                 bool arquivoContinua) {
    if (rotulo) {
        if (auto nome = resolverRotuloEncoding(*rotulo)) return *nome;
    }
    if (auto marca = marcaOrdemBytes(amostra)) return std::string(marca->encoding);
    if (utf8Valido(amostra, /*toleraCorteNoFim=*/arquivoContinua)) return "UTF-8";
    // No fim do arquivo, um corte só é tolerado quando o texto já mostrou ser
    // UTF-8 com um caractere multibyte inteiro: "Maceió ... Jos" + 0xC3 é UTF-8
    // truncado; "Jos" + 0xE9 sozinho continua sendo o "José" do windows-1252.
    if (!arquivoContinua && utf8Valido(amostra, true) && temMultibyteAntesDoCorte(amostra)) return "UTF-8";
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

bool ehByteUnico(std::string_view e) {
    static constexpr std::string_view kNomes[] = {
        "IBM866",       "ISO-8859-2",   "ISO-8859-3",     "ISO-8859-4",    "ISO-8859-5",
        "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",     "ISO-8859-8-I",  "ISO-8859-10",
        "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",    "ISO-8859-16",   "KOI8-R",
        "KOI8-U",       "macintosh",    "windows-874",    "windows-1250",  "windows-1251",
        "windows-1252", "windows-1253", "windows-1254",   "windows-1255",  "windows-1256",
        "windows-1257", "windows-1258", "x-mac-cyrillic", "x-user-defined"};
    for (auto n : kNomes)
        if (n == e) return true;
    return false;
}

bool asciiTransparente(std::string_view encoding) {
    return !ehUtf16(encoding) && encoding != "ISO-2022-JP" && encoding != "replacement";
}
