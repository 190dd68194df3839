#include "servidor/roteador.hpp"

Roteador& Roteador::acrescentar(std::string metodo, const std::string& padrao, Rota rota) {
    rotas_.push_back({std::move(metodo), std::regex(padrao), std::move(rota)});
    return *this;
}

bool Roteador::despachar(httplib::Request& req, httplib::Response& res) const {
    // HEAD segue a rota de GET. (Uma string_view aqui apontaria para a string
    // temporária da expressão condicional, morta ao fim da linha.)
    const std::string_view metodo = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
    for (const auto& r : rotas_) {
        if (r.metodo != metodo) continue;
        if (std::regex_match(req.path, req.matches, r.padrao)) {
            r.rota(req, res);
            return true;
        }
    }
    return false;
}
