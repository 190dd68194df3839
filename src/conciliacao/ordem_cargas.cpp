/*
 * Puts the loads of a space in import order and carries generated ids from a reference load into
 * the lines that depend on it. ordenarCargas counts the links each load still waits for and
 * releases it when the count reaches zero. For each link of a dependent load, propagarIds builds
 * an index with indiceReferencia and rewrites the pending payloads, with valorDoId choosing the
 * JSON form of the id. Both sides of a link are compared through normalizarChaveVinculo, and the
 * reference load must already have its ids stored.
 */
#include "conciliacao/ordem_cargas.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "armazenamento/jobs.hpp"
#include "catalogo/chave_natural.hpp"
#include "comum/numero_texto.hpp"

// Take A, B and C with ordem 1, 2 and 3, and one link that makes A depend on C. The queue starts
// as B, C; B leaves, then C, which releases A, so the result is B, C, A.
Resultado<std::vector<Carga>> ordenarCargas(const std::vector<Carga>& cargas, const std::vector<Vinculo>& vinculos) {
    std::map<std::int64_t, std::size_t> posicao;  // job -> índice em `cargas`
    for (std::size_t i = 0; i < cargas.size(); ++i) posicao[cargas[i].jobId] = i;
    std::vector<int> pendentes(cargas.size(), 0);
    std::vector<std::vector<std::size_t>> dependentes(cargas.size());
    for (const auto& v : vinculos) {
        auto ref = posicao.find(v.jobReferenciaId);
        auto dep = posicao.find(v.jobDependenteId);
        if (ref == posicao.end() || dep == posicao.end()) continue;
        // Two links between the same pair count twice here and are listed twice in dependentes, so
        // the count still reaches zero once. A load linked to itself never reaches zero and ends
        // in the cycle message.
        ++pendentes[dep->second];
        dependentes[ref->second].push_back(dep->second);
    }
    auto porOrdem = [&](std::size_t a, std::size_t b) {
        if (cargas[a].ordem != cargas[b].ordem) return cargas[a].ordem < cargas[b].ordem;
        return cargas[a].jobId < cargas[b].jobId;
    };
    std::deque<std::size_t> fila;
    for (std::size_t i = 0; i < cargas.size(); ++i)
        if (pendentes[i] == 0) fila.push_back(i);
    std::sort(fila.begin(), fila.end(), porOrdem);
    std::vector<Carga> ordem;
    ordem.reserve(cargas.size());
    while (!fila.empty()) {
        const std::size_t atual = fila.front();
        fila.pop_front();
        ordem.push_back(cargas[atual]);
        bool entrou = false;
        for (std::size_t d : dependentes[atual])
            if (--pendentes[d] == 0) {
                fila.push_back(d);
                entrou = true;
            }
        // Sorting again lets a released load with a lower ordem go ahead of those already waiting.
        if (entrou) std::sort(fila.begin(), fila.end(), porOrdem);
    }
    // Loads in a cycle, or behind one, never enter the queue, so a short result is the sign of a
    // cycle.
    if (ordem.size() < cargas.size()) return falha(kMensagemCiclo);
    return ordem;
}

// Tries a signed integer, then an unsigned one, then a fraction. "42" becomes 42,
// "9223372036854775808" is one past the signed range and becomes unsigned, and "12a", "1." and "-"
// stay text.
Json valorDoId(std::string_view id) {
    std::size_t i = id.starts_with('-') ? 1 : 0;
    const std::size_t inicioDigitos = i;
    while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
    const bool temDigitos = i > inicioDigitos;
    if (!temDigitos) return std::string(id);
    if (i == id.size()) {
        std::int64_t n = 0;
        if (auto [p, ec] = std::from_chars(id.data(), id.data() + id.size(), n); ec == std::errc() && p == id.end())
            return n;
        std::uint64_t u = 0;
        // from_chars takes no minus sign for an unsigned type, so a negative id below the signed
        // range falls through to text.
        if (auto [p, ec] = std::from_chars(id.data(), id.data() + id.size(), u); ec == std::errc() && p == id.end())
            return u;
        return std::string(id);  // além de 64 bits: texto, para não perder dígitos
    }
    if (id[i] != '.' || i + 1 == id.size()) return std::string(id);
    for (std::size_t j = i + 1; j < id.size(); ++j)
        if (id[j] < '0' || id[j] > '9') return std::string(id);
    double d = 0;
    if (auto [p, ec] = std::from_chars(id.data(), id.data() + id.size(), d); ec != std::errc() || p != id.end())
        return std::string(id);
    // Só vira número o que volta ao mesmo texto.
    return textoDeNumero(d) == id ? Json(d) : Json(std::string(id));
}

