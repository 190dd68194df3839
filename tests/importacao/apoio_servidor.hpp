#pragma once
// Para testes do motor de importação: um cliente da API já autenticado no
// servidor local de verdade (tests/apoio/servidor_local.hpp).
#include <memory>

#include "api/cliente_api.hpp"
#include "api/cofre_segredos.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"

namespace teste {

struct Conectado {
    explicit Conectado(ServidorLocal& s, const char* email = emailDemo)
        : cliente(std::make_shared<TransporteCurl>(), s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}})),
          provedor(cliente, cofre) {
        provedor.entrarComSenha(email, senhaDemo);
    }
    ClienteApi cliente;
    CofreEmMemoria cofre;
    ProvedorSessao provedor;
};

inline const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}

}  // namespace teste
