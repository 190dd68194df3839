#pragma once
// O aviso antes de desfazer uma carga de referência: os registros das cargas
// que dependem dela (pelos vínculos do espaço) e que apontam para ids que ela
// criou. Desfazer apaga esses ids no sistema, e os dependentes ficariam
// apontando para registros que não existem mais; quem desfaz precisa saber
// antes ("14 registros de Formandos apontam para registros de Turmas criados
// por esta carga").
//
// Desenho: os ids criados são os registro_id das linhas "ok" da carga que não
// só atualizaram um registro antigo (as que o rollback apaga). Um registro
// dependente aponta quando o campo_destino de um vínculo, no seu payload, tem
// um desses ids: linhas já enviadas ("ok") e as que ainda vão (pendentes ou
// com erro, já com o id escrito pela propagação). Linhas ignoradas e
// duplicadas não contam: não são registros que esta conciliação gravou.
// Uma linha dependente conta uma vez, mesmo com dois vínculos.
//
// Erros: Resultado com a falha do banco; um job que não é carga de nenhum
// espaço, ou que não é referência de ninguém, dá um aviso vazio.
// Threads: como o Banco. Custos: lê as linhas com registro da carga e todas as
// linhas de cada dependente; nada muda.
#include <cstdint>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"

struct RegistrosQueApontam {
    std::int64_t jobId = 0;  // a carga dependente
    std::string carga;       // nome dela (o do destino, ou a chave)
    std::int64_t registros = 0;
};

struct AvisoDesfazerCarga {
    std::string carga;                             // nome da carga a desfazer
    std::vector<RegistrosQueApontam> dependentes;  // só as com registros > 0, na ordem das cargas
    bool vazio() const { return dependentes.empty(); }
};

Resultado<AvisoDesfazerCarga> avisoDesfazerCarga(Banco& banco, std::int64_t jobId);

// Uma frase por dependente, unidas por "; ": "{n} registros de {dependente}
// apontam para registros de {carga} criados por esta carga" ("1 registro de
// ... aponta" no singular), o número com o agrupamento brasileiro. Vazia
// quando o aviso é vazio.
std::string mensagemAvisoDesfazer(const AvisoDesfazerCarga& aviso);
