// Rotas de escrita e consulta de cada destino do catálogo:
// POST /api/admin/rozidurevo/{chave} e /lote, /existentes, /valores;
// PUT e DELETE /api/admin/rozidurevo/{chave}/{id}. Uma rota que o destino
// retira no catálogo responde 404, como um destino desconhecido.
#include <chrono>
#include <cstdio>
#include <thread>

#include "servidor/contexto.hpp"
#include "servidor/seguranca.hpp"

namespace {

// Fixed when the route is registered; it decides whether a failure step is used, whether a body is
// read and which repository method runs.
enum class Operacao { criar, lote, existentes, valores, atualizar, excluir };

// Creation has no switch in the catalogue and exists for each destination; the other operations
// exist only when their endpoint is filled in.
bool rotaExiste(const Destino& d, Operacao op) {
    switch (op) {
        case Operacao::criar: return true;
        case Operacao::lote: return d.endpoints.lote.has_value();
        case Operacao::existentes: return d.endpoints.buscar.has_value();
        case Operacao::valores: return d.endpoints.valores.has_value();
        case Operacao::atualizar: return d.endpoints.atualizar.has_value();
        case Operacao::excluir: return d.endpoints.excluir.has_value();
    }
    return false;
}

// The two queries take no step: with the script "503,ok", a call to /existentes between two
// creations leaves "ok" for the second.
bool gravacao(Operacao op) { return op != Operacao::existentes && op != Operacao::valores; }

constexpr const char* paginaFalha =
    "<!DOCTYPE html><html><head><title>Erro</title></head><body><h1>%d</h1>"
    "<p>Falha simulada pelo servidor de desenvolvimento.</p></body></html>";

// The answer is an HTML page, unlike the JSON of the ordinary errors, so a client must not count
// on a JSON body. A retryAfterS of 0 sends no header.
void responderFalha(httplib::Response& res, int status, int retryAfterS) {
    char pagina[512];
    std::snprintf(pagina, sizeof pagina, paginaFalha, status);
    res.status = status;
    if (retryAfterS > 0) res.set_header("Retry-After", std::to_string(retryAfterS));
    res.set_content(pagina, "text/html; charset=utf-8");
}

void atenderDestino(EstadoServidor& e, const httplib::Request& req, httplib::Response& res, Operacao op);

// Uma gravação com o passo de falha da vez (servidor/falhas.hpp).
void atenderComFalhas(EstadoServidor& e, const httplib::Request& req, httplib::Response& res, Operacao op) {
    // The step is taken before authentication and before the destination is looked up, so a write
    // that ends in 401 or 404 has used up its turn too.
    PassoFalha passo = gravacao(op) ? e.falhas.proximo() : PassoFalha{};
    switch (passo.tipo) {
        case PassoFalha::Tipo::status: return responderFalha(res, passo.status, passo.retryAfterS);
        case PassoFalha::Tipo::expirar: {
            // This branch takes the lock itself because it returns without reaching
            // executarAutenticado. The row is found by the digest of the token, which is what the
            // hash column is compared with.
            auto trava = e.banco.trava();
            SQLite::Statement q(e.banco.conexao(), "DELETE FROM tokens WHERE hash = ?");
            q.bind(1, resumo(tokenPortador(req)));
            q.exec();
            return responder(res, 401, Json{{"message", "Não autenticado: entre novamente."},
                                            {"code", "nao_autenticado"}});
        }
        case PassoFalha::Tipo::travar:
            // A linha no console diz que a gravação chegou e está presa (quem
            // testa mata o cliente ou pausa a execução a partir dela).
            e.escreverConsole("Gravação presa por " + std::to_string(passo.travarMs) + " ms: " + req.method + " " +
                              req.path);
            // The wait comes before atenderDestino, and so before the database lock; other
            // requests can use the database meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(passo.travarMs));
            break;
        default: break;
    }
    atenderDestino(e, req, res, op);
    if (passo.tipo == PassoFalha::Tipo::erroDepois) {
        // Drops the headers of the real answer so that only those of the failure page go out. The
        // operation has already finished, and a write it committed stays.
        res.headers.clear();
        responderFalha(res, 500, 0);
    } else if (passo.tipo == PassoFalha::Tipo::cair) {
        // A gravação ficou; a resposta nunca chega: o cabeçalho promete um
        // corpo que o provedor recusa, e o servidor fecha a conexão.
        res.headers.clear();
        // httplib sends a body that has text in preference to the provider, so the body must be
        // emptied for the refusal to take effect.
        res.body.clear();
        res.set_content_provider(
            64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
    }
}

void atenderDestino(EstadoServidor& e, const httplib::Request& req, httplib::Response& res, Operacao op) {
    const std::string chave = req.matches[1];
    std::int64_t id = 0;
    // Only the PUT and DELETE patterns have a second group, limited to 18 digits, so stoll stays
    // in range.
    if (op == Operacao::atualizar || op == Operacao::excluir) id = std::stoll(req.matches[2]);
    std::optional<Json> corpo;
    // Parsed outside the database lock; DELETE never looks at its body.
    if (op != Operacao::excluir) corpo = lerCorpo(req);
    executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& quem) -> RespostaJson {
        // The order of the checks decides the answer: destination, route, module, then body. A
        // malformed body sent to an unknown destination therefore gets 404, and d is known to be
        // non-null from the second check on.
        const Destino* d = acharDestino(e.catalogo, chave);
        if (!d) return {404, Json{{"message", "Destino desconhecido: " + chave}, {"code", "destino_desconhecido"}}};
        if (!rotaExiste(*d, op))
            return {404, Json{{"message", "Rota não disponível para o destino " + chave + "."}, {"code", "rota_ausente"}}};
        if (modulosAusentes(db, quem.tenantId).contains(d->grupo))
            return {404, Json{{"message", "O módulo " + d->grupo + " não está instalado nesta base."},
                              {"code", "modulo_ausente"}}};
        if (op != Operacao::excluir && !corpo) return corpoInvalido();
        RepositorioRegistros repo(db, quem.tenantId, *d);
        switch (op) {
            case Operacao::criar: return repo.criar(*corpo);
            case Operacao::lote: return repo.criarLote(*corpo);
            case Operacao::existentes: return repo.existentes(*corpo);
            case Operacao::valores: return repo.valores(*corpo);
            case Operacao::atualizar: return repo.atualizar(id, *corpo);
            case Operacao::excluir: return repo.excluir(id);
        }
        // Reached only by a value outside the enum, since each case above returns.
        return {500, Json::object()};
    });
}

}  // namespace

void registrarRotasDestinos(Roteador& s, EstadoServidor& e) {
    // op is copied because the parameter ends with this call, while the state is held by reference
    // and must outlive the routes.
    auto rota = [&e](Operacao op) {
        return envolver(e, TipoRota::dados,
                        [&e, op](const httplib::Request& req, httplib::Response& res) { atenderComFalhas(e, req, res, op); });
    };
    // The group excludes the slash, so "/lote" and the other suffixes cannot be taken as part of
    // the key. It does match "jobs": with a router that takes the first match, the jobs route from
    // registrarRotasAdmin has to be registered before this one.
    const std::string base = R"(/api/admin/rozidurevo/([a-z0-9_]+))";
    s.Post(base, rota(Operacao::criar));
    s.Post(base + "/lote", rota(Operacao::lote));
    s.Post(base + "/existentes", rota(Operacao::existentes));
    s.Post(base + "/valores", rota(Operacao::valores));
    s.Put(base + R"(/(\d{1,18}))", rota(Operacao::atualizar));
    s.Delete(base + R"(/(\d{1,18}))", rota(Operacao::excluir));
}
