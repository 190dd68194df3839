// Escolha do decodificador pelo nome canônico: UTF-8, UTF-16, byte único por
// tabela, x-user-defined, replacement e os multibyte do leste asiático.
#include "comum/codificacao.hpp"
#include "comum/codificacao/interno.hpp"

using namespace codificacao_interno;

enum class Decodificador::Tipo : std::uint8_t {
    Utf8,
    Utf16LE,
    Utf16BE,
    ByteUnico,
    UserDefined,
    Replacement,
    Multibyte,
};

namespace {

// Pairs an exact canonical name with the function that decodes it.
struct Multibyte {
    std::string_view encoding;
    void (*funcao)(Bytes, std::string&);
};

// O GBK decodifica exatamente como o gb18030.
constexpr Multibyte kMultibyte[] = {
    {"Shift_JIS", decodificarShiftJis}, {"EUC-JP", decodificarEucJp}, {"ISO-2022-JP", decodificarIso2022Jp},
    {"GBK", decodificarGb18030},        {"gb18030", decodificarGb18030}, {"Big5", decodificarBig5},
    {"EUC-KR", decodificarEucKr},
};

}  // namespace

// Resolves the name once, so later calls only switch on tipo_. The comparison is exact, so labels
// must be resolved to canonical names beforehand.
Decodificador::Decodificador(std::string_view encodingCanonico) : encoding_(encodingCanonico), tipo_(Tipo::Utf8) {
    if (encodingCanonico == "UTF-8") return;
    if (encodingCanonico == "UTF-16LE") {
        tipo_ = Tipo::Utf16LE;
    } else if (encodingCanonico == "UTF-16BE") {
        tipo_ = Tipo::Utf16BE;
    } else if (encodingCanonico == "x-user-defined") {
        tipo_ = Tipo::UserDefined;
    } else if (encodingCanonico == "replacement") {
        tipo_ = Tipo::Replacement;
    } else if ((tabela_ = tabelaByteUnico(encodingCanonico)) != nullptr) {
        // tabela_ was filled in by the condition above and points into static storage, so it needs
        // no release and survives moves.
        tipo_ = Tipo::ByteUnico;
    } else {
        for (const auto& m : kMultibyte)
            if (m.encoding == encodingCanonico) {
                tipo_ = Tipo::Multibyte;
                multibyte_ = m.funcao;
                return;
            }
        // Reached only when no name matched. tipo_ is still Utf8, and the name is replaced so that
        // encoding() reports what is really used.
        encoding_ = "UTF-8";
    }
}

Decodificador::~Decodificador() = default;
Decodificador::Decodificador(Decodificador&&) noexcept = default;
Decodificador& Decodificador::operator=(Decodificador&&) noexcept = default;

void Decodificador::decodificar(Bytes bytes, std::string& saida) {
    switch (tipo_) {
    case Tipo::Utf8:
        decodificarUtf8(bytes, saida);
        return;
    case Tipo::ByteUnico:
        decodificarByteUnico(bytes, tabela_, saida);
        return;
    case Tipo::Utf16LE:
    case Tipo::Utf16BE:
        decodificarUtf16(bytes, tipo_ == Tipo::Utf16BE, saida);
        return;
    case Tipo::UserDefined:
        saida.reserve(saida.size() + bytes.size() * 3);
        // High bytes land in the private area: 0x80 gives U+F780 and 0xFF gives U+F7FF.
        for (unsigned char b : bytes) anexarUtf8(saida, b < 0x80 ? char32_t{b} : char32_t{0xF780} + b - 0x80);
        return;
    case Tipo::Replacement:
        // Any non-empty input becomes a single U+FFFD, whatever its length; empty input adds
        // nothing.
        if (!bytes.empty()) saida.append("\xEF\xBF\xBD");
        return;
    case Tipo::Multibyte:
        // Only set together with this type, so the pointer is not null here.
        multibyte_(bytes, saida);
        return;
    }
}

std::string Decodificador::decodificar(Bytes bytes) {
    std::string saida;
    decodificar(bytes, saida);
    return saida;
}

// Repeats the name lookup on every call; loops should keep one Decodificador instead.
std::string decodificar(Bytes bytes, std::string_view encodingCanonico) {
    Decodificador d(encodingCanonico);
    return d.decodificar(bytes);
}
