// Proxies contra o rozidurevo-cli de verdade: as variáveis de proxy do
// ambiente nunca levam a senha nem o token, e o ROZIDUREVO_PROXY só serve de
// túnel CONNECT para um servidor https (o TLS vai de ponta a ponta).
#include <gtest/gtest.h>

#include <fstream>

#include "api/enderecos_api.hpp"
#include "apoio/servidor_local.hpp"
#include "apoio/ouvinte_loopback.hpp"
#include "importacao/apoio_executor.hpp"

namespace {

std::vector<std::string> variaveisDeProxy(const std::string& url) {
    std::vector<std::string> v;
    for (const char* nome : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        v.push_back(std::string(nome) + "=" + url);
    v.push_back("no_proxy=");
    v.push_back("NO_PROXY=");
    return v;
}

}  // namespace

TEST(CliProxy, VariaveisDoAmbienteNuncaVeemSenhaNemToken) {
    teste::ServidorLocal servidor;
    teste::OuvinteLoopback proxy;
    teste_executor::Pasta pasta;
    const auto csv = (pasta.caminho() / "dois.csv").string();
    std::ofstream(csv) << "CPF;Nome completo;Email pessoal\n529.982.247-25;Ana Souza;ana@x.com\n"
                          "111.444.777-35;Bia Lima;bia@x.com\n";
    auto ambiente = variaveisDeProxy(proxy.url());
    for (std::string v : {"ROZIDUREVO_API_URL=" + servidor.url(), "ROZIDUREVO_DADOS=" + (pasta.caminho() / "d").string(),
                          std::string("DBUS_SESSION_BUS_ADDRESS="), std::string("XDG_RUNTIME_DIR=")})
        ambiente.push_back(v);
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_CLI, "importar", "formandos", csv, "--turma", "1", "--email",
                                         teste::emailDemo},
                                        std::string(teste::senhaDemo) + "\n", ambiente);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_EQ(proxy.conexoes(), 0);
    EXPECT_EQ(proxy.recebido().find(teste::senhaDemo), std::string::npos);
    EXPECT_EQ(saida.find("proxy"), std::string::npos) << saida;  // sem ROZIDUREVO_PROXY, nada a dizer

    // Nem o proxy explícito vale para um servidor http no próprio computador.
    ambiente.push_back("ROZIDUREVO_PROXY=" + proxy.url());
    auto [codigo2, saida2] =
        teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", teste::emailDemo}, std::string(teste::senhaDemo) + "\n",
                     ambiente);
    EXPECT_EQ(codigo2, 0) << saida2;
    EXPECT_NE(saida2.find("Proxy " + proxy.url() + " não usado: o servidor " + servidor.url() +
                          " é acessado direto (proxy só para https fora deste computador).\n"),
              std::string::npos)
        << saida2;
    EXPECT_EQ(proxy.conexoes(), 0);
}

TEST(CliProxy, HttpsSoPorTunelDoProxyExplicito) {
    teste::OuvinteLoopback proxy;      // o ROZIDUREVO_PROXY: recusa o túnel
    teste::OuvinteLoopback doAmbiente; // o das variáveis comuns: nunca usado
    const std::string host(hostApiProducao());
    const std::string base = "https://" + host;
    auto ambiente = variaveisDeProxy(doAmbiente.url());
    for (std::string v : {"ROZIDUREVO_API_URL=" + base, "ROZIDUREVO_PROXY=" + proxy.url(),
                          std::string("DBUS_SESSION_BUS_ADDRESS="), std::string("XDG_RUNTIME_DIR=")})
        ambiente.push_back(v);
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", teste::emailDemo},
                                        std::string(teste::senhaDemo) + "\n", ambiente);
    EXPECT_EQ(codigo, 1) << saida;
    EXPECT_NE(saida.find("Usando o proxy " + proxy.url() + " (túnel HTTPS até " + base + ").\n"), std::string::npos)
        << saida;
    EXPECT_EQ(saida.find("Usando o proxy", saida.find("Usando o proxy") + 1), std::string::npos);  // uma linha só
    // O proxy vê só o pedido de túnel; o login (com a senha) iria dentro do TLS.
    const std::string visto = proxy.recebido();
    EXPECT_EQ(visto.rfind("CONNECT " + host + ":443 HTTP/1.1\r\n", 0), 0u) << visto;
    EXPECT_EQ(visto.find(teste::senhaDemo), std::string::npos);
    EXPECT_EQ(visto.find("password"), std::string::npos);
    EXPECT_EQ(visto.find("Authorization"), std::string::npos);
    EXPECT_EQ(doAmbiente.conexoes(), 0);
}
