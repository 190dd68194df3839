#include "armazenamento/chaves_em_disco.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

namespace {

// Registros por transação: poucas confirmações, e o cache (abaixo) absorve as
// páginas de uma transação antes de ir ao arquivo.
constexpr std::int64_t kPorTransacao = 20'000;
// Cache de páginas em KiB (valor negativo no PRAGMA): o teto da memória usada.
constexpr int kCacheKib = 8 * 1024;

}  // namespace

struct ChavesEmDisco::Conexao {
    sqlite3* db = nullptr;
    sqlite3_stmt* inserir = nullptr;
    sqlite3_stmt* buscar = nullptr;
    ~Conexao() {
        sqlite3_finalize(inserir);
        sqlite3_finalize(buscar);
        sqlite3_close(db);
    }
};

ChavesEmDisco::ChavesEmDisco(std::unique_ptr<Conexao> conexao) : conexao_(std::move(conexao)) {}
ChavesEmDisco::~ChavesEmDisco() = default;

Resultado<std::unique_ptr<ChavesEmDisco>> ChavesEmDisco::abrir() {
    auto c = std::make_unique<Conexao>();
    auto erro = [&](const char* onde) {
        return falha(fmt::format("Não foi possível guardar as chaves já vistas num arquivo temporário ({}): {}", onde,
                                 c->db ? sqlite3_errmsg(c->db) : "sem memória"));
    };
    // Nome vazio: banco temporário privado, apagado quando a conexão fecha.
    if (sqlite3_open_v2("", &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return erro("abertura");
    // Ninguém mais lê este banco e ele morre com a conexão: sem diário nem espera pelo disco.
    const std::string opcoes = fmt::format(
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -{}; "
        "CREATE TABLE chaves (chave TEXT PRIMARY KEY, linha INTEGER NOT NULL) WITHOUT ROWID; BEGIN",
        kCacheKib);
    if (sqlite3_exec(c->db, opcoes.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return erro("criação");
    if (sqlite3_prepare_v2(c->db, "INSERT OR IGNORE INTO chaves (chave, linha) VALUES (?1, ?2)", -1, &c->inserir,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(c->db, "SELECT linha FROM chaves WHERE chave = ?1", -1, &c->buscar, nullptr) != SQLITE_OK)
        return erro("instruções");
    return std::unique_ptr<ChavesEmDisco>(new ChavesEmDisco(std::move(c)));
}

Resultado<void> ChavesEmDisco::falhou(const char* onde) {
    erro_ = Erro{fmt::format("Não foi possível guardar as chaves já vistas num arquivo temporário ({}): {}", onde,
                             sqlite3_errmsg(conexao_->db))};
    return std::unexpected(*erro_);
}

Resultado<std::optional<std::int64_t>> ChavesEmDisco::registrar(std::string_view chave, std::int64_t linha) {
    if (erro_) return std::unexpected(*erro_);
    sqlite3* db = conexao_->db;
    sqlite3_stmt* inserir = conexao_->inserir;
    sqlite3_bind_text64(inserir, 1, chave.data(), chave.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(inserir, 2, linha);
    const int passo = sqlite3_step(inserir);
    sqlite3_reset(inserir);
    if (passo != SQLITE_DONE) return std::unexpected(falhou("gravação").error());
    if (sqlite3_changes(db) == 1) {
        ++tamanho_;
        if (++semConfirmar_ >= kPorTransacao) {
            if (sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                return std::unexpected(falhou("gravação").error());
            semConfirmar_ = 0;
        }
        return std::nullopt;
    }
    // Já estava: a linha da primeira vez.
    sqlite3_stmt* buscar = conexao_->buscar;
    sqlite3_bind_text64(buscar, 1, chave.data(), chave.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<std::int64_t> primeira;
    const int achou = sqlite3_step(buscar);
    if (achou == SQLITE_ROW) primeira = sqlite3_column_int64(buscar, 0);
    sqlite3_reset(buscar);
    if (!primeira) return std::unexpected(falhou("leitura").error());
    return primeira;
}
