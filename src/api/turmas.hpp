#pragma once
// As turmas do tenant (GET /api/admin/turmas), para o passo Destino escolher a
// turma a que os registros do arquivo ficam vinculados.
//
// A resposta pode ser a própria lista ou um objeto que a traz em `turmas`,
// `data` ou `dados` (tentados nessa ordem). Cada item vira uma TurmaServidor:
// id = `id`, senão `codigo_turma_id`; nome = `nome_turma`, senão `nome`,
// senão `descricao`, senão "Turma {id}"; ano = `ano_formatura`, senão `ano`;
// instituição = `instituicao`, senão `instituicao_nome`. Itens sem id saem.
//
// Diferente de uma lista vazia, uma chamada que falha volta como falha (a tela
// mostra "Não foi possível carregar as turmas" com "Tentar de novo").
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "comum/erro.hpp"
#include "comum/json.hpp"

struct TurmaServidor {
    std::string id;   // o id como texto (número ou texto no servidor)
    std::string nome;
    std::optional<std::string> ano;
    std::optional<std::string> instituicao;
};

// Lista de turmas de um corpo de resposta (fora do formato: lista vazia).
std::vector<TurmaServidor> turmasDeResposta(const Json& corpo);

Resultado<std::vector<TurmaServidor>> buscarTurmas(const ClienteApi& cliente, std::stop_token parar = {});

// Tira travessões (U+2013, U+2014), troca cada sequência de dois ou mais
// espaços em branco por um espaço e apara.
std::string limparNomeTurma(std::string_view nome);

// Entrada do seletor: nome limpo, "  {ano}" quando há ano e " ({instituição})"
// quando há instituição.
std::string rotuloTurma(const TurmaServidor& turma);
