/*
 * Checks one reconciliation space by reading its loads and links, folding each job's summary and
 * usable payloads into counters, and then matching every link's dependents against an index of
 * reference keys. The first database failure ends the run with that error, so a caller never
 * receives a partial analysis. The same result is serialised by paraJson and used by
 * analisarEAtualizarStatus to decide which status to store.
 */
#include "conciliacao/analise.hpp"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"

namespace {

// Writes obrigatorio as 1 or 0, the integer form vinculoDeRegistro reads; a JSON true would be
// read there as 0.
Json vinculoParaJson(const Vinculo& v) {
    return Json{{"id", v.id},
                {"nome", v.nome},
                {"job_dependente_id", v.jobDependenteId},
                {"campo_origem", v.campoOrigem},
                {"job_referencia_id", v.jobReferenciaId},
                {"campo_referencia", v.campoReferencia},
                {"campo_destino", v.campoDestino},
                {"obrigatorio", v.obrigatorio ? 1 : 0}};
}

// Returns a reference into the payload, or to a shared null when the field is missing, so absent
// and null fields both end up as an empty key. The reference is usable only while the payload
// lives.
const Json& membro(const Json& payload, const std::string& campo) {
    static const Json nulo;
    auto it = payload.find(campo);
    return it == payload.end() ? nulo : *it;
}

}  // namespace

Json paraJson(const AnaliseConciliacao& a) {
    Json vinculos = Json::array();
    for (const auto& v : a.vinculos)
        vinculos.push_back({{"vinculo", vinculoParaJson(v.vinculo)},
                            {"total", v.total},
                            {"conciliados", v.conciliados},
                            {"ausentes", v.ausentes},
                            {"ambiguos", v.ambiguos}});
    return Json{{"cargas", a.cargas},
                {"registros", a.registros},
                {"prontos", a.prontos},
                {"erros", a.erros},
                {"ignorados", a.ignorados},
                {"duplicados", a.duplicados},
                {"payloadsInvalidos", a.payloadsInvalidos},
                {"duplicadosEntreCargas", a.duplicadosEntreCargas},
                {"vinculos", vinculos},
                {"pendenciasVinculo", a.pendenciasVinculo},
                {"pronta", a.pronta}};
}

Resultado<AnaliseConciliacao> analisarConciliacao(Banco& banco, std::int64_t conciliacaoId) {
    auto cargas = lerCargas(banco, conciliacaoId);
    if (!cargas) return std::unexpected(cargas.error());
    auto vinculos = lerVinculos(banco, conciliacaoId);
    if (!vinculos) return std::unexpected(vinculos.error());

    AnaliseConciliacao a;
    a.cargas = static_cast<std::int64_t>(cargas->size());
    // (destino, chave) -> cargas que a têm.
    std::map<std::pair<std::string, std::string>, std::set<std::int64_t>> chaves;
    for (const auto& c : *cargas) {
        auto resumo = resumoJob(banco, c.jobId);
        if (!resumo) return std::unexpected(resumo.error());
        a.registros += resumo->total;
        a.prontos += resumo->pendente;
        a.erros += resumo->erro;
        a.ignorados += resumo->ignorado;
        a.duplicados += resumo->duplicado;
        auto payloads = lerPayloadsValidos(banco, c.jobId);
        if (!payloads) return std::unexpected(payloads.error());
        a.payloadsInvalidos += payloads->invalidos;
        // Rows without a key, or with an empty one, cannot be compared between loads and are
        // skipped. Having the destination in the map key keeps equal keys of different
        // destinations apart.
        for (const auto& p : payloads->validos)
            if (p.chaveDedupe && !p.chaveDedupe->empty()) chaves[{c.destino, *p.chaveDedupe}].insert(c.jobId);
    }
    // A key held by jobs 3, 5 and 9 adds 2; a key held by a single job adds 0.
    for (const auto& [chave, donos] : chaves) a.duplicadosEntreCargas += static_cast<std::int64_t>(donos.size()) - 1;

    for (const auto& v : *vinculos) {
        AnaliseVinculo av{v, 0, 0, 0, 0};
        {
            auto referencias = lerPayloadsValidos(banco, v.jobReferenciaId);
            if (!referencias) return std::unexpected(referencias.error());
            std::unordered_map<std::string, std::int64_t> contagem;
            for (const auto& p : referencias->validos) {
                std::string chave = normalizarChaveVinculo(membro(p.payload, v.campoReferencia));
                // Blank references stay out of the index, otherwise they would match one another
                // as a repeated key.
                if (!chave.empty()) ++contagem[std::move(chave)];
            }
            auto dependentes = lerPayloadsValidos(banco, v.jobDependenteId);
            if (!dependentes) return std::unexpected(dependentes.error());
            for (const auto& p : dependentes->validos) {
                ++av.total;
                const std::string chave = normalizarChaveVinculo(membro(p.payload, v.campoOrigem));
                // An empty dependent key goes straight to "not found", giving n = 0 without a
                // lookup.
                const auto it = chave.empty() ? contagem.end() : contagem.find(chave);
                const std::int64_t n = it == contagem.end() ? 0 : it->second;
                // An optional link without a match raises only total, so the other counters need
                // not add up to it. With 10 dependents of an optional link, where 6 find one
                // reference, 1 finds two and 3 find none, the result is total 10, conciliados 6,
                // ambiguos 1 and ausentes 0. Ambiguity counts even for optional links.
                if (n == 1) ++av.conciliados;
                else if (n > 1) ++av.ambiguos;
                else if (v.obrigatorio) ++av.ausentes;
            }
        }
        a.pendenciasVinculo += av.ausentes + av.ambiguos;
        a.vinculos.push_back(std::move(av));
    }
    // Requiring pending rows means a space whose rows were all sent is not pronta;
    // importarConciliacao accepts that case through soFaltaTerminar.
    a.pronta = a.cargas > 0 && a.prontos > 0 && a.erros == 0 && a.payloadsInvalidos == 0 &&
               a.duplicadosEntreCargas == 0 && a.pendenciasVinculo == 0;
    return a;
}

Resultado<AnaliseConciliacao> analisarEAtualizarStatus(Banco& banco, std::int64_t conciliacaoId) {
    auto espaco = lerConciliacao(banco, conciliacaoId);
    if (!espaco) return std::unexpected(espaco.error());
    auto analise = analisarConciliacao(banco, conciliacaoId);
    if (!analise) return analise;
    // A status that is not text becomes empty here and therefore leads to no write below.
    const std::string atual = (*espaco)["status"].is_string() ? (*espaco)["status"].get<std::string>() : "";
    if (atual == "rascunho" || atual == "pronta") {
        const std::string_view novo =
            chaveStatusConciliacao(analise->pronta ? StatusConciliacao::pronta : StatusConciliacao::rascunho);
        // Writes only on a real change, so reopening an unchanged space costs no update. If the
        // write fails, its error is returned in place of the finished analysis.
        if (atual != novo)
            if (auto r = atualizarConciliacao(banco, conciliacaoId, Json{{"status", novo}}); !r)
                return std::unexpected(r.error());
    }
    return analise;
}
