/*
 * Runs HTTP connections for httplib with one thread each, limits per client and in total, and
 * deadlines on every wait. process_and_close_socket reserves a slot, serves requests in a loop
 * over SocketComPrazo, releases the slot and closes the socket. The waits watch the listening
 * socket, so stopping the server ends them and lets the shutdown of the task queue finish. A flag
 * local to the thread carries a handler's wish to close back to that loop.
 */
#include "servidor/conexoes.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <thread>

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Being local to the thread is enough because a connection stays on one thread from its first
// request to its close.
thread_local bool fecharConexao = false;

// Uma thread por tarefa (cada tarefa é uma conexão); shutdown espera todas.
class ThreadPorConexao : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> tarefa) override {
        {
            std::lock_guard trava(mutex_);
            // Counted before the thread starts; otherwise a shutdown right after enqueue could see
            // zero and return too early.
            ++ativas_;
        }
        std::thread([this, tarefa = std::move(tarefa)] {
            tarefa();
            std::lock_guard trava(mutex_);
            // Notifying with the mutex held keeps shutdown from returning, and the object from
            // being destroyed, while notify_all is still using fim_.
            if (--ativas_ == 0) fim_.notify_all();
        }).detach();
    }
    void shutdown() override {
        std::unique_lock trava(mutex_);
        fim_.wait(trava, [this] { return ativas_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable fim_;
    std::size_t ativas_ = 0;  // protegido por mutex_
};

// An address family other than IPv4 and IPv6 gives an empty text and leaves the port untouched.
std::string textoEndereco(const sockaddr_storage& a, int* porta) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
        if (porta) *porta = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
        if (porta) *porta = ntohs(v6.sin6_port);
    }
    return buf;
}

std::string enderecoRemoto(int fd, int* porta = nullptr) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
    return textoEndereco(a, porta);
}

std::string enderecoLocal(int fd, int* porta = nullptr) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
    return textoEndereco(a, porta);
}

// Socket com leitura em blocos e prazos; as esperas andam em fatias de
// 100 ms para notar a parada do servidor.
class SocketComPrazo : public httplib::Stream {
public:
    SocketComPrazo(int fd, const LimitesConexao& limites, const std::atomic<socket_t>& escuta)
        : fd_(fd), limites_(limites), escuta_(escuta) {}

    // Espera o começo da próxima requisição por até `ociosidade`.
    bool aguardarRequisicao() {
        // Bytes of the next request may already be in the buffer, read along with the previous
        // one; poll would not report them.
        if (inicio_ < fim_) return true;
        return esperar(POLLIN, Relogio::now() + limites_.ociosidade);
    }
    // A fixed instant for the whole request, so a client that sends a byte at a time cannot extend
    // it. Reads wait for the shorter limit: with 2 s left here and a 5 s prazoLeitura, they wait 2
    // s.
    void iniciarRequisicao() { prazoRequisicao_ = Relogio::now() + limites_.prazoRequisicao; }

    bool is_readable() const override {
        return inicio_ < fim_ || esperar(POLLIN, std::min(Relogio::now() + limites_.prazoLeitura, prazoRequisicao_));
    }
    // Writes ignore prazoRequisicao_, so a response can still go out after the time for reading
    // the request has run out.
    bool is_writable() const override { return esperar(POLLOUT, Relogio::now() + limites_.prazoLeitura); }

    ssize_t read(char* destino, size_t tamanho) override {
        // The socket is read only when the buffer is empty, so small reads do not cost a system
        // call each. The result may be shorter than requested.
        if (inicio_ == fim_) {
            if (!esperar(POLLIN, std::min(Relogio::now() + limites_.prazoLeitura, prazoRequisicao_))) return -1;
            ssize_t n;
            do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            while (n < 0 && errno == EINTR);
            // Zero means that the peer closed its side and a negative value is an error; the
            // buffer stays empty in both cases.
            if (n <= 0) return n;
            inicio_ = 0;
            fim_ = static_cast<size_t>(n);
        }
        size_t n = std::min(tamanho, fim_ - inicio_);
        std::copy_n(buffer_ + inicio_, n, destino);
        inicio_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* origem, size_t tamanho) override {
        if (!is_writable()) return -1;
        ssize_t n;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE.
        // The count returned may be less than tamanho.
        do n = ::send(fd_, origem, tamanho, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& porta) const override { ip = enderecoRemoto(fd_, &porta); }
    void get_local_ip_and_port(std::string& ip, int& porta) const override { ip = enderecoLocal(fd_, &porta); }
    socket_t socket() const override { return fd_; }

private:
    bool esperar(short eventos, Relogio::time_point limite) const {
        while (escuta_ != INVALID_SOCKET) {
            // limite is an absolute instant, so neither slices nor interrupted calls extend the
            // wait: 250 ms become polls of about 100, 100 and 50.
            auto resta = std::chrono::duration_cast<milliseconds>(limite - Relogio::now()).count();
            if (resta <= 0) return false;
            pollfd p{fd_, eventos, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta, 100)));
            // poll also returns here on a hang-up or an error; the recv or send that follows
            // reports which it was.
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    }

