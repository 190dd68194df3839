#pragma once
// Quais destinos do catálogo estão instalados na base do tenant, segundo o
// servidor. A chamada falha em silêncio: sem resposta, nada fica indisponível.
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "api/cliente_api.hpp"
#include "comum/json.hpp"

// GET /api/admin/rozidurevo/catalogo pelo estilo envelope; o `dados` da
// resposta quando ela é 2xx e traz corpo, nullopt em qualquer outro caso.
std::optional<Json> buscarCatalogoServidor(const ClienteApi& cliente, std::stop_token parar = {});
std::optional<Json> buscarCatalogoServidor();

// Chaves dos destinos que o servidor marca como indisponíveis (vazio quando
// a chamada falha).
std::set<std::string, std::less<>> destinosIndisponiveisNoServidor(const ClienteApi& cliente,
                                                                   std::stop_token parar = {});
