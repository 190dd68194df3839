#pragma once
// O que vem antes de passar as linhas pela simulação ou pela preparação do
// job, igual para a linha de comando e para a janela: o destino, o template
// aplicado (mapeamento religado às colunas do arquivo pelo nome, filtros,
// regras e opções de leitura), uma configuração dada no lugar dele, ou a
// proposta automática com os aliases aprendidos; as fórmulas compiladas, a
// turma no escopo e o contexto de processamento das linhas.
//
// Erros: destino ou template inexistente e falha ao abrir a origem voltam
// como Erro com a mensagem para o usuário, sem nada gravado (só o uso do
// template, quando pedido). Avisos (colunas do template que sumiram, fórmulas
// que não compilam, template ilegível, o arquivo que mudou desde o template)
// voltam como dados: nada é impresso. Uma exceção de `PedidoPreparo::leitura`
// passa adiante sem ser tocada.
// Threads: uma chamada por vez com o mesmo Banco (como o Banco).
// Custos: abre a origem e lê uma amostra de 200 linhas para a proposta.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"
#include "catalogo/modelo.hpp"
#include "comum/erro.hpp"
#include "importacao/assistente.hpp"
#include "importacao/preparacao_job.hpp"
#include "importacao/processar_linha.hpp"
#include "mapeamento/mudanca_layout.hpp"
#include "origem/grade.hpp"

struct PedidoPreparo {
    std::string destino;                                 // chave do destino no catálogo
    std::optional<std::string> templateNome;             // template guardado do destino
    std::optional<ConfiguracaoImportacao> configuracao;  // no lugar do template e da proposta
    std::optional<std::string> turmaId, turmaNome;       // a turma já conferida no servidor
    bool contarUsoTemplate = false;                      // a importação conta um uso; a simulação não
    // A leitura do arquivo, dadas as opções do template aplicado (nenhuma sem
    // template): as opções de quem chama por cima delas.
    std::function<Resultado<ConfigOrigem>(const std::optional<ConfigOrigem>& leituraTemplate)> leitura;
};

struct PreparoImportacao {
    const Destino* destino = nullptr;  // do catálogo dado
    ConfigOrigem configOrigem;
    std::shared_ptr<GradeOrigem> grade;
    ContextoProcessamento contexto;
    std::optional<std::int64_t> templateId;
    std::optional<std::string> templateNome;
    std::optional<Json> turmaId;
    std::optional<std::string> turmaNome;
    std::string caminhoVigiado;  // arquivo lido em fluxo: conferido a cada bloco

    std::vector<std::string> avisos;
    // Quando o cabeçalho do arquivo mudou desde o template, com os mapeamentos
    // dele como estavam guardados (para dizer como aceitar uma coluna parecida).
    std::optional<MudancaLayout> mudancaLayout;
    std::vector<Mapeamento> mapeamentosTemplate;
};

Resultado<PreparoImportacao> prepararImportacao(Banco& banco, const Catalogo& catalogo, const PedidoPreparo& pedido);

// O contexto das linhas a partir do estado do assistente (destino, cabeçalhos
// da origem, mapeamentos, filtros, regras, tabelas De → Para e a turma); os
// erros de compilação das fórmulas vão para `avisos`, quando dado. Com uma
// conciliação no estado e sem turma, o campo da turma é preenchido por vínculo
// (camposPreenchidosPorVinculo).
ContextoProcessamento contextoDoAssistente(const EstadoAssistente& estado, const std::optional<Json>& turmaId,
                                           std::vector<std::string>* avisos = nullptr);

// O id da turma como o servidor o guarda: número quando é só dígitos.
Json idTurmaDeTexto(const std::string& texto);

// As colunas do job que a preparação grava (destino, turma, template, arquivo,
// configuração) para o tenant dado. O hash do arquivo fica para quem chama.
DadosJob dadosJobDoPreparo(const PreparoImportacao& p, std::int64_t tenantId);

// Grava o job do arquivo já simulado: o hash que começa cada chave de
// idempotência vem do nome, do tamanho e das `linhasSimuladas`; depois,
// prepararJob com a grade e o contexto do preparo (erros e cancelamento como
// os de prepararJob).
Resultado<ResultadoPreparacao> prepararJobDoPreparo(Banco& banco, const PreparoImportacao& p, DadosJob dados,
                                                    std::int64_t linhasSimuladas, const OpcoesPreparacao& opcoes = {});
