#pragma once
// Tabela de rotas do servidor local, fora do httplib: método + expressão
// regular do caminho -> tratador. O httplib só lê a requisição (com o corpo
// limitado) e entrega aqui; o alvo de fuzzing entrega sem socket nenhum.
// Registrar rotas não é seguro entre threads; despachar é (a tabela não muda
// depois de montada).
#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

class Roteador {
public:
    using Rota = std::function<void(const httplib::Request&, httplib::Response&)>;

    Roteador& Get(const std::string& padrao, Rota rota) { return acrescentar("GET", padrao, std::move(rota)); }
    Roteador& Post(const std::string& padrao, Rota rota) { return acrescentar("POST", padrao, std::move(rota)); }
    Roteador& Put(const std::string& padrao, Rota rota) { return acrescentar("PUT", padrao, std::move(rota)); }
    Roteador& Patch(const std::string& padrao, Rota rota) { return acrescentar("PATCH", padrao, std::move(rota)); }
    Roteador& Delete(const std::string& padrao, Rota rota) { return acrescentar("DELETE", padrao, std::move(rota)); }

    // Chama a primeira rota do método cujo padrão casa o caminho inteiro
    // (HEAD usa as de GET), com req.matches preenchido. false sem nenhuma.
    bool despachar(httplib::Request& req, httplib::Response& res) const;

private:
    Roteador& acrescentar(std::string metodo, const std::string& padrao, Rota rota);

    struct Entrada {
        std::string metodo;
        std::regex padrao;
        Rota rota;
    };
    std::vector<Entrada> rotas_;
};
