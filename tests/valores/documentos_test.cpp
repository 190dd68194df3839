/*
 * Pins the cleaning of Brazilian registration fields: document numbers, e-mail, yes/no words,
 * state codes and spacing. The checks call free functions on literal text and share no state, so
 * they can run in any order. E-mail corrections are tied together by a parameterized suite, which
 * tries each listed pair, and a separate test that holds the table itself to the same number of
 * pairs.
 */
#include <gtest/gtest.h>

#include "valores/documentos.hpp"

namespace {

TEST(Documentos, LimpezaEPreenchimento) {
    EXPECT_EQ(cpfLimpar("123.456.789-09"), "12345678909");
    // Short numbers gain zeros on the left up to 11 digits, which restores zeros lost when a cell
    // was stored as a number. Input without digits stays empty instead of turning into eleven
    // zeros, and a longer number is not cut.
    EXPECT_EQ(cpfLimpar("1234"), "00000001234");
    EXPECT_EQ(cpfLimpar(""), "");
    EXPECT_EQ(cpfLimpar("abc"), "");
    EXPECT_EQ(cpfLimpar("123456789012"), "123456789012");
    EXPECT_EQ(cnpjLimpar("345.678/0001-95"), "00345678000195");
    EXPECT_EQ(cepLimpar("1310-100"), "01310100");
    EXPECT_EQ(telefoneLimpar("(11) 98765-4321"), "11987654321");
}

TEST(Email, NormalizarTiraTodoEspacoEBaixaACaixa) {
    EXPECT_EQ(emailNormalizar("  Maria . Silva@EMAIL.COM\xC2\xA0"), "maria.silva@email.com");
    EXPECT_EQ(emailCorrigirDominio("SEM ARROBA"), "semarroba");
    EXPECT_EQ(emailCorrigirDominio("a@b@gmail.con"), "a@b@gmail.com");  // domínio depois do último "@"
    EXPECT_EQ(emailCorrigirDominio("maria@empresa.com.co"), "maria@empresa.com.co");
}

// Cada par da tabela de correções, um por um.
class CorrecaoDominio : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// The space and the capital M show that the address is normalized before the domain is looked up.
TEST_P(CorrecaoDominio, CorrigeODominio) {
    const auto [errado, certo] = GetParam();
    EXPECT_EQ(emailCorrigirDominio(std::string(" Maria@") + errado), std::string("maria@") + certo);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, CorrecaoDominio,
    ::testing::Values(std::pair{"gmail.con", "gmail.com"}, std::pair{"gmail.co", "gmail.com"},
                      std::pair{"gmail.com.br", "gmail.com"}, std::pair{"gmai.com", "gmail.com"},
                      std::pair{"gmial.com", "gmail.com"}, std::pair{"gamil.com", "gmail.com"},
                      std::pair{"hotmail.con", "hotmail.com"}, std::pair{"hotmal.com", "hotmail.com"},
                      std::pair{"hotmial.com", "hotmail.com"}, std::pair{"hotamil.com", "hotmail.com"},
                      std::pair{"outlok.com", "outlook.com"}, std::pair{"outllok.com", "outlook.com"},
                      std::pair{"yaho.com", "yahoo.com"}, std::pair{"yahoo.con", "yahoo.com"},
                      std::pair{"iclod.com", "icloud.com"}, std::pair{"bol.com", "bol.com.br"},
                      std::pair{"uol.com", "uol.com.br"}, std::pair{"terra.com", "terra.com.br"}));

// The fixed count means a new pair in the table must also be added to the suite above. Each
// right-hand domain must map to itself, so correcting twice gives the same result: bol.com becomes
// bol.com.br and stays there.
TEST(Email, ATabelaTemOsDezoitoParesTestados) {
    EXPECT_EQ(kCorrecoesDominioEmail.size(), 18u);
    for (const auto& [errado, certo] : kCorrecoesDominioEmail) {
        EXPECT_NE(errado, certo);
        EXPECT_EQ(emailCorrigirDominio(std::string("x@") + std::string(certo)), "x@" + std::string(certo))
            << "um domínio certo não pode ser corrigido de novo: " << certo;
    }
}

TEST(Booleano, PalavrasESaidas) {
    EXPECT_EQ(booleano("Ativo"), "true");
    EXPECT_EQ(booleano("N"), "false");
    // An unknown word counts as true; only empty text and the recognized negatives give false.
    EXPECT_EQ(booleano("talvez"), "true");
    EXPECT_EQ(booleano("  N\xC3\x83O "), "false");
    EXPECT_EQ(booleano(""), "false");
    EXPECT_EQ(booleano("x", SaidaBooleano::numero), "1");
    EXPECT_EQ(booleano("inativa", SaidaBooleano::texto), "N\xC3\xA3o");
    EXPECT_EQ(booleano("sim", SaidaBooleano::texto), "Sim");
}

TEST(Uf, NomesESiglas) {
    EXPECT_EQ(ufNormalizar("São Paulo"), "SP");
    EXPECT_EQ(ufNormalizar("sp"), "SP");
    // A name that is not a state falls back to its first two letters in capitals, so the result
    // may be no real state code.
    EXPECT_EQ(ufNormalizar("Sampa"), "SA");
    EXPECT_EQ(ufNormalizar("  RIO   GRANDE do  sul "), "RS");
    EXPECT_EQ(ufNormalizar("xx"), "XX");
    EXPECT_EQ(ufNormalizar("Pará"), "PA");
    EXPECT_EQ(ufNormalizar(""), "");
}

TEST(ColapsarEspacos, EspacosInvisiveisETabulacao) {
    EXPECT_EQ(colapsarEspacos("  Ana \t\xC2\xA0  Paula\xE2\x80\xAF" "X "), "Ana Paula X");
    // Text made only of a special space collapses to nothing, not to one ordinary space.
    EXPECT_EQ(colapsarEspacos("\xE2\x80\x87"), "");
    EXPECT_EQ(removerAcentos("Conceição Ñandú"), "Conceicao Nandu");
}

}  // namespace
