/*
 * Pins version, product name and identifier, so changing one means editing this test.
 */
#include <gtest/gtest.h>

#include "comum/versao.hpp"

TEST(Versao, IdentidadeDaAplicacao) {
    EXPECT_EQ(versaoAplicacao(), "0.3.0");
    EXPECT_EQ(nomeProduto(), "Velaro Rozidurevo");
    EXPECT_EQ(identificadorAplicacao(), "br.com.velaro.rozidurevo");
}
