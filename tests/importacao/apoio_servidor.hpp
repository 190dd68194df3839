#pragma once
// Para testes do motor de importação: um cliente da API já autenticado no
// servidor local de verdade (tests/api/servidor_local.hpp).
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "api/cliente_api.hpp"
#include "api/cofre_segredos.hpp"
#include "api/servidor_local.hpp"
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

// Os registros de execução que o servidor guardou (o corpo da abertura com o
// do fechamento por cima), por id, lidos no próprio banco dele.
inline std::vector<Json> jobsNoServidor(const ServidorLocal& s) {
    std::vector<Json> r;
    sqlite3* db = nullptr;
    const auto arquivo = (s.pasta() / "dados" / "servidor.db").string();
    if (sqlite3_open_v2(arquivo.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("não abriu " + arquivo);
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT dados_json FROM jobs ORDER BY id", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
        r.push_back(Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return r;
}

}  // namespace teste
