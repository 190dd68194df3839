/*
 * Builds the request for a lookup source's records, turns the reply into a list or a single kind
 * of error, and supplies the texts for a failed and for an empty search.
 */
#include "vinculos/busca_registros.hpp"

#include "api/entrada.hpp"

std::string caminhoRegistrosLookup(std::string_view fonte, const std::optional<std::string>& turmaId) {
    // The source and the class id are encoded separately, so a reserved character inside either
    // one stays part of its value.
    std::string caminho = "/api/admin/rozidurevo/lookups/" + codificarSegmentoUrl(fonte);
    if (turmaId) caminho += "?turma_id=" + codificarSegmentoUrl(*turmaId);
    return caminho;
}

Resultado<std::vector<RegistroSistema>> buscarRegistrosLookup(const ClienteApi& api, std::string_view fonte,
                                                              const std::optional<std::string>& turmaId,
                                                              std::string_view rotuloCampo) {
    const RespostaApi r = api.chamar(caminhoRegistrosLookup(fonte, turmaId));
    // The order of these tests matters: `r` is const, so ["itens"] may be read only after contains
    // has confirmed the key.
    const bool temLista = r.dados.is_object() && r.dados.contains("itens") && r.dados["itens"].is_array();
    if (!r.ok || !temLista) return std::unexpected(Erro{mensagemFalhaBuscaLookup(rotuloCampo)});
    return registrosDeResposta(r.dados);
}

std::string mensagemFalhaBuscaLookup(std::string_view rotuloCampo) {
    return "Não foi possível buscar os registros de " + std::string(rotuloCampo) + " no sistema";
}

std::string mensagemSemRegistrosLookup(std::string_view rotuloCampo) {
    return "Nenhum registro encontrado no sistema para " + std::string(rotuloCampo) +
           ". Cadastre-os antes, ou importe primeiro o destino correspondente.";
}

std::optional<std::string> turmaDaBusca(const LookupCampo& lookup, const std::optional<std::string>& turmaEscolhida) {
    // A field with no scope also compares unequal to "turma", so the chosen class is dropped for
    // it.
    if (lookup.escopo != std::optional<std::string>("turma")) return std::nullopt;
    return turmaEscolhida;
}
