/*
 * Puts an HTTP server in front of AtendimentoServidor. The constructor sets limits and catch-all
 * handlers, which collect the body where there is one and pass a copy of the request to
 * atendimento. Refusals made here set only a status, and the error handler lets atendimento
 * complete the response. ligar must come before atender, because the first binds the port and the
 * second serves on it until parar.
 */
#include "servidor/servidor.hpp"

#include "servidor/atendimento.hpp"
#include "servidor/conexoes.hpp"
#include "servidor/contexto.hpp"

namespace {

LimitesConexao limitesDe(const ConfigServidor& c) {
    LimitesConexao l;
    // The other limits follow from this one: 5 seconds give 5000 ms for reading and for idling,
    // and 30000 ms for a whole request.
    l.prazoLeitura = std::chrono::milliseconds(static_cast<long long>(c.prazoLeituraS * 1000));
    l.ociosidade = l.prazoLeitura;
    l.prazoRequisicao = 6 * l.prazoLeitura;
    l.porCliente = c.conexoesPorCliente;
    return l;
}

}  // namespace

struct ServidorDesenvolvimento::Impl {
    // c is passed on without a move because limitesDe still reads it afterwards.
    explicit Impl(ConfigServidor c) : atendimento(c), http(limitesDe(c)) {}
    // Declared before http so that it is destroyed after it: the handlers stored in http hold
    // references to this object.
    AtendimentoServidor atendimento;
    ServidorHttp http;
};

ServidorDesenvolvimento::ServidorDesenvolvimento(ConfigServidor config) {
    impl_ = std::make_unique<Impl>(std::move(config));
    auto& http = impl_->http;
    auto& atendimento = impl_->atendimento;
    const std::size_t limite = atendimento.estado().config.limiteCorpoBytes;
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(limite);
    // Só SO_REUSEADDR: com o SO_REUSEPORT padrão do httplib, um segundo
    // servidor na mesma porta ligaria sem erro e dividiria as conexões.
    http.set_socket_options([](socket_t fd) {
        int sim = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [&atendimento](const httplib::Request& req, httplib::Response& res) {
            atendimento.completarErro(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Métodos sem rota aqui, alguns com corpo que o httplib leria inteiro.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        static const std::set<std::string> aceitos{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};
        if (aceitos.contains(req.method)) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 405;
        // A body may still be unread on the connection, and its bytes would otherwise be taken for
        // the next request.
        ServidorHttp::fecharDepoisDaResposta();
        return httplib::Server::HandlerResponse::Handled;
    });
    // Todo corpo, com Content-Length ou em pedaços (chunked), é lido aqui,
    // até o limite; passou dele, 413 e a conexão fecha sem ler o resto.
    auto comCorpo = [&atendimento, limite](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& leitor) {
        if (req.is_multipart_form_data()) {
            res.status = 415;
            ServidorHttp::fecharDepoisDaResposta();
            return;
        }
        std::string corpo;
        bool excedeu = false;
        bool lido = leitor([&](const char* dados, std::size_t n) {
            // Subtracting avoids overflow, and corpo never grows past limite, so the difference
            // cannot wrap. With a limit of 10 and 8 bytes held, a piece of 2 fits and a piece of 3
            // stops the reading.
            if (n > limite - corpo.size()) {
                excedeu = true;
                return false;
            }
            corpo.append(dados, n);
            return true;
        });
        if (!lido) {
            // The 413 can come from the count above or already be set in res by httplib; any other
            // failed read gives 400.
            res.status = excedeu || res.status == 413 ? 413 : 400;
            ServidorHttp::fecharDepoisDaResposta();
            return;
        }
        // req is const and its body is not filled when a ContentReader is used, so the text
        // travels in a copy.
        httplib::Request copia = req;
        copia.body = std::move(corpo);
        atendimento.atender(copia, res);
    };
    auto semCorpo = [&atendimento](const httplib::Request& req, httplib::Response& res) {
        httplib::Request copia = req;
        atendimento.atender(copia, res);
    };
    // httplib also sends HEAD requests to the GET handlers, so HEAD needs no line of its own.
    http.Get(".*", semCorpo);
    http.Post(".*", comCorpo);
    http.Put(".*", comCorpo);
    http.Patch(".*", comCorpo);
    http.Delete(".*", comCorpo);
}

ServidorDesenvolvimento::~ServidorDesenvolvimento() = default;

// Binds without serving yet, so a port conflict is thrown here. With port 0 the system picks a
// free one; cfg.porta stays 0, and only the return value tells the real port.
int ServidorDesenvolvimento::ligar() {
    auto& cfg = impl_->atendimento.estado().config;
    int porta = cfg.porta;
    if (porta == 0) {
        porta = impl_->http.bind_to_any_port(cfg.host);
        if (porta <= 0) throw std::runtime_error("não foi possível escutar em " + cfg.host);
    } else if (!impl_->http.bind_to_port(cfg.host, porta)) {
        throw std::runtime_error("não foi possível escutar em " + cfg.host + ":" + std::to_string(porta) +
                                 " (porta em uso?)");
    }
    return porta;
}

// Blocks the calling thread while serving, so parar has to be called from another one.
void ServidorDesenvolvimento::atender() { impl_->http.listen_after_bind(); }

void ServidorDesenvolvimento::parar() { impl_->http.stop(); }
