#pragma once
// Busca dos registros do sistema oferecidos para vincular um campo:
// GET /api/admin/rozidurevo/lookups/{fonte}[?turma_id=...] pelo cliente da API.
// Uma falha (sem conexão, status de erro, corpo sem a lista `itens`) volta como
// erro com mensagemFalhaBuscaLookup: a tela oferece "Tentar de novo" e nada é
// vinculado. Só a lista vazia de uma resposta boa quer dizer que não há
// registros (mensagemSemRegistrosLookup); dizer isso depois de uma falha levaria
// o usuário a cadastrar de novo o que já existe.
// Síncrona; segura entre threads como o cliente da API.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "comum/erro.hpp"
#include "vinculos/vinculos.hpp"

std::string caminhoRegistrosLookup(std::string_view fonte, const std::optional<std::string>& turmaId);

// `rotuloCampo` é o rótulo do campo de lookup, para a mensagem da falha.
Resultado<std::vector<RegistroSistema>> buscarRegistrosLookup(const ClienteApi& api, std::string_view fonte,
                                                              const std::optional<std::string>& turmaId,
                                                              std::string_view rotuloCampo);

// "Não foi possível buscar os registros de {rótulo} no sistema"
std::string mensagemFalhaBuscaLookup(std::string_view rotuloCampo);
// O botão que repete a busca depois de uma falha.
inline constexpr std::string_view kTentarBuscaDeNovo = "Tentar de novo";
// "Nenhum registro encontrado no sistema para {rótulo}. Cadastre-os antes, ou
// importe primeiro o destino correspondente." (só quando a busca deu certo)
std::string mensagemSemRegistrosLookup(std::string_view rotuloCampo);

// A turma só vai na busca quando o campo é de escopo "turma" e há turma escolhida.
std::optional<std::string> turmaDaBusca(const LookupCampo& lookup, const std::optional<std::string>& turmaEscolhida);