namespace {

// The static null gives a missing field something that outlives the call. A field that is found is
// returned by reference into payload, which must stay alive while it is used.
const Json& membro(const Json& payload, const std::string& campo) {
    static const Json nulo;
    auto it = payload.find(campo);
    return it == payload.end() ? nulo : *it;
}

// Forma normal do campo de referência -> ids gravados pela importação.
Resultado<std::unordered_map<std::string, std::vector<std::string>>> indiceReferencia(Banco& banco,
                                                                                     const Vinculo& v) {
    auto linhas = linhasComPayloadERegistro(banco, v.jobReferenciaId);
    if (!linhas) return std::unexpected(linhas.error());
    std::unordered_map<std::string, std::vector<std::string>> indice;
    for (const auto& l : *linhas) {
        const std::string& texto = *l.registroId;
        if (texto.empty()) continue;
        Json payload = Json::parse(*l.payloadJson, nullptr, false);
        if (!payload.is_object()) continue;
        std::string chave = normalizarChaveVinculo(membro(payload, v.campoReferencia));
        // Ids are gathered in a list, not overwritten, so a key shared by two reference lines
        // shows up as two ids and propagarIds treats it as not unique.
        if (!chave.empty()) indice[std::move(chave)].push_back(texto);
    }
    return indice;
}

}  // namespace

Resultado<ResultadoPropagacao> propagarIds(Banco& banco, const Carga& carga, const std::vector<Vinculo>& vinculos,
                                           const Destino* destino) {
    ResultadoPropagacao r;
    const std::vector<std::string> soPorVinculo = camposDaCargaPorVinculo(carga);
    for (const auto& v : vinculos) {
        if (v.jobDependenteId != carga.jobId) continue;
        // Um campo que só o vínculo preenche não pode ir sem o id, nem num vínculo opcional.
        const bool obrigatorio = v.obrigatorio || std::ranges::find(soPorVinculo, v.campoDestino) != soPorVinculo.end();
        auto indice = indiceReferencia(banco, v);
        if (!indice) return std::unexpected(indice.error());
        // Read again for every link, because the whole payload is written back: a second link must
        // start from the id the first one wrote, not from an older copy.
        auto linhas = pendentesComPayload(banco, carga.jobId);
        if (!linhas) return std::unexpected(linhas.error());
        auto escritos = banco.emTransacao([&]() -> Resultado<std::int64_t> {
            std::int64_t n = 0;
            for (const auto& l : *linhas) {
                const std::int64_t linha = l.linha;
                Json payload = Json::parse(*l.payloadJson, nullptr, false);
                const std::vector<std::string>* ids = nullptr;
                if (payload.is_object()) {
                    const std::string chave = normalizarChaveVinculo(membro(payload, v.campoOrigem));
                    if (auto it = indice->find(chave); !chave.empty() && it != indice->end()) ids = &it->second;
                }
                if (!ids || ids->size() != 1) {
                    if (!obrigatorio) continue;
                    // Failing inside the transaction undoes the lines of this link; links handled
                    // earlier ran in their own transactions and keep their ids.
                    return falha(fmt::format("Vínculo “{}”: a linha {} não possui uma referência única após "
                                             "importar a carga anterior.",
                                             v.nome, linha));
                }
                payload[v.campoDestino] = valorDoId(ids->front());
                std::optional<NovaChaveDedupe> chave;
                // Must follow the assignment to campoDestino, since the key is computed from the
                // payload as it will be stored.
                if (destino) chave = NovaChaveDedupe{primeiraChaveNatural(*destino, payload)};
                if (auto gravado = atualizarPayloadLinha(banco, carga.jobId, linha, payload, false, chave); !gravado)
                    return std::unexpected(gravado.error());
                ++n;
            }
            return n;
        });
        if (!escritos) return std::unexpected(escritos.error());
        // The sum runs over links, so a line filled by two links adds 2.
        r.escritos += *escritos;
    }
    return r;
}
