// O transporte diante de conexões que falham: cancelamento, prazo sem
// progresso, servidor que fecha a conexão e endereço fora do escopo.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <thread>

#include "api/cliente_api.hpp"
#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"

using namespace std::chrono_literals;

// The server delays its answers by 2500 ms, so finishing in under 2 s is possible only if the stop
// request interrupts a transfer already under way.
TEST(ClienteContraServidor, CancelamentoNoMeioDaRequisicao) {
    teste::ServidorLocal servidor({"--latencia", "2500"});
    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    std::stop_source fonte;
    OpcoesRequisicao o;
    o.signal = fonte.get_token();
    auto inicio = std::chrono::steady_clock::now();
    // launch::async forces a separate thread, since a deferred call would start only at get(),
    // after the stop. The captured references stay valid because get() is called in this scope.
    auto pendente = std::async(std::launch::async, [&] { return cliente.chamar("/api/admin/turmas", o); });
    std::this_thread::sleep_for(200ms);
    fonte.request_stop();
    auto r = pendente.get();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erro, "Falha de conexão com o servidor");

    // Uma transferência parada por mais que o prazo sem progresso é abortada
    // (aqui 1 s em vez dos 60 s do padrão), e também parece falha de conexão.
    ClienteApi impaciente(std::make_shared<TransporteCurl>(TransporteCurl::Opcoes{20, 1}), servidor.url(),
                          cliente.escopo());
    inicio = std::chrono::steady_clock::now();
    auto parada = impaciente.chamar("/api/admin/turmas");
    EXPECT_EQ(parada.status, 0);
    // The limit sits below the 2500 ms delay, so waiting for the server's answer would fail this
    // check. The 1 s deadline leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2400ms);
}

namespace {

// Um "servidor" que aceita a conexão, lê o pedido e fecha sem responder.
struct SoqueteQueFecha {
    // The port is left at zero so the system picks a free one, and getsockname then reads it back.
    // Listening starts here, so a client can connect before anyone calls accept.
    SoqueteQueFecha() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
    }
    ~SoqueteQueFecha() { close(fd); }
    // Counts the connections waiting in the queue, including those nobody has accepted yet. The
    // socket stays non-blocking afterwards, so a later accept on it would no longer wait.
    int aceitosSemEsperar() {
        int aceitos = 0;
        fcntl(fd, F_SETFL, O_NONBLOCK);
        while (true) {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) break;
            close(c);
            ++aceitos;
        }
        return aceitos;
    }
    int fd;
    int porta = 0;
};

}  // namespace

// The thread reads the request before closing, so the client loses the connection while waiting
// for an answer and not while connecting. The accept blocks until a client arrives, and join waits
// for it.
TEST(ClienteContraServidor, ServidorQueFechaAConexao) {
    SoqueteQueFecha soquete;
    std::thread aceitar([&] {
        int c = accept(soquete.fd, nullptr, nullptr);
        char buf[4096];
        [[maybe_unused]] auto lido = read(c, buf, sizeof buf);
        close(c);
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(soquete.porta);
    ClienteApi cliente(std::make_shared<TransporteCurl>(), base, EscopoHttp({{"http", "127.0.0.1", soquete.porta}}));
    auto r = cliente.chamar("/api/x");
    aceitar.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
}

// The socket really listens, on a port the default scope does not include. Status 0 would also
// result from a failed connection, so the final count of zero is what proves that none was
// attempted.
TEST(ClienteContraServidor, ForaDoEscopoNenhumaConexaoEhTentada) {
    SoqueteQueFecha soquete;
    const std::string base = "http://127.0.0.1:" + std::to_string(soquete.porta);
    ClienteApi cliente(std::make_shared<TransporteCurl>(), base, escopoPadrao());
    cliente.definirSessao(SessaoApi{"segredo", 1});
    auto r = cliente.chamar("/api/x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
    try {
        cliente.requisitar("/api/x");
        ADD_FAILURE();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 0);
    }
    EXPECT_EQ(soquete.aceitosSemEsperar(), 0);
}
