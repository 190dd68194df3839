// Escolha do decodificador pelo nome canônico e decodificação: UTF-8, UTF-16,
// byte único por tabela e x-user-defined aqui; multibyte do leste asiático por
// conversores ICU equivalentes aos índices WHATWG.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <cstring>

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
    Icu,
};

namespace {

struct Multibyte {
    std::string_view encoding;
    const char* conversorIcu;
};

// Conversores ICU cujos mapeamentos seguem os índices WHATWG: Big5 é o
// Big5-HKSCS, EUC-KR é o UHC (windows-949) e GBK decodifica como gb18030.
constexpr Multibyte kMultibyte[] = {
    {"Shift_JIS", "ibm-943_P15A-2003"},
    {"EUC-JP", "euc-jp-2007"},
    {"ISO-2022-JP", "ISO_2022,locale=ja,version=0"},
    {"GBK", "gb18030"},
    {"gb18030", "gb18030"},
    {"Big5", "ibm-1375_P100-2008"},
    {"EUC-KR", "windows-949-2000"},
};

const char* conversorIcu(std::string_view encoding) {
    for (const auto& m : kMultibyte)
        if (m.encoding == encoding) return m.conversorIcu;
    return nullptr;
}

struct ContextoErro {
    bool gb18030 = false;
};

// Todo byte inválido ou sem mapeamento vira U+FFFD (o padrão da ICU daria
// U+001A em alguns conversores). No gb18030, o byte 0x80 isolado é o euro.
void aoErro(const void* contexto, UConverterToUnicodeArgs* args, const char* unidades, int32_t n,
            UConverterCallbackReason motivo, UErrorCode* erro) {
    if (motivo > UCNV_IRREGULAR) return;  // reset, close, clone
    const auto* ctx = static_cast<const ContextoErro*>(contexto);
    UChar substituto = 0xFFFD;
    if (ctx->gb18030 && n == 1 && static_cast<unsigned char>(unidades[0]) == 0x80) substituto = 0x20AC;
    *erro = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &substituto, 1, 0, erro);
}

void anexarDeUtf16(std::string& saida, const UChar* u, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        anexarUtf8(saida, c);
    }
}

}  // namespace

struct Decodificador::Conversor {
    UConverter* cnv = nullptr;
    ContextoErro contexto;
    std::u16string buffer;

    ~Conversor() {
        if (cnv) ucnv_close(cnv);
    }

    void decodificar(Bytes bytes, std::string& saida) {
        ucnv_resetToUnicode(cnv);
        buffer.resize(bytes.size() * 2 + 16);
        const char* fonte = reinterpret_cast<const char*>(bytes.data());
        const char* fimFonte = fonte + bytes.size();
        UErrorCode erro = U_ZERO_ERROR;
        while (true) {
            UChar* alvo = buffer.data();
            UChar* fimAlvo = alvo + buffer.size();
            erro = U_ZERO_ERROR;
            ucnv_toUnicode(cnv, &alvo, fimAlvo, &fonte, fimFonte, nullptr, true, &erro);
            anexarDeUtf16(saida, buffer.data(), static_cast<std::size_t>(alvo - buffer.data()));
            if (erro != U_BUFFER_OVERFLOW_ERROR) break;
        }
        if (U_FAILURE(erro) && fonte < fimFonte) {
            // Não deve ocorrer com o retorno de chamada acima; sem perder texto.
            anexarUtf8(saida, 0xFFFD);
        }
    }
};

Decodificador::Decodificador(std::string_view encodingCanonico) : encoding_(encodingCanonico) {
    if (encodingCanonico == "UTF-8") {
        tipo_ = Tipo::Utf8;
    } else if (encodingCanonico == "UTF-16LE") {
        tipo_ = Tipo::Utf16LE;
    } else if (encodingCanonico == "UTF-16BE") {
        tipo_ = Tipo::Utf16BE;
    } else if (encodingCanonico == "x-user-defined") {
        tipo_ = Tipo::UserDefined;
    } else if (encodingCanonico == "replacement") {
        tipo_ = Tipo::Replacement;
    } else if ((tabela_ = tabelaByteUnico(encodingCanonico)) != nullptr) {
        tipo_ = Tipo::ByteUnico;
    } else if (const char* nome = conversorIcu(encodingCanonico)) {
        auto conversor = std::make_unique<Conversor>();
        UErrorCode erro = U_ZERO_ERROR;
        conversor->cnv = ucnv_open(nome, &erro);
        if (conversor->cnv && U_SUCCESS(erro)) {
            conversor->contexto.gb18030 = std::string_view(nome) == "gb18030";
            UConverterToUCallback antigo;
            const void* contextoAntigo;
            erro = U_ZERO_ERROR;
            ucnv_setToUCallBack(conversor->cnv, aoErro, &conversor->contexto, &antigo, &contextoAntigo, &erro);
            tipo_ = Tipo::Icu;
            conversor_ = std::move(conversor);
        } else {
            tipo_ = Tipo::Utf8;
            encoding_ = "UTF-8";
        }
    } else {
        tipo_ = Tipo::Utf8;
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
        for (unsigned char b : bytes) anexarUtf8(saida, b < 0x80 ? char32_t{b} : char32_t{0xF780} + b - 0x80);
        return;
    case Tipo::Replacement:
        if (!bytes.empty()) saida.append("\xEF\xBF\xBD");
        return;
    case Tipo::Icu:
        conversor_->decodificar(bytes, saida);
        return;
    }
}

std::string Decodificador::decodificar(Bytes bytes) {
    std::string saida;
    decodificar(bytes, saida);
    return saida;
}

std::string decodificar(Bytes bytes, std::string_view encodingCanonico) {
    if (encodingCanonico == "UTF-8") {
        std::string saida;
        decodificarUtf8(bytes, saida);
        return saida;
    }
    Decodificador d(encodingCanonico);
    return d.decodificar(bytes);
}
