// rozidurevo-cli entrar / sair / sessao contra o servidor local, numa máquina
// sem cofre de senhas (sem barramento D-Bus): a sessão não é guardada, e o
// programa diz isso sem nunca mostrar o token.
#include <gtest/gtest.h>

#include <regex>

#include "apoio/servidor_local.hpp"

namespace {

// Both variables are emptied because a session bus can be found through either: by its explicit
// address or by the socket in the runtime directory. The address of the API comes from a running
// server, so that must be started first.
std::vector<std::string> ambienteSemCofre(const teste::ServidorLocal& s) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="};
}

// Takes 64 lowercase hexadecimal digits in a row, anywhere in the output, as a token.
bool mostraToken(const std::string& saida) { return std::regex_search(saida, std::regex("[0-9a-f]{64}")); }

// Roda o CLI no fluxo do código: escolhe o canal 1 (e-mail) e digita o código
// que o servidor escreveu no console.
std::pair<int, std::string> entrarComCodigo(teste::ServidorLocal& s, const std::string& transformar = {}) {
    apoio_teste::Processo cli({ROZIDUREVO_CLI, "entrar", "--codigo", "--email", teste::emailDemo},
                              {.entradaAberta = true,
                               .ambiente = {"ROZIDUREVO_API_URL=" + s.url(), "DBUS_SESSION_BUS_ADDRESS=",
                                            "XDG_RUNTIME_DIR=", "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"},
                               .herdarAmbiente = false,
                               .erros = apoio_teste::DestinoSaida::JuntoDaSaida});
    cli.escrever("1\n");
    std::string codigo = s.proximoCodigo();
    if (!transformar.empty()) codigo = transformar;
    cli.escrever(codigo + "\n");
    auto r = cli.esperar();
    return {r.codigo, r.out};
}

}  // namespace

TEST(CliSessao, EntrarComSenha) {
    teste::ServidorLocal servidor;
    auto ambiente = ambienteSemCofre(servidor);

    auto [errada, saidaErrada] =
        teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", teste::emailDemo}, "outra\n", ambiente);
    EXPECT_EQ(errada, 1);
    EXPECT_NE(saidaErrada.find("E-mail ou senha inválidos."), std::string::npos) << saidaErrada;

    // Without --email the address is asked for too, so the input carries two lines: e-mail, then
    // password.
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_CLI, "entrar"},
                                        std::string(teste::emailDemo) + "\n" + teste::senhaDemo + "\n", ambiente);
    EXPECT_NE(saida.find("Entrou.\nUsuário: Usuário Formaturas Demo <demo@formaturas-demo.test>\n"
                         "Tenant: Formaturas Demo (id 1)"),
              std::string::npos)
        << saida;
    // Sem cofre: a entrada deu certo, mas nada foi guardado; vale só para este comando.
    EXPECT_EQ(codigo, 0);
    EXPECT_NE(saida.find("A sessão vale só para este comando"), std::string::npos) << saida;
    EXPECT_NE(saida.find("A sessão não foi guardada (nenhum cofre de senhas do sistema está disponível"),
              std::string::npos)
        << saida;
    EXPECT_FALSE(mostraToken(saida));

    // A new process with the same environment finds no session, which confirms that the successful
    // login above left nothing behind.
    auto [semSessao, saidaSessao] = teste::rodar({ROZIDUREVO_CLI, "sessao"}, "", ambiente);
    EXPECT_EQ(semSessao, 1);
    EXPECT_NE(saidaSessao.find("Nenhuma sessão ativa."), std::string::npos);
    auto [sair, saidaSair] = teste::rodar({ROZIDUREVO_CLI, "sair"}, "", ambiente);
    EXPECT_EQ(sair, 1);
    EXPECT_NE(saidaSair.find("nenhum cofre de senhas do sistema está disponível"), std::string::npos);
}

