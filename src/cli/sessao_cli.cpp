/*
 * Prompts on the terminal and gives the process-wide API client a session, taken from the system
 * vault or from an e-mail and password. Both routes go through a ProvedorSessao over clienteApi().
 * What entrarParaComando obtains is kept in a static, so later calls in the process return it
 * without another prompt.
 */
#include "cli/sessao_cli.hpp"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include "api/sessao.hpp"
#include "cli/cofre_sistema.hpp"

namespace {

// Terminal com eco desligado enquanto a senha é digitada; um Ctrl-C no meio
// devolve o eco antes de encerrar.
termios terminalOriginal;
void restaurarEco(int sinal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
    // With the default action back in place, raising the signal again ends the process as that
    // signal normally would.
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

}  // namespace

std::string lerLinhaTerminal(const char* pergunta) {
    std::cerr << pergunta << std::flush;
    std::string linha;
    // End of input gives an empty string, which callers cannot tell from an empty line.
    if (!std::getline(std::cin, linha)) linha.clear();
    if (linha.ends_with('\r')) linha.pop_back();
    return linha;
}

std::string lerSenhaTerminal(const char* pergunta) {
    if (!isatty(STDIN_FILENO)) {
        // Senha vinda de um pipe: sem eco a desligar, mas a próxima mensagem começa em linha nova.
        std::string senha = lerLinhaTerminal(pergunta);
        std::cerr << '\n';
        return senha;
    }
    std::cerr << pergunta << std::flush;
    tcgetattr(STDIN_FILENO, &terminalOriginal);
    termios semEco = terminalOriginal;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The original settings are saved and the handlers installed before echo goes off, so an
    // interrupt at the prompt has valid settings to restore.
    auto antesInt = std::signal(SIGINT, restaurarEco);
    auto antesTerm = std::signal(SIGTERM, restaurarEco);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    std::string senha;
    if (!std::getline(std::cin, senha)) senha.clear();
    // Echo returns before the old handlers do; in the reverse order a signal in between could
    // leave the terminal silent.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
    std::signal(SIGINT, antesInt);
    std::signal(SIGTERM, antesTerm);
    std::cerr << '\n';
    if (senha.ends_with('\r')) senha.pop_back();
    return senha;
}

void apagarSegredo(std::string& segredo) {
    // Wiping must precede clear(), which sets the size to zero; explicit_bzero is not optimised
    // away as a plain memset could be.
    explicit_bzero(segredo.data(), segredo.size());
    segredo.clear();
}

void adicionarOpcaoEntrada(CLI::App* comando, std::shared_ptr<std::string> email) {
    // CLI11 keeps a reference to the string, so the caller must hold the shared_ptr until parsing
    // ends.
    comando->add_option("--email", *email,
                        "Sem sessão guardada: e-mail da conta; a senha é lida da entrada padrão e a sessão vale "
                        "só para este comando");
}

std::string comoEntrarSemSessao() {
    if (!cofreSistemaDisponivel())
        return "Este computador não tem cofre de senhas, então nenhuma sessão fica guardada: informe --email em cada "
               "comando que fala com o servidor (a senha é lida da entrada padrão).";
    return "Use \"rozidurevo-cli entrar\" ou informe --email e a senha pela entrada padrão.";
}

bool entrarSePossivel(const std::string& email) {
    if (clienteApi().sessao()) return true;
    if (!email.empty()) {
        // A failed login throws here instead of returning false.
        entrarParaComando(email);
        return true;
    }
    auto cofre = criarCofreSistema();
    ProvedorSessao provedor(clienteApi(), *cofre);
    provedor.restaurar();
    // This path leaves sessaoDoProcesso() empty, so a later entrarParaComando without e-mail
    // restores again to get its Sessao.
    return provedor.sessao().has_value();
}

namespace {
// A sessão com que este processo entrou (a primeira chamada guarda; as
// seguintes só a devolvem, sem pedir a senha de novo).
std::optional<Sessao>& sessaoDoProcesso() {
    static std::optional<Sessao> sessao;
    return sessao;
}
}  // namespace

Sessao entrarParaComando(const std::string& email) {
    ClienteApi& cliente = clienteApi();
    if (cliente.sessao() && sessaoDoProcesso()) return *sessaoDoProcesso();  // já entrou neste processo
    if (email.empty()) {
        auto cofre = criarCofreSistema();
        ProvedorSessao provedor(cliente, *cofre);
        provedor.restaurar();
        if (auto s = provedor.sessao()) return *(sessaoDoProcesso() = *s);
        // A specific refusal from the provider takes precedence over the general advice on how to
        // log in.
        if (auto recusa = provedor.recusa()) throw FalhaOperacao(*recusa);
        throw FalhaOperacao("Nenhuma sessão ativa. " + comoEntrarSemSessao());
    }
    // Sessão só deste processo: o cofre em memória morre com ele.
    CofreEmMemoria cofre;
    ProvedorSessao provedor(cliente, cofre);
    std::string senha = lerSenhaTerminal("Senha: ");
    try {
        provedor.entrarComSenha(email, senha);
        apagarSegredo(senha);
        if (auto s = provedor.sessao()) return *(sessaoDoProcesso() = *s);
        // Caught below by the FalhaOperacao handler, which rethrows it with its message intact.
        throw FalhaOperacao(std::string(mensagemRespostaLoginInvalida));
    } catch (const ApiError& e) {
        apagarSegredo(senha);
        throw FalhaOperacao(e.what());
    } catch (const FalhaOperacao&) {
        apagarSegredo(senha);
        throw;
    } catch (const std::exception&) {
        apagarSegredo(senha);
        throw FalhaOperacao("Não foi possível entrar.");
    }
}
