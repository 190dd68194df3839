/*
 * Turns a lookup source and an optional turma into a request path, sends it through the API client
 * and hands the body to registrosDeResposta.
 */
#include "vinculos/busca_registros.hpp"

#include "api/entrada.hpp"

std::string caminhoRegistrosLookup(std::string_view fonte, const std::optional<std::string>& turmaId) {
    // Encoding keeps characters such as "/" or "?" in fonte from changing the path.
    std::string caminho = "/api/admin/rozidurevo/lookups/" + codificarSegmentoUrl(fonte);
    if (turmaId) caminho += "?turma_id=" + codificarSegmentoUrl(*turmaId);
    return caminho;
}

std::vector<RegistroSistema> buscarRegistrosLookup(const ClienteApi& api, std::string_view fonte,
                                                   const std::optional<std::string>& turmaId) {
    const RespostaApi r = api.chamar(caminhoRegistrosLookup(fonte, turmaId));
    if (!r.ok) return {};
    return registrosDeResposta(r.dados);
}

std::optional<std::string> turmaDaBusca(const LookupCampo& lookup, const std::optional<std::string>& turmaEscolhida) {
    // A missing escopo also differs from "turma", so nothing is sent.
    if (lookup.escopo != std::optional<std::string>("turma")) return std::nullopt;
    return turmaEscolhida;
}