TEST(CliSessao, EntrarComCodigo) {
    teste::ServidorLocal servidor;
    // Nothing is passed as a replacement, so the code issued by the server is typed and the login
    // completes.
    auto [codigo, saida] = entrarComCodigo(servidor);
    EXPECT_NE(saida.find("Como deseja receber o código?\n  1) E-mail (d***@formaturas-demo.test)\n"
                         "  2) SMS ((**) *****-4321)\n  3) WhatsApp ((**) *****-4321)"),
              std::string::npos)
        << saida;
    EXPECT_NE(saida.find("Enviado por E-mail (d***@formaturas-demo.test). Válido por 10 minutos."),
              std::string::npos);
    EXPECT_NE(saida.find("Entrou.\nUsuário: Usuário Formaturas Demo"), std::string::npos) << saida;
    EXPECT_EQ(codigo, 0);  // sem cofre: entrou, a sessão vale só para este comando
    EXPECT_FALSE(mostraToken(saida));

    // Eight digits fail on length and get their own message; the nine zeros below have the right
    // length and are refused as a code.
    auto [curto, saidaCurto] = entrarComCodigo(servidor, "12345678");
    EXPECT_EQ(curto, 1);
    EXPECT_NE(saidaCurto.find("Digite o código de 9 dígitos."), std::string::npos) << saidaCurto;
    auto [errado, saidaErrado] = entrarComCodigo(servidor, "000000000");
    EXPECT_EQ(errado, 1);
    EXPECT_NE(saidaErrado.find("Código inválido ou expirado."), std::string::npos) << saidaErrado;
}

TEST(CliSessao, ErrosAntesDoServidor) {
    // No server is started in this test, so the message about the address must appear without one.
    auto [invalido, saidaInvalido] =
        teste::rodar({ROZIDUREVO_CLI, "entrar", "--codigo", "--email", "sem-arroba"}, "", {});
    EXPECT_EQ(invalido, 1);
    EXPECT_NE(saidaInvalido.find("Informe um e-mail válido."), std::string::npos);
    // Porta 1 do próprio computador: ninguém escuta.
    auto [semServidor, saida] = teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", "a@b.c"}, "x\n",
                                             {"ROZIDUREVO_API_URL=http://127.0.0.1:1"});
    EXPECT_EQ(semServidor, 1);
    EXPECT_NE(saida.find("Falha de conexão com o servidor. Verifique sua internet. (servidor: http://127.0.0.1:1)"),
              std::string::npos)
        << saida;
    // O endereço aparece antes da pergunta da senha.
    EXPECT_LT(saida.find("Servidor: http://127.0.0.1:1\n"), saida.find("Senha: ")) << saida;
}

// Sem cofre de senhas, o programa diz uma vez, com clareza, que nada fica
// guardado e que cada comando que fala com o servidor recebe --email; nenhuma
// mensagem manda entrar de novo num círculo.
TEST(CliSessao, SemCofreDizQueCadaComandoPrecisaDeEmail) {
    teste::ServidorLocal servidor;
    auto ambiente = ambienteSemCofre(servidor);
    const std::string porComando = "informe --email em cada comando que fala com o servidor (a senha é lida da "
                                   "entrada padrão)";
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", teste::emailDemo},
                                        std::string(teste::senhaDemo) + "\n", ambiente);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find(porComando), std::string::npos) << saida;
    EXPECT_EQ(saida.find("o próximo comando pedirá"), std::string::npos) << saida;

    const std::vector<std::vector<std::string>> semSessao{
        {ROZIDUREVO_CLI, "sessao"},
        {ROZIDUREVO_CLI, "turmas"},
    };
    for (const auto& args : semSessao) {
        SCOPED_TRACE(args[1]);
        auto [c, s] = teste::rodar(args, "", ambiente);
        EXPECT_EQ(c, 1) << s;
        EXPECT_NE(s.find("Este computador não tem cofre de senhas, então nenhuma sessão fica guardada: " + porComando),
                  std::string::npos)
            << s;
        EXPECT_EQ(s.find("rozidurevo-cli entrar"), std::string::npos) << s;
    }
}
