/*
 * Opens the development server's SQLite database and brings its schema up to date. The file is
 * prepared with private permissions before the connection opens, then the connection settings, the
 * tables and the one column migration are applied in that order. Any failure leaves the
 * constructor as an exception.
 */
#include "servidor/banco.hpp"

#include <chrono>
#include <stdexcept>

#include "nativo/arquivo_privado.hpp"

namespace {

// Pasta vazia: um banco só em memória (alvo de fuzzing). Senão o arquivo
// nasce 0600 numa pasta criada 0700: ele guarda senhas e tokens (em resumo).
std::string arquivoBanco(const std::filesystem::path& pasta) {
    // SQLite's special name for a database that lives only as long as its connection.
    if (pasta.empty()) return ":memory:";
    auto arquivo = pasta / "servidor.db";
    // Runs in the constructor's initialiser list, before SQLite opens the path; otherwise SQLite
    // would create the file itself with its default permissions.
    if (auto r = prepararArquivoPrivado(arquivo); !r) throw std::runtime_error(r.error().mensagem);
    return arquivo.string();
}

// Runs at every opening, so each statement has IF NOT EXISTS. An existing table is therefore left
// as it is, and a new column also needs a migration in the constructor. The keys carry rules:
// codigos_acesso holds one code per user, while chaves_naturais includes registro_id and so lets
// several records share one key. NOCASE makes emails unique regardless of ASCII case.
constexpr const char* esquema = R"SQL(
CREATE TABLE IF NOT EXISTS tenants (
  id INTEGER PRIMARY KEY,
  codigo TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS modulos_ausentes (
  tenant_id INTEGER NOT NULL,
  grupo TEXT NOT NULL,
  PRIMARY KEY (tenant_id, grupo)
);
CREATE TABLE IF NOT EXISTS usuarios (
  id INTEGER PRIMARY KEY,
  tenant_id INTEGER NOT NULL REFERENCES tenants(id),
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  username TEXT NOT NULL,
  nome TEXT NOT NULL,
  primeiro_nome TEXT NOT NULL,
  sobrenome TEXT NOT NULL,
  telefone TEXT,
  senha_hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY,
  usuario_id INTEGER NOT NULL REFERENCES usuarios(id),
  criado_em INTEGER NOT NULL,
  expira_em INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS codigos_acesso (
  usuario_id INTEGER PRIMARY KEY REFERENCES usuarios(id),
  hash TEXT NOT NULL,
  canal TEXT NOT NULL,
  expira_em INTEGER NOT NULL,
  tentativas INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS segredos (
  nome TEXT PRIMARY KEY,
  valor TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS qr_logins (
  codigo TEXT PRIMARY KEY,
  status TEXT NOT NULL,
  usuario_id INTEGER,
  expira_em INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS registros (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tenant_id INTEGER NOT NULL,
  destino TEXT NOT NULL,
  dados_json TEXT NOT NULL,
  criado_em INTEGER NOT NULL,
  atualizado_em INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_registros_destino ON registros (tenant_id, destino);
CREATE TABLE IF NOT EXISTS chaves_naturais (
  tenant_id INTEGER NOT NULL,
  destino TEXT NOT NULL,
  chave TEXT NOT NULL,
  registro_id INTEGER NOT NULL,
  PRIMARY KEY (tenant_id, destino, chave, registro_id)
);
CREATE INDEX IF NOT EXISTS ix_chaves_registro ON chaves_naturais (registro_id);
CREATE TABLE IF NOT EXISTS chaves_importacao (
  tenant_id INTEGER NOT NULL,
  usuario_id INTEGER NOT NULL,
  chave TEXT NOT NULL,
  impressao TEXT NOT NULL,
  status INTEGER NOT NULL,
  corpo TEXT NOT NULL,
  ids_json TEXT NOT NULL,
  criado_em INTEGER NOT NULL,
  PRIMARY KEY (tenant_id, usuario_id, chave)
);
CREATE TABLE IF NOT EXISTS jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tenant_id INTEGER NOT NULL,
  usuario_id INTEGER NOT NULL,
  dados_json TEXT NOT NULL,
  criado_em INTEGER NOT NULL,
  atualizado_em INTEGER NOT NULL
);
)SQL";

}  // namespace

BancoServidor::BancoServidor(const std::filesystem::path& pasta)
    : db_(arquivoBanco(pasta), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    // Set first, so that the statements below wait up to 5 seconds for a lock held by another
    // process instead of failing at once.
    db_.setBusyTimeout(5000);
    db_.exec("PRAGMA journal_mode=WAL");
    // With WAL, NORMAL syncs at checkpoints rather than at each commit: a power cut may lose the
    // latest commits but does not corrupt the file.
    db_.exec("PRAGMA synchronous=NORMAL");
    // SQLite leaves foreign keys off by default on each connection, and the REFERENCES clauses
    // would then not be enforced.
    db_.exec("PRAGMA foreign_keys=ON");
    db_.exec(esquema);
    // Bancos de antes da validade dos tokens: os tokens antigos ficam vencidos.
    SQLite::Statement coluna(db_, "SELECT 1 FROM pragma_table_info('tokens') WHERE name = 'expira_em'");
    // SQLite accepts a new NOT NULL column only with a non-null default. In a new database the
    // column already exists and this is skipped.
    if (!coluna.executeStep()) db_.exec("ALTER TABLE tokens ADD COLUMN expira_em INTEGER NOT NULL DEFAULT 0");
}

long long segundosAgora() {
    // The system clock is used because these instants are stored and compared after a restart,
    // which a steady clock does not allow.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
