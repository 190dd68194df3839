/*
 * Asks the server, in blocks of keys or ids, which records already exist and which values they
 * hold. The public functions choose the route, the request body and the way answers are merged;
 * consultarEmBlocos walks the blocks, and enviarBloco sends each one with its retries. Blocks go
 * out one after another, and their answers accumulate in a result owned by the public function.
 * The mode sets the meaning of failure: execution stops with an error at the first failed block,
 * while a preview skips it and may return a partial result.
 */
#include "importacao/consulta_existentes.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "comum/numero_texto.hpp"

namespace {

constexpr int kTentativas = 3;
constexpr std::chrono::milliseconds kEsperaBase{800};
constexpr std::chrono::seconds kEspera429{5};

// The predicate is constantly false, so the wait ends only when the time runs out or a stop is
// requested. The mutex is local and guards no data; the wait simply requires a lock.
void dormir(std::chrono::milliseconds tempo, std::stop_token cancelar) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    cv.wait_for(trava, cancelar, tempo, [] { return false; });
}

// Strings are taken without the quotes that dump would add, so the text id abc stays abc.
std::string idComoTexto(const Json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number()) return textoDeNumero(id.get<double>());
    return id.dump();
}

// Um bloco: na prévia, uma tentativa; na execução, até três com as esperas.
// Devolve os `dados` da resposta, ou o texto da última falha.
Resultado<Json> enviarBloco(const ClienteApi& cliente, const std::string& rota, const Json& corpo,
                            const OpcoesConsulta& opcoes) {
    OpcoesRequisicao req;
    req.method = "POST";
    req.body = corpo;
    req.signal = opcoes.cancelar;
    // A wait supplied in the options replaces the real sleep, and then the cancellation token is
    // not passed to it.
    auto esperar = [&](std::chrono::milliseconds t) {
        if (opcoes.esperar) opcoes.esperar(t);
        else dormir(t, opcoes.cancelar);
    };
    const int tentativas = opcoes.modo == ModoConsulta::execucao ? kTentativas : 1;
    std::string ultimoErro;
    for (int tentativa = 1; tentativa <= tentativas; ++tentativa) {
        // Checked before each attempt, so a stop that cuts a wait short ends here without another
        // request.
        if (opcoes.cancelar.stop_requested()) return falha("Consulta cancelada");
        RespostaApi r = cliente.chamar(rota, req);
        if (r.ok) return std::move(r.dados);
        ultimoErro = r.erro.value_or(fmt::format("Erro {}", r.status));
        // Leaves before the waits below, since a pause after the last attempt would only delay the
        // error.
        if (tentativa == tentativas) break;
        if (r.status == 429) {
            auto segundos = r.aguardar ? std::chrono::duration<double>(*r.aguardar) : kEspera429;
            // Rounds up so the retry never starts before the time the server asked for: 1.2345 s
            // becomes 1235 ms. Without such a time, the wait is 5 s.
            esperar(std::chrono::ceil<std::chrono::milliseconds>(segundos));
        } else if (r.status == 0 || r.status >= 500) {
            // The wait doubles with each attempt: 800 ms after the first and 1600 ms after the
            // second. The third is the last and has none.
            esperar(kEsperaBase * (1 << (tentativa - 1)));
        } else {
            break;  // outro status não melhora tentando de novo
        }
    }
    return falha(std::move(ultimoErro));
}

// O lote de um bloco (um array JSON); nullopt quando os itens acabaram antes.
using LoteDoBloco = std::function<Resultado<std::optional<Json>>(std::size_t bloco)>;

// Percorre `blocos` blocos; `juntar` recebe os dados de cada bloco bem-sucedido.
Resultado<void> consultarEmBlocos(const ClienteApi& cliente, const std::string& rota, std::size_t blocos,
                                  const LoteDoBloco& loteDoBloco, const OpcoesConsulta& opcoes,
                                  const std::function<Json(Json lote)>& montarCorpo,
                                  const std::function<void(const Json& dados)>& juntar, const char* oQue) {
    for (std::size_t b = 0; b < blocos; ++b) {
        if (opcoes.cancelar.stop_requested()) {
            // A cancelled execution must not pass for a complete answer, because unseen records
            // would look new. A preview keeps what it has gathered and ends successfully.
            if (opcoes.modo == ModoConsulta::execucao)
                return falha(fmt::format("A consulta de {} foi cancelada antes do fim. Nada foi enviado.", oQue));
            break;
        }
        auto lote = loteDoBloco(b);
        // Failing to obtain the items is an error in both modes, unlike a failed request, which a
        // preview tolerates.
        if (!lote) return std::unexpected(lote.error());
        if (!*lote) break;
        auto dados = enviarBloco(cliente, rota, montarCorpo(std::move(**lote)), opcoes);
        if (dados) {
            juntar(*dados);
        } else if (opcoes.modo == ModoConsulta::execucao) {
            return falha(fmt::format("Não foi possível consultar {} no servidor (bloco {} de {}: {}). "
                                     "Nada foi enviado; tente de novo em instantes.",
                                     oQue, b + 1, blocos, dados.error().mensagem));
        }
    }
    return {};
}

