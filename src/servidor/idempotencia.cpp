/*
 * Remembers successful responses by tenant, user and key so that a repeated request gets the same
 * answer. guardarChave saves the response with the ids found in it; consultarChave later checks
 * age, request digest and those ids, in that order, before replaying. Rows that are expired or
 * point to missing records are deleted, letting the request run again.
 */
#include "servidor/idempotencia.hpp"

#include "servidor/banco.hpp"

namespace {

// Ids de registros que a resposta diz ter criado ou achado: `id` de uma
// criação, `id` de cada resultado de lote.
Json idsDaResposta(const Json& corpo) {
    Json ids = Json::array();
    if (!corpo.is_object()) return ids;
    if (auto it = corpo.find("id"); it != corpo.end() && it->is_number_integer()) ids.push_back(*it);
    if (auto it = corpo.find("resultados"); it != corpo.end() && it->is_array())
        for (const auto& r : *it)
            if (r.is_object() && r.value("ok", true))
                if (auto id = r.find("id"); id != r.end() && id->is_number_integer()) ids.push_back(*id);
    return ids;
}

bool todosExistem(SQLite::Database& db, std::int64_t tenantId, const Json& ids) {
    SQLite::Statement q(db, "SELECT 1 FROM registros WHERE id = ? AND tenant_id = ?");
    for (const auto& id : ids) {
        // The statement is reused for each id and must be reset before new values can be bound.
        q.reset();
        q.bind(1, id.get<int64_t>());
        q.bind(2, static_cast<int64_t>(tenantId));
        if (!q.executeStep()) return false;
    }
    return true;
}

void esquecer(SQLite::Database& db, const EscopoChave& e) {
    SQLite::Statement d(db, "DELETE FROM chaves_importacao WHERE tenant_id = ? AND usuario_id = ? AND chave = ?");
    d.bind(1, static_cast<int64_t>(e.tenantId));
    d.bind(2, static_cast<int64_t>(e.usuarioId));
    d.bind(3, e.chave);
    d.exec();
}

}  // namespace

std::optional<RespostaJson> consultarChave(SQLite::Database& db, const EscopoChave& e, long long validadeS) {
    SQLite::Statement q(db,
                        "SELECT impressao, status, corpo, ids_json, criado_em FROM chaves_importacao "
                        "WHERE tenant_id = ? AND usuario_id = ? AND chave = ?");
    q.bind(1, static_cast<int64_t>(e.tenantId));
    q.bind(2, static_cast<int64_t>(e.usuarioId));
    q.bind(3, e.chave);
    if (!q.executeStep()) return std::nullopt;
    const std::string impressao = q.getColumn(0).getString();
    const int status = q.getColumn(1).getInt();
    const std::string corpo = q.getColumn(2).getString();
    const Json ids = Json::parse(q.getColumn(3).getString(), nullptr, false);
    const long long criadoEm = q.getColumn(4).getInt64();
    // The columns are already copied, so the read is closed before esquecer deletes the same row.
    q.reset();
    // Age is tested before the digest, so an expired key may be reused with a different request.
    // With a validity of 86400, a key created at 1000 still works at 87399 and expires at 87400.
    if (segundosAgora() - criadoEm >= validadeS) {
        esquecer(db, e);
        return std::nullopt;
    }
    if (impressao != e.impressao)
        return RespostaJson{422, Json{{"message", "X-Import-Key já usada com outro conteúdo."},
                                      {"code", "chave_idempotencia_reusada"}}};
    // A single missing id, or one belonging to another tenant, is enough to drop the key.
    if (ids.is_array() && !todosExistem(db, e.tenantId, ids)) {
        esquecer(db, e);
        return std::nullopt;
    }
    Json j = Json::parse(corpo, nullptr, false);
    return RespostaJson{status, j.is_discarded() ? Json::object() : j};
}

void guardarChave(SQLite::Database& db, const EscopoChave& e, const RespostaJson& r, const std::string& corpo) {
    // Leaving failures unstored is what lets a client retry with the same key.
    if (r.status < 200 || r.status > 299) return;
    SQLite::Statement q(db,
                        "INSERT OR REPLACE INTO chaves_importacao "
                        "(tenant_id, usuario_id, chave, impressao, status, corpo, ids_json, criado_em) "
                        "VALUES (?,?,?,?,?,?,?,?)");
    q.bind(1, static_cast<int64_t>(e.tenantId));
    q.bind(2, static_cast<int64_t>(e.usuarioId));
    q.bind(3, e.chave);
    q.bind(4, e.impressao);
    q.bind(5, r.status);
    q.bind(6, corpo);
    q.bind(7, idsDaResposta(r.corpo).dump());
    q.bind(8, static_cast<int64_t>(segundosAgora()));
    q.exec();
}
