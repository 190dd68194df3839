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
// Linhas bloqueadas: para cada carga, as linhas que impedem a importação, cada
// uma com a mensagem que diz por quê ("Linha 12: CPF com dígito verificador
// inválido"; "Linha 40: sem correspondência para o vínculo “Plano do formando”"),
// em ordem de linha e no máximo kLimiteLinhasBloqueadas por carga, com o total.
// Uma linha com dois motivos aparece duas vezes. Os motivos são os mesmos que as
// contagens somam: linha "erro", payload inválido, registro repetido em outra
// carga do mesmo destino (a linha da carga que vem depois na ordem) e
// referência ausente ou ambígua num vínculo.
//
// Campos que esperam o id de outra carga (a turma de formandos criada no
// mesmo espaço, camposDaCargaPorVinculo): um vínculo que os preenche conta
// como obrigatório mesmo marcado opcional (sem o id, o registro iria com o
// código da turma no lugar dele), e uma carga com um deles sem vínculo tem
// cada linha bloqueada ("Linha 2: “Codigo turma” vem de outra carga, e nenhum
// vínculo o preenche"); essas linhas somam em `pendenciasVinculo`.
//
// Erros: Resultado com a falha do banco. Threads: como o Banco.
// Custos: lê todas as linhas de cada carga (uma vez por carga e por vínculo
// que a usa) e guarda os payloads de uma carga por vez.
#include <cstdint>
#include <string>
#include <string_view>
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

inline constexpr std::size_t kLimiteLinhasBloqueadas = 500;

enum class MotivoBloqueio { erro, payloadInvalido, repetidoEntreCargas, semCorrespondencia, ambiguo, semVinculo };
std::string_view chaveMotivoBloqueio(MotivoBloqueio m);

struct LinhaBloqueada {
    std::int64_t linha = 0;
    MotivoBloqueio motivo = MotivoBloqueio::erro;
    std::string mensagem;  // "Linha {linha}: ..."
};

// As linhas de uma carga que bloqueiam a importação: as primeiras
// kLimiteLinhasBloqueadas em ordem de linha e quantas são ao todo.
struct BloqueiosCarga {
    std::int64_t jobId = 0;
    std::string carga;  // nome da carga (o do destino, ou a chave)
    std::vector<LinhaBloqueada> linhas;
    std::int64_t total = 0;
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
    std::int64_t pendenciasVinculo = 0;  // inclui as linhas de campos sem o vínculo que os preenche
    bool pronta = false;
    // Só as cargas com alguma linha bloqueada, na ordem das cargas.
    std::vector<BloqueiosCarga> bloqueios;
    std::int64_t cargasComPendentes = 0;  // cargas com ao menos uma linha "pendente"
};

// O que a importação final envia de fato: as linhas pendentes das cargas que
// ainda têm pendentes. As linhas já importadas, com erro, ignoradas ou
// duplicadas não vão, e uma carga sem pendentes termina sem enviar nada.
struct EnvioPrevisto {
    std::int64_t registros = 0;
    std::int64_t cargas = 0;
};
EnvioPrevisto envioPrevisto(const AnaliseConciliacao& a);

// "Importar definitivamente {registros} registros de {cargas} carga(s)?", os
// números com o agrupamento brasileiro.
std::string mensagemConfirmacaoImportacao(const EnvioPrevisto& envio);

// {cargas, registros, prontos, erros, ignorados, duplicados, payloadsInvalidos,
//  duplicadosEntreCargas, vinculos: [{vinculo: {linha do banco}, total,
//  conciliados, ausentes, ambiguos}], pendenciasVinculo, pronta,
//  bloqueios: [{jobId, carga, total, linhas: [{linha, motivo, mensagem}]}],
//  cargasComPendentes}
Json paraJson(const AnaliseConciliacao& a);

// `catalogo` diz quais campos de cada carga esperam o id de um vínculo
// (camposDaCargaPorVinculo); nullptr: o catálogo embutido.
Resultado<AnaliseConciliacao> analisarConciliacao(Banco& banco, std::int64_t conciliacaoId,
                                                  const Catalogo* catalogo = nullptr);

// A checagem como a tela a faz ao abrir: analisa e, com o espaço em
// "rascunho" ou "pronta", grava o status que o resultado dá; os outros
// status não mudam.
Resultado<AnaliseConciliacao> analisarEAtualizarStatus(Banco& banco, std::int64_t conciliacaoId,
                                                       const Catalogo* catalogo = nullptr);
