#include "servidor/roteador.hpp"

Roteador& Roteador::acrescentar(std::string metodo, const std::string& padrao, Rota rota) {
    rotas_.push_back({std::move(metodo), std::regex(padrao), std::move(rota)});
    return *this;
}

bool Roteador::despachar(httplib::Request& req, httplib::Response& res) const {
    const std::string_view metodo = req.method == "HEAD" ? "GET" : req.method;
    for (const auto& r : rotas_) {
        if (r.metodo != metodo) continue;
        if (std::regex_match(req.path, req.matches, r.padrao)) {
            r.rota(req, res);
            return true;
        }
    }
    return false;
}
