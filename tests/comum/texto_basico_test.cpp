/*
 * Checks UTF-16 indexing, trimming, case folding and Brazilian number, size and date formatting
 * against fixed literals, in independent tests that share no state.
 */
#include <gtest/gtest.h>

#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

TEST(TextoBasico, ComprimentoEFatias) {
    EXPECT_EQ(comprimentoUtf16("ação"), 4u);
    EXPECT_EQ(comprimentoUtf16("a😀b"), 4u);
    EXPECT_EQ(fatiarUtf16("ação", 1, 3), "çã");
    // Units are a=0, D83D=1, DE00=2, b=3, so the slice starts on a lone low surrogate, which
    // becomes U+FFFD. The literal is split because "\xBDb" would parse as one hex escape.
    EXPECT_EQ(fatiarUtf16("a😀b", 2, 4),
              "\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(unidadeUtf16Em("a😀b", 1), u'\xD83D');
    EXPECT_EQ(deUtf16(paraUtf16("ação😀")), "ação😀");
}

TEST(TextoBasico, AparaCaixaEDobra) {
    EXPECT_EQ(aparar("\xC2\xA0 João\t\xE3\x80\x80"), "João");
    EXPECT_TRUE(ehVazioOuBranco(" \xEF\xBB\xBF "));
    EXPECT_EQ(maiusculas("straße"), "STRASSE");
    EXPECT_EQ(minusculas("ÁGUA"), "água");
    EXPECT_EQ(dobrar("JOÃO Conceição"), "joao conceicao");
}

TEST(TextoBasico, Numeros) {
    EXPECT_EQ(textoDeNumero(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(textoDeNumero(1e21), "1e+21");
    EXPECT_EQ(textoDeNumero(1.5e-7), "1.5e-7");
    EXPECT_EQ(textoDeNumero(-0.0), "0");
    EXPECT_EQ(formatarInteiroBr(-1234567), "-1.234.567");
    EXPECT_EQ(formatarDecimalBr(1234.5, 2), "1.234,50");
    // 1.25 is exact in binary, so this is a true tie and pins rounding up rather than to even
    // (1.2).
    EXPECT_EQ(textoFixo(1.25, 1), "1.3");
}

TEST(TextoBasico, Formatos) {
    EXPECT_EQ(formatarBytes(0), "-");
    EXPECT_EQ(formatarBytes(1536), "1,5 KB");
    EXPECT_EQ(formatarBytes(10240), "10 KB");
    EXPECT_EQ(formatarBytes(1023), "1.023 B");
    EXPECT_EQ(formatarDataCurta(""), "-");
    // Dropping the two day digits keeps the check independent of the time zone: noon UTC on the
    // 15th stays in December everywhere.
    EXPECT_EQ(formatarDataCurta("2026-12-15T12:00:00.000Z").substr(2), " de dez. de 2026");
    EXPECT_EQ(instanteIso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(agora().size(), 24u);
}
