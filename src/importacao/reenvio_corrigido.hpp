#pragma once
// Reenvio de uma planilha corrigida: as linhas da aba "Corrigir" de um
// relatório de erros voltam ao job pelo número em "Linha" e passam pelo mesmo
// caminho da preparação (tratativas, validação, vínculos, chave de dedupe),
// com o mapeamento, os filtros, as tabelas de vínculo e o escopo guardados no
// job quando ele foi preparado.
//
// Desfecho de cada linha: a que passa troca o payload guardado e volta a
// "pendente"; a que ainda falha fica "erro" com os problemas novos; a que
// repete a chave de outra linha do job (ou da planilha) fica "duplicado"; a
// que o filtro descarta fica "ignorado". As células da planilha passam a ser
// as guardadas da linha, então o próximo relatório mostra a última tentativa.
//
// Números: a aba mostra a célula de número de uma pasta como o texto do formato
// ("12,800.75"). A célula que volta com o mesmo texto da guardada (ou da relida
// do arquivo) é lida com a marca de escrita que tinha, e chega ao servidor como
// o arquivo dizia; um número digitado no Excel vem com a marca da célula de número.
// Quem chama retoma o envio depois (só as linhas "pendente" saem).
//
// Recusas que não mudam nada: job que não pode ser enviado (configDoJob),
// job sem as colunas de origem guardadas, planilha ilegível ou com o cabeçalho
// mudado, "Linha" que não é deste job e linha já "ok" (a mensagem nomeia as
// linhas). Tudo é gravado numa transação só.
// Threads: síncrona. Custos: a planilha inteira em memória.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"
#include "armazenamento/celulas_origem.hpp"
#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "importacao/processar_linha.hpp"

// O que o job guarda para reprocessar linhas fora do arquivo original: os
// cabeçalhos da origem, o escopo, as tabelas de vínculo do contexto e os
// campos que um vínculo de conciliação preenche (quando há).
Json dadosReprocessamento(const ContextoProcessamento& contexto);

// Os campos que um vínculo de conciliação preenche nas linhas do job
// (ContextoProcessamento::preenchidosPorVinculo guardado na preparação);
// vazio quando o job não os guardou.
std::vector<std::string> preenchidosPorVinculoDoJob(const Registro& job);

// Os cabeçalhos da origem guardados no job; nada quando ele não os guardou.
std::optional<std::vector<std::string>> cabecalhosDoJob(const Registro& job);

// O contexto de processamento das linhas de um job guardado; falha quando o
// job não guardou os dados de reprocessamento (preparado antes deles).
Resultado<ContextoProcessamento> contextoDoJob(const Registro& job, const Destino& destino);

// As células das linhas pedidas relidas do arquivo original do job, com as
// opções de leitura guardadas nele: só quando o arquivo ainda está no caminho
// guardado e com o mesmo tamanho; senão (ou sem opções guardadas) nada. Para
// as linhas que falharam no envio, cujas células a preparação não guardou.
// Lê o arquivo até a maior linha pedida, em blocos.
// As células vêm com as marcas de escrita de número, como na preparação.
std::map<std::int64_t, CelulasLinha> celulasDoArquivoOriginal(const Registro& job,
                                                              const std::vector<std::int64_t>& linhas);

struct ResultadoCorrecao {
    std::int64_t lidas = 0;
    std::int64_t prontas = 0;      // voltaram a "pendente"
    std::int64_t comErro = 0;      // seguem "erro"
    std::int64_t duplicadas = 0;
    std::int64_t ignoradas = 0;
};

Resultado<ResultadoCorrecao> aplicarPlanilhaCorrigida(Banco& banco, std::int64_t jobId, const std::string& caminho,
                                                      const Catalogo& catalogo);
