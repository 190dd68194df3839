#pragma once
// Um ouvinte TCP em 127.0.0.1, numa porta livre, que guarda tudo o que chega:
// faz as vezes de um servidor ou de um proxy estranho, para provar que nenhum
// segredo chegou a ele. Cada conexão é lida até o fim do cabeçalho (e do corpo
// de Content-Length), com teto de 1 MB e de 2 s sem bytes; depois recebe
// `resposta` e é fechada. Uma thread, do construtor ao destrutor; as leituras
// são seguras entre threads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace teste {

class OuvinteLoopback {
public:
    explicit OuvinteLoopback(std::string resposta = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                                                    "Connection: close\r\n\r\n")
        : resposta_(std::move(resposta)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) std::abort();
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        if (pipe(acordar_) != 0) std::abort();
        thread_ = std::thread([this] { atender(); });
    }
    ~OuvinteLoopback() {
        parar_ = true;
        [[maybe_unused]] auto n = write(acordar_[1], "x", 1);
        thread_.join();
        close(fd_);
        close(acordar_[0]);
        close(acordar_[1]);
    }
    OuvinteLoopback(const OuvinteLoopback&) = delete;
    OuvinteLoopback& operator=(const OuvinteLoopback&) = delete;

    int porta() const { return porta_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(porta_); }
    std::string recebido() const {
        std::lock_guard trava(mutex_);
        return recebido_;
    }
    int conexoes() const { return conexoes_; }

private:
    void atender() {
        while (!parar_) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {acordar_[0], POLLIN, 0}};
            if (poll(p, 2, 1000) <= 0 || !(p[0].revents & POLLIN)) continue;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ++conexoes_;
            ler(c);
            [[maybe_unused]] auto n = write(c, resposta_.data(), resposta_.size());
            close(c);
        }
    }
    void ler(int c) {
        std::string pedido;
        char buf[8192];
        while (pedido.size() < (1u << 20)) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            pedido.append(buf, static_cast<std::size_t>(n));
            {
                std::lock_guard trava(mutex_);
                recebido_.append(buf, static_cast<std::size_t>(n));
            }
            const auto fim = pedido.find("\r\n\r\n");
            if (fim == std::string::npos) continue;
            std::size_t corpo = 0;
            for (const char* nome : {"Content-Length:", "content-length:"})
                if (auto i = pedido.find(nome); i != std::string::npos && i < fim)
                    corpo = std::strtoul(pedido.c_str() + i + 15, nullptr, 10);
            if (pedido.size() >= fim + 4 + corpo) break;
        }
    }

    std::string resposta_;
    int fd_ = -1;
    int porta_ = 0;
    int acordar_[2] = {-1, -1};
    std::atomic<bool> parar_{false};
    std::atomic<int> conexoes_{0};
    mutable std::mutex mutex_;
    std::string recebido_;  // protegido por mutex_
    std::thread thread_;
};

}  // namespace teste
