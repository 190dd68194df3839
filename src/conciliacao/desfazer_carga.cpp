/*
 * Finds which rows of other loads in the same space hold an id created by the load about to be
 * undone, and words the result as a warning. avisoDesfazerCarga narrows in steps: the links give
 * the dependent loads and their fields, the job's own rows give the created ids, and only then are
 * the dependents' payloads read and compared. A step that finds nothing returns early and spares
 * the larger reads. mensagemAvisoDesfazer only formats that result.
 */
#include "conciliacao/desfazer_carga.hpp"

#include <map>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "comum/numero_texto.hpp"
#include "conciliacao/cargas.hpp"

Resultado<AvisoDesfazerCarga> avisoDesfazerCarga(Banco& banco, std::int64_t jobId) {
    AvisoDesfazerCarga aviso;
    auto espaco = conciliacaoDaCarga(banco, jobId);
    if (!espaco) return std::unexpected(espaco.error());
    if (!*espaco) return aviso;
    auto cargas = lerCargas(banco, **espaco);
    if (!cargas) return std::unexpected(cargas.error());
    auto vinculos = lerVinculos(banco, **espaco);
    if (!vinculos) return std::unexpected(vinculos.error());
    // Dependente -> campos que recebem os ids desta carga.
    std::map<std::int64_t, std::set<std::string>> campos;
    // A link from the load to itself is left out, since those rows belong to the load being
    // undone. The set merges links that fill the same field.
    for (const auto& v : *vinculos)
        if (v.jobReferenciaId == jobId && v.jobDependenteId != jobId)
            campos[v.jobDependenteId].insert(v.campoDestino);
    // The name is set before the early returns, so even a warning without dependents carries it.
    for (const auto& c : *cargas)
        if (c.jobId == jobId) aviso.carga = c.nome();
    if (campos.empty()) return aviso;

    auto comRegistro = linhasComRegistro(banco, jobId);
    if (!comRegistro) return std::unexpected(comRegistro.error());
    std::unordered_set<std::string> criados;
    // registroId is dereferenced without a presence test, so linhasComRegistro must return only
    // rows that have one.
    for (const auto& l : *comRegistro)
        if (l.status == StatusLinha::ok && l.estagio != chaveEstagio(EstagioLinha::atualizacao) &&
            !l.registroId->empty())
            criados.insert(*l.registroId);
    if (criados.empty()) return aviso;

    // Walking the loads rather than the map keeps their order; the map is sorted by job id.
    for (const auto& c : *cargas) {
        auto it = campos.find(c.jobId);
        if (it == campos.end()) continue;
        auto linhas = linhasDoJob(banco, c.jobId);
        if (!linhas) return std::unexpected(linhas.error());
        std::int64_t n = 0;
        for (const auto& l : *linhas) {
            // Unlike lerPayloadsValidos, this drops a duplicate even when it has a registro_id.
            if (!l.payloadJson || l.status == StatusLinha::ignorado ||
                l.status == StatusLinha::duplicado)
                continue;
            const Json payload = Json::parse(*l.payloadJson, nullptr, false);
            if (!payload.is_object()) continue;
            for (const auto& campo : it->second) {
                auto valor = payload.find(campo);
                // The comparison is by exact text, not by the normalized link key: a payload
                // number 42 becomes "42" and matches only the id "42".
                if (valor != payload.end() && criados.contains(textoValorVinculo(*valor))) {
                    ++n;
                    break;
                }
            }
        }
        if (n > 0) aviso.dependentes.push_back({c.jobId, c.nome(), n});
    }
    return aviso;
}

// The singular has its own sentence because the verb changes too; a count of 1400 is printed as
// "1.400".
std::string mensagemAvisoDesfazer(const AvisoDesfazerCarga& aviso) {
    std::string texto;
    for (const auto& d : aviso.dependentes) {
        if (!texto.empty()) texto += "; ";
        texto +=
            d.registros == 1
                ? fmt::format("1 registro de {} aponta para registros de {} criados por esta carga",
                              d.carga, aviso.carga)
                : fmt::format(
                      "{} registros de {} apontam para registros de {} criados por esta carga",
                      formatarInteiroBr(d.registros), d.carga, aviso.carga);
    }
    return texto;
}
