#pragma once
// O espaço de conciliação visto pelo motor: status tipado, cargas (jobs
// preparados e não enviados) e vínculos lidos do banco como registros
// tipados, a forma normal com que valores de vínculo são comparados, os
// payloads utilizáveis de uma carga e a correção de um registro.
//
// Desenho: o banco guarda linhas (armazenamento/conciliacoes.hpp); aqui elas
// viram Carga e Vinculo, e o resto do motor (analise, ordem, importação) só
// conversa com esses tipos. A correção de um registro recalcula a chave de
// de-duplicação pelo payload novo: com o campo corrigido numa chave natural, a
// checagem de existentes e a de repetidos entre cargas passam a ver o registro
// como ele será enviado.
//
// Erros: Resultado com a falha do banco sem mudança, ou a mensagem para o
// usuário ("Job {id} não encontrado.", payload que não é objeto).
// Threads: funções sem estado; seguras como o Banco.
// Custos: lerPayloadsValidos lê todas as linhas do job e as mantém em memória.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "armazenamento/banco.hpp"
#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

enum class StatusConciliacao { rascunho, pronta, importando, concluida, erro };
std::string_view chaveStatusConciliacao(StatusConciliacao s);
// nullopt para um texto fora dos cinco.
std::optional<StatusConciliacao> statusConciliacaoDeChave(std::string_view chave);

// Uma carga: a linha de conciliacao_cargas com o job dela.
struct Carga {
    std::int64_t jobId = 0;
    std::int64_t ordem = 0;
    std::string destino;       // chave do destino
    std::string destinoNome;   // vazio quando o job não guardou
    std::string arquivoNome;
    std::string modo;
    std::int64_t totalLinhas = 0;
    std::optional<std::string> configJson;  // nullopt: coluna NULL
    std::string arquivoHash;
    std::string status;
    Registro job;              // a linha inteira do job (com conciliacao_id e ordem)

    // O nome com que a carga aparece nas mensagens: o do destino, ou a chave.
    const std::string& nome() const { return destinoNome.empty() ? destino : destinoNome; }
};

struct Vinculo {
    std::int64_t id = 0;
    std::string nome;
    std::int64_t jobDependenteId = 0;
    std::string campoOrigem;
    std::int64_t jobReferenciaId = 0;
    std::string campoReferencia;
    std::string campoDestino;
    bool obrigatorio = true;
};

Carga cargaDeRegistro(const Registro& r);

// Os campos da carga que esperam o id gerado por outra carga, como a
// preparação os guardou no job (camposPreenchidosPorVinculo,
// importacao/processar_linha.hpp). Só um vínculo os preenche, então um vínculo
// para um deles é tratado como obrigatório na checagem e na propagação, e uma
// carga que tem um deles sem vínculo não pode ser importada.
std::vector<std::string> camposDaCargaPorVinculo(const Carga& carga);
Vinculo vinculoDeRegistro(const Registro& r);

// Cargas do espaço por ordem (e id do job); vínculos por id.
Resultado<std::vector<Carga>> lerCargas(Banco& banco, std::int64_t conciliacaoId);
Resultado<std::vector<Vinculo>> lerVinculos(Banco& banco, std::int64_t conciliacaoId);

// Linha do espaço; "Conciliação {id} não encontrada." quando não existe.
Resultado<Registro> lerConciliacao(Banco& banco, std::int64_t conciliacaoId);

// Texto de um valor de payload para comparar vínculos: texto como está; número
// inteiro com todos os dígitos, outro número pela forma do ECMAScript;
// booleano "true"/"false"; null ou ausente vazio; objeto e lista pelo JSON.
std::string textoValorVinculo(const Json& valor);

// Forma normal dos valores de vínculo: texto do valor, sem acentos, em caixa
// baixa, brancos seguidos como um, aparado. Vazia nunca casa com nada.
std::string normalizarChaveVinculo(const Json& valor);

struct PayloadValido {
    std::int64_t linha = 0;
    Json payload;  // objeto
    std::optional<std::string> chaveDedupe;
};

struct PayloadsCarga {
    std::vector<PayloadValido> validos;
    std::int64_t invalidos = 0;  // payload que não é objeto JSON
    std::vector<std::int64_t> linhasInvalidas;  // as linhas desses payloads, em ordem
};

// Linhas com payload que contam na conciliação: ficam de fora as sem payload,
// as "ignorado" e as "duplicado" sem registro_id; "erro" e "ok" entram.
Resultado<PayloadsCarga> lerPayloadsValidos(Banco& banco, std::int64_t jobId);

// Corrige um registro. Cada campo não auxiliar do destino é conferido como na
// preparação: o valor (texto; número JSON com ponto decimal; null ou ausente é
// vazio) passa pela forma normal do tipo, um vazio recebe o `padrao` do campo, um
// obrigatório vazio dá "{rótulo} é obrigatório" e um valor presente passa pela
// validação do tipo (só os erros contam). Um campo que um vínculo da carga
// preenche (o campo_destino de um vínculo, ou um campo que espera o id de outra
// carga: camposDaCargaPorVinculo) fica como veio, aparado, sem forma normal,
// validação nem cobrança: o valor dele só casa com a referência até a
// propagação. Com alguma mensagem, falha com as cinco primeiras unidas por " | "
// e nada muda. Senão cada campo vai tipado como a preparação o poria (vazio fica
// de fora; campos que não são do destino ficam como vieram), a linha volta a
// "pendente" sem erro e a chave de de-duplicação é recalculada dos textos
// normais (nenhuma chave natural completa grava NULL): "286.091.350-55" é gravado
// e chaveado como 28609135055. Falha também quando o payload não é objeto, a
// linha não existe ou o espaço da carga não aceita mudanças
// (exigirConciliacaoAlteravel), sem mudar nada.
Resultado<void> corrigirRegistro(Banco& banco, const Destino& destino, std::int64_t jobId, std::int64_t linha,
                                 const Json& payload);
