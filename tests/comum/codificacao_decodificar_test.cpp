/*
 * Checks decoding to UTF-8 in detail, from whole sample texts to single malformed bytes. Most
 * tests are tables of encoding, input and expected text that go through one comparison helper,
 * while the sample texts are read from disk with a manifest. The remaining tests cover reuse of
 * one decoder object across lines and strict against tolerant UTF-8 validation. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "comum/codificacao.hpp"
#include "comum/json.hpp"

namespace {

// Only points at the caller's bytes, so the source must stay alive while the view is used.
Bytes bytesDe(std::string_view s) { return {reinterpret_cast<const unsigned char*>(s.data()), s.size()}; }

// Binary mode matters because the samples hold raw bytes in many encodings. A file that cannot be
// opened gives an empty string.
std::string lerArquivo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The views refer to string literals. A literal with a zero byte needs an explicit length or the
// sv suffix, otherwise the view ends at the first zero.
struct Caso {
    const char* encoding;
    std::string_view entrada;
    std::string_view esperado;
};

// Uses EXPECT, so one bad row does not hide the rest. The input is printed in escaped form because
// it is often not valid text.
void conferir(std::initializer_list<Caso> casos) {
    for (const auto& c : casos)
        EXPECT_EQ(decodificar(bytesDe(c.entrada), c.encoding), c.esperado)
            << c.encoding << " " << testing::PrintToString(std::string(c.entrada));
}

// Textos reais em cada encoding, gerados por outro codificador, com o texto
// esperado ao lado (dados/codificacoes/textos.json).
TEST(Decodificar, TextosDeCadaEncoding) {
    const std::filesystem::path pasta = std::filesystem::path(DIR_DADOS_TESTE) / "codificacoes";
    const Json manifesto = Json::parse(lerArquivo(pasta / "textos.json"));
    // Without a minimum, an emptied manifest would let the loop pass without comparing anything.
    ASSERT_GE(manifesto.size(), 38u);
    for (const auto& item : manifesto) {
        const std::string bytes = lerArquivo(pasta / item["arquivo"].get<std::string>());
        EXPECT_EQ(decodificar(bytesDe(bytes), item["encoding"].get<std::string>()), item["texto"].get<std::string>())
            << item["arquivo"];
    }
}

TEST(Decodificar, Utf8TrocaCadaSubparteMaximaPorUmSubstituto) {
    // A sequence that starts well and breaks off counts once: E2 82 before "a" gives one
    // substitute and keeps the "a". When the second byte is already impossible, each byte counts:
    // E0 80 AF gives three. The literal before "a" is split because "a" is a hexadecimal digit and
    // would be absorbed by the \x82 escape.
    conferir({
        {"UTF-8", "a\xC3\xA3", "aã"},
        {"UTF-8", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"UTF-8", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"UTF-8", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"UTF-8", "\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
        {"UTF-8", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // acima de U+10FFFF
        {"UTF-8", "\xE2\x82" "a", "\uFFFDa"},
        {"UTF-8", "\xF0\x9F\x98", "\uFFFD"},  // cortado no fim
        {"UTF-8", "\xF0\x9F\x98\x80\xFF", "😀\uFFFD"},
        {"UTF-8", "\x80\xBF", "\uFFFD\uFFFD"},
        {"UTF-8", std::string_view("\0\xEF\xBB\xBF", 4), std::string_view("\0\uFEFF", 4)},  // sem tratar marca
    });
}

TEST(Decodificar, Utf16) {
    using namespace std::string_view_literals;
    // In the row D800 D800 DC00, the first high surrogate has no partner and becomes a substitute,
    // while the second pairs with DC00 and gives U+10000.
    conferir({
        {"UTF-16LE", "a\0\x3D\xD8\x00\xDE"sv, "a😀"},
        {"UTF-16BE", "\xD8\x3D\x00\x61"sv, "\uFFFDa"},                       // alto sem baixo
        {"UTF-16LE", "\x00\xDC\x61\x00"sv, "\uFFFDa"},                       // baixo isolado
        {"UTF-16LE", "\x00\xD8\x00\xD8\x00\xDC"sv, "\uFFFD\U00010000"},
        {"UTF-16BE", "\x00\x61\x00"sv, "a\uFFFD"},                           // byte ímpar no fim
        {"UTF-16LE", "\x3D\xD8\x61"sv, "\uFFFD"},                            // alto pendente e byte ímpar: um só
        {"UTF-16LE", "\xFF\xFE\x61\x00"sv, "\uFEFFa"},                       // a marca fica (quem chama trata)
        {"UTF-16LE", ""sv, ""},
    });
}

// Índice WHATWG do windows-1252 (o Node decodifica esses rótulos como Latin-1).
TEST(Decodificar, Windows1252SegueOIndiceWhatwgEmTodosOsRotulos) {
    // Entry i is the character for byte 0x80 + i. This range is the only one where windows-1252
    // departs from Latin-1, so outside it the byte value is the code point.
    const char16_t c1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                             0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string todos, esperado;
    for (int b = 0; b < 256; ++b) {
        todos.push_back(static_cast<char>(b));
        char32_t cp = b >= 0x80 && b < 0xA0 ? c1[b - 0x80] : char32_t(b);
        std::u32string u(1, cp);
        // UTF-8 à mão para não depender do código testado.
        if (cp < 0x80) {
            esperado.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes: for E3, C0 | 3 is C3 and 80 | 23 is A3, which is "ã".
            esperado.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            esperado.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are enough, since the highest code point in the table is 2122. For 20AC
            // the result is E2 82 AC.
            esperado.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            esperado.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            esperado.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    for (const char* rotulo : {"windows-1252", "latin1", "iso-8859-1", "ascii", "us-ascii", "cp819", "l1"}) {
        auto nome = resolverRotuloEncoding(rotulo);
        // Stops before *nome is read, which would be undefined on an unresolved label.
        ASSERT_EQ(nome, "windows-1252") << rotulo;
        EXPECT_EQ(decodificar(bytesDe(todos), *nome), esperado) << rotulo;
    }
}

TEST(Decodificar, ByteUnicoSemMapeamentoViraSubstituto) {
    // Bytes without a character become one substitute each. The last two rows are the opposite
    // case: bytes that do have a character and must not be treated as gaps.
    conferir({
        {"windows-1253", "\xAA\xD2\xFF", "\uFFFD\uFFFD\uFFFD"},
        {"windows-874", "\xDB\xFC", "\uFFFD\uFFFD"},
        {"ISO-8859-8", "\xA1\xBF", "\uFFFD\uFFFD"},
        {"windows-1255", "\xCA", "\u05BA"},
        {"KOI8-U", "\xAE\xBE", "ўЎ"},
    });
}

TEST(Decodificar, LesteAsiaticoComoOPadrao) {
    // The broken gb18030 rows show what is read again: in 81 30 41 only the lead is replaced and
    // "0A" survives, while 81 30 81 cut at the end gives a single substitute. In Big5, 88 62 and
    // 88 A5 each yield two code points, a letter and a combining mark.
    conferir({
        // Shift_JIS: 0x80 passa, área do usuário vai à área privada, ASCII após líder é relido.
        {"Shift_JIS", "\x80\xA0\xB1", "\u0080\uFFFDｱ"},
        {"Shift_JIS", "\x82\xA0\xF0\x40\x5C", "あ\uE000\\"},
        {"Shift_JIS", "\xEB\x66\x82", "\uFFFDf\uFFFD"},
        {"EUC-JP", "\xA4\xA2\x8E\xB1\x8F\xA2\xAF", "あｱ˘"},
        {"EUC-JP", "\x91\xA4\x41", "\uFFFD\uFFFDA"},
        {"ISO-2022-JP", "\x1B$B$\"\x1B(Ba", "あa"},
        {"ISO-2022-JP", "\x1B(J\\~\x1B(I1", "¥‾ｱ"},
        {"ISO-2022-JP", "\x1B$B\x1B(Ba", "\uFFFDa"},  // escape logo após escape
        {"ISO-2022-JP", "a\x0E\x1B(", "a\uFFFD\uFFFD("},
        {"ISO-2022-JP", "\x1B$B$", "\uFFFD"},
        // EUC-KR é o UHC; Big5 é o Big5-HKSCS.
        {"EUC-KR", "\xB0\xA1\x81\x41\x80\xB0", "가갂\uFFFD\uFFFD"},
        {"Big5", "\xA4\x40\x87\x40\x88\x62\x88\xA5", "一䏰Ê̄ê̌"},
        {"Big5", "\x82\x49", "\uFFFDI"},
        // gb18030 (e GBK): 0x80 é o euro; quatro bytes; sequências quebradas.
        {"gb18030", "\x80\xA2\xE3\x81\x30\x81\x30\x95\x32\x82\x36", "€€\u0080\U00020000"},
        {"GBK", "\xA6\xD9\xA8\xBC", "\uFE10ḿ"},
        {"gb18030", "\x81\x30\x41", "\uFFFD0A"},
        {"gb18030", "\x81\x30\x81", "\uFFFD"},
        {"gb18030", "\x81\x7F\xFF", "\uFFFD\x7F\uFFFD"},
    });
}

TEST(Decodificar, EncodingsEspeciais) {
    // x-user-defined moves 80..FF to F780..F7FF. "replacement" gives one substitute for the whole
    // input, whatever its length, and nothing for an empty one.
    conferir({
        {"x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
        {"replacement", "qualquer coisa", "\uFFFD"},
        {"replacement", "", ""},
        {"nome-desconhecido", "\xC3\xA3\xFF", "ã\uFFFD"},  // desconhecido decodifica como UTF-8
    });
}

TEST(Decodificador, ReaproveitaEntreLinhasSemCarregarEstado) {
    Decodificador d("ISO-2022-JP");
    std::string saida;
    // The output is appended to saida, so both lines end up in the same string.
    d.decodificar(bytesDe("\x1B$B$\""), saida);  // linha sem voltar ao ASCII
    // The same two bytes are now plain ASCII. If the mode of the previous line were kept, they
    // would decode to "あ" again.
    d.decodificar(bytesDe("$\""), saida);         // a próxima começa em ASCII
    EXPECT_EQ(saida, "あ$\"");
    EXPECT_EQ(Decodificador("desconhecido").encoding(), "UTF-8");
    Decodificador w("windows-1252");
    std::string linha;
    // One object and one output string serve three calls, giving the text three times in a row.
    for (int i = 0; i < 3; ++i) w.decodificar(bytesDe("S\xE3o Jos\xE9;"), linha);
    EXPECT_EQ(linha, "São José;São José;São José;");
}

TEST(Utf8Valido, EstritoComToleranciaDeCorteNoFim) {
    struct C {
        std::string_view bytes;
        bool estrito, tolerante;
    };
    // Tolerance accepts only an ending that could still become valid. F0 9F 98 lacks one byte and
    // passes, but ED A0 and F0 80 do not, since no continuation can repair their second byte.
    const C casos[] = {
        {"", true, true},
        {"abc", true, true},
        {"a\xC3\xA3\xE2\x82\xAC\xF0\x9F\x98\x80", true, true},
        {"a\xC3", false, true},
        {"a\xF0\x9F\x98", false, true},
        {"a\xF0\x9F", false, true},
        {"a\xE2\x82" "b", false, false},  // corte no meio não é tolerado
        {"\xC0\xAF", false, false},        // forma longa demais
        {"\xE0\x9F\xBF", false, false},
        {"\xED\xA0\x80", false, false},    // surrogate
        {"\xED\xA0", false, false},        // começo de surrogate no fim também não
        {"\xF4\x90\x80\x80", false, false},
        {"\xF5", false, false},
        {"\x80", false, false},
        {"\xF0\x80", false, false},
    };
    for (const auto& c : casos) {
        // Both modes run on each row; whatever passes the strict check must pass the tolerant one
        // too.
        EXPECT_EQ(utf8Valido(bytesDe(c.bytes), false), c.estrito) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(utf8Valido(bytesDe(c.bytes), true), c.tolerante) << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
