/*
 * Runs the SQL layer against a real SQLite database: single statements, queries, transactions and
 * batched inserts. One fixture works on a small table whose NOT NULL column gives an easy way to
 * make a statement fail. The other records the SQL text the database runs, so a test can see how a
 * batch was divided. SQL errors come back as values carrying SQLite's own message, while an
 * exception thrown inside a transaction reaches the caller. After a failure the tests count rows
 * or run another statement on the same connection, to show that no partial work remained.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "apoio.hpp"
#include "armazenamento/jobs.hpp"

namespace {

class Primitivas : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        ASSERT_TRUE(banco_.executarSql("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b INTEGER)"));
    }
    std::int64_t contar(const std::string& tabela) { return valor("SELECT COUNT(*) FROM " + tabela).get<std::int64_t>(); }
};

// Banco que registra as instruções que roda depois de aberto.
class BancoObservado : public ::testing::Test {
protected:
    BancoObservado()
        : banco_(pasta_.caminho() / "rozidurevo.db",
                 Banco::Opcoes{relogioDeTeste(), [this](std::string_view sql) {
                                   if (gravando_) vistas_.emplace_back(sql);
                               }}) {}
    PastaTemporaria pasta_;
    // Starts off so that setup statements stay out of the list; a test turns it on just around the
    // call it measures.
    bool gravando_ = false;
    std::vector<std::string> vistas_;
    // Declared last because members are built in declaration order and destroyed in reverse: the
    // folder, flag and list used by the path and the hook must outlive the database.
    Banco banco_;
};

std::size_t contarOcorrencias(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    // Restarting one position after each match means overlapping matches count too: "aa" occurs
    // twice in "aaa".
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(Primitivas, ExecutarDevolveLinhasAlteradasEUltimoId) {
    auto r = banco_.executarSql("INSERT INTO t (a, b) VALUES (?, ?), (?, ?)", {"x", 1, "y", nullptr});
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->rowsAffected, 2);
    EXPECT_EQ(r->lastInsertId, 2);
    auto u = banco_.executarSql("UPDATE t SET b = ? WHERE b IS NULL", {5});
    EXPECT_EQ(u->rowsAffected, 1);
    // A SELECT must report 0 although the UPDATE just before changed one row, so the count cannot
    // be left over from the previous statement.
    EXPECT_EQ(banco_.executarSql("SELECT * FROM t")->rowsAffected, 0);
}

TEST_F(Primitivas, ConsultaDevolveValoresComoGuardadosNaOrdemDasColunas) {
    auto r = banco_.consultarSql("SELECT NULL AS n, ? AS i, ? AS r, ? AS s, ? AS v, ? AS o",
                                 {std::int64_t{1} << 40, 2.5, "ção", true, std::optional<std::string>{}});
    ASSERT_TRUE(r) << r.error().mensagem;
    ASSERT_EQ(r->size(), 1u);
    // 1 << 40 needs more than 32 bits, true is stored as the integer 1, and the empty optional
    // becomes null. The keys follow the SELECT list, not alphabetical order.
    EXPECT_EQ((*r)[0].dump(), R"({"n":null,"i":1099511627776,"r":2.5,"s":"ção","v":1,"o":null})");
    auto nenhum = banco_.consultarUm("SELECT * FROM t WHERE id = ?", {99});
    // Finding no row is a success holding an empty optional, distinct from an error.
    ASSERT_TRUE(nenhum);
    EXPECT_FALSE(nenhum->has_value());
}

TEST_F(Primitivas, InstrucaoInvalidaOuQueViolaRestricaoDevolveOTextoDoSqlite) {
    EXPECT_EQ(banco_.executarSql("INSERT INTO t (b) VALUES (1)").error().mensagem, "NOT NULL constraint failed: t.a");
    EXPECT_NE(banco_.consultarSql("SELEC 1").error().mensagem.find("syntax error"), std::string::npos);
    // A conexão segue utilizável e a instrução em cache, reutilizável.
    EXPECT_TRUE(banco_.executarSql("INSERT INTO t (a) VALUES (?)", {"ok"}));
    EXPECT_TRUE(banco_.executarSql("INSERT INTO t (a) VALUES (?)", {"ok2"}));
    EXPECT_EQ(contar("t"), 2);
}

TEST_F(Primitivas, TransacaoConfirmaOuDesfazComAMesmaFalha) {
    auto ok = banco_.emTransacao([&]() -> Resultado<int> {
        if (auto r = banco_.executarSql("INSERT INTO t (a) VALUES ('um')"); !r) return std::unexpected(r.error());
        return 42;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 42);

    auto falhou = banco_.emTransacao([&]() -> Resultado<void> {
        if (auto r = banco_.executarSql("INSERT INTO t (a) VALUES ('dois')"); !r) return std::unexpected(r.error());
        // Fails after 'dois' was already inserted, so the rollback has a row to remove and the
        // count stays at 1.
        auto r = banco_.executarSql("INSERT INTO t (a) VALUES (NULL)");
        if (!r) return std::unexpected(r.error());
        return {};
    });
    ASSERT_FALSE(falhou);
    EXPECT_EQ(falhou.error().mensagem, "NOT NULL constraint failed: t.a");
    EXPECT_EQ(contar("t"), 1);

    EXPECT_THROW(banco_.emTransacao([&]() -> Resultado<void> {
        (void)banco_.executarSql("INSERT INTO t (a) VALUES ('tres')");
        throw FalhaOperacao("parou");
    }),
                 FalhaOperacao);
    EXPECT_EQ(contar("t"), 1);

    // Nenhuma transação ficou aberta.
    EXPECT_TRUE(banco_.executarSql("BEGIN"));
    EXPECT_TRUE(banco_.executarSql("ROLLBACK"));
}

TEST_F(Primitivas, TransacaoAninhadaFalhaNoBeginEAExternaEhDesfeita) {
    auto r = banco_.emTransacao([&]() -> Resultado<void> {
        (void)banco_.executarSql("INSERT INTO t (a) VALUES ('fora')");
        // The inner BEGIN fails, so its lambda does not run; returning that error makes the outer
        // transaction roll back 'fora' as well.
        return banco_.emTransacao([]() -> Resultado<void> { return {}; });
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "cannot start a transaction within a transaction");
    EXPECT_EQ(contar("t"), 0);
}

TEST_F(Primitivas, InstrucaoDeOutraThreadNaoCaiDentroDaTransacao) {
    // Holds the other thread back until the transaction is open and has written its row.
    std::latch dentro(1);
    std::jthread outra([&] {
        dentro.wait();
        auto r = banco_.executarSql("INSERT INTO t (a) VALUES ('outra')");
        EXPECT_TRUE(r) << r.error().mensagem;
    });
    auto r = banco_.emTransacao([&]() -> Resultado<void> {
        (void)banco_.executarSql("INSERT INTO t (a) VALUES ('transacao')");
        dentro.count_down();
        // Leaves time for the other thread to attempt its INSERT while the transaction is still
        // open; otherwise the two might not overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Forces a rollback: had the other thread's row landed inside this transaction, it would
        // vanish too.
        return falha("desistiu");
    });
    outra.join();
    EXPECT_EQ(r.error().mensagem, "desistiu");
    auto linhas = banco_.consultarSql("SELECT a FROM t");
    ASSERT_EQ(linhas->size(), 1u);
    EXPECT_EQ((*linhas)[0]["a"], "outra");
}

TEST_F(BancoObservado, InsercaoEmLotesUsaGruposDe200NumaTransacao) {
    ASSERT_TRUE(criarJob(banco_, {{"destino", "d"}, {"tenant_id", 1}}));
    std::vector<LinhaPreparada> linhas;
    // 401 rows make two full groups of 200 and a last group of 1, hence BEGIN, three INSERTs and
    // COMMIT.
    for (int i = 1; i <= 401; ++i) linhas.push_back({.linha = i, .payload = Json{{"n", i}}});
    gravando_ = true;
    ASSERT_TRUE(inserirLinhasJob(banco_, 1, linhas));
    gravando_ = false;
    ASSERT_EQ(vistas_.size(), 5u);
    EXPECT_EQ(vistas_[0], "BEGIN");
    // "(?" opens each row's value list and does not occur in the column list, so counting it
    // counts rows.
    EXPECT_EQ(contarOcorrencias(vistas_[1], "(?"), 200u);
    EXPECT_EQ(contarOcorrencias(vistas_[2], "(?"), 200u);
    EXPECT_EQ(contarOcorrencias(vistas_[3], "(?"), 1u);
    EXPECT_TRUE(vistas_[3].starts_with(
        "INSERT OR REPLACE INTO job_linhas (job_id, linha, chave_dedupe, payload_json, status, erro, estagio, "
        "atualizado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
        << vistas_[3];
    EXPECT_EQ(vistas_[4], "COMMIT");
    EXPECT_EQ(banco_.consultarUm("SELECT COUNT(*) AS n FROM job_linhas").value()->at("n"), 401);
}

TEST_F(Primitivas, InsercaoEmLotesEhTudoOuNada) {
    std::vector<ValoresSql> linhas;
    // Row 300 puts NULL in a NOT NULL column; with groups of 200 it falls in the second one, after
    // the first has been inserted.
    for (int i = 0; i < 450; ++i) linhas.push_back({i == 300 ? ValorSql() : ValorSql("v"), i});
    auto r = banco_.inserirEmLotes("t", {"a", "b"}, linhas);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "NOT NULL constraint failed: t.a");
    EXPECT_EQ(contar("t"), 0);  // o primeiro grupo também foi desfeito

    EXPECT_TRUE(banco_.inserirEmLotes("t", {"a", "b"}, {}));
    // Table and column names cannot be bound as parameters, so names that are not plain
    // identifiers must be refused before they reach the SQL text.
    EXPECT_FALSE(banco_.inserirEmLotes("t; DROP TABLE t", {"a"}, {{"x"}}));
    EXPECT_FALSE(banco_.inserirEmLotes("t", {"a) VALUES ('x'); --"}, {{"x"}}));
    // One value for two columns is refused too.
    EXPECT_FALSE(banco_.inserirEmLotes("t", {"a", "b"}, {{"x"}}));
    EXPECT_EQ(contar("t"), 0);
}

TEST_F(Primitivas, DiscoCheioNoMeioDaInsercaoNaoDeixaNada) {
    ASSERT_TRUE(criarJob(banco_, {{"destino", "d"}, {"tenant_id", 1}}));
    const auto paginas = valor("PRAGMA page_count").get<std::int64_t>();
    // Allows 40 more pages, about 160 KB at SQLite's default 4096-byte page, while 2000 payloads
    // of 600 characters need over 1 MB. The insert therefore runs out of space partway.
    ASSERT_TRUE(banco_.executarSql(fmt::format("PRAGMA max_page_count = {}", paginas + 40)));
    std::vector<LinhaPreparada> linhas;
    for (int i = 1; i <= 2000; ++i) linhas.push_back({.linha = i, .payload = Json{{"texto", std::string(600, 'x')}}});
    auto r = inserirLinhasJob(banco_, 1, linhas);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "database or disk is full");
    EXPECT_EQ(contar("job_linhas"), 0);
    // O banco segue utilizável.
    ASSERT_TRUE(inserirLinhasJob(banco_, 1, {LinhaPreparada{.linha = 1}}));
    EXPECT_EQ(contar("job_linhas"), 1);
}
