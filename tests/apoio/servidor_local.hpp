#pragma once
// Para testes: o binário real do servidor local numa porta livre de
// 127.0.0.1, com uma pasta de dados temporária semeada com dois tenants.
// O servidor é parado (SIGTERM, depois SIGKILL) e a pasta apagada no fim.
// `rodar` e `iniciarEmSegundoPlano` são as formas curtas de apoio/processo.hpp
// que os testes contra o servidor usam.
// As linhas do console do servidor (códigos de acesso) ficam numa fila.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pasta_temporaria.hpp"
#include "processo.hpp"

namespace teste {

inline constexpr const char* senhaDemo = "senha-de-teste-123";
inline constexpr const char* emailDemo = "demo@formaturas-demo.test";
inline constexpr const char* emailOutro = "outra@outra-escola.test";

// Roda um programa até o fim (morto depois de `prazo`); devolve o código de
// saída (-1 quando não terminou sozinho) e as saídas padrão e de erro juntas.
inline std::pair<int, std::string> rodar(const std::vector<std::string>& args, const std::string& entrada = {},
                                         const std::vector<std::string>& ambiente = {},
                                         std::chrono::seconds prazo = std::chrono::seconds(30)) {
    auto r = apoio_teste::rodarProcesso(args, {.entrada = entrada,
                                               .ambiente = ambiente,
                                               .erros = apoio_teste::DestinoSaida::JuntoDaSaida,
                                               .prazo = prazo});
    return {r.codigo, std::move(r.out)};
}

// Inicia um programa em segundo plano com `entrada` na entrada padrão, só o
// `ambiente` dado e as saídas descartadas (para matar no meio); quem chama
// espera com waitpid.
inline pid_t iniciarEmSegundoPlano(const std::vector<std::string>& args, const std::vector<std::string>& ambiente,
                                   const std::string& entrada) {
    return apoio_teste::Processo(args, {.entrada = entrada,
                                        .ambiente = ambiente,
                                        .herdarAmbiente = false,
                                        .saida = apoio_teste::DestinoSaida::Descartar,
                                        .erros = apoio_teste::DestinoSaida::Descartar})
        .soltar();
}

// Um programa em segundo plano com a entrada padrão num pipe que quem chama
// ainda segura (`entrada`; fechá-lo dá fim de arquivo ao filho), só o
// `ambiente` dado e as saídas descartadas. Quem chama espera com waitpid.
struct ProcessoEmSegundoPlano {
    pid_t pid = 0;
    int entrada = -1;
};

inline ProcessoEmSegundoPlano iniciarComEntradaAberta(const std::vector<std::string>& args,
                                                      const std::vector<std::string>& ambiente) {
    apoio_teste::Processo p(args, {.entradaAberta = true,
                                   .ambiente = ambiente,
                                   .herdarAmbiente = false,
                                   .saida = apoio_teste::DestinoSaida::Descartar,
                                   .erros = apoio_teste::DestinoSaida::Descartar});
    const int entrada = p.tomarEntrada();
    return {p.soltar(), entrada};
}

class ServidorLocal {
public:
    explicit ServidorLocal(std::vector<std::string> extras = {}, std::vector<std::string> semearExtras = {}) {
        temporaria_ = std::make_unique<PastaTemporaria>("rozidurevo-servidor");
        pasta_ = temporaria_->caminho();
        auto arquivoSenha = pasta_ / "senha.txt";
        std::ofstream(arquivoSenha) << senhaDemo << '\n';
        std::vector<std::string> semear{ROZIDUREVO_SERVIDOR, "semear", "--dados", (pasta_ / "dados").string(),
                                        "--senha-arquivo", arquivoSenha.string(), "--email", emailDemo};
        semear.insert(semear.end(), semearExtras.begin(), semearExtras.end());
        if (rodar(semear).first != 0) throw std::runtime_error("semear falhou");
        if (rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", (pasta_ / "dados").string(), "--senha-arquivo",
                   arquivoSenha.string(), "--email", emailOutro, "--tenant", "Outra Escola"})
                .first != 0)
            throw std::runtime_error("semear falhou");

        std::vector<std::string> args{ROZIDUREVO_SERVIDOR, "--dados", (pasta_ / "dados").string(), "--porta", "0"};
        args.insert(args.end(), extras.begin(), extras.end());
        // O console (stdout) vem para a fila; os erros vão para os do teste.
        processo_.emplace(args, apoio_teste::OpcoesProcesso{.erros = apoio_teste::DestinoSaida::Herdar});
        leitor_ = std::thread([this, fd = processo_->tomarSaida()] { ler(fd); });
        auto primeira = linha(std::chrono::seconds(20));
        const std::string prefixo = "Servidor em http://127.0.0.1:";
        if (!primeira || primeira->rfind(prefixo, 0) != 0) {
            parar();
            throw std::runtime_error("o servidor não anunciou a porta");
        }
        url_ = primeira->substr(std::string("Servidor em ").size());
        porta_ = std::stoi(primeira->substr(prefixo.size()));
    }

    ~ServidorLocal() { parar(); }

    const std::string& url() const { return url_; }
    int porta() const { return porta_; }
    const std::filesystem::path& pasta() const { return pasta_; }

    // Próxima linha do console do servidor, esperando até `prazo`.
    std::optional<std::string> linha(std::chrono::milliseconds prazo) {
        std::unique_lock trava(mutex_);
        if (!cv_.wait_for(trava, prazo, [&] { return !linhas_.empty() || fim_; })) return std::nullopt;
        if (linhas_.empty()) return std::nullopt;
        auto l = linhas_.front();
        linhas_.pop_front();
        return l;
    }

    // A próxima linha do console que começa com `prefixo`, esperando até
    // `prazo` no total; as linhas antes dela são descartadas.
    std::optional<std::string> linhaQueComeca(std::string_view prefixo, std::chrono::milliseconds prazo) {
        const auto limite = std::chrono::steady_clock::now() + prazo;
        for (auto agora = std::chrono::steady_clock::now(); agora < limite; agora = std::chrono::steady_clock::now()) {
            auto l = linha(std::chrono::duration_cast<std::chrono::milliseconds>(limite - agora));
            if (!l) return std::nullopt;
            if (l->starts_with(prefixo)) return l;
        }
        return std::nullopt;
    }

    // Os 9 dígitos da próxima linha "Código de acesso ...".
    std::string proximoCodigo() {
        auto l = linhaQueComeca("Código de acesso", std::chrono::seconds(10));
        return l ? l->substr(l->size() - 9) : std::string();
    }

    void parar() {
        if (processo_) {
            processo_->terminar(std::chrono::seconds(5));
            processo_.reset();
        }
        if (leitor_.joinable()) leitor_.join();
        temporaria_.reset();
        pasta_.clear();
    }

private:
    void ler(int fd) {
        std::string pendente;
        char buf[1024];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            pendente.append(buf, static_cast<size_t>(n));
            std::size_t fimLinha;
            while ((fimLinha = pendente.find('\n')) != std::string::npos) {
                std::lock_guard trava(mutex_);
                linhas_.push_back(pendente.substr(0, fimLinha));
                pendente.erase(0, fimLinha + 1);
                cv_.notify_all();
            }
        }
        close(fd);
        std::lock_guard trava(mutex_);
        fim_ = true;
        cv_.notify_all();
    }

    std::unique_ptr<PastaTemporaria> temporaria_;
    std::filesystem::path pasta_;
    std::optional<apoio_teste::Processo> processo_;
    std::string url_;
    int porta_ = 0;
    std::thread leitor_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> linhas_;
    bool fim_ = false;
};

}  // namespace teste
