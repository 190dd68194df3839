#include "armazenamento/banco.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <system_error>
#include <unordered_map>

#include "armazenamento/esquema.hpp"
#include "nativo/arquivo_privado.hpp"
#include "nativo/arquivos.hpp"
#include "comum/formatacao.hpp"

namespace fs = std::filesystem;

namespace {

// Espera de outro processo com o mesmo arquivo (a aplicação e a linha de
// comando abertas juntas) antes de falhar com "database is locked".
constexpr int kEsperaOcupadoMs = 5000;

// Acima disto o cache de instruções preparadas é esvaziado (SQL montado em
// tempo de execução, como o de atualizarJob, não cresce sem limite).
constexpr std::size_t kMaxPreparadas = 256;

// With is_transparent and std::equal_to<>, the cache can be searched by string_view without
// building a string. This works because a string and a view of the same text have equal hashes.
struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

void vincular(SQLite::Statement& st, int indice, const ValorSql& valor) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // Binding an index without a value binds NULL.
                st.bind(indice);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                st.bind(indice, static_cast<int64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                st.bind(indice, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // O valor vive até a instrução ser reiniciada (ver Reinicio).
                st.bindNoCopy(indice, v);
            } else {
                // The remaining alternative is dereferenced and also bound without a copy, so what
                // it points to must live until Reinicio runs.
                st.bindNoCopy(indice, *v);
            }
        },
        valor.dado());
}

