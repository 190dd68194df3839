// rozidurevo-cli entrar / sair / sessao contra o servidor local, numa máquina
// sem cofre de senhas (sem barramento D-Bus): a sessão não é guardada, e o
// programa diz isso sem nunca mostrar o token.
#include <gtest/gtest.h>

#include <regex>

#include "api/servidor_local.hpp"

namespace {

std::vector<std::string> ambienteSemCofre(const teste::ServidorLocal& s) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="};
}

bool mostraToken(const std::string& saida) { return std::regex_search(saida, std::regex("[0-9a-f]{64}")); }

// Roda o CLI no fluxo do código: escolhe o canal 1 (e-mail) e digita o código
// que o servidor escreveu no console.
std::pair<int, std::string> entrarComCodigo(teste::ServidorLocal& s, const std::string& transformar = {}) {
    int entrada[2], saida[2];
    EXPECT_EQ(pipe(entrada), 0);
    EXPECT_EQ(pipe(saida), 0);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 2);
    posix_spawn_file_actions_addclose(&acoes, entrada[1]);
    posix_spawn_file_actions_addclose(&acoes, saida[0]);
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    std::vector<std::string> args{ROZIDUREVO_CLI, "entrar", "--codigo", "--email", teste::emailDemo};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"ROZIDUREVO_API_URL=" + s.url(), "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=",
                                 "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&acoes);
    close(entrada[0]);
    close(saida[1]);
    std::string texto = "1\n";
    [[maybe_unused]] auto n1 = write(entrada[1], texto.data(), texto.size());
    std::string codigo = s.proximoCodigo();
    if (!transformar.empty()) codigo = transformar;
    codigo += "\n";
    [[maybe_unused]] auto n2 = write(entrada[1], codigo.data(), codigo.size());
    close(entrada[1]);
    std::string lido;
    char buf[4096];
    ssize_t n;
    while ((n = read(saida[0], buf, sizeof buf)) > 0) lido.append(buf, static_cast<size_t>(n));
    close(saida[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lido};
}

}  // namespace

TEST(CliSessao, EntrarComSenha) {
    teste::ServidorLocal servidor;
    auto ambiente = ambienteSemCofre(servidor);

    auto [errada, saidaErrada] =
        teste::rodar({ROZIDUREVO_CLI, "entrar", "--email", teste::emailDemo}, "outra\n", ambiente);
    EXPECT_EQ(errada, 1);
    EXPECT_NE(saidaErrada.find("E-mail ou senha inválidos."), std::string::npos) << saidaErrada;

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

    auto [semSessao, saidaSessao] = teste::rodar({ROZIDUREVO_CLI, "sessao"}, "", ambiente);
    EXPECT_EQ(semSessao, 1);
    EXPECT_NE(saidaSessao.find("Nenhuma sessão ativa."), std::string::npos);
    auto [sair, saidaSair] = teste::rodar({ROZIDUREVO_CLI, "sair"}, "", ambiente);
    EXPECT_EQ(sair, 1);
    EXPECT_NE(saidaSair.find("nenhum cofre de senhas do sistema está disponível"), std::string::npos);
}

TEST(CliSessao, EntrarComCodigo) {
    teste::ServidorLocal servidor;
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

    auto [curto, saidaCurto] = entrarComCodigo(servidor, "12345678");
    EXPECT_EQ(curto, 1);
    EXPECT_NE(saidaCurto.find("Digite o código de 9 dígitos."), std::string::npos) << saidaCurto;
    auto [errado, saidaErrado] = entrarComCodigo(servidor, "000000000");
    EXPECT_EQ(errado, 1);
    EXPECT_NE(saidaErrado.find("Código inválido ou expirado."), std::string::npos) << saidaErrado;
}

TEST(CliSessao, ErrosAntesDoServidor) {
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
