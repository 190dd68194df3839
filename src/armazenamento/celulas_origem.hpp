#pragma once
// As células de origem das linhas com erro de um job (job_linhas_origem), como
// foram lidas do arquivo, e a gravação de uma planilha de correção: as linhas
// corrigidas trocam payload, chave, status e células numa transação só.
//
// Erros: a falha do banco sem mudança. Seguras entre threads como o Banco;
// nenhuma mantém estado.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"
#include "comum/numero_texto.hpp"
#include "armazenamento/registros_job.hpp"

// As células de uma linha com a escrita de número de cada uma (BlocoGrade::separadores):
// uma célula de número de planilha volta com o texto que o formato mostrou e a sua marca,
// para ser lida de novo como foi lida da primeira vez. `marcas` vazio: nenhuma marcada.
struct CelulasLinha {
    std::int64_t linha = 0;
    std::vector<std::string> celulas;
    std::vector<SeparadorDecimal> marcas;

    SeparadorDecimal marca(std::size_t coluna) const {
        return coluna < marcas.size() ? marcas[coluna] : SeparadorDecimal::Adivinhar;
    }
};

// Grava (ou substitui) as células de cada linha, numa transação.
Resultado<void> gravarCelulasOrigem(Banco& banco, std::int64_t jobId, const std::vector<CelulasLinha>& linhas);

// Células guardadas das linhas pedidas, com as marcas (as que não têm células ficam de fora).
Resultado<std::map<std::int64_t, CelulasLinha>> lerCelulasOrigem(Banco& banco, std::int64_t jobId,
                                                                 const std::vector<std::int64_t>& linhas);

// Situação atual das linhas pedidas: número -> status (as que não existem no job ficam de fora).
Resultado<std::map<std::int64_t, std::string>> statusDasLinhas(Banco& banco, std::int64_t jobId,
                                                               const std::vector<std::int64_t>& linhas);

// Número da menor linha do job, fora de `exceto`, com a chave dada e status
// "pendente" ou "ok" (a que o registro já ocupa); nada quando não há.
Resultado<std::optional<std::int64_t>> linhaComChave(Banco& banco, std::int64_t jobId, const std::string& chave,
                                                     const std::vector<std::int64_t>& exceto);

// O novo estado de uma linha corrigida: status "pendente" (payload pronto),
// "erro" (com os problemas novos), "duplicado" ou "ignorado"; as células da
// planilha substituem as guardadas.
struct LinhaCorrigida {
    std::int64_t linha = 0;
    std::vector<std::string> celulas;
    std::vector<SeparadorDecimal> marcas;  // uma por célula, ou vazio
    std::optional<Json> payload;
    std::optional<std::string> chaveDedupe;
    StatusLinha status = StatusLinha::pendente;
    std::optional<std::string> erro;
    std::optional<EstagioLinha> estagio;
};

// Tudo ou nada: payload, chave de dedupe, status, erro, estágio e células de
// cada linha; registro_id volta a NULL, tentativas ficam.
Resultado<void> gravarLinhasCorrigidas(Banco& banco, std::int64_t jobId, const std::vector<LinhaCorrigida>& linhas);
