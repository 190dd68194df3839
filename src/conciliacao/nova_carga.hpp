#pragma once
// Uma carga nova num espaço de conciliação: o arquivo passa pela preparação
// normal (prepararJob) e o job, em vez de ser enviado, entra como a próxima
// carga do espaço. É o fim do assistente aberto a partir de um espaço e o
// `conciliacao adicionar` da linha de comando.
//
// Erros: Resultado com a mensagem para o usuário; um espaço inexistente,
// concluído ou importando é recusado antes de ler o arquivo. Uma preparação
// incompleta (cancelada) devolve o resultado com completa=false e o job NÃO
// entra no espaço (fica "validando" no histórico, como em qualquer preparação).
// Threads: síncrona, como prepararJob. Custos: os de prepararJob.
#include <cstdint>

#include "armazenamento/banco.hpp"
#include "importacao/preparacao_job.hpp"

// Falha quando o espaço não existe ou não aceita mudanças (concluído, ou
// importando agora: exigirConciliacaoAlteravel).
Resultado<void> exigirEspacoAceitaCargas(Banco& banco, std::int64_t conciliacaoId);

// Sem hashArquivo em `dados`, o job recebe o hash da identidade do arquivo
// (nome, tamanho e linhas de dados lidas) depois da leitura completa. Sem
// turma no escopo, o campo da turma do destino fica para o vínculo
// (camposPreenchidosPorVinculo): o valor do arquivo, como o código da turma
// criada por outra carga, vai ao payload como texto para casar com a
// referência, e a importação o troca pelo id gerado.
Resultado<ResultadoPreparacao> prepararCargaDeConciliacao(Banco& banco, std::int64_t conciliacaoId,
                                                          GradeOrigem& origem,
                                                          const ContextoProcessamento& contexto,
                                                          const DadosJob& dados,
                                                          const OpcoesPreparacao& opcoes = {});
