/*
 * Fetches the catalog through the non-throwing chamar and derives the unavailable destinations
 * from it, with a null Json in place of a failed fetch.
 */
#include "api/catalogo_servidor.hpp"

#include "catalogo/consulta.hpp"

std::optional<Json> buscarCatalogoServidor(const ClienteApi& cliente, std::stop_token parar) {
    OpcoesRequisicao o;
    o.signal = std::move(parar);
    auto r = cliente.chamar("/api/admin/rozidurevo/catalogo", o);
    // A 2xx answer with an empty or non-JSON body also has null dados.
    if (!r.ok || r.dados.is_null()) return std::nullopt;
    return std::move(r.dados);
}

std::optional<Json> buscarCatalogoServidor() { return buscarCatalogoServidor(clienteApi()); }

std::set<std::string, std::less<>> destinosIndisponiveisNoServidor(const ClienteApi& cliente,
                                                                   std::stop_token parar) {
    auto dados = buscarCatalogoServidor(cliente, std::move(parar));
    return destinosIndisponiveis(dados ? *dados : Json());
}
