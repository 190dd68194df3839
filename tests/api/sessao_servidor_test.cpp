// A sessão guardada pertence ao servidor que a emitiu: com outro endereço base
// ela é recusada antes de qualquer requisição, e o token nunca sai do processo.
#include <gtest/gtest.h>

#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "apoio/ouvinte_loopback.hpp"

TEST(SessaoDoServidor, OutroEnderecoNaoRecebeOToken) {
    teste::ServidorLocal servidor;
    CofreEmMemoria cofre;
    ClienteApi original(std::make_shared<TransporteCurl>(), servidor.url(),
                        EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    ProvedorSessao entrada(original, cofre);
    entrada.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    const std::string token = entrada.sessao()->token;
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Json::parse(**cofre.ler(chaveSessaoGuardada))["servidor"], servidor.url());

    // Outra porta do mesmo computador: a sessão guardada não vale para ela.
    teste::OuvinteLoopback estranho;
    ClienteApi outro(std::make_shared<TransporteCurl>(), estranho.url(),
                     EscopoHttp({{"http", "127.0.0.1", estranho.porta()}}));
    ProvedorSessao restaurado(outro, cofre);
    restaurado.restaurar();
    EXPECT_FALSE(restaurado.sessao());
    EXPECT_FALSE(outro.sessao());
    EXPECT_EQ(restaurado.recusa(), "A sessão guardada é de outro servidor (" + servidor.url() + "): entre de novo.");
    EXPECT_EQ(estranho.conexoes(), 0);
    // Mesmo uma chamada que o programa faça depois não leva credencial alguma.
    outro.chamar("/api/admin/turmas");
    EXPECT_EQ(estranho.recebido().find(token), std::string::npos);
    EXPECT_EQ(estranho.recebido().find("Authorization"), std::string::npos);
    // A sessão continua guardada e vale no servidor que a emitiu.
    ClienteApi deVolta(std::make_shared<TransporteCurl>(), servidor.url() + "/", original.escopo());
    ProvedorSessao volta(deVolta, cofre);
    volta.restaurar();
    ASSERT_TRUE(volta.sessao());
    EXPECT_FALSE(volta.recusa());
    EXPECT_TRUE(deVolta.chamar("/api/admin/turmas").ok);
}

TEST(SessaoDoServidor, RecusaPorEndereco) {
    Sessao s;
    s.token = "t";
    const struct {
        const char* guardado;
        const char* base;
        std::optional<std::string> recusa;
    } casos[] = {
        {"http://127.0.0.1:6206", "http://127.0.0.1:6206", std::nullopt},
        {"https://API.exemplo.test/", "https://api.exemplo.test", std::nullopt},
        {"http://127.0.0.1:6206", "http://127.0.0.1:6207",
         "A sessão guardada é de outro servidor (http://127.0.0.1:6206): entre de novo."},
        {"https://api.exemplo.test", "http://api.exemplo.test",
         "A sessão guardada é de outro servidor (https://api.exemplo.test): entre de novo."},
        {"", "http://127.0.0.1:6206", "A sessão guardada não diz de qual servidor é: entre de novo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.guardado) + " -> " + c.base);
        s.servidor = c.guardado;
        EXPECT_EQ(recusaSessaoGuardada(s, c.base), c.recusa);
    }
}
