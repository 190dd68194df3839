#pragma once
// Para os testes do servidor: HTTP/1.1 escrito à mão num socket de
// 127.0.0.1, para mandar o que um cliente comum não manda (corpo em pedaços,
// requisição pela metade, conexão parada). Toda espera tem prazo.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace teste {

// Socket conectado a 127.0.0.1:porta; fechado no destrutor.
class Conexao {
public:
    explicit Conexao(int porta) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("não conectou a 127.0.0.1");
    }
    ~Conexao() {
        if (fd_ >= 0) ::close(fd_);
    }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
    Conexao(Conexao&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

    // Manda tudo; false quando o servidor fechou antes.
    bool enviar(const std::string& dados) {
        std::size_t feito = 0;
        while (feito < dados.size()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0) return false;
            auto n = ::send(fd_, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
            if (n <= 0) return false;
            feito += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Lê até `prazo`: a resposta inteira (pelo Content-Length), ou o que veio
    // até o servidor fechar. nullopt quando nada chegou e a conexão seguiu aberta.
    std::optional<std::string> receber(std::chrono::milliseconds prazo = std::chrono::seconds(10)) {
        std::string lido;
        auto limite = std::chrono::steady_clock::now() + prazo;
        while (true) {
            if (auto fim = lido.find("\r\n\r\n"); fim != std::string::npos) {
                auto cl = lido.find("Content-Length: ");
                if (cl != std::string::npos && cl < fim &&
                    lido.size() >= fim + 4 + std::stoul(lido.substr(cl + 16)))
                    return lido;
            }
            auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (resta.count() <= 0 || ::poll(&p, 1, static_cast<int>(resta.count())) <= 0)
                return lido.empty() ? std::nullopt : std::optional(lido);
            char buf[8192];
            auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return lido;  // fechada (texto vazio: sem resposta nenhuma)
            lido.append(buf, static_cast<std::size_t>(n));
        }
    }

    // true quando o servidor fechou a conexão dentro do prazo (o que vier antes é descartado).
    bool fechadaPeloServidor(std::chrono::milliseconds prazo) {
        auto limite = std::chrono::steady_clock::now() + prazo;
        while (true) {
            auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (resta.count() <= 0 || ::poll(&p, 1, static_cast<int>(resta.count())) <= 0) return false;
            char buf[4096];
            if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
    }

private:
    int fd_ = -1;
};

struct RespostaBruta {
    int status = 0;  // 0: sem resposta
    std::string corpo;
};

inline RespostaBruta lerResposta(const std::optional<std::string>& bruta) {
    RespostaBruta r;
    if (!bruta || bruta->size() < 12 || bruta->rfind("HTTP/1.1 ", 0) != 0) return r;
    r.status = std::stoi(bruta->substr(9, 3));
    if (auto fim = bruta->find("\r\n\r\n"); fim != std::string::npos) r.corpo = bruta->substr(fim + 4);
    return r;
}

// Uma requisição numa conexão nova, com Content-Length.
inline RespostaBruta requisitar(int porta, const std::string& metodo, const std::string& caminho,
                                const std::string& corpo = {}, const std::vector<std::string>& cabecalhos = {}) {
    Conexao c(porta);
    std::string r = metodo + " " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& h : cabecalhos) r += h + "\r\n";
    if (!corpo.empty() || metodo != "GET")
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n";
    r += "\r\n" + corpo;
    c.enviar(r);
    return lerResposta(c.receber());
}

}  // namespace teste
