#pragma once
// Banco do servidor local de desenvolvimento: um arquivo SQLite próprio em
// --dados DIR, com o esquema criado na abertura. Uma conexão só, serializada
// pelo mutex do banco: quem usa `conexao()` segura `trava()` antes.
#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <mutex>
#include <string>

class BancoServidor {
public:
    // Abre (criando pasta e arquivo quando faltam, 0700 e 0600) "<pasta>/servidor.db";
    // com a pasta vazia, um banco só em memória.
    // Lança std::runtime_error com a causa quando não consegue.
    explicit BancoServidor(const std::filesystem::path& pasta);

    std::unique_lock<std::mutex> trava() { return std::unique_lock(mutex_); }
    SQLite::Database& conexao() { return db_; }

private:
    std::mutex mutex_;
    SQLite::Database db_;  // protegido por mutex_
};

// Instante atual em segundos desde a época (validade de códigos e QR).
long long segundosAgora();
