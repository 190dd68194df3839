// A conferência da simulação com o servidor: uma consulta que falha volta como
// falha (a tela diz que não foi possível comparar), nunca como "nada existe";
// um destino sem consulta não é falha.
#include <gtest/gtest.h>

#include "importacao/apoio_servidor.hpp"
#include "importacao/conferencia_servidor.hpp"

TEST(ConferenciaServidor, ConsultaQueFalhaNaoViraNenhumExistente) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    Simulacao sim;
    sim.chavesDedupe = {"52998224725", "11144477735"};
    RegrasImportacao regras;
    regras.modo = ModoImportacao::upsert;

    auto ok = conferirSimulacaoNoServidor(c.cliente, teste::destino("formandos"), regras, sim);
    ASSERT_TRUE(ok) << ok.error().mensagem;
    EXPECT_TRUE(ok->conferido);
    EXPECT_EQ(ok->existentes, 0);
    EXPECT_EQ(ok->comparados, 0);

    servidor.parar();
    auto falhou = conferirSimulacaoNoServidor(c.cliente, teste::destino("formandos"), regras, sim);
    ASSERT_FALSE(falhou);
    EXPECT_EQ(mensagemFalhaComparacao(falhou.error().mensagem).rfind("Não foi possível comparar com o sistema: ", 0),
              0u);

    // Sem chave natural não há o que consultar: aviso, sem falha e sem pedir nada ao servidor.
    for (const auto& d : catalogoEmbutido().destinos) {
        if (permiteConferirExistentes(d)) continue;
        auto semConsulta = conferirSimulacaoNoServidor(c.cliente, d, regras, sim);
        ASSERT_TRUE(semConsulta) << d.chave;
        EXPECT_FALSE(semConsulta->conferido);
        EXPECT_EQ(semConsulta->aviso, std::string(kSemConsultaExistentes));
        break;
    }
}
