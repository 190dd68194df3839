/*
 * Quick checks of the encoding functions: label resolution, decoding to UTF-8, guessing a legacy
 * encoding and validating UTF-8. Each test hands a short literal to one function through a byte
 * view and compares the result, with no shared state and no files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/codificacao.hpp"

namespace {

// Makes a view without copying, so the text must outlive the call. The length travels with it,
// which keeps zero bytes in the middle.
Bytes bytesDe(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Rotulos, ResolveComoOPadrao) {
    EXPECT_EQ(resolverRotuloEncoding(" UTF8 "), "UTF-8");
    EXPECT_EQ(resolverRotuloEncoding("latin1"), "windows-1252");
    EXPECT_EQ(resolverRotuloEncoding("ISO-8859-1"), "windows-1252");
    EXPECT_EQ(resolverRotuloEncoding("\t\nsjis\f\r"), "Shift_JIS");
    EXPECT_EQ(resolverRotuloEncoding("iso-2022-kr"), "replacement");
    EXPECT_EQ(resolverRotuloEncoding(""), std::nullopt);
    EXPECT_EQ(resolverRotuloEncoding("   "), std::nullopt);
    EXPECT_EQ(resolverRotuloEncoding("utf-7"), std::nullopt);
    EXPECT_EQ(resolverRotuloEncoding("utf\v8"), std::nullopt);  // VT não é espaço ASCII do padrão
}

TEST(Decodificar, Windows1252UsaOIndiceWhatwg) {
    EXPECT_EQ(decodificar(bytesDe("\x80\x81\x8D\x9F\xE3o"), "windows-1252"), "€\u0081\u008DŸão");
    EXPECT_EQ(decodificar(bytesDe("a\xFF"), "ISO-8859-2"), "a˙");
}

TEST(Decodificar, Utf16ComSurrogatesIsolados) {
    // The length 6 is explicit because the literal contains zero bytes. Little-endian pairs give
    // 0061, D83D and DE00, and the last two join into U+1F600.
    EXPECT_EQ(decodificar(bytesDe(std::string("a\0\x3D\xD8\x00\xDE", 6)), "UTF-16LE"), "a😀");
    EXPECT_EQ(decodificar(bytesDe(std::string("\xD8\x3D\x00\x61", 4)), "UTF-16BE"), "\uFFFDa");
    EXPECT_EQ(decodificar(bytesDe(std::string("\x00\x61\x00", 3)), "UTF-16BE"), "a\uFFFD");
}

TEST(Palpite, PortuguesLegadoEhWindows1252) {
    EXPECT_EQ(adivinharEncodingLegado(bytesDe("Jo\xE3o da Concei\xE7\xE3o;S\xE3o Paulo")), "windows-1252");
    EXPECT_EQ(adivinharEncodingLegado(bytesDe("\x1B$B$3$s\x1B(B")), "ISO-2022-JP");
    // Plain ASCII gives no evidence either way and falls back to windows-1252.
    EXPECT_EQ(adivinharEncodingLegado(bytesDe("abc")), "windows-1252");
}

TEST(Utf8Valido, CorteNoFimSoComTolerancia) {
    EXPECT_TRUE(utf8Valido(bytesDe("a\xC3\xA3"), false));
    EXPECT_FALSE(utf8Valido(bytesDe("a\xC3"), false));
    EXPECT_TRUE(utf8Valido(bytesDe("a\xC3"), true));
    EXPECT_FALSE(utf8Valido(bytesDe("\xC0\xAF"), true));  // forma longa demais
    EXPECT_FALSE(utf8Valido(bytesDe("\xED\xA0\x80"), true));  // surrogate
}

}  // namespace
