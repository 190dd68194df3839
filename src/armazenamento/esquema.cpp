/*
 * Keeps the SQL texts that configure and create the local database, and hands them out as
 * read-only spans; nothing is executed here. Most tables hang from jobs or conciliacoes through
 * cascading foreign keys, so deleting a parent row clears its lines, logs, loads, links and
 * execution. Other storage code leans on the constraints declared here, so changing a key or a
 * UNIQUE changes how its inserts behave.
 */
#include "armazenamento/esquema.hpp"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> kOpcoes{
    "PRAGMA journal_mode = WAL",
    "PRAGMA foreign_keys = ON",
    "PRAGMA synchronous = NORMAL",
};

// The size must match the list: too many entries fail to compile, while too few leave empty texts
// at the end. IF NOT EXISTS skips a table that is already there, so editing a CREATE TABLE has no
// effect on existing databases; a new column also needs an entry in kColunasAcrescentadas. Two
// constraints carry logic: UNIQUE on conciliacao_cargas.job_id keeps a job in one space, and the
// primary key of job_execucoes makes tomarExecucao's INSERT give way to an existing owner.
// AUTOINCREMENT keeps the ids of deleted rows from being reused.
constexpr std::array<std::string_view, 20> kEsquema{
    R"(CREATE TABLE IF NOT EXISTS templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nome TEXT NOT NULL,
  destino TEXT NOT NULL,
  tenant_id INTEGER,
  descricao TEXT,
  versao_catalogo TEXT,
  config_json TEXT NOT NULL,
  favorito INTEGER NOT NULL DEFAULT 0,
  usos INTEGER NOT NULL DEFAULT 0,
  usado_em TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS ix_templates_destino ON templates (destino)",

    R"(CREATE TABLE IF NOT EXISTS jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  template_id INTEGER,
  template_nome TEXT,
  destino TEXT NOT NULL,
  destino_nome TEXT,
  tenant_id INTEGER NOT NULL,
  tenant_nome TEXT,
  turma_id INTEGER,
  turma_nome TEXT,
  ambiente TEXT NOT NULL DEFAULT 'producao',
  arquivo_nome TEXT,
  arquivo_caminho TEXT,
  arquivo_hash TEXT,
  arquivo_tamanho INTEGER,
  total_linhas INTEGER NOT NULL DEFAULT 0,
  modo TEXT NOT NULL DEFAULT 'criar',
  status TEXT NOT NULL DEFAULT 'rascunho',
  config_json TEXT,
  resumo_json TEXT,
  usuario_nome TEXT,
  criado_em TEXT NOT NULL,
  iniciado_em TEXT,
  finalizado_em TEXT
))",
    "CREATE INDEX IF NOT EXISTS ix_jobs_status ON jobs (status, criado_em DESC)",
    "CREATE INDEX IF NOT EXISTS ix_jobs_destino ON jobs (destino, criado_em DESC)",

    R"(CREATE TABLE IF NOT EXISTS job_linhas (
  job_id INTEGER NOT NULL,
  linha INTEGER NOT NULL,
  chave_dedupe TEXT,
  payload_json TEXT,
  status TEXT NOT NULL DEFAULT 'pendente',
  registro_id TEXT,
  tentativas INTEGER NOT NULL DEFAULT 0,
  estagio TEXT,
  erro TEXT,
  atualizado_em TEXT,
  envios INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (job_id, linha),
  FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE
))",
    // A fila do executor: as pendentes de um job já na ordem das linhas, sem
    // ordenar nem varrer as que já saíram de "pendente".
    "CREATE INDEX IF NOT EXISTS ix_job_linhas_status_linha ON job_linhas (job_id, status, linha)",
    "CREATE INDEX IF NOT EXISTS ix_job_linhas_dedupe ON job_linhas (job_id, chave_dedupe)",

    // As células de origem das linhas com erro, para a planilha de correção.
    R"(CREATE TABLE IF NOT EXISTS job_linhas_origem (
  job_id INTEGER NOT NULL,
  linha INTEGER NOT NULL,
  celulas_json TEXT NOT NULL,
  PRIMARY KEY (job_id, linha),
  FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE
))",

    R"(CREATE TABLE IF NOT EXISTS job_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  job_id INTEGER NOT NULL,
  nivel TEXT NOT NULL,
  mensagem TEXT NOT NULL,
  detalhe_json TEXT,
  criado_em TEXT NOT NULL,
  FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE
))",
    "CREATE INDEX IF NOT EXISTS ix_job_log_job ON job_log (job_id, id DESC)",

    R"(CREATE TABLE IF NOT EXISTS conciliacoes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nome TEXT NOT NULL,
  descricao TEXT,
  tenant_id INTEGER NOT NULL,
  tenant_nome TEXT,
  ambiente TEXT NOT NULL DEFAULT 'producao',
  status TEXT NOT NULL DEFAULT 'rascunho',
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  finalizado_em TEXT
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacoes_tenant ON conciliacoes (tenant_id, atualizado_em DESC)",

    R"(CREATE TABLE IF NOT EXISTS conciliacao_cargas (
  conciliacao_id INTEGER NOT NULL,
  job_id INTEGER NOT NULL UNIQUE,
  ordem INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  PRIMARY KEY (conciliacao_id, job_id),
  FOREIGN KEY (conciliacao_id) REFERENCES conciliacoes (id) ON DELETE CASCADE,
  FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacao_cargas_ordem ON conciliacao_cargas (conciliacao_id, ordem, job_id)",

    R"(CREATE TABLE IF NOT EXISTS conciliacao_vinculos (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  conciliacao_id INTEGER NOT NULL,
  nome TEXT NOT NULL,
  job_dependente_id INTEGER NOT NULL,
  campo_origem TEXT NOT NULL,
  job_referencia_id INTEGER NOT NULL,
  campo_referencia TEXT NOT NULL,
  campo_destino TEXT NOT NULL,
  obrigatorio INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  FOREIGN KEY (conciliacao_id) REFERENCES conciliacoes (id) ON DELETE CASCADE,
  FOREIGN KEY (job_dependente_id) REFERENCES jobs (id) ON DELETE CASCADE,
  FOREIGN KEY (job_referencia_id) REFERENCES jobs (id) ON DELETE CASCADE
))",
    "CREATE INDEX IF NOT EXISTS ix_conciliacao_vinculos_lote ON conciliacao_vinculos (conciliacao_id, id)",

    R"(CREATE TABLE IF NOT EXISTS aliases_aprendidos (
  destino TEXT NOT NULL,
  coluna TEXT NOT NULL,
  campo TEXT NOT NULL,
  ocorrencias INTEGER NOT NULL DEFAULT 1,
  atualizado_em TEXT NOT NULL,
  PRIMARY KEY (destino, coluna)
))",

    // Quem está enviando cada job agora (execucoes_job.hpp). Uma tabela à parte,
    // criada também num banco de uma versão anterior sem mexer nas outras.
    R"(CREATE TABLE IF NOT EXISTS job_execucoes (
  job_id INTEGER PRIMARY KEY,
  dono TEXT NOT NULL,
  pid INTEGER NOT NULL,
  maquina TEXT NOT NULL,
  renovado_em TEXT NOT NULL,
  FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE
))",

    // O índice de status sem a linha, de uma versão anterior: o de cima o cobre.
    "DROP INDEX IF EXISTS ix_job_linhas_status",
};

// SQLite has no IF NOT EXISTS for ADD COLUMN and fails on a repeated column, so tabela and coluna
// tell what to look for before running alteracao. A NOT NULL column added this way needs a
// non-null default, which existing rows then show: here, 0 envios. Keep the definition equal to
// the one in the CREATE TABLE, so that new and old databases end up alike.
constexpr std::array<ColunaAcrescentada, 1> kColunasAcrescentadas{{
    // Quantas vezes a criação da linha foi mandada ao servidor (marcarEnvio):
    // o rollback sabe quais linhas podem ter ficado no sistema.
    {"job_linhas", "envios", "ALTER TABLE job_linhas ADD COLUMN envios INTEGER NOT NULL DEFAULT 0"},
}};

}  // namespace

// The three spans point to constants with static storage, so callers may keep them for the whole
// run of the program without copying.
std::span<const ColunaAcrescentada> colunasAcrescentadas() { return kColunasAcrescentadas; }

std::span<const std::string_view> opcoesConexao() { return kOpcoes; }
std::span<const std::string_view> instrucoesEsquema() { return kEsquema; }
