// Envio do executor: uma linha (com a decisão sobre o registro existente),
// uma requisição com tentativas, um lote e o registro do resultado do lote.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstdio>

#include "api/entrada.hpp"
#include "comum/texto.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/executor.hpp"

namespace {

// Turns a failed result into a FalhaOperacao with the same message, so a failed write cannot pass
// unnoticed; with a void result there is nothing to hand back.
template <class T>
T exigir(Resultado<T> r) {
    if (!r) throw FalhaOperacao(r.error().mensagem);
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// 32 bits de FNV-1a sobre os bytes, em 8 dígitos hexadecimais.
std::string resumoCurto(std::string_view texto) {
    // The unsigned 32-bit product wraps modulo 2^32, which the hash relies on. Empty text leaves
    // the starting value, giving "811c9dc5".
    std::uint32_t h = 2166136261u;
    for (unsigned char c : texto) h = (h ^ c) * 16777619u;
    // Eight digits plus the terminating zero; the padding keeps the suffix the same width even for
    // a small hash.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

// O payload de uma criação: sem os campos null, que só servem para apagar o valor
// guardado numa atualização ("Apagar o valor gravado").
Json paraCriacao(const Json& payload) {
    // Starting from an object makes a payload holding only nulls become {} rather than null. Only
    // top-level nulls go: {"nome":"Ana","fax":null} becomes {"nome":"Ana"}, while an empty string
    // stays.
    Json r = Json::object();
    for (const auto& [campo, valor] : payload.items())
        if (!valor.is_null()) r[campo] = valor;
    return r;
}

// Recognises a duplicate by the message, for servers that answer with a status other than 409. The
// stem "duplicad" matches both "duplicado" and "duplicada".
bool dizDuplicado(const std::optional<std::string>& erro) {
    if (!erro) return false;
    const std::string t = minusculas(*erro);
    return t.find("duplicad") != std::string::npos || t.find("já existe") != std::string::npos ||
           t.find("ja existe") != std::string::npos;
}

// Status 0 means that no HTTP response came. 429 is not transient here: both send loops handle it
// before asking.
bool transitoria(int status) { return status == 0 || status >= 500; }

// A sessão venceu ou foi revogada: nenhuma outra requisição vai passar.
bool sessaoRecusada(int status) { return status == 401 || status == 403; }

// A missing or empty message falls back to the status, for example "Erro 502", so the recorded
// reason is never blank.
std::string textoErro(const RespostaApi& r) {
    return r.erro && !r.erro->empty() ? *r.erro : fmt::format("Erro {}", r.status);
}

// Caminho com o id no lugar de ":id", codificado como um segmento.
std::optional<std::string> caminhoComId(const std::string& rota, const std::string& id) {
    // An empty id would leave the route without its last segment and address something other than
    // one record; enviarUma turns this nullopt into a line error.
    if (id.empty()) return std::nullopt;
    return rotaComId(rota, codificarSegmentoUrl(id));
}

}  // namespace

std::string ExecutorImportacao::cortarErro(const std::string& texto) {
    if (texto.size() <= kMaxTextoErro) return texto;
    // texto[fim] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // moves back to the start of that character: with a two-byte "ã" at bytes 499 and 500, the cut
    // lands on 499 and the whole letter is left out.
    std::size_t fim = kMaxTextoErro;
    while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
    return texto.substr(0, fim);
}

std::string ExecutorImportacao::chaveIdempotencia(std::int64_t linha, bool lote, std::string_view metodo,
                                                  std::string_view caminho, const std::string& corpo) const {
    std::string conteudo;
    // The two extra bytes are the space and the newline that separate method, path and body.
    conteudo.reserve(metodo.size() + caminho.size() + corpo.size() + 2);
    conteudo.append(metodo).append(" ").append(caminho).append("\n").append(corpo);
    return fmt::format("{}:{}:{}{}:{}", cfg_.hashArquivo, cfg_.jobId, lote ? "lote:" : "", linha,
                       resumoCurto(conteudo));
}

std::optional<std::string> ExecutorImportacao::extrairId(const Json& dados) {
    if (!dados.is_object()) return std::nullopt;
    auto texto = [](const Json& v) -> std::optional<std::string> {
        if (v.is_null()) return std::nullopt;
        if (v.is_string()) return v.get<std::string>();
        // A numeric id such as 42 becomes "42"; strings return earlier because dump would wrap
        // them in quotes.
        return v.dump();
    };
    // The first non-null candidate wins and a null one is passed over: {"id":null,"data":{"id":7}}
    // yields "7".
    for (const char* campo : {"id", "Id"})
        if (auto it = dados.find(campo); it != dados.end() && !it->is_null()) return texto(*it);
    for (const char* dentro : {"data", "dados"})
        if (auto it = dados.find(dentro); it != dados.end() && it->is_object())
            if (auto id = it->find("id"); id != it->end() && !id->is_null()) return texto(*id);
    for (const char* campo : {"insertId", "registro_id"})
        if (auto it = dados.find(campo); it != dados.end() && !it->is_null()) return texto(*it);
    return std::nullopt;
}

// Records the line as an error first and then reports it, with the same shortened text in both
// places. The 1 it returns is the error count that callers add up or pass on.
int ExecutorImportacao::falhar(std::int64_t linha, const std::string& mensagem) {
    const std::string texto = cortarErro(mensagem);
    concluirLinha(linha, AtualizacaoLinha{StatusLinha::erro, std::nullopt, texto, EstagioLinha::gravacao, true});
    if (cb_.onErro) cb_.onErro(linha, texto);
    return 1;
}

// Decides between skipping, updating and creating, and returns the number of errors. vaiCriar must
// agree with the paths that reach the final POST, since send marks are written for those
// creations.
int ExecutorImportacao::enviarUma(const Linha& linha) {
    // Returning without concluirLinha leaves the line pending, so a later run picks it up.
    if (parado()) return 0;
    const auto& ep = cfg_.destino.endpoints;
    std::optional<std::string> existente;
    if (linha.chaveDedupe)
        if (auto it = cfg_.existentes.find(*linha.chaveDedupe); it != cfg_.existentes.end()) existente = it->second;
    if (existente) {
        // The duplicate policy counts only in create mode; in the other modes a match always means
        // an update.
        const AoDuplicar acao = cfg_.modo == ModoImportacao::criar ? cfg_.aoDuplicar : AoDuplicar::atualizar;
        if (acao == AoDuplicar::ignorar) {
            // The line is closed without any request, keeping the id of the record already known.
            concluirLinha(linha.numero, AtualizacaoLinha{StatusLinha::duplicado, existente, std::nullopt, EstagioLinha::gravacao, false});
            return 0;
        }
        if (acao == AoDuplicar::atualizar) {
            if (!ep.atualizar) return falhar(linha.numero, "Este destino não permite atualização pela API");
            Json reduzido =
                filtrarCamposAtualizacao(linha.payload, cfg_.camposAtualizaveis, cfg_.naoSobrescreverComVazio,
                                         cfg_.camposNaoAtualizaveis);
            // With no field left after filtering, a PUT would change nothing, so the line ends as
            // "ignorado" and no request is spent.
            if (reduzido.empty()) {
                concluirLinha(linha.numero,
                              AtualizacaoLinha{StatusLinha::ignorado, existente,
                                               "Nada a atualizar: nenhum campo autorizado veio preenchido",
                                               EstagioLinha::gravacao, false});
                return 0;
            }
            auto caminho = caminhoComId(*ep.atualizar, *existente);
            if (!caminho) return falhar(linha.numero, "O servidor devolveu um id vazio para o registro existente");
            return enviarRequisicao(linha, "PUT", *caminho, reduzido, existente, true);
        }
    } else if (cfg_.modo == ModoImportacao::atualizar) {
        return falhar(linha.numero, "Nenhum registro existente corresponde a esta linha (modo somente atualizar)");
    }
    // Reached when no record matches, or when one matches but the chosen action is neither to
    // ignore nor to update; the latter creates another record.
    return enviarRequisicao(linha, "POST", ep.criar, paraCriacao(linha.payload), std::nullopt, false);
}

int ExecutorImportacao::enviarRequisicao(const Linha& linha, const std::string& metodo, const std::string& caminho,
                                         const Json& corpo, std::optional<std::string> idConhecido,
                                         bool atualizacao) {
    // Body and key are fixed before the loop, so every attempt repeats the same request under the
    // same X-Import-Key.
    const std::string texto = textoJson(corpo);
    OpcoesRequisicao op;
    op.method = metodo;
    op.body = corpo;
    op.headers.emplace_back("X-Import-Key", chaveIdempotencia(linha.numero, false, metodo, caminho, texto));
    for (int tentativa = 1; tentativa <= kTentativasRequisicao; ++tentativa) {
        // False means the run is stopping; the line has no outcome yet and stays pending.
        if (!respeitarFreio()) return 0;
        RespostaApi r = cliente_.chamar(caminho, op);
        anotarResposta(r.status);
        if (sessaoRecusada(r.status)) {
            perderSessao();
            return 0;
        }
        if (r.ok) {
            // An update keeps the id it was addressed to, whatever the response says; a creation
            // has to find it in the response.
            auto id = idConhecido ? idConhecido : extrairId(r.dados);
            // Uma linha que só atualizou um registro antigo é marcada para o
            // rollback não apagá-lo.
            concluirLinha(linha.numero,
                          AtualizacaoLinha{StatusLinha::ok, id, std::nullopt, atualizacao ? EstagioLinha::atualizacao : EstagioLinha::gravacao, true});
            return 0;
        }
        // Tested before the transient statuses, so a 500 whose message says "já existe" closes the
        // line as a duplicate instead of being retried.
        if (r.status == 409 || dizDuplicado(r.erro)) {
            concluirLinha(linha.numero, AtualizacaoLinha{StatusLinha::duplicado, extrairId(r.dados), std::nullopt, EstagioLinha::gravacao, true});
            return 0;
        }
        // No wait happens here: the brake is moved and respeitarFreio waits at the top of the next
        // attempt. A 429 still uses up one of the three attempts.
        if (r.status == 429) {
            const std::int64_t espera = moverFreio(r.aguardar);
            registrar("aviso", fmt::format("Limite de requisições atingido: aguardando {}s", (espera + 500) / 1000));
            continue;
        }
        // Any other refusal, such as 400 or 422, would repeat with the same content, so it is
        // final at once.
        if (!transitoria(r.status)) return falhar(linha.numero, textoErro(r));
        if (tentativa == kTentativasRequisicao) {
            // Sem resposta (ou 5xx) três vezes: o servidor pode ter gravado.
            // Como num lote, a linha fica pendente com sua marca de envio e
            // volta antes do fim com a mesma chave, que o servidor repete.
            registrar("aviso", fmt::format("Linha {} sem resposta do servidor ({}); fica pendente para nova tentativa",
                                           linha.numero, textoErro(r)));
            anotarSemResposta();
            return 0;
        }
        // The shift doubles the wait: 800 ms after the first attempt, 1600 ms after the second.
        // The third never gets here, having returned above.
        if (!esperarMs(kEsperaBaseMs << (tentativa - 1))) return 0;
    }
    // Três 429 seguidos: a linha fica pendente para um bloco posterior.
    return 1;
}

int ExecutorImportacao::enviarLote(const std::vector<Linha>& fatia) {
    if (parado() || fatia.empty()) return 0;
    Json registros = Json::array();
    // The order of the records must follow the slice, because the results are matched back to
    // lines by position or index.
    for (const auto& l : fatia) registros.push_back(paraCriacao(l.payload));
    const Json corpo{{"registros", std::move(registros)}};
    // Precondition: the destination has a batch endpoint; it is read here without a check.
    const std::string caminho = *cfg_.destino.endpoints.lote;
    OpcoesRequisicao op;
    op.method = "POST";
    op.body = corpo;
    // The key takes the first line's number and a digest of the whole body, so a resumed batch
    // gets the same key only with the same lines, contents and order.
    op.headers.emplace_back("X-Import-Key",
                            chaveIdempotencia(fatia.front().numero, true, "POST", caminho, textoJson(corpo)));
    for (int tentativa = 1; tentativa <= kTentativasRequisicao; ++tentativa) {
        if (!respeitarFreio()) return 0;
        RespostaApi r = cliente_.chamar(caminho, op);
        anotarResposta(r.status);
        if (sessaoRecusada(r.status)) {
            perderSessao();
            return 0;
        }
        if (r.ok) return registrarResultadoLote(fatia, r.dados);
        if (r.status == 429) {
            moverFreio(r.aguardar);
            continue;
        }
        if (transitoria(r.status) && tentativa == kTentativasRequisicao) {
            // Sem resposta (ou 5xx) três vezes: o servidor pode ter gravado o
            // lote. Reenviar as linhas uma a uma, com outras chaves, criaria
            // cada registro de novo; as linhas ficam pendentes, com a marca do
            // lote, e voltam adiante no mesmo lote, com a mesma chave.
            registrar("aviso", fmt::format("Lote de {} sem resposta do servidor ({}); as linhas ficam pendentes "
                                           "para nova tentativa",
                                           fatia.size(), textoErro(r)));
            anotarSemResposta();
            return 0;
        }
        // One bad record can make the server refuse the whole batch. Sending the lines one by one,
        // each under its own key, confines the error to the lines that cause it; if the run stops
        // midway, the rest stay pending.
        if (!transitoria(r.status)) {
            registrar("aviso", fmt::format("Lote de {} recusado ({}); reprocessando individualmente", fatia.size(),
                                           textoErro(r)));
            int erros = 0;
            for (const auto& l : fatia) {
                if (parado()) break;
                erros += enviarUma(l);
            }
            return erros;
        }
        if (!esperarMs(kEsperaBaseMs << (tentativa - 1))) return 0;
    }
    return static_cast<int>(fatia.size());
}

int ExecutorImportacao::registrarResultadoLote(const std::vector<Linha>& fatia, const Json& dados) {
    // Os desfechos do lote são gravados numa transação só: um processo morto
    // no meio não deixa metade do lote registrada (a outra metade voltaria
    // noutro lote, com outra chave, e viraria "duplicado").
    std::vector<std::pair<std::int64_t, AtualizacaoLinha>> desfechos;
    desfechos.reserve(fatia.size());
    // An absent or empty "resultados" stays null here and leads to the "ids" branch below.
    const Json* resultados = nullptr;
    if (dados.is_object())
        if (auto it = dados.find("resultados"); it != dados.end() && it->is_array() && !it->empty()) resultados = &*it;
    auto idDe = [](const Json& v) -> std::optional<std::string> {
        if (v.is_null()) return std::nullopt;
        return v.is_string() ? v.get<std::string>() : v.dump();
    };
    if (resultados) {
        // Entradas com `indice` casam por ele; sem `indice`, pela posição.
        bool comIndice = false;
        // A single entry with an integer index switches the whole list to matching by index;
        // entries without one are then skipped.
        for (const auto& e : *resultados)
            if (e.is_object() && e.contains("indice") && e["indice"].is_number_integer()) comIndice = true;
        // One slot per line sent. A slot left null belongs to a line the server did not mention,
        // which is recorded as ok without an id.
        std::vector<const Json*> porPosicao(fatia.size(), nullptr);
        for (std::size_t i = 0; i < resultados->size(); ++i) {
            const Json& e = (*resultados)[i];
            if (comIndice) {
                if (!e.is_object() || !e.contains("indice") || !e["indice"].is_number_integer()) continue;
                const auto indice = e["indice"].get<std::int64_t>();
                // Indices count from zero within the slice: with three lines, 2 is the last and 3
                // is ignored. If an index repeats, the later entry wins.
                if (indice >= 0 && static_cast<std::size_t>(indice) < fatia.size()) porPosicao[indice] = &e;
            } else if (i < fatia.size()) {
                porPosicao[i] = &e;
            }
        }
        for (std::size_t i = 0; i < fatia.size(); ++i) {
            const Json* e = porPosicao[i];
            const bool objeto = e && e->is_object();
            // Only an explicit false marks a failure; an entry without "ok" counts as accepted,
            // since the batch itself succeeded.
            if (objeto && e->contains("ok") && (*e)["ok"] == false) {
                std::string erro = "Erro no lote";
                if (auto it = e->find("erro"); it != e->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                    erro = it->get<std::string>();
                desfechos.emplace_back(fatia[i].numero,
                                       AtualizacaoLinha{StatusLinha::erro, std::nullopt, cortarErro(erro), EstagioLinha::gravacao, true});
                continue;
            }
            std::optional<std::string> id;
            bool duplicado = false;
            if (objeto) {
                if (auto it = e->find("id"); it != e->end()) id = idDe(*it);
                if (auto it = e->find("duplicado"); it != e->end() && it->is_boolean()) duplicado = it->get<bool>();
            }
            desfechos.emplace_back(fatia[i].numero,
                                   AtualizacaoLinha{duplicado ? StatusLinha::duplicado : StatusLinha::ok, id, std::nullopt,
                                                    EstagioLinha::gravacao, true});
        }
    } else {
        const Json* ids = nullptr;
        if (dados.is_object())
            if (auto it = dados.find("ids"); it != dados.end() && it->is_array()) ids = &*it;
        for (std::size_t i = 0; i < fatia.size(); ++i) {
            std::optional<std::string> id;
            // A list shorter than the slice is accepted: with three lines and two ids, the third
            // line is ok with no id.
            if (ids && i < ids->size()) id = idDe((*ids)[i]);
            desfechos.emplace_back(fatia[i].numero, AtualizacaoLinha{StatusLinha::ok, id, std::nullopt, EstagioLinha::gravacao, true});
        }
    }
    // The starting counts must be read before these outcomes are written; otherwise the lines
    // would be counted once in the base and again by contarLinha.
    esperarContagemBase();
    // A failed write throws here, before the loop below, so counts in memory and error callbacks
    // never run ahead of the database.
    exigir(atualizarLinhasJob(banco_, cfg_.jobId, desfechos));
    int erros = 0;
    for (const auto& [linha, at] : desfechos) {
        contarLinha(at.status);
        if (at.status == StatusLinha::erro) {
            ++erros;
            if (cb_.onErro) cb_.onErro(linha, *at.erro);
        }
    }
    return erros;
}
