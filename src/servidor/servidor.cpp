#include "servidor/servidor.hpp"

#include "catalogo/embutido.hpp"
#include "servidor/contexto.hpp"
#include "servidor/seguranca.hpp"

namespace {

// Corpo JSON para as respostas de erro que o próprio httplib gera (rota
// inexistente, corpo grande demais, requisição malformada).
httplib::Server::HandlerResponse corpoDeErro(const ConfigServidor& cfg, const httplib::Request& req,
                                             httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Json corpo;
    switch (res.status) {
        case 404:
            corpo = {{"message", "Rota não encontrada: " + req.method + " " + req.path}, {"code", "rota_desconhecida"}};
            break;
        case 413:
            corpo = {{"errors", Json::array({"O corpo da requisição passa do limite de " +
                                             std::to_string(cfg.limiteCorpoBytes) + " bytes."})},
                     {"code", "corpo_grande"}};
            break;
        case 400:
            corpo = {{"errors", Json::array({Json{{"msg", "Requisição malformada."}}})}, {"code", "requisicao_invalida"}};
            break;
        default:
            corpo = {{"message", "Erro " + std::to_string(res.status)}};
    }
    res.set_content(corpo.dump(), "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

struct ServidorDesenvolvimento::Impl {
    explicit Impl(ConfigServidor c) : estado(std::move(c), catalogoEmbutido()) {}
    EstadoServidor estado;
    httplib::Server http;
};

ServidorDesenvolvimento::ServidorDesenvolvimento(ConfigServidor config) {
    iniciarSodium();
    impl_ = std::make_unique<Impl>(std::move(config));
    auto& http = impl_->http;
    auto& estado = impl_->estado;
    // Cada conexão mantida aberta ocupa uma thread enquanto vive.
    http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    http.set_keep_alive_max_count(1000000);
    http.set_keep_alive_timeout(30);
    http.set_read_timeout(60);
    http.set_write_timeout(60);
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(estado.config.limiteCorpoBytes);
    // Só SO_REUSEADDR: com o SO_REUSEPORT padrão do httplib, um segundo
    // servidor na mesma porta ligaria sem erro e dividiria as conexões.
    http.set_socket_options([](socket_t fd) {
        int sim = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [&estado](const httplib::Request& req, httplib::Response& res) {
            return corpoDeErro(estado.config, req, res);
        }));
    registrarRotasEntrada(http, estado);
    registrarRotasAdmin(http, estado);
    registrarRotasDestinos(http, estado);
    // Feed de atualizações de desenvolvimento: os arquivos da pasta, como
    // estão, sob /rozidurevo-updates/ (o httplib recusa caminhos com "..").
    if (!estado.config.feed.empty() && !http.set_mount_point("/rozidurevo-updates", estado.config.feed.string()))
        throw std::runtime_error("pasta do feed não encontrada: " + estado.config.feed.string());
}

ServidorDesenvolvimento::~ServidorDesenvolvimento() = default;

int ServidorDesenvolvimento::ligar() {
    auto& cfg = impl_->estado.config;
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

void ServidorDesenvolvimento::atender() { impl_->http.listen_after_bind(); }

void ServidorDesenvolvimento::parar() { impl_->http.stop(); }
