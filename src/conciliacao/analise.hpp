#pragma once
// Checagem de um espaço de conciliação: contagens das linhas de todas as
// cargas, payloads inválidos, chaves repetidas entre cargas do mesmo destino
// e, para cada vínculo, quantos registros dependentes acham exatamente uma,
// nenhuma ou várias referências. Nada é enviado; só o banco local é lido.
//
// Desenho: um índice por forma normal (normalizarChaveVinculo) do campo de
// referência torna cada vínculo linear nos tamanhos das duas cargas. Uma
// chave repetida dentro da mesma carga conta uma vez; entre cargas, conta o
// número de cargas menos um. `pronta` exige ao menos uma carga e uma linha
// pendente e zero erros, payloads inválidos, repetidos entre cargas e
// pendências de vínculo.
//
// Erros: Resultado com a falha do banco. Threads: como o Banco.
// Custos: lê todas as linhas de cada carga (uma vez por carga e por vínculo
// que a usa) e guarda os payloads de uma carga por vez.
#include <cstdint>
#include <vector>

#include "armazenamento/banco.hpp"
#include "comum/json.hpp"
#include "conciliacao/cargas.hpp"

struct AnaliseVinculo {
    Vinculo vinculo;
    std::int64_t total = 0;       // registros dependentes examinados
    std::int64_t conciliados = 0;  // exatamente uma referência
    std::int64_t ausentes = 0;     // nenhuma (só vínculos obrigatórios)
    std::int64_t ambiguos = 0;     // várias
};

struct AnaliseConciliacao {
    std::int64_t cargas = 0;
    std::int64_t registros = 0;
    std::int64_t prontos = 0;
    std::int64_t erros = 0;
    std::int64_t ignorados = 0;
    std::int64_t duplicados = 0;
    std::int64_t payloadsInvalidos = 0;
    std::int64_t duplicadosEntreCargas = 0;
    std::vector<AnaliseVinculo> vinculos;
    std::int64_t pendenciasVinculo = 0;
    bool pronta = false;
};

// {cargas, registros, prontos, erros, ignorados, duplicados, payloadsInvalidos,
//  duplicadosEntreCargas, vinculos: [{vinculo: {linha do banco}, total,
//  conciliados, ausentes, ambiguos}], pendenciasVinculo, pronta}
Json paraJson(const AnaliseConciliacao& a);

Resultado<AnaliseConciliacao> analisarConciliacao(Banco& banco, std::int64_t conciliacaoId);

// A checagem como a tela a faz ao abrir: analisa e, com o espaço em
// "rascunho" ou "pronta", grava o status que o resultado dá; os outros
// status não mudam.
Resultado<AnaliseConciliacao> analisarEAtualizarStatus(Banco& banco, std::int64_t conciliacaoId);