    const int fd_;
    const LimitesConexao& limites_;
    // Both references belong to the server, which must outlive this object.
    const std::atomic<socket_t>& escuta_;
    // Already expired at construction, so iniciarRequisicao has to run before a request is read.
    Relogio::time_point prazoRequisicao_ = Relogio::now();
    char buffer_[4096];
    // The bytes not yet delivered are [inicio_, fim_); equal values mean an empty buffer.
    size_t inicio_ = 0, fim_ = 0;
};

void recusarOcupado(int fd) {
    static const std::string corpo =
        R"({"message":"Conexões demais abertas por este cliente: tente de novo em instantes.","code":"conexoes_demais"})";
    const std::string resposta = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                                 "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
    // MSG_DONTWAIT keeps a refused client from holding the thread. The result is ignored because
    // the socket is closed next either way.
    [[maybe_unused]] auto n = ::send(fd, resposta.data(), resposta.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Fecha a escrita e descarta por um instante o que o cliente ainda manda
// (o resto de um corpo recusado): fechar com dados por ler faria o sistema
// responder com RST, e o cliente poderia perder a resposta já enviada.
void fecharComCalma(int fd) {
    ::shutdown(fd, SHUT_WR);
    auto limite = Relogio::now() + milliseconds(500);
    std::size_t descartados = 0;
    char buf[16384];
    // Stops at 1 MiB or 500 ms, whichever comes first, so a client that keeps sending cannot hold
    // the thread.
    while (descartados < (1u << 20)) {
        auto resta = std::chrono::duration_cast<milliseconds>(limite - Relogio::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (resta <= 0 || ::poll(&p, 1, static_cast<int>(resta)) <= 0) break;
        auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        descartados += static_cast<std::size_t>(n);
    }
}

}  // namespace

ServidorHttp::ServidorHttp(LimitesConexao limites) : limites_(limites) {
    new_task_queue = [] { return new ThreadPorConexao; };
    set_keep_alive_max_count(limites_.requisicoesPorConexao);
}

// Must be called on the thread that is handling the request, since it sets that thread's flag.
void ServidorHttp::fecharDepoisDaResposta() { fecharConexao = true; }

bool ServidorHttp::reservar(const std::string& cliente) {
    std::lock_guard trava(mutex_);
    auto& deste = porCliente_[cliente];
    if (deste >= limites_.porCliente || total_ >= limites_.total) {
        // operator[] has just created this entry; removing it keeps refused clients from piling up
        // in the map.
        if (deste == 0) porCliente_.erase(cliente);
        return false;
    }
    ++deste;
    ++total_;
    return true;
}

// Pairs with one successful reservar. The entry goes away at zero, so the map holds only clients
// with open connections.
void ServidorHttp::liberar(const std::string& cliente) {
    std::lock_guard trava(mutex_);
    if (auto it = porCliente_.find(cliente); it != porCliente_.end() && --it->second == 0) porCliente_.erase(it);
    --total_;
}

bool ServidorHttp::process_and_close_socket(socket_t sock) {
    // If the address cannot be read the key is empty, and all such connections share one quota.
    const std::string cliente = enderecoRemoto(sock);
    bool ok = true;
    if (!reservar(cliente)) {
        recusarOcupado(sock);
    } else {
        SocketComPrazo conexao(sock, limites_, svr_sock_);
        for (std::size_t n = 1; n <= limites_.requisicoesPorConexao; ++n) {
            if (svr_sock_ == INVALID_SOCKET || !conexao.aguardarRequisicao()) break;
            conexao.iniciarRequisicao();
            fecharConexao = false;
            bool fechada = false;
            // The second argument tells httplib that this is the last request allowed, so the
            // response announces the close.
            ok = process_request(conexao, n == limites_.requisicoesPorConexao, fechada, nullptr);
            if (!ok || fechada || fecharConexao) break;
        }
        // The slot is returned before the slow close, so the up to 500 ms of draining do not count
        // against the client.
        liberar(cliente);
        if (fecharConexao) fecharComCalma(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
