#pragma once
// Resumo de cada coluna de uma grade, numa passada só sobre todas as linhas:
// preenchidas, vazias, distintas, o tipo que o conteúdo sugere e exemplos.
// Serve para o usuário conhecer um arquivo antes de mapeá-lo.
//
// Custos: memória limitada por coluna, não pelo arquivo: os valores
// distintos são contados exatamente até kLimiteDistintos por coluna (depois
// disso o resumo diz "mais de"), cada valor guardado cortado em 200 bytes,
// e só kExemplos exemplos são guardados. O tempo é uma passada pela grade.
//
// Erros: a falha de leitura da grade (mensagem do leitor). Cancelável entre
// blocos pelo stop_token; o progresso recebe as linhas já lidas.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "comum/json.hpp"
#include "origem/grade.hpp"

inline constexpr std::size_t kLimiteDistintos = 10000;
inline constexpr std::size_t kExemplos = 3;

enum class TipoConteudo { vazio, inteiro, numero, data, cpf, cnpj, email, cep, telefone, booleano, texto };
std::string_view rotuloTipoConteudo(TipoConteudo t);
// O tipo de um valor não vazio, pelas regras de leitura de valores. Uma célula de
// número de escrita conhecida (a marca da grade, origem/grade.hpp) é número, ou
// número inteiro quando vale um inteiro e não mostra separador decimal ("1,234"
// sob Ponto), sem adivinhar separadores.
TipoConteudo tipoDoValor(std::string_view valor, SeparadorDecimal escrita = SeparadorDecimal::Adivinhar);

struct PerfilColuna {
    std::string nome;
    std::uint64_t preenchidas = 0;
    std::uint64_t vazias = 0;
    std::uint64_t distintas = 0;
    bool distintasNoLimite = false;       // havia mais de kLimiteDistintos
    TipoConteudo tipo = TipoConteudo::vazio;
    double proporcaoTipo = 0;             // parte das preenchidas que é do tipo
    std::vector<std::string> exemplos;    // distintos, na ordem em que apareceram
};

struct PerfilGrade {
    std::uint64_t linhas = 0;
    std::vector<PerfilColuna> colunas;
    bool interrompido = false;
};

Resultado<PerfilGrade> perfilarGrade(GradeOrigem& grade, std::stop_token parar = {},
                                     const std::function<void(std::uint64_t)>& progresso = {});
Json paraJson(const PerfilGrade& p);
