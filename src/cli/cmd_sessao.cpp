// Subcomandos de sessão: `entrar` (senha ou código de acesso), `sair` e
// `sessao`. A sessão fica no cofre de credenciais do sistema; o token nunca
// é impresso.
#include <iostream>
#include <string>

#include "api/entrada.hpp"
#include "api/sessao.hpp"
#include "cli/cofre_sistema.hpp"
#include "cli/comandos.hpp"
#include "cli/sessao_cli.hpp"

namespace {

// Trailing blanks go first, then the scan for leading ones stops at the end of the string, so
// input made of blanks alone comes back empty. The entrar callback relies on that to refuse a
// blank e-mail.
std::string aparado(std::string s) {
    // The four characters are compared directly, so the result doesn't depend on the locale and an
    // accented UTF-8 byte, which may be a negative char, needs no cast as std::isspace would.
    auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && branco(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && branco(s[i])) ++i;
    return s.substr(i);
}

std::string lerLinha(const char* pergunta) { return lerLinhaTerminal(pergunta); }
std::string lerSenha(const char* pergunta) { return lerSenhaTerminal(pergunta); }
void apagar(std::string& segredo) { apagarSegredo(segredo); }

// Returns 1 so that a caller can print and leave in one statement; the command callbacks store
// that value in codigoSaidaCli().
int falhar(const std::string& mensagem) {
    std::cerr << mensagem << '\n';
    return 1;
}

std::string descreverSessao(const Sessao& s) {
    std::string email;
    // A missing key or a value that isn't a string leaves the text empty instead of throwing in
    // the conversion. The tenant name below follows the same rule.
    if (auto it = s.user.find("email"); it != s.user.end() && it->is_string()) email = *it;
    std::string tenant;
    if (auto it = s.tenant.find("name"); it != s.tenant.end() && it->is_string()) tenant = *it;
    std::string r = "Usuário: " + nomeUsuario(s);
    // The e-mail is left out when nomeUsuario already gave that same text, otherwise the line
    // would show the address twice.
    if (!email.empty() && email != nomeUsuario(s)) r += " <" + email + ">";
    r += "\nTenant: " + (tenant.empty() ? std::string("(sem nome)") : tenant) + " (id " +
         std::to_string(tenantIdDe(s)) + ")";
    return r;
}

// Sem cofre para guardar a sessão a entrada ainda deu certo: diz uma vez,
// claramente, que ela vale só para este comando e como fazer nos próximos.
int concluirEntrada(const SessaoAplicada& aplicada, const ProvedorSessao& provedor) {
    if (auto s = provedor.sessao()) std::cout << "Entrou.\n" << descreverSessao(*s) << '\n';
    // A session that couldn't be stored is still a successful entry: both warnings go to stderr
    // and the function goes on to return 0, so a script doesn't take it for a failed login.
    if (!aplicada.guardada) {
        if (!cofreSistemaDisponivel())
            std::cerr << "A sessão não foi guardada (" << mensagemCofreIndisponivel
                      << "). A sessão vale só para este comando: neste computador, informe --email em cada comando "
                         "que fala com o servidor (a senha é lida da entrada padrão).\n";
        else
            std::cerr << aplicada.aviso << "\nA sessão vale só para este comando.\n";
    }
    return 0;
}

// Falha de rede: diz com qual servidor se tentou falar.
int falharApi(const ApiError& e, const ClienteApi& cliente) {
    // Status 0 is the case with no HTTP answer, where the address tried is the useful clue. With
    // any other status the server did answer and its message is printed alone.
    if (e.status() == 0) return falhar(std::string(e.what()) + " (servidor: " + cliente.enderecoBase() + ")");
    return falhar(e.what());
}

int entrarComSenha(ProvedorSessao& provedor, const ClienteApi& cliente, const std::string& email) {
    // Each way out of this function calls apagar on this string before returning: success,
    // ApiError and other exceptions. A new return or catch has to do the same.
    std::string senha = lerSenha("Senha: ");
    try {
        auto aplicada = provedor.entrarComSenha(email, senha);
        // Cleared before concluirEntrada, so this string no longer holds the password while the
        // result is being printed.
        apagar(senha);
        return concluirEntrada(aplicada, provedor);
    } catch (const ApiError& e) {
        apagar(senha);
        return falharApi(e, cliente);
    } catch (const std::exception&) {
        apagar(senha);
        return falhar("Não foi possível entrar.");
    }
}

// Fluxo do código de acesso: pede o código, escolhe o canal quando o
// servidor pergunta, lê os 9 dígitos e verifica.
int entrarComCodigo(ProvedorSessao& provedor, ClienteApi& cliente, const std::string& email) {
    // Checked before the first request, so a malformed address ends here without asking the server
    // for a code.
    if (!emailValido(email)) return falhar("Informe um e-mail válido.");
    RespostaSolicitacaoCodigo r;
    try {
        r = solicitarCodigo(cliente, email);
    } catch (const ApiError& e) {
        return falharApi(e, cliente);
    } catch (const std::exception&) {
        return falhar("Falha ao solicitar código.");
    }
    // The server may answer with an address of its own, and the code is then verified against that
    // one; the typed address is the fallback. An empty channel likewise falls back to "email".
    std::string emailFluxo = r.email.empty() ? email : r.email;
    std::string canal = r.channel.empty() ? "email" : r.channel;
    std::string destino = r.maskedTarget;
    // The menu needs both the server's request and at least one option. Otherwise the flow goes
    // straight to reading the code, using the channel and target from the first answer.
    if (r.needsChannelSelection && !r.options.empty()) {
        std::cerr << "Como deseja receber o código?\n";
        for (std::size_t i = 0; i < r.options.size(); ++i) {
            const auto& o = r.options[i];
            std::cerr << "  " << i + 1 << ") " << rotuloCanal(o.type);
            if (!o.masked.empty()) std::cerr << " (" << o.masked << ')';
            std::cerr << '\n';
        }
        std::string escolha = aparado(lerLinha("Canal: "));
        // Stays 0 when stoul throws, as it does for an empty line or "abc", and the range check
        // below then refuses it. With three options, "3" picks options[2] and "4" is refused; "-1"
        // wraps to a huge number and fails the upper bound.
        std::size_t n = 0;
        try {
            n = std::stoul(escolha);
        } catch (...) {
        }
        if (n < 1 || n > r.options.size()) return falhar("Escolha um dos canais listados.");
        canal = r.options[n - 1].type;
        try {
            // Second request, this time naming the channel. Its answer replaces the masked target,
            // and also the address used for verification when it brings one.
            auto enviado = solicitarCodigo(cliente, email, canal);
            if (!enviado.email.empty()) emailFluxo = enviado.email;
            destino = enviado.maskedTarget;
        } catch (const ApiError& e) {
            return falhar(e.what());
        } catch (const std::exception&) {
            return falhar("Falha ao enviar código.");
        }
    }
    std::cerr << dicaCodigoEnviado(canal, destino) << '\n';
    std::string codigo = digitosCodigo(lerLinha("Código de acesso: "));
    // The length is measured on what digitosCodigo returns, not on the raw line, and a short code
    // is refused before the verification request is made.
    if (codigo.size() < 9) return falhar("Digite o código de 9 dígitos.");
    try {
        Json data = verificarCodigo(cliente, emailFluxo, codigo);
        // From here the code flow joins the password flow: the verified data becomes a session and
        // concluirEntrada reports it. An exception from either step falls into the handlers below.
        return concluirEntrada(provedor.aplicarSessao(data), provedor);
    } catch (const ApiError& e) {
        return falhar(e.what());
    } catch (const std::exception&) {
        return falhar("Código inválido.");
    }
}

struct OpcoesEntrar {
    std::string email;
    bool codigo = false;
};

const RegistroComando registroEntrar([](CLI::App& app) {
    // Shared because CLI11 fills these fields and runs the callback during parsing, after this
    // lambda has returned. The callback's copy of the pointer keeps them alive.
    auto opcoes = std::make_shared<OpcoesEntrar>();
    auto* cmd = app.add_subcommand("entrar", "Entra no sistema (senha ou código de acesso) e guarda a sessão");
    cmd->add_option("--email", opcoes->email, "E-mail da conta");
    cmd->add_flag("--codigo", opcoes->codigo, "Entra com um código de 9 dígitos enviado ao usuário");
    cmd->callback([opcoes] {
        // Declared before provedor, which is built on *cofre, so that it's destroyed after it.
        // Keep this order.
        auto cofre = criarCofreSistema();
        ClienteApi& cliente = clienteApi();
        ProvedorSessao provedor(cliente, *cofre);
        std::cerr << "Servidor: " << cliente.enderecoBase() << '\n';
        // Trimming covers both sources, the option and the prompt, so --email "  " ends in the
        // same refusal as an empty line.
        std::string email = aparado(opcoes->email.empty() ? lerLinha("E-mail: ") : opcoes->email);
        if (email.empty()) {
            codigoSaidaCli() = falhar("Informe o e-mail.");
            return;
        }
        codigoSaidaCli() = opcoes->codigo ? entrarComCodigo(provedor, cliente, email)
                                          : entrarComSenha(provedor, cliente, email);
    });
});

const RegistroComando registroSair([](CLI::App& app) {
    auto* cmd = app.add_subcommand("sair", "Encerra a sessão guardada neste computador");
    cmd->callback([] {
        auto cofre = criarCofreSistema();
        ProvedorSessao provedor(clienteApi(), *cofre);
        provedor.restaurar();  // para o servidor revogar o token guardado
        // Failing to erase the stored session is reported as an error with exit code 1, and the
        // success message is skipped, since the session may still be on this computer.
        if (auto r = provedor.sair(); !r) {
            codigoSaidaCli() = falhar("Não foi possível apagar a sessão guardada: " + r.error().mensagem + ".");
            return;
        }
        std::cout << "Sessão encerrada.\n";
    });
});

const RegistroComando registroSessao([](CLI::App& app) {
    auto json = std::make_shared<bool>(false);
    auto* cmd = app.add_subcommand("sessao", "Mostra o usuário e o tenant da sessão guardada");
    cmd->add_flag("--json", *json, "Saída em JSON (usuário e tenant, sem o token)");
    cmd->callback([json] {
        auto cofre = criarCofreSistema();
        ProvedorSessao provedor(clienteApi(), *cofre);
        provedor.restaurar();
        auto s = provedor.sessao();
        if (!s) {
            // A refusal recorded by the provider explains why there is no session, so it takes
            // precedence over the general hint on how to enter.
            codigoSaidaCli() = falhar(provedor.recusa().value_or("Nenhuma sessão ativa. " + comoEntrarSemSessao()));
            return;
        }
        if (*json)
            std::cout << Json{{"user", s->user}, {"tenant", s->tenant}}.dump(2) << '\n';
        else
            std::cout << descreverSessao(*s) << '\n';
    });
});

}  // namespace
