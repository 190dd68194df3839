#pragma once
// Chaves X-Import-Key do servidor local, como o sistema de gestão as honra:
// cada chave vale para um usuário de um tenant; a mesma chave com a mesma
// requisição (método, caminho e corpo) repete a resposta guardada; com outra
// requisição responde 422 (nunca 409, que o cliente lê como "duplicado").
// Só respostas de sucesso (2xx) são guardadas, então uma falha pode ser
// repetida e processada de novo. Uma chave vence depois de `validadeS`
// (24 horas por padrão). Uma criação repetida cujo registro foi apagado
// (rollback) é processada de novo em vez de devolver um id que não existe.
//
// Quem chama segura a trava do banco; as funções não lançam por dado do
// cliente, só pela falha do próprio SQLite.
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "servidor/registros.hpp"

inline constexpr long long validadePadraoChavesS = 24 * 60 * 60;

struct EscopoChave {
    std::int64_t tenantId = 0;
    std::int64_t usuarioId = 0;
    std::string chave;
    std::string impressao;  // resumo de método, alvo e corpo
};

// Resposta para repetir (replay) ou a recusa 422; nullopt quando a requisição
// deve ser processada (chave nova, vencida ou de criação desfeita).
std::optional<RespostaJson> consultarChave(SQLite::Database& db, const EscopoChave& escopo, long long validadeS);

// Guarda a resposta de sucesso sob a chave (2xx; outras são ignoradas).
void guardarChave(SQLite::Database& db, const EscopoChave& escopo, const RespostaJson& resposta,
                  const std::string& corpo);
