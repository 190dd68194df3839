#pragma once
// Um job só pode ser enviado depois de uma preparação que leu o arquivo
// inteiro: só ela o marca "pronto" com total_linhas = linhas guardadas. Uma
// preparação cancelada, interrompida ou com falha deixa o job "validando" (ou
// "rascunho") e com menos linhas que o arquivo.
// Threads: como o Banco. Custos: uma consulta (contagem das linhas do job).
#include <cstdint>

#include "armazenamento/banco.hpp"
#include "comum/erro.hpp"

// Devolve a mensagem para o usuário quando o job não existe, não terminou de
// ser preparado ou tem menos linhas guardadas que total_linhas; quem envia
// recusa o job nesse caso.
Resultado<void> exigirPreparacaoCompleta(Banco& banco, std::int64_t jobId);
