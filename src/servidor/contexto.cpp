/*
 * Wraps routes with the server's shared behaviour and runs their database work. A handler built by
 * envolver waits out the configured latency, asks the request limiter, may answer a simulated
 * failure, and only then calls the route. A route that needs a user goes through
 * executarAutenticado, which holds the database lock while it authenticates, looks up the
 * idempotency key, runs the operation in a transaction and fills the response. EstadoServidor is
 * captured by reference, so it must outlive the handlers.
 */
#include "servidor/contexto.hpp"

#include <sodium.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "comum/json_entrada.hpp"
#include "servidor/idempotencia.hpp"
#include "servidor/seguranca.hpp"

namespace {

// Day and month names come from fixed English tables, so the process locale cannot change the
// header. For 0 the result is "Thu, 01 Jan 1970 00:00:00 GMT".
std::string dataHttp(long long segundos) {
    std::time_t t = static_cast<std::time_t>(segundos);
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", dias[tm.tm_wday], tm.tm_mday,
                  meses[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Used as a snprintf format by envolver: %d receives the status, a literal percent sign would have
// to be doubled, and the filled page must fit its 512-byte buffer.
constexpr const char* paginaFalha =
    "<!DOCTYPE html><html><head><title>Erro</title></head><body><h1>%d</h1>"
    "<p>Falha simulada pelo servidor de desenvolvimento.</p></body></html>";

bool sortear(double fracao) {
    if (fracao <= 0) return false;
    if (fracao >= 1) return true;
    // The draw is uniform over 0 to 999999, so 0.25 succeeds for values below 250000. Fractions
    // under 0.000001 truncate to zero and never succeed.
    return randombytes_uniform(1000000) < static_cast<uint32_t>(fracao * 1000000);
}

}  // namespace

// Counts requests in fixed one-second windows. With a limit of 2, the third request within a
// window gets 1, the wait rounded up to a whole second; zero or a negative limit turns the check
// off.
std::optional<int> LimiteRequisicoes::consumir() {
    if (porSegundo_ <= 0) return std::nullopt;
    auto agoraMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
    std::lock_guard trava(mutex_);
    // Integer division gives the window number: 12999 ms falls in window 12 and 13000 ms in window
    // 13. The steady clock keeps wall-clock adjustments from reopening or skipping a window.
    long long janela = agoraMs / 1000;
    if (janela != janela_) {
        janela_ = janela;
        usadas_ = 0;
    }
    // A refused request returns before the increment, so retrying early does not use up quota.
    if (usadas_ + 1 > porSegundo_) return 1;
    usadas_ += 1;
    return std::nullopt;
}

void EstadoServidor::escreverConsole(const std::string& linha) {
    if (!config.console) return;
    // The lock keeps lines written by different connection threads from mixing.
    std::lock_guard trava(mutexConsole);
    *config.console << linha << std::endl;
}

void responder(httplib::Response& res, int status, const Json& corpo) {
    res.status = status;
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw while the response is being written.
    res.set_content(corpo.dump(-1, ' ', false, Json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void responder(httplib::Response& res, const RespostaJson& r) { responder(res, r.status, r.corpo); }

std::optional<Json> lerCorpo(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    // Depth is measured on the raw text before parsing, so an overly nested body is never turned
    // into a Json that would later be written recursively. A depth of exactly 256 still passes.
    if (profundidadeJson(req.body) > maxAninhamentoCorpo) return std::nullopt;
    // The false argument turns parse exceptions off; a syntax error yields a discarded value,
    // tested next.
    Json j = Json::parse(req.body, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

RespostaJson corpoInvalido() {
    return {400, Json{{"errors", Json::array({Json{{"msg", "O corpo da requisição não é um JSON válido (com até " +
                                                          std::to_string(maxAninhamentoCorpo) +
                                                          " níveis de aninhamento)."}}})},
                      {"code", "json_invalido"}}};
}

std::string tokenPortador(const httplib::Request& req) {
    std::string cabecalho = req.get_header_value("Authorization");
    // The size test demands at least one character after the seven of the prefix. "Bearer" and
    // "bearer" are the two accepted spellings; anything else yields an empty token, which
    // autenticar answers with 401.
    if (cabecalho.size() > 7 && (cabecalho.compare(0, 7, "Bearer ") == 0 || cabecalho.compare(0, 7, "bearer ") == 0))
        return cabecalho.substr(7);
    return {};
}

std::optional<Autenticado> autenticar(SQLite::Database& db, const httplib::Request& req, RespostaJson& erro) {
    std::string token = tokenPortador(req);
    Autenticado quem;
    if (!token.empty()) {
        SQLite::Statement q(db,
                            "SELECT u.id, u.tenant_id FROM tokens t JOIN usuarios u ON u.id = t.usuario_id "
                            "WHERE t.hash = ? AND t.expira_em > ?");
        // Tokens are looked up by digest, so a stored hash has to be produced by the same resumo
        // function.
        q.bind(1, resumo(token));
        q.bind(2, static_cast<int64_t>(segundosAgora()));
        if (q.executeStep()) quem = {q.getColumn(0).getInt64(), q.getColumn(1).getInt64()};
    }
    // Id 0 marks "nobody found", covering a missing, unknown or expired token alike, so no real
    // user may have id 0.
    if (quem.usuarioId == 0) {
        erro = {401, Json{{"message", "Não autenticado: entre novamente."}, {"code", "nao_autenticado"}}};
        return std::nullopt;
    }
    // The header is optional, but when present it is compared as text: for tenant 7, "07" is
    // refused.
    if (req.has_header("X-Tenant-Id") && req.get_header_value("X-Tenant-Id") != std::to_string(quem.tenantId)) {
        erro = {403, Json{{"message", "Sem acesso a este tenant."}, {"code", "tenant_proibido"}}};
        return std::nullopt;
    }
    return quem;
}

httplib::Server::Handler envolver(EstadoServidor& estado, TipoRota tipo, Rota rota) {
    return [&estado, tipo, rota = std::move(rota)](const httplib::Request& req, httplib::Response& res) {
        const auto& cfg = estado.config;
        // The sleep comes before the route takes the database lock, so simulated latency does not
        // hold up other requests' queries.
        if (cfg.latenciaMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(cfg.latenciaMs));
        if (auto espera = estado.limite.consumir()) {
            res.set_header("Retry-After", cfg.retryAfterComoData ? dataHttp(segundosAgora() + *espera)
                                                                 : std::to_string(*espera));
            responder(res, 429, Json{{"message", "Muitas requisições: aguarde um instante."},
                                     {"code", "limite_requisicoes"}});
            return;
        }
        // A simulated failure returns before the route runs, so nothing has been written and the
        // client can repeat the request.
        if (tipo == TipoRota::dados && sortear(cfg.fracaoFalhas)) {
            int status = randombytes_uniform(2) ? 500 : 503;
            char pagina[512];
            std::snprintf(pagina, sizeof pagina, paginaFalha, status);
            res.status = status;
            res.set_content(pagina, "text/html; charset=utf-8");
            return;
        }
        try {
            rota(req, res);
        } catch (const std::exception& e) {
            estado.escreverConsole(std::string("erro interno em ") + req.method + " " + req.path + ": " + e.what());
            responder(res, 500, Json{{"message", "Erro interno do servidor de desenvolvimento."}});
        }
    };
}

void executarAutenticado(EstadoServidor& estado, const httplib::Request& req, httplib::Response& res,
                         const std::function<RespostaJson(SQLite::Database&, const Autenticado&)>& operacao) {
    auto trava = estado.banco.trava();
    auto& db = estado.banco.conexao();
    RespostaJson erro;
    auto quem = autenticar(db, req, erro);
    if (!quem) {
        responder(res, erro);
        return;
    }
    EscopoChave escopo{quem->tenantId, quem->usuarioId, req.get_header_value("X-Import-Key"), {}};
    const bool comChave = !escopo.chave.empty();
    if (comChave) {
        // The digest covers the query string too, since target holds the path as sent. Any
        // difference in method, target or body makes a reused key answer 422.
        escopo.impressao = resumo(req.method + " " + req.target + "\n" + req.body);
        if (auto guardada = consultarChave(db, escopo, estado.config.validadeChavesS)) {
            // consultarChave also returns the 422 refusal, which is not a replay and therefore
            // goes out without the header.
            if (guardada->status < 300) res.set_header("Idempotent-Replayed", "true");
            responder(res, *guardada);
            return;
        }
    }
    // If the operation or guardarChave throws, the destructor rolls back and envolver answers 500.
    // A returned error status does not roll back: whatever the operation wrote before returning it
    // is committed.
    SQLite::Transaction t(db);
    RespostaJson r = operacao(db, *quem);
    std::string corpo = r.corpo.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Stored inside the same transaction, so the written records and their key are committed
    // together or not at all.
    if (comChave) guardarChave(db, escopo, r, corpo);
    t.commit();
    // Filled after the commit, so a failing commit cannot leave a success response behind.
    res.status = r.status;
    res.set_content(corpo, "application/json; charset=utf-8");
}

std::set<std::string> modulosAusentes(SQLite::Database& db, std::int64_t tenantId) {
    std::set<std::string> r;
    SQLite::Statement q(db, "SELECT grupo FROM modulos_ausentes WHERE tenant_id = ?");
    q.bind(1, static_cast<int64_t>(tenantId));
    while (q.executeStep()) r.insert(q.getColumn(0).getString());
    return r;
}