Resultado<void> consultarEmBlocos(const ClienteApi& cliente, const std::string& rota,
                                  const std::vector<std::string>& itens, const OpcoesConsulta& opcoes,
                                  const std::function<Json(Json lote)>& montarCorpo,
                                  const std::function<void(const Json& dados)>& juntar, const char* oQue) {
    // Division rounded up, so a partly filled last block is counted: if the block size were 100,
    // 250 items would give 3 blocks, the last one taking items 200 to 249.
    const std::size_t blocos = (itens.size() + kBlocoConsulta - 1) / kBlocoConsulta;
    auto fatia = [&](std::size_t b) -> Resultado<std::optional<Json>> {
        Json lote = Json::array();
        for (std::size_t i = b * kBlocoConsulta; i < std::min(itens.size(), (b + 1) * kBlocoConsulta); ++i)
            lote.push_back(itens[i]);
        return lote;
    };
    return consultarEmBlocos(cliente, rota, blocos, fatia, opcoes, montarCorpo, juntar, oQue);
}

// Junta as chaves que o servidor diz existir.
auto juntarExistentes(ExistentesPorChave& r) {
    // The returned function holds a reference to r, so it must not outlive the map it fills.
    return [&r](const Json& dados) {
        if (!dados.is_object()) return;
        auto it = dados.find("existentes");
        // An answer without the expected object adds nothing and is not treated as a failure;
        // below, a null id means the key has no record and is left out.
        if (it == dados.end() || !it->is_object()) return;
        for (const auto& [chave, id] : it->items())
            if (!id.is_null()) r[chave] = idComoTexto(id);
    };
}

Json corpoExistentes(Json lote) { return Json{{"chaves", std::move(lote)}}; }

}  // namespace

Resultado<ExistentesPorChave> buscarExistentes(const ClienteApi& cliente, const Destino& destino,
                                               const std::vector<std::string>& chaves,
                                               const OpcoesConsulta& opcoes) {
    ExistentesPorChave r;
    // Without a search route the result is empty and successful, the same as when no key was
    // found.
    if (!destino.endpoints.buscar || chaves.empty()) return r;
    auto feito = consultarEmBlocos(cliente, *destino.endpoints.buscar, chaves, opcoes, corpoExistentes,
                                   juntarExistentes(r), "os registros existentes");
    if (!feito) return std::unexpected(feito.error());
    return r;
}

Resultado<ExistentesPorChave> buscarExistentesEmPaginas(const ClienteApi& cliente, const Destino& destino,
                                                        std::int64_t totalChaves, const PaginaDeChaves& proxima,
                                                        const OpcoesConsulta& opcoes) {
    ExistentesPorChave r;
    if (!destino.endpoints.buscar || totalChaves <= 0) return r;
    // The count assumes pages of kBlocoConsulta keys, except the last. With smaller pages the
    // blocks would run out before the keys.
    const std::size_t blocos = (static_cast<std::size_t>(totalChaves) + kBlocoConsulta - 1) / kBlocoConsulta;
    // The block number is ignored because proxima moves forward by itself; it is called once per
    // block, in order, and a page already taken cannot be asked for again here.
    auto pagina = [&](std::size_t) -> Resultado<std::optional<Json>> {
        auto chaves = proxima();
        if (!chaves) return std::unexpected(chaves.error());
        // An empty page ends the loop early, so a total larger than the real number of keys causes
        // no empty requests.
        if (chaves->empty()) return std::optional<Json>();
        Json lote = Json::array();
        for (auto& c : *chaves) lote.push_back(std::move(c));
        return lote;
    };
    auto feito = consultarEmBlocos(cliente, *destino.endpoints.buscar, blocos, pagina, opcoes, corpoExistentes,
                                   juntarExistentes(r), "os registros existentes");
    if (!feito) return std::unexpected(feito.error());
    return r;
}

Resultado<Json> buscarValoresAtuais(const ClienteApi& cliente, const Destino& destino,
                                    const std::vector<std::string>& ids, const std::vector<std::string>& campos,
                                    const OpcoesConsulta& opcoes) {
    Json r = Json::object();
    if (!destino.endpoints.valores || ids.empty()) return r;
    auto feito = consultarEmBlocos(
        cliente, *destino.endpoints.valores, ids, opcoes,
        [&](Json lote) { return Json{{"ids", std::move(lote)}, {"campos", campos}}; },
        [&](const Json& dados) {
            if (!dados.is_object()) return;
            auto it = dados.find("valores");
            if (it == dados.end() || !it->is_object()) return;
            // Values are stored whole under the record id, so a repeated id keeps the latest
            // answer instead of merging fields; entries that are not objects are skipped.
            for (const auto& [id, valores] : it->items())
                if (valores.is_object()) r[id] = valores;
        },
        "os valores guardados");
    if (!feito) return std::unexpected(feito.error());
    return r;
}
