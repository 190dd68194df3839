#pragma once
// As turmas de formatura do tenant, como o servidor as lista, e a forma de
// mostrá-las. Servem à escolha da turma de um destino ligado a uma turma: a
// tela do destino e o --turma do rozidurevo-cli.
//
// Erros: `listarTurmas` devolve a falha da chamada (sem sessão, rede, status
// não 2xx) com a mensagem para o usuário; `buscarTurmas` é a forma que falha
// em silêncio (lista vazia), para a tela. Seguras entre threads (o cliente é).
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "comum/erro.hpp"
#include "comum/json.hpp"

struct Turma {
    std::int64_t id = 0;
    std::string nome;  // já limpo por limparNomeTurma
    std::optional<std::int64_t> ano;
    std::optional<std::string> instituicao;
};

// Tira travessões (U+2013 e U+2014), troca cada sequência de dois ou mais
// espaços em branco por um espaço e apara. Sem nome: texto vazio.
std::string limparNomeTurma(std::optional<std::string_view> nome);

// A resposta de GET /api/admin/turmas: a própria lista ou um objeto com ela
// em `turmas`, `data` ou `dados` (nessa ordem; nenhum dá lista vazia). Itens
// sem id inteiro (`id`, senão `codigo_turma_id`) ficam de fora. Nome:
// `nome_turma`, senão `nome`, senão `descricao`, senão "Turma {id}".
std::vector<Turma> turmasDeJson(const Json& resposta);

Resultado<std::vector<Turma>> listarTurmas(const ClienteApi& cliente, std::stop_token parar = {});
std::vector<Turma> buscarTurmas(const ClienteApi& cliente, std::stop_token parar = {});

// Como a turma aparece numa lista: o nome, dois espaços e o ano (quando há),
// um espaço e a instituição entre parênteses (quando há).
std::string rotuloTurma(const Turma& turma);

// A turma cujo id é o texto dado (só dígitos), ou senão cujo nome é igual a
// ele sem diferença de maiúsculas, espaços e travessões; nullptr quando
// nenhuma, ou quando o nome é de mais de uma turma.
const Turma* acharTurma(const std::vector<Turma>& turmas, std::string_view idOuNome);
