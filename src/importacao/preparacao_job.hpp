#pragma once
// Preparação de um job: cria o job local ("validando"), passa cada linha da
// origem pelo caminho da preparação e grava o resultado de cada uma em
// job_linhas, um bloco por transação. O executor envia só linhas guardadas.
//
// Só uma leitura completa marca o job "pronto" (com total_linhas = linhas
// lidas). Um cancelamento, uma falha de leitura ou de gravação (disco cheio),
// o arquivo mudado ou apagado no meio, ou o processo morto deixam o job
// "validando" com parte das linhas: visivelmente incompleto, e
// exigirPreparacaoCompleta (armazenamento/preparacao_completa.hpp) impede que seja enviado.
//
// Erros: Resultado com a mensagem para o usuário; o job criado antes da falha
// fica "validando" com uma entrada "erro" no seu log.
// Threads: síncrona para quem chama; por dentro, as linhas de um bloco são
// processadas em `threads` threads enquanto outra grava o bloco anterior. O que
// fica gravado (linhas, ordem, bytes) é o mesmo com qualquer número de threads.
// O cancelamento é checado entre blocos; o progresso é chamado nesta thread.
// Custos: dois blocos de `bloco` linhas em memória por vez, mais as chaves já
// vistas (ConjuntoChaves); uma transação por bloco.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "api/sessao.hpp"
#include "armazenamento/banco.hpp"
#include "comum/erro.hpp"
#include "importacao/configuracao.hpp"
#include "importacao/conjunto_chaves.hpp"
#include "importacao/processar_linha.hpp"
#include "origem/grade.hpp"

// O que vai nas colunas do job além das contagens.
struct DadosJob {
    std::string destino;
    std::string destinoNome;
    std::int64_t tenantId = 0;
    std::optional<std::string> tenantNome;
    std::optional<Json> turmaId;
    std::optional<std::string> turmaNome;
    std::string ambiente = "producao";
    ModoImportacao modo = ModoImportacao::criar;
    std::optional<std::int64_t> templateId;
    std::optional<std::string> templateNome;
    std::optional<std::string> usuarioNome;
    std::string arquivoNome;
    std::string arquivoCaminho;
    std::int64_t arquivoTamanho = 0;
    std::string hashArquivo;
    ConfiguracaoImportacao config;  // gravada em config_json
    // As opções de leitura do arquivo: guardadas para reler, no relatório, as
    // linhas que falharam no envio (a preparação só guarda as células das que
    // falharam na validação).
    std::optional<ConfigOrigem> configOrigem;
};

// Tenant, seu nome e o nome do usuário da sessão, para as colunas do job:
// o job fica do tenant de quem o preparou.
void aplicarSessao(DadosJob& dados, const Sessao& sessao);

struct OpcoesPreparacao {
    std::size_t bloco = 1000;
    std::size_t threads = 0;  // que processam as linhas; 0: as do computador, até 4
    std::stop_token cancelar;
    std::function<void(std::int64_t processadas, std::int64_t total)> onProgresso;
    // Memória das chaves já vistas antes de irem para o disco (ConjuntoChaves).
    std::size_t memoriaChaves = ConjuntoChaves::kLimiteMemoriaPadrao;
};

struct ResultadoPreparacao {
    std::int64_t jobId = 0;
    std::int64_t total = 0;       // linhas lidas
    std::int64_t prontas = 0;
    std::int64_t comErro = 0;
    std::int64_t ignoradas = 0;
    std::int64_t duplicadas = 0;  // repetidas no arquivo (em nenhuma das três acima)
    bool completa = false;        // leu o arquivo inteiro: job "pronto"
};

// Cancelada: volta o resultado com completa=false (o job fica "validando").
Resultado<ResultadoPreparacao> prepararJob(Banco& banco, GradeOrigem& origem, const ContextoProcessamento& contexto,
                                           const DadosJob& dados, const OpcoesPreparacao& opcoes = {});

// Texto da coluna `erro` de uma linha com erro: as mensagens de erro unidas
// por " | ", cortadas em 500 caracteres.
std::string textoErroLinha(const ResultadoLinha& r);
