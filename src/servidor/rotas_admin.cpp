// Rotas de consulta e de acompanhamento: disponibilidade do catálogo por
// tenant, turmas, listas de registros para vínculo, o registro de jobs do
// servidor e o diagnóstico do catálogo contra as "tabelas" desta base.
#include "comum/numero_texto.hpp"
#include "servidor/contexto.hpp"

namespace {

// Estratégias especiais que este servidor conhece.
bool estrategiaImplementada(const std::string& nome) { return nome == "parcelas_unificadas"; }

// Numbers become text so they can be compared with a query parameter or shown as a label. Other
// types, null and booleans included, give an empty string, which rotuloRegistro takes as no value.
std::string textoDe(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return textoDeNumero(v.get<double>());
    return {};
}

// Rótulo de um registro numa lista de vínculo: o primeiro campo de nome que houver.
std::string rotuloRegistro(std::int64_t id, const Json& dados) {
    // The order is the preference. An empty field does not stop the search: with nome "" and
    // codigo "A1" the label is "A1".
    for (const char* campo : {"nome", "nome_completo", "nome_turma", "titulo", "razao_social", "descricao",
                              "codigo", "email"}) {
        auto it = dados.find(campo);
        if (it != dados.end()) {
            std::string t = textoDe(*it);
            if (!t.empty()) return t;
        }
    }
    // With none of the fields filled, record 17 is shown as "#17", so a label is never empty.
    return "#" + std::to_string(id);
}

// Lists each destination of the catalogue, even those whose module the tenant lacks; these carry
// disponivel false instead of being left out.
RespostaJson catalogo(EstadoServidor& e, SQLite::Database& db, const Autenticado& quem) {
    auto ausentes = modulosAusentes(db, quem.tenantId);
    Json destinos = Json::array();
    for (const auto& d : e.catalogo.destinos)
        destinos.push_back(Json{{"chave", d.chave}, {"disponivel", !ausentes.contains(d.grupo)}});
    return {200, Json{{"versao", e.catalogo.versao}, {"destinos", std::move(destinos)}}};
}

// A catalogue without "turmas", or a tenant without its module, gets status 200 with an empty
// list, not an error.
RespostaJson turmas(EstadoServidor& e, SQLite::Database& db, const Autenticado& quem) {
    const Destino* d = acharDestino(e.catalogo, "turmas");
    Json lista = Json::array();
    if (d && !modulosAusentes(db, quem.tenantId).contains(d->grupo)) {
        RepositorioRegistros repo(db, quem.tenantId, *d);
        for (auto& [id, dados] : repo.listar()) {
            // The same id goes out under both names.
            Json t{{"id", id}, {"codigo_turma_id", id}};
            // Only these five fields leave the record, and one that is absent stays absent instead
            // of becoming null.
            for (const char* campo : {"codigo", "nome_turma", "curso", "instituicao", "ano_formatura"})
                if (auto it = dados.find(campo); it != dados.end()) t[campo] = *it;
            lista.push_back(std::move(t));
        }
    }
    return {200, Json{{"turmas", std::move(lista)}}};
}

RespostaJson lookups(EstadoServidor& e, const httplib::Request& req, SQLite::Database& db, const Autenticado& quem) {
    const std::string fonte = req.matches[1];
    // The step is taken before the source is looked up, so a request for an unknown list uses one
    // too. Only status steps change the answer: a "cair" or "travar:500" is consumed and the list
    // is served normally. The Retry-After of a step such as "429:2" is not used here.
    if (const PassoFalha passo = e.falhasLookups.proximo();
        passo.tipo == PassoFalha::Tipo::status && (passo.status < 200 || passo.status > 299))
        return {passo.status, Json{{"message", "Falha simulada da lista de registros."}, {"code", "falha_simulada"}}};
    const Destino* d = acharDestino(e.catalogo, fonte);
    if (!d) return {404, Json{{"message", "Lista de registros desconhecida: " + fonte}, {"code", "fonte_desconhecida"}}};
    std::string turma = req.get_param_value("turma_id");
    // A destination without escopo leaves this empty, and then turma_id is ignored and the whole
    // list is returned.
    std::string campoTurma = d->escopo ? d->escopo->campoTurma : std::string();
    Json itens = Json::array();
    if (!modulosAusentes(db, quem.tenantId).contains(d->grupo)) {
        RepositorioRegistros repo(db, quem.tenantId, *d);
        for (auto& [id, dados] : repo.listar()) {
            if (!turma.empty() && !campoTurma.empty()) {
                auto it = dados.find(campoTurma);
                // While filtering, a record without the class field is left out. The comparison is
                // between texts, so a stored "12" matches turma_id=12 but "012" does not.
                if (it == dados.end() || textoDe(*it) != turma) continue;
            }
            itens.push_back(Json{{"id", id}, {"rotulo", rotuloRegistro(id, dados)}});
        }
    }
    return {200, Json{{"itens", std::move(itens)}}};
}

// Checks only destino and totalLinhas; the rest of the body is stored as it came. Both checks run
// before answering, so one reply can carry both errors.
RespostaJson criarJob(const Json& corpo, SQLite::Database& db, const Autenticado& quem) {
    if (!corpo.is_object()) return corpoInvalido();
    Json erros = Json::object();
    // Indexing a missing key creates a null, and push_back turns that null into an array, so no
    // list has to be prepared.
    if (!corpo.contains("destino") || !corpo["destino"].is_string()) erros["destino"].push_back("obrigatório (texto)");
    if (corpo.contains("totalLinhas") && !corpo["totalLinhas"].is_number())
        erros["totalLinhas"].push_back("deve ser um número");
    if (!erros.empty()) return {400, Json{{"errors", erros}, {"code", "formato_invalido"}}};
    SQLite::Statement q(db,
                        "INSERT INTO jobs (tenant_id, usuario_id, dados_json, criado_em, atualizado_em) VALUES (?,?,?,?,?)");
    auto agoraS = static_cast<int64_t>(segundosAgora());
    q.bind(1, static_cast<int64_t>(quem.tenantId));
    q.bind(2, static_cast<int64_t>(quem.usuarioId));
    // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
    // throw.
    q.bind(3, corpo.dump(-1, ' ', false, Json::error_handler_t::replace));
    q.bind(4, agoraS);
    q.bind(5, agoraS);
    q.exec();
    Json r{{"id", db.getLastInsertRowid()}};
    r.update(corpo);
    // Set again after the merge, so an "id" sent in the body cannot hide the id of the new row.
    r["id"] = db.getLastInsertRowid();
    return {201, r};
}

// Reads the stored object, merges the body over it and writes it back. The two statements depend
// on the caller's lock and transaction: another write between them would be lost.
RespostaJson atualizarJob(std::int64_t id, const Json& corpo, SQLite::Database& db, const Autenticado& quem) {
    if (!corpo.is_object()) return corpoInvalido();
    // O job de outro tenant responde como um que não existe.
    SQLite::Statement q(db, "SELECT dados_json FROM jobs WHERE id = ? AND tenant_id = ?");
    q.bind(1, static_cast<int64_t>(id));
    q.bind(2, static_cast<int64_t>(quem.tenantId));
    if (!q.executeStep()) return {404, Json{{"message", "Job não encontrado."}, {"code", "nao_encontrado"}}};
    // With exceptions off, unreadable text gives a discarded value, which is not an object, so the
    // next check starts again from {}.
    Json dados = Json::parse(q.getColumn(0).getString(), nullptr, false);
    // Ends the SELECT, so no read stays open on jobs while the row is updated.
    q.reset();
    if (!dados.is_object()) dados = Json::object();
    // The merge covers the top level only: {"a":1,"b":2} with the body {"b":5} becomes
    // {"a":1,"b":5}, while a nested object is replaced whole.
    dados.update(corpo);
    // The tenant is not repeated in this condition because the SELECT above has already tied the
    // id to it.
    SQLite::Statement u(db, "UPDATE jobs SET dados_json = ?, atualizado_em = ? WHERE id = ?");
    u.bind(1, dados.dump(-1, ' ', false, Json::error_handler_t::replace));
    u.bind(2, static_cast<int64_t>(segundosAgora()));
    u.bind(3, static_cast<int64_t>(id));
    u.exec();
    Json r{{"id", id}};
    r.update(dados);
    return {200, r};
}

// Works from the catalogue and the tenant's missing modules, without reading any table structure:
// tabela repeats the destination key, and the lists of missing columns and keys are always empty.
RespostaJson diagnostico(EstadoServidor& e, SQLite::Database& db, const Autenticado& quem) {
    auto ausentes = modulosAusentes(db, quem.tenantId);
    Json destinos = Json::array();
    int emOrdem = 0;
    for (const auto& d : e.catalogo.destinos) {
        bool existe = !ausentes.contains(d.grupo);
        // A destination without a strategy needs no special handling and counts as fine.
        bool handlerOk = !d.estrategia || estrategiaImplementada(*d.estrategia);
        // The missing module wins: a destination lacking both module and handler reports "tabela
        // ausente", though handlerImplementado still shows false.
        std::string situacao = !existe ? "tabela ausente" : !handlerOk ? "tratamento ausente" : "ok";
        if (situacao == "ok") ++emOrdem;
        Json r{{"chave", d.chave},
               {"tabela", d.chave},
               {"situacao", situacao},
               {"tabelaExiste", existe},
               {"semIsolamentoDeTenant", false},
               {"colunasAusentes", Json::array()},
               {"totalColunas", d.campos.size()},
               {"chavesAusentes", Json::array()}};
        if (d.estrategia) {
            r["handler"] = *d.estrategia;
            r["handlerImplementado"] = handlerOk;
        }
        destinos.push_back(std::move(r));
    }
    int total = static_cast<int>(e.catalogo.destinos.size());
    // Each destination is either in order or not, so the difference gives the rest: 7 of 10 in
    // order means 3 with problems.
    return {200, Json{{"emOrdem", emOrdem}, {"comProblema", total - emOrdem}, {"total", total},
                      {"destinos", std::move(destinos)}}};
}

}  // namespace

