#pragma once
// O que `simular` e `importar` montam antes de passar as linhas pela
// preparação: o destino, a origem aberta, a configuração (um template
// guardado religado às colunas do arquivo, um JSON de configuração, ou a
// proposta automática de `mapear` com os aliases aprendidos), a turma e o
// contexto de processamento das linhas.
//
// Erros: destino ou template inexistente, configuração ilegível e falha ao
// abrir a origem lançam FalhaOperacao (saída 1); opções de leitura erradas
// lançam ErroUso (saída 2). Avisos (colunas do template que sumiram, fórmulas
// que não compilam, aba lida) vão para stderr.
// Custos: abre a origem e lê uma amostra de 200 linhas para a proposta.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/opcoes_origem.hpp"
#include "importacao/preparacao_job.hpp"
#include "mapeamento/mudanca_layout.hpp"
#include "importacao/processar_linha.hpp"
#include "origem/grade.hpp"

struct OpcoesPreparoCli {
    std::string destino;
    OpcoesOrigemCli origem;
    std::optional<std::string> templateNome, configImportacao, turma;
    // O nome da turma, quando conferirTurmaCli a achou no servidor.
    std::optional<std::string> turmaNome;
};

// O arquivo de --config-importacao (mapeamentos, filtros, regras); arquivo
// ilegível ou que não é um objeto JSON: FalhaOperacao.
ConfiguracaoImportacao lerConfiguracaoImportacao(const std::string& caminho);

// DESTINO (posicional), as opções de leitura (ARQUIVO…), --template,
// --config-importacao e --turma.
void adicionarOpcoesPreparo(CLI::App& comando, OpcoesPreparoCli& o);

struct PreparoCli {
    const Destino* destino = nullptr;  // do catálogo embutido
    ConfigOrigem configOrigem;
    std::unique_ptr<GradeOrigem> grade;
    ContextoProcessamento contexto;
    std::optional<std::int64_t> templateId;
    std::optional<std::string> templateNome;
    std::optional<Json> turmaId;
    std::optional<std::string> turmaNome;
    std::string caminhoVigiado;  // arquivo lido em fluxo: conferido a cada bloco
};

// Confere o --turma (id ou nome) nas turmas que o servidor lista e o troca
// pelo id, guardando o nome. Precisa do cliente do processo já com sessão.
// Turma que o servidor não lista: ErroUso (saída 2) com a lista das que há;
// falha ao buscar a lista: FalhaOperacao. Sem --turma, nada faz.
void conferirTurmaCli(OpcoesPreparoCli& o);

// contarUsoTemplate: a importação conta um uso do template; a simulação não.
PreparoCli montarPreparoCli(const OpcoesPreparoCli& o, bool contarUsoTemplate);

// --modo, --paralelismo, --lote e --politica de `importar` e de
// `conciliacao adicionar`, aplicadas sobre as regras da configuração.
struct OpcoesEnvioCli {
    std::optional<std::string> modo, politica;
    std::optional<int> paralelismo, lote;
    void aplicar(RegrasImportacao& r) const;
};
void adicionarOpcoesEnvio(CLI::App& comando, OpcoesEnvioCli& o);

// As colunas do job que a preparação grava (destino, turma, template, arquivo,
// configuração) para o tenant dado. O hash do arquivo fica para quem chama.
DadosJob dadosJobDoPreparo(const PreparoCli& p, std::int64_t tenantId);

// O bloco de aviso "Aviso: O arquivo mudou desde o template: …" em stderr,
// com uma linha por coluna parecida dizendo como aceitá-la no `mapear`; nada
// quando o cabeçalho não mudou.
void avisarMudancaLayout(const MudancaLayout& mudanca, const std::vector<Mapeamento>& salvos);
