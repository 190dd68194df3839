// CNPJ alfanumérico: letras nas 12 primeiras posições, verificadores numéricos,
// cada caractere valendo seu código ASCII menos 48. Um CNPJ só de dígitos sai
// como sempre saiu (os testes de cada regra já o fixam).
#include <gtest/gtest.h>

#include "valores/documentos.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"
#include "valores/validacao.hpp"

namespace {

CampoDestino campo(TipoCampo tipo) {
    CampoDestino c;
    c.campo = "documento";
    c.rotulo = "Documento";
    c.tipo = tipo;
    return c;
}

std::vector<std::string> codigos(const std::vector<Problema>& ps) {
    std::vector<std::string> r;
    for (const auto& p : ps) r.push_back(p.codigo);
    return r;
}

TEST(CnpjAlfanumerico, DigitosVerificadores) {
    struct Caso {
        const char* texto;
        bool valido;
    } casos[] = {
        {"12.ABC.345/01DE-35", true},  // exemplo publicado pela Receita
        {"12ABC34501DE35", true},
        {"12.abc.345/01de-35", true},  // minúsculas valem como maiúsculas
        {"A1B2C3D4E5F668", true},
        {"ABCDEFGHIJKL80", true},
        {"12.ABC.345/01DE-36", false},
        {"12.ABC.345/01DE-53", false},
        {"12.ABC.345/01DE-3X", false},  // verificador não é letra
        {"12.ABC.345/01D-35", false},   // 13 caracteres
        {"12.ÁBC.345/01DE-35", false},  // só letras ASCII
        {"12.345.678/0001-95", true},   // o numérico continua igual
        {"11.111.111/1111-11", false},
    };
    for (const auto& c : casos) EXPECT_EQ(cnpjValido(c.texto), c.valido) << c.texto;
}

TEST(CnpjAlfanumerico, LimpezaMascaraENormalizacao) {
    EXPECT_EQ(cnpjAlfanumerico("12.abc.345/01de-35"), "12ABC34501DE35");
    EXPECT_EQ(cnpjAlfanumerico("12.345.678/0001-95"), std::nullopt);
    EXPECT_EQ(cnpjAlfanumerico("CNPJ 12.345.678/0001-95"), std::nullopt);
    EXPECT_EQ(cnpjLimpar("12.abc.345/01de-35"), "12ABC34501DE35");
    EXPECT_EQ(cnpjLimpar("CNPJ: 12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(aplicarRegra("cnpj_limpar", "12.abc.345/01de-35"), "12ABC34501DE35");
    EXPECT_EQ(aplicarRegra("cnpj_formatar", "12abc34501de35"), "12.ABC.345/01DE-35");
    EXPECT_EQ(normalizarPorTipo("12.abc.345/01de-35", campo(TipoCampo::cnpj)), "12ABC34501DE35");
    EXPECT_EQ(normalizarPorTipo("12.ABC.345/01DE-35", campo(TipoCampo::cpfCnpj)), "12ABC34501DE35");
}

TEST(CnpjAlfanumerico, Validacao) {
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cnpj), "12.ABC.345/01DE-35").empty());
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cpfCnpj), "12ABC34501DE35").empty());
    auto errado = validarCampo(campo(TipoCampo::cnpj), "12ABC34501DE36");
    ASSERT_EQ(codigos(errado), std::vector<std::string>{"cnpj_invalido"});
    EXPECT_EQ(errado[0].mensagem, "CNPJ com dígito verificador inválido");
    EXPECT_EQ(codigos(validarCampo(campo(TipoCampo::cpfCnpj), "12ABC34501DE36")),
              std::vector<std::string>{"cnpj_invalido"});
}

// Um CPF com um rótulo na frente tem a figura do CNPJ alfanumérico (14
// caracteres, os 2 últimos dígitos), mas é um CPF: a leitura alfanumérica só
// vale quando os verificadores de CNPJ conferem, e um CPF válido vence sempre.
TEST(CnpjAlfanumerico, CpfComRotuloNaoViraCnpj) {
    EXPECT_EQ(cnpjAlfanumerico("CPF 123.456.789-09"), std::nullopt);
    EXPECT_EQ(cnpjLimpar("CPF 123.456.789-09"), "00012345678909");
    EXPECT_EQ(normalizarPorTipo("CPF 123.456.789-09", campo(TipoCampo::cpfCnpj)), "12345678909");
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cpfCnpj), "CPF 123.456.789-09").empty());
    EXPECT_EQ(codigos(validarCampo(campo(TipoCampo::cnpj), "CPF 123.456.789-09")),
              std::vector<std::string>{"cnpj_tamanho"});
    // 11 dígitos e 3 letras com verificadores de CNPJ certos continuam CNPJ.
    EXPECT_EQ(cnpjAlfanumerico("ABC.123.456/7892-3"), "ABC12345678923");
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cnpj), "ABC12345678923").empty());
    EXPECT_EQ(codigos(validarCampo(campo(TipoCampo::cnpj), "ABC12345678924")),
              std::vector<std::string>{"cnpj_tamanho"});
}

}  // namespace
