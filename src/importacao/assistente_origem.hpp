#pragma once
// O resultado de abrir a origem entregue ao estado do assistente: a grade e a
// amostra (primeiras 200 linhas) entram, a simulação e a prévia de uma
// leitura ainda em curso saem, e o mapeamento acompanha o arquivo novo pelo
// nome do cabeçalho.
//
// Religação: com mapeamentos pendentes de um template, eles são religados às
// colunas do arquivo (consumirPendentes). Sem pendentes, um mapeamento feito
// sobre outras colunas (`cabecalhosAnteriores` diferentes dos novos) é
// religado por nome de cabeçalho: as posições antigas apontariam para outras
// colunas. As entradas que perderam a coluna saem e são informadas.
// Funções puras sobre o estado; nada lança.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "importacao/assistente.hpp"

inline constexpr std::size_t kLinhasAmostraAssistente = 200;

// Publica uma origem aberta. Devolve a religação feita (nullopt quando o
// mapeamento ficou como estava).
std::optional<ResultadoReligacao> publicarOrigem(EstadoAssistente& estado, ConfigOrigem config,
                                                 std::shared_ptr<GradeOrigem> grade, BlocoGrade amostra,
                                                 std::vector<std::string> cabecalhosAnteriores);

// Uma abertura que falhou: sem grade, sem amostra, sem simulação; as opções
// ficam (o usuário as corrige) e o mapeamento também.
void publicarFalhaOrigem(EstadoAssistente& estado, ConfigOrigem config);

// "Campos sem coluna no arquivo novo: Nome, CPF" (rótulos do destino, ou a
// chave do campo fora dele; vazio sem perdas).
std::string avisoReligacao(const ResultadoReligacao& r, const Destino* destino);