Json valorColuna(const SQLite::Column& c) {
    switch (c.getType()) {
        case SQLITE_INTEGER:
            return c.getInt64();
        case SQLITE_FLOAT:
            return c.getDouble();
        case SQLITE_NULL:
            return nullptr;
        default:
            // Text and blobs both become JSON strings; the byte count keeps embedded NULs.
            return std::string(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
    }
}

// Devolve a instrução preparada ao estado inicial e solta os valores ligados,
// aconteça o que acontecer no meio (os textos ligados sem cópia deixam de existir).
class Reinicio {
public:
    explicit Reinicio(SQLite::Statement& st) : st_(st) {}
    ~Reinicio() {
        // After a failed step, resetting reports that same error again. tryReset returns it as a
        // code, where a throw from this destructor would end the program.
        st_.tryReset();
        try {
            st_.clearBindings();
        } catch (const SQLite::Exception&) {
            // sqlite3_clear_bindings não falha; nada a fazer.
        }
    }
    Reinicio(const Reinicio&) = delete;
    Reinicio& operator=(const Reinicio&) = delete;

private:
    SQLite::Statement& st_;
};

// Table and column names cannot be bound as parameters and are pasted into the SQL, hence this
// check. "itens_2" passes, "2itens" fails on its first character and "a b" on the space.
bool identificadorValido(std::string_view nome) {
    if (nome.empty()) return false;
    for (std::size_t i = 0; i < nome.size(); ++i) {
        const char c = nome[i];
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letra && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// SQLite calls this while the statement runs, so the observer executes with mutex_ held. The
// context is the address of opcoes_.observador, which must stay put while the connection is open.
int rastrear(unsigned tipo, void* contexto, void* /*instrucao*/, void* texto) {
    if (tipo == SQLITE_TRACE_STMT && texto != nullptr) {
        const auto* observador = static_cast<const Banco::Observador*>(contexto);
        (*observador)(static_cast<const char*>(texto));
    }
    return 0;
}

}  // namespace

struct Banco::Cache {
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>, HashTexto, std::equal_to<>> preparadas;
};

// Builds an object that never opens a connection: db_ stays null and later statements return this
// error.
Banco::Banco(Erro erroAbertura) : erroAbertura_(std::move(erroAbertura)), cache_(std::make_unique<Cache>()) {}

Banco::Banco(const fs::path& arquivo, Opcoes opcoes)
    : arquivo_(arquivo), opcoes_(std::move(opcoes)), cache_(std::make_unique<Cache>()) {
    if (!opcoes_.relogio) opcoes_.relogio = [] { return agora(); };
    auto abrirFalhou = [&](std::string_view causa) {
        erroAbertura_ = Erro{fmt::format("Não foi possível abrir o banco de dados local ({}): {}",
                                         arquivo_.string(), causa)};
        cache_->preparadas.clear();
        db_.reset();
    };

    // Nenhum relatório ou modelo deste processo é gravado por cima dele.
    protegerArquivoDeBanco(arquivo_);
    // O banco guarda dados de clientes: só o usuário dono o lê.
    if (auto preparado = prepararArquivoPrivado(arquivo_); !preparado) {
        abrirFalhou(preparado.error().mensagem);
        return;
    }
    try {
        db_ = std::make_unique<SQLite::Database>(
            arquivo_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        db_->setBusyTimeout(kEsperaOcupadoMs);
        if (opcoes_.observador) sqlite3_trace_v2(db_->getHandle(), SQLITE_TRACE_STMT, rastrear, &opcoes_.observador);
    } catch (const SQLite::Exception& e) {
        abrirFalhou(e.what());
        return;
    }
    for (auto lista : {opcoesConexao(), instrucoesEsquema()}) {
        for (std::string_view sql : lista) {
            if (auto r = executarSql(sql); !r) {
                abrirFalhou(r.error().mensagem);
                return;
            }
        }
    }
    // Banco de uma versão anterior: acrescenta as colunas que ele não tem.
    for (const ColunaAcrescentada& c : colunasAcrescentadas()) {
        auto tem = consultarUm(
            fmt::format("SELECT 1 FROM pragma_table_info('{}') WHERE name = '{}'", c.tabela, c.coluna));
        std::optional<Erro> erro;
        if (!tem) erro = tem.error();
        else if (!*tem)
            if (auto r = executarSql(c.alteracao); !r) erro = r.error();
        if (erro) {
            abrirFalhou(erro->mensagem);
            return;
        }
    }
}

Banco::~Banco() {
    std::lock_guard trava(mutex_);
    cache_->preparadas.clear();  // as instruções antes da conexão
    db_.reset();
}

std::string Banco::instante() const { return opcoes_.relogio(); }

SQLite::Statement& Banco::preparada(std::string_view sql) {
    auto& mapa = cache_->preparadas;
    if (auto it = mapa.find(sql); it != mapa.end()) return *it->second;
    // Compiled before the cache is touched, so invalid SQL throws here and leaves the cache as it
    // was.
    auto nova = std::make_unique<SQLite::Statement>(*db_, std::string(sql));
    // Clearing destroys each cached statement, so a reference from an earlier call must not be in
    // use. With 256 entries, a new text empties the map and becomes its only entry.
    if (mapa.size() >= kMaxPreparadas) mapa.clear();
    return *mapa.emplace(std::string(sql), std::move(nova)).first->second;
}

// Runs one statement and hands each row to the visitor while the lock is held. The visitor should
// not run SQL on this connection, since that could empty the cache under the statement being
// stepped. SQLite exceptions become a failed result; others pass through after the reset.
template <class Visitante>
Resultado<void> Banco::rodar(std::string_view sql, const ValorSql* valores, std::size_t quantos,
                             Visitante&& aCadaLinha) {
    std::lock_guard trava(mutex_);
    if (erroAbertura_) return std::unexpected(*erroAbertura_);
    try {
        SQLite::Statement& st = preparada(sql);
        // Created before binding, so a bind that throws halfway also leaves the cached statement
        // clean.
        Reinicio reinicio(st);
        // SQL parameters count from 1, the array from 0.
        for (std::size_t i = 0; i < quantos; ++i) vincular(st, static_cast<int>(i + 1), valores[i]);
        while (st.executeStep()) aCadaLinha(st);
        return {};
    } catch (const SQLite::Exception& e) {
        return falha(e.what());
    }
}

Resultado<ResultadoExecucao> Banco::executarSql(std::string_view sql, const ValoresSql& valores) {
    // Held through the counters and row id read below, so a write by another thread cannot fall in
    // between.
    std::lock_guard trava(mutex_);
    const std::int64_t antes = db_ ? db_->getTotalChanges() : 0;
    if (auto r = rodar(sql, valores.data(), valores.size(), [](SQLite::Statement&) {}); !r)
        return std::unexpected(r.error());
    ResultadoExecucao resultado;
    // getChanges still reports the last write after a statement that changes no rows. If an INSERT
    // of 3 rows is followed by CREATE TABLE, the total stays equal and the stale 3 is not
    // returned.
    if (db_->getTotalChanges() != antes) resultado.rowsAffected = db_->getChanges();
    // This is the connection's latest inserted row id, so after an UPDATE it still refers to an
    // earlier INSERT.
    resultado.lastInsertId = db_->getLastInsertRowid();
    return resultado;
}

Resultado<Registros> Banco::consultarSql(std::string_view sql, const ValoresSql& valores) {
    Registros linhas;
    std::vector<std::string> nomes;
    auto r = rodar(sql, valores.data(), valores.size(), [&](SQLite::Statement& st) {
        const int n = st.getColumnCount();
        if (nomes.empty())
            for (int i = 0; i < n; ++i) nomes.emplace_back(st.getColumnName(i));
        Registro linha = Json::object();
        // Columns become keys, so of two columns with the same name only the later value remains;
        // joins need aliases.
        for (int i = 0; i < n; ++i) linha[nomes[static_cast<std::size_t>(i)]] = valorColuna(st.getColumn(i));
        linhas.push_back(std::move(linha));
    });
    if (!r) return std::unexpected(r.error());
    return linhas;
}

Resultado<std::optional<Registro>> Banco::consultarUm(std::string_view sql, const ValoresSql& valores) {
    // Collects each row before keeping the first, so a LIMIT 1 in the SQL saves work.
    auto linhas = consultarSql(sql, valores);
    if (!linhas) return std::unexpected(linhas.error());
    if (linhas->empty()) return std::optional<Registro>{};
    return std::optional<Registro>{std::move(linhas->front())};
}

Resultado<void> Banco::iniciarTransacao() {
    // A plain BEGIN takes no write lock until the first write, and fails if a transaction is
    // already open.
    auto r = executarSql("BEGIN");
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<void> Banco::confirmarTransacao() {
    auto r = executarSql("COMMIT");
    if (r) return {};
    // Um COMMIT que falha (arquivo ocupado, disco cheio) pode deixar a
    // transação aberta: desfaz para a conexão não ficar presa nela.
    if (db_ && sqlite3_get_autocommit(db_->getHandle()) == 0) (void)desfazerTransacao();
    // The caller gets the COMMIT error, even if the rollback above also failed.
    return std::unexpected(r.error());
}

Resultado<void> Banco::desfazerTransacao() {
    auto r = executarSql("ROLLBACK");
    if (!r) return std::unexpected(r.error());
    return {};
}

Resultado<void> Banco::inserirEmLotes(std::string_view tabela, const std::vector<std::string>& colunas,
                                      const std::vector<ValoresSql>& linhas, std::size_t porInstrucao) {
    // The total checked per group would miss uneven rows: with 2 columns, rows of 1 and 3 values
    // still add up to 4, but shifted into the wrong columns.
    for (const auto& linha : linhas) {
        if (linha.size() != colunas.size())
            return falha(fmt::format("Inserção em {}: cada linha deve ter {} valores, uma tem {}.", tabela,
                                     colunas.size(), linha.size()));
    }
    return inserirEmLotes(tabela, colunas, linhas.size(), porInstrucao,
                          [&](std::size_t inicio, std::size_t fim, ValoresSql& valores) {
                              for (std::size_t i = inicio; i < fim; ++i)
                                  valores.insert(valores.end(), linhas[i].begin(), linhas[i].end());
                          });
}

// Splits the rows into multi-row INSERTs, all inside one emTransacao call. montarGrupo receives a
// half-open range of row indexes and appends the values of those rows in column order.
Resultado<void> Banco::inserirEmLotes(std::string_view tabela, const std::vector<std::string>& colunas,
                                      std::size_t totalLinhas, std::size_t porInstrucao,
                                      const MontadorGrupo& montarGrupo) {
    if (totalLinhas == 0) return {};
    if (!identificadorValido(tabela)) return falha(fmt::format("Nome de tabela inválido: \"{}\".", tabela));
    if (colunas.empty()) return falha(fmt::format("Inserção em {} sem colunas.", tabela));
    for (const auto& c : colunas)
        if (!identificadorValido(c)) return falha(fmt::format("Nome de coluna inválido: \"{}\".", c));

    // Held until the end, so statements from other threads cannot slip into this transaction.
    std::unique_lock trava(mutex_);
    if (erroAbertura_) return std::unexpected(*erroAbertura_);
    // O SQLite limita os "?" de uma instrução; um grupo maior que o limite é reduzido.
    const auto maxVariaveis =
        static_cast<std::size_t>(sqlite3_limit(db_->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    std::size_t porGrupo = porInstrucao == 0 ? 200 : porInstrucao;
    // With a limit of 32766 and 500 columns, 32766 / 500 = 65 rows, so a group of 200 shrinks to
    // 65. The minimum of 1 keeps the loop below advancing when there are more columns than the
    // limit; preparing the statement then reports the error.
    porGrupo = std::max<std::size_t>(1, std::min(porGrupo, maxVariaveis / colunas.size()));

    // OR REPLACE deletes a row that conflicts on a primary or unique key before inserting, so
    // columns not listed here go back to their defaults.
    std::string cabeca = fmt::format("INSERT OR REPLACE INTO {} ({}) VALUES ", tabela, fmt::join(colunas, ", "));
    // Three columns give "(?, ?, ?)"; the list was checked above to have at least one.
    std::string grupoLinha = "(?";
    for (std::size_t i = 1; i < colunas.size(); ++i) grupoLinha += ", ?";
    grupoLinha += ')';
    auto sqlPara = [&](std::size_t linhasNoGrupo) {
        std::string sql = cabeca;
        sql.reserve(cabeca.size() + linhasNoGrupo * (grupoLinha.size() + 2));
        for (std::size_t i = 0; i < linhasNoGrupo; ++i) {
            if (i > 0) sql += ", ";
            sql += grupoLinha;
        }
        return sql;
    };
    // Full groups share this text and so reuse one prepared statement.
    const std::string sqlCheio = sqlPara(porGrupo);

    return emTransacao([&]() -> Resultado<void> {
        ValoresSql valores;
        valores.reserve(porGrupo * colunas.size());
        // 450 rows in groups of 200 give 0 to 200, 200 to 400 and 400 to 450; the last needs its
        // own SQL for 50 rows.
        for (std::size_t inicio = 0; inicio < totalLinhas; inicio += porGrupo) {
            const std::size_t fim = std::min(totalLinhas, inicio + porGrupo);
            valores.clear();
            montarGrupo(inicio, fim, valores);
            // Too few values would leave the remaining parameters NULL without an error from
            // SQLite. The message counts rows from 1.
            if (valores.size() != (fim - inicio) * colunas.size())
                return falha(fmt::format("Inserção em {}: o grupo de linhas {} a {} trouxe {} valores em vez de {}.",
                                         tabela, inicio + 1, fim, valores.size(), (fim - inicio) * colunas.size()));
            const std::string sqlResto = fim - inicio == porGrupo ? std::string() : sqlPara(fim - inicio);
            auto r = rodar(sqlResto.empty() ? std::string_view(sqlCheio) : std::string_view(sqlResto),
                           valores.data(), valores.size(), [](SQLite::Statement&) {});
            if (!r) return r;
        }
        return {};
    });
}

namespace {

// Each return builds the object directly in the caller's static, without a move. A failure to find
// the path becomes a Banco that carries that error.
Banco bancoDoProcesso() {
    auto caminho = caminhoBancoPadrao();
    if (!caminho) return Banco(caminho.error());
    return Banco(*caminho);
}

}  // namespace

Banco& abrirBanco() {
    // Inicialização de estática local: uma só abertura, e quem chega durante
    // ela espera. O resultado, aberto ou falho, vale até o fim do processo.
    static Banco banco = bancoDoProcesso();
    return banco;
}
