#pragma once
// Busca dos registros do sistema oferecidos para vincular um campo:
// GET /api/admin/rozidurevo/lookups/{fonte}[?turma_id=...] pelo cliente da API.
// Qualquer falha (sem conexão, status de erro, corpo sem `itens`) dá lista
// vazia: a tela mostra "Nenhum registro encontrado…" e nada é vinculado.
// Síncrona; segura entre threads como o cliente da API.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "vinculos/vinculos.hpp"

std::string caminhoRegistrosLookup(std::string_view fonte, const std::optional<std::string>& turmaId);

std::vector<RegistroSistema> buscarRegistrosLookup(const ClienteApi& api, std::string_view fonte,
                                                   const std::optional<std::string>& turmaId);

// A turma só vai na busca quando o campo é de escopo "turma" e há turma escolhida.
std::optional<std::string> turmaDaBusca(const LookupCampo& lookup, const std::optional<std::string>& turmaEscolhida);