void registrarRotasAdmin(Roteador& s, EstadoServidor& e) {
    // The handlers keep a reference to the state, so it must outlive the router.
    auto dados = [&e](auto f) { return envolver(e, TipoRota::dados, f); };
    s.Get("/api/admin/rozidurevo/catalogo", dados([&e](const httplib::Request& req, httplib::Response& res) {
        executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& q) { return catalogo(e, db, q); });
    }));
    s.Get("/api/admin/turmas", dados([&e](const httplib::Request& req, httplib::Response& res) {
        executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& q) { return turmas(e, db, q); });
    }));
    s.Get(R"(/api/admin/rozidurevo/lookups/([^/]+))", dados([&e](const httplib::Request& req, httplib::Response& res) {
        executarAutenticado(e, req, res,
                            [&](SQLite::Database& db, const Autenticado& q) { return lookups(e, req, db, q); });
    }));
    s.Get("/api/admin/rozidurevo/diagnostico", dados([&e](const httplib::Request& req, httplib::Response& res) {
        executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& q) { return diagnostico(e, db, q); });
    }));
    s.Post("/api/admin/rozidurevo/jobs", dados([&e](const httplib::Request& req, httplib::Response& res) {
        // The body is parsed before the database lock is taken but judged inside the callback, so
        // a caller without a valid token gets the authentication error, not the one about the
        // body.
        auto corpo = lerCorpo(req);
        executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& q) {
            return corpo ? criarJob(*corpo, db, q) : corpoInvalido();
        });
    }));
    s.Patch(R"(/api/admin/rozidurevo/jobs/(\d{1,18}))", dados([&e](const httplib::Request& req, httplib::Response& res) {
        auto corpo = lerCorpo(req);
        // The pattern admits at most 18 digits, which fit in 64 bits, so stoll cannot overflow
        // here.
        auto id = std::stoll(req.matches[1]);
        executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& q) {
            return corpo ? atualizarJob(id, *corpo, db, q) : corpoInvalido();
        });
    }));
}
