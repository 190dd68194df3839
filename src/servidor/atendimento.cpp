/*
 * Answers one HTTP request that has already been read. The constructor builds the state and
 * registers the three route groups on one router; atender checks the size limits, dispatches, and
 * passes the result through completarErro, which gives a JSON body to errors that have none.
 */
#include "servidor/atendimento.hpp"

#include "catalogo/embutido.hpp"
#include "servidor/contexto.hpp"
#include "servidor/roteador.hpp"
#include "servidor/seguranca.hpp"

// estado is declared before rotas, so it is built first and destroyed last.
struct AtendimentoServidor::Impl {
    explicit Impl(ConfigServidor c) : estado(std::move(c), catalogoEmbutido()) {}
    EstadoServidor estado;
    Roteador rotas;
};

AtendimentoServidor::AtendimentoServidor(ConfigServidor config) {
    // libsodium has to be initialised before use, so this comes before the state and the routes
    // exist.
    iniciarSodium();
    impl_ = std::make_unique<Impl>(std::move(config));
    registrarRotasEntrada(impl_->rotas, impl_->estado);
    registrarRotasAdmin(impl_->rotas, impl_->estado);
    registrarRotasDestinos(impl_->rotas, impl_->estado);
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
AtendimentoServidor::~AtendimentoServidor() = default;

EstadoServidor& AtendimentoServidor::estado() { return impl_->estado; }

void AtendimentoServidor::atender(httplib::Request& req, httplib::Response& res) {
    try {
        // The path length is checked before the regular expressions run on it. Exactly 2048 bytes
        // still pass, and a request over both limits gets 414.
        if (req.path.size() > maxCaminhoBytes) res.status = 414;
        else if (req.body.size() > impl_->estado.config.limiteCorpoBytes) res.status = 413;
        else if (!impl_->rotas.despachar(req, res)) res.status = 404;
    } catch (const std::exception& e) {
        // As rotas tratam as próprias exceções; isto cobre o despacho (expressões regulares).
        impl_->estado.escreverConsole(std::string("erro interno em ") + req.method + ": " + e.what());
        res.status = 500;
        // Removes whatever a route had written, so that completarErro fills in the generic body.
        // The exception text goes only to the console.
        res.body.clear();
    }
    completarErro(req, res);
}

void AtendimentoServidor::completarErro(const httplib::Request& req, httplib::Response& res) const {
    // Bodies written by the routes are kept, and successful responses pass through untouched.
    if (res.status < 400 || !res.body.empty()) return;
    Json corpo;
    switch (res.status) {
        case 404: {
            std::string caminho = req.path.substr(0, 200);
            corpo = {{"message", "Rota não encontrada: " + req.method + " " + caminho}, {"code", "rota_desconhecida"}};
            break;
        }
        case 405:
            corpo = {{"message", "Método não aceito: " + req.method}, {"code", "metodo_nao_aceito"}};
            break;
        case 413:
            // 413 and 400 answer with an "errors" list, of strings here and of objects with "msg"
            // for 400; the other cases use "message".
            corpo = {{"errors", Json::array({"O corpo da requisição passa do limite de " +
                                             std::to_string(impl_->estado.config.limiteCorpoBytes) + " bytes."})},
                     {"code", "corpo_grande"}};
            break;
        case 414:
            corpo = {{"message", "O caminho da requisição é longo demais."}, {"code", "caminho_longo"}};
            break;
        case 415:
            corpo = {{"message", "Corpo em formato não aceito: envie JSON."}, {"code", "formato_nao_aceito"}};
            break;
        case 400:
            corpo = {{"errors", Json::array({Json{{"msg", "Requisição malformada."}}})}, {"code", "requisicao_invalida"}};
            break;
        default:
            corpo = {{"message", "Erro " + std::to_string(res.status)}};
    }
    responder(res, res.status, corpo);
}
