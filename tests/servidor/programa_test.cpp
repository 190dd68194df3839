// O binário rozidurevo-servidor: semeadura e linha de comando.
#include <gtest/gtest.h>

#include <regex>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/servidor_local.hpp"

TEST(ProgramaServidor, SemearSemArquivoSorteiaEMostraASenha) {
    const PastaTemporaria temporaria("rozidurevo-semear");
    const std::filesystem::path& pasta = temporaria.caminho();
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", pasta.string()});
    EXPECT_EQ(codigo, 0) << saida;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(saida, m, std::regex("Senha: ([A-Za-z0-9]{16})\n"))) << saida;
    EXPECT_NE(saida.find("Tenant: Formaturas Demo (id 1)"), std::string::npos);
    EXPECT_NE(saida.find("Turmas criadas: 3"), std::string::npos);
    // Semear de novo não duplica turmas e troca a senha.
    auto [codigo2, saida2] = teste::rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", pasta.string()});
    EXPECT_EQ(codigo2, 0);
    EXPECT_EQ(saida2.find("Turmas criadas"), std::string::npos);
    std::smatch m2;
    ASSERT_TRUE(std::regex_search(saida2, m2, std::regex("Senha: ([A-Za-z0-9]{16})\n")));
    EXPECT_NE(m2[1].str(), m[1].str());
}

TEST(ProgramaServidor, PortaOcupadaFalhaComMensagem) {
    teste::ServidorLocal servidor;
    // The port is already held by the fixture's server, so the second process must exit with 1 and
    // name the address it could not open.
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_SERVIDOR, "--dados", (servidor.pasta() / "dados").string(),
                                         "--porta", std::to_string(servidor.porta())});
    EXPECT_EQ(codigo, 1);
    EXPECT_NE(saida.find("não foi possível escutar em 127.0.0.1:" + std::to_string(servidor.porta())),
              std::string::npos)
        << saida;
    auto [codigoFalhas, saidaFalhas] = teste::rodar({ROZIDUREVO_SERVIDOR, "--falhas", "2"});
    EXPECT_NE(codigoFalhas, 0) << saidaFalhas;
}
