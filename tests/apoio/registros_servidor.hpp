#pragma once
// Para testes: os registros e os registros de execução que o servidor local
// de verdade gravou, lidos do próprio banco dele (só leitura; o servidor segue
// dono do arquivo).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apoio/servidor_local.hpp"
#include "comum/json.hpp"

namespace teste {

// O banco do servidor local, só para leitura (espera até 5 s por uma trava);
// nullptr, com a falha do teste marcada, quando não abre.
inline sqlite3* abrirBancoDoServidor(const ServidorLocal& s) {
    sqlite3* db = nullptr;
    const auto arquivo = (s.pasta() / "dados" / "servidor.db").string();
    if (sqlite3_open_v2(arquivo.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "não abriu " << arquivo;
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Registros gravados no servidor para o destino (id, dados), por id; os da
// semeadura (turmas de demonstração) ficam de fora pela marca "T" + número no
// código ou por não serem turmas.
inline std::vector<std::pair<std::int64_t, Json>> registrosNoServidor(const ServidorLocal& s,
                                                                     const std::string& destino) {
    std::vector<std::pair<std::int64_t, Json>> r;
    sqlite3* db = abrirBancoDoServidor(s);
    if (!db) return r;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, dados_json FROM registros WHERE destino = ? AND tenant_id = 1 ORDER BY id",
                       -1, &q, nullptr);
    sqlite3_bind_text(q, 1, destino.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) {
        Json dados = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
        const std::string codigo = dados.value("codigo", std::string());
        if (destino == "turmas" && !(codigo.size() > 1 && codigo[0] == 'T' && std::isdigit(codigo[1]))) continue;
        r.emplace_back(sqlite3_column_int64(q, 0), std::move(dados));
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return r;
}

// Os registros de execução que o servidor guardou (o corpo da abertura com o
// do fechamento por cima), por id.
inline std::vector<Json> jobsNoServidor(const ServidorLocal& s) {
    std::vector<Json> r;
    sqlite3* db = abrirBancoDoServidor(s);
    if (!db) return r;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT dados_json FROM jobs ORDER BY id", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
        r.push_back(Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return r;
}

}  // namespace teste
