/*
 * Checks what opening the local SQLite database does to the file, its folder, its schema and the
 * connection. Tests that open a file declare the temporary folder before the Banco, so the
 * connection closes before the folder is deleted. The upgrade tests open the same file twice: an
 * inner block builds the older state and closes it, and the second opening has to bring it up to
 * date. Where the SQL itself matters, a callback passed in Banco::Opcoes collects the text of each
 * statement reported. Failures come back as values, so aberto() is checked before the database is
 * used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

#include "apoio.hpp"
#include "armazenamento/jobs.hpp"

namespace fs = std::filesystem;

namespace {

// The list is declared before the connection because the callback writes into it by reference.
// Each text is copied, since a string_view does not own its characters.
std::vector<std::string> instrucoesDaAbertura(const fs::path& arquivo) {
    std::vector<std::string> vistas;
    Banco banco(arquivo, Banco::Opcoes{{}, [&](std::string_view sql) { vistas.emplace_back(sql); }});
    EXPECT_TRUE(banco.aberto());
    return vistas;
}

// Nome do objeto criado por um CREATE ... IF NOT EXISTS nome ...
std::string objetoCriado(const std::string& sql) {
    const std::string marca = "IF NOT EXISTS ";
    auto p = sql.find(marca);
    // Text without the marker comes back whole, so a failed comparison shows the complete
    // statement.
    if (p == std::string::npos) return sql;
    p += marca.size();
    // The name ends at the first space or parenthesis: "CREATE TABLE IF NOT EXISTS jobs (id" gives
    // "jobs". If neither follows, the length is still far past the end and substr stops at the end
    // of the text.
    return sql.substr(p, sql.find_first_of(" (", p) - p);
}

}  // namespace

TEST(Abertura, RodaAsOpcoesEAsInstrucoesDoEsquemaNaOrdem) {
    PastaTemporaria pasta;
    auto vistas = instrucoesDaAbertura(pasta.caminho() / "rozidurevo.db");
    // 3 connection options + 19 CREATE + 1 DROP INDEX + 2 texts from the column check = 25. This
    // has to be an ASSERT, as the lines below index up to 24.
    ASSERT_EQ(vistas.size(), 25u);
    EXPECT_EQ(vistas[0], "PRAGMA journal_mode = WAL");
    EXPECT_EQ(vistas[1], "PRAGMA foreign_keys = ON");
    EXPECT_EQ(vistas[2], "PRAGMA synchronous = NORMAL");
    // The order is part of the check: SQLite refuses an index whose table does not exist yet.
    const std::vector<std::string> esperados{
        "templates",          "ix_templates_destino",         "jobs",
        "ix_jobs_status",     "ix_jobs_destino",              "job_linhas",
        "ix_job_linhas_status_linha", "ix_job_linhas_dedupe",       "job_linhas_origem", "job_log",
        "ix_job_log_job",     "conciliacoes",                 "ix_conciliacoes_tenant",
        "conciliacao_cargas", "ix_conciliacao_cargas_ordem",  "conciliacao_vinculos",
        "ix_conciliacao_vinculos_lote", "aliases_aprendidos", "job_execucoes"};
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        EXPECT_TRUE(vistas[3 + i].starts_with("CREATE ")) << vistas[3 + i];
        EXPECT_EQ(objetoCriado(vistas[3 + i]), esperados[i]);
    }
    // The old index goes only after its replacement, ix_job_linhas_status_linha, has been created
    // further up.
    EXPECT_EQ(vistas[22], "DROP INDEX IF EXISTS ix_job_linhas_status");
    // Num banco novo a coluna acrescentada já vem no CREATE TABLE: só se confere.
    // (o SQLite relata também a pragma interna da consulta).
    EXPECT_EQ(vistas[23], "SELECT 1 FROM pragma_table_info('job_linhas') WHERE name = 'envios'");
    EXPECT_EQ(vistas[24], "-- PRAGMA table_info='job_linhas'");
}

TEST(Abertura, OpcoesDaConexaoValemEOEsquemaEstaCompleto) {
    PastaTemporaria pasta;
    Banco banco(pasta.caminho() / "rozidurevo.db");
    ASSERT_TRUE(banco.aberto());
    // consultarUm wraps the row twice: the star opens the result, and the arrow opens the optional
    // row inside it.
    EXPECT_EQ((*banco.consultarUm("PRAGMA journal_mode"))->at("journal_mode"), "wal");
    EXPECT_EQ((*banco.consultarUm("PRAGMA foreign_keys"))->at("foreign_keys"), 1);
    // SQLite reports NORMAL as 1. This setting and foreign_keys belong to the connection, not to
    // the file, so they must be read through the same Banco that set them.
    EXPECT_EQ((*banco.consultarUm("PRAGMA synchronous"))->at("synchronous"), 1);
    // Names that begin with sqlite_ belong to SQLite itself, such as the automatic indexes behind
    // UNIQUE. What is left are the 19 objects of the schema.
    auto objetos = banco.consultarSql("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    ASSERT_TRUE(objetos);
    EXPECT_EQ(objetos->size(), 19u);
    // Colunas com padrão declarado.
    auto colunas = banco.consultarSql("SELECT name, dflt_value, \"notnull\" FROM pragma_table_info('jobs')");
    ASSERT_TRUE(colunas);
    std::map<std::string, Json> padroes;
    // dflt_value holds the default as SQL text, so the quotes are part of the expected values.
    // Columns without a default enter the map too, as null, which makes its size the number of
    // columns in the table.
    for (auto& c : *colunas) padroes[c["name"].get<std::string>()] = c["dflt_value"];
    EXPECT_EQ(padroes["ambiente"], "'producao'");
    EXPECT_EQ(padroes["status"], "'rascunho'");
    EXPECT_EQ(padroes["modo"], "'criar'");
    EXPECT_EQ(padroes.size(), 23u);
}

TEST(Abertura, ReabrirNaoMudaNemPerdeNada) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "rozidurevo.db";
    // The sql column holds the text of each definition, so a table that was dropped and made again
    // differently would show up. Sorting by name makes the two lists comparable.
    const std::string esquemaDump = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";
    Registros esquemaAntes;
    {
        Banco banco(arquivo);
        ASSERT_TRUE(criarJob(banco, {{"destino", "formandos"}, {"tenant_id", 7}}));
        esquemaAntes = banco.consultarSql(esquemaDump).value();
    }
    Banco banco(arquivo);
    ASSERT_TRUE(banco.aberto()) << banco.erroAbertura()->mensagem;
    auto jobs = listarJobs(banco, 7);
    ASSERT_TRUE(jobs);
    ASSERT_EQ(jobs->size(), 1u);
    EXPECT_EQ((*jobs)[0]["destino"], "formandos");
    EXPECT_EQ(banco.consultarSql(esquemaDump).value(), esquemaAntes);
}

TEST(Abertura, BancoDeUmaVersaoAnteriorGanhaATabelaDeExecucoesSemPerderNada) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "rozidurevo.db";
    {
        Banco banco(arquivo);
        ASSERT_TRUE(criarJob(banco, {{"destino", "formandos"}, {"tenant_id", 7}}));
        ASSERT_TRUE(inserirLinhasJob(banco, 1, {{.linha = 4, .status = StatusLinha::ok}}));
        // O banco como a versão anterior o deixava: sem a tabela de execuções e sem envios nas linhas.
        ASSERT_TRUE(banco.executarSql("DROP TABLE job_execucoes"));
        ASSERT_TRUE(banco.executarSql("ALTER TABLE job_linhas DROP COLUMN envios"));
    }
    Banco banco(arquivo);
    ASSERT_TRUE(banco.aberto()) << banco.erroAbertura()->mensagem;
    EXPECT_EQ(listarJobs(banco, 7)->size(), 1u);
    // With no column list SQLite wants one value per column, so this insert also checks that the
    // recreated table has exactly five.
    EXPECT_TRUE(banco.executarSql("INSERT INTO job_execucoes VALUES (1, 'd', 1, 'm', '2026-03-01T10:00:00.000Z')"));
    auto linha = banco.consultarUm("SELECT status, envios FROM job_linhas WHERE job_id = 1 AND linha = 4");
    ASSERT_TRUE(linha && *linha);
    EXPECT_EQ((**linha)["status"], "ok");
    // A line written before the column existed reads as 0, not null.
    EXPECT_EQ((**linha)["envios"], 0);
    ASSERT_TRUE(marcarEnvio(banco, 1, {{4, MarcaEnvio{}}}));  // a linha não é "pendente": nada muda
}

// Um banco anterior tinha o índice de status sem a linha: as pendentes de um
// job grande eram ordenadas a cada bloco. Ao abrir ele ganha o índice novo, o
// velho sai, e a leitura da fila do executor vai pelo índice, sem ordenar.
TEST(Abertura, BancoDeUmaVersaoAnteriorGanhaOIndiceDaFilaDePendentes) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "rozidurevo.db";
    {
        Banco banco(arquivo);
        ASSERT_TRUE(criarJob(banco, {{"destino", "formandos"}, {"tenant_id", 7}}));
        ASSERT_TRUE(inserirLinhasJob(banco, 1, {{.linha = 4}, {.linha = 2, .status = StatusLinha::ok}, {.linha = 9}}));
        ASSERT_TRUE(banco.executarSql("DROP INDEX ix_job_linhas_status_linha"));
        ASSERT_TRUE(banco.executarSql("CREATE INDEX ix_job_linhas_status ON job_linhas (job_id, status)"));
    }
    std::vector<std::string> vistas;
    Banco banco(arquivo, Banco::Opcoes{{}, [&](std::string_view sql) { vistas.emplace_back(sql); }});
    ASSERT_TRUE(banco.aberto()) << banco.erroAbertura()->mensagem;
    // Automatic indexes have no SQL text, so the IS NOT NULL condition leaves only those created
    // by a statement.
    auto indices = banco.consultarSql(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'job_linhas' AND sql IS NOT NULL "
        "ORDER BY name");
    ASSERT_TRUE(indices);
    std::vector<std::string> nomes;
    for (const auto& i : *indices) nomes.push_back(i["name"].get<std::string>());
    EXPECT_EQ(nomes, (std::vector<std::string>{"ix_job_linhas_dedupe", "ix_job_linhas_status_linha"}));

    struct Caso {
        const char* nome;
        std::optional<std::int64_t> aposLinha;
        std::vector<std::int64_t> linhas;
    };
    for (const Caso& c : {Caso{"do começo", std::nullopt, {4, 9}}, Caso{"depois de um cursor", 4, {9}}}) {
        SCOPED_TRACE(c.nome);
        // The callback is still attached and has also collected the opening and the index query,
        // so the list is emptied to hold just the read under test.
        vistas.clear();
        auto pendentes = proximasPendentes(banco, 1, 500, c.aposLinha);
        ASSERT_TRUE(pendentes);
        std::vector<std::int64_t> linhas;
        for (const auto& l : *pendentes) linhas.push_back(l.linha);
        EXPECT_EQ(linhas, c.linhas);
        ASSERT_EQ(vistas.size(), 1u);  // uma consulta só, nenhuma volta pelo job
        // The statement is explained with its placeholders in place, so it needs one value for
        // each question mark. EXPLAIN QUERY PLAN describes the search without running it, so the
        // value 1 serves for all of them.
        ValoresSql valores(static_cast<std::size_t>(std::count(vistas[0].begin(), vistas[0].end(), '?')),
                           ValorSql(std::int64_t{1}));
        auto plano = banco.consultarSql("EXPLAIN QUERY PLAN " + vistas[0], valores);
        ASSERT_TRUE(plano);
        std::string passos;
        for (const auto& p : *plano) passos += p["detail"].get<std::string>() + "\n";
        // All three index columns must take part: equality on job and status, then a range on the
        // line. The same plan is required without a cursor, so that case needs a lower bound too.
        EXPECT_NE(passos.find("USING INDEX ix_job_linhas_status_linha (job_id=? AND status=? AND linha>?)"),
                  std::string::npos)
            << passos;
        // SQLite names a temporary B-tree when it has to sort. Within one job and status the index
        // already yields the lines in order.
        EXPECT_EQ(passos.find("TEMP B-TREE"), std::string::npos) << passos;
    }
}

TEST(Abertura, CriaAPastaQueFalta) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "a" / "b" / "rozidurevo.db";
    Banco banco(arquivo);
    ASSERT_TRUE(banco.aberto()) << banco.erroAbertura()->mensagem;
    EXPECT_TRUE(fs::is_regular_file(arquivo));
}

TEST(Abertura, ArquivoQueNaoEBancoFalhaEAFalhaSeRepeteEmTodaOperacao) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "rozidurevo.db";
    // The content must not be empty: SQLite takes a file of zero bytes for a new database and
    // would open it.
    const std::string conteudo(4096, 'x');
    std::ofstream(arquivo, std::ios::binary) << conteudo;

    Banco banco(arquivo);
    ASSERT_FALSE(banco.aberto());
    const std::string mensagem = banco.erroAbertura()->mensagem;
    EXPECT_NE(mensagem.find("file is not a database"), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.find(arquivo.string()), std::string::npos) << mensagem;

    EXPECT_EQ(banco.executarSql("SELECT 1").error().mensagem, mensagem);
    EXPECT_EQ(banco.consultarSql("SELECT 1").error().mensagem, mensagem);
    EXPECT_EQ(criarJob(banco, {{"destino", "x"}, {"tenant_id", 1}}).error().mensagem, mensagem);
    EXPECT_EQ(listarJobs(banco, 1).error().mensagem, mensagem);
    EXPECT_EQ(inserirLinhasJob(banco, 1, {LinhaPreparada{.linha = 1}}).error().mensagem, mensagem);
    // The function passed in would succeed, so the error can only come from the failed opening.
    EXPECT_EQ(banco.emTransacao([]() -> Resultado<void> { return {}; }).error().mensagem, mensagem);

    std::ifstream lido(arquivo, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lido), {}), conteudo);  // intacto
}

TEST(Abertura, PastaQueNaoPodeSerCriadaFalhaComMensagemClara) {
    PastaTemporaria pasta;
    // A plain file stands where a folder is needed, so creating anything below it fails for root
    // as well, unlike a case based on permissions.
    std::ofstream(pasta.caminho() / "arquivo") << "x";
    Banco banco(pasta.caminho() / "arquivo" / "sub" / "rozidurevo.db");
    ASSERT_FALSE(banco.aberto());
    EXPECT_TRUE(banco.erroAbertura()->mensagem.starts_with("Não foi possível abrir o banco de dados local"))
        << banco.erroAbertura()->mensagem;
}

TEST(Abertura, PastaSomenteLeituraFalhaSemCriarNada) {
    PastaTemporaria pasta;
    const auto dir = pasta.caminho() / "protegida";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // The probe finds out whether the permissions bind this user at all. The temporary stream is
    // closed when the condition ends, before the file is removed.
    if (std::ofstream(dir / "sonda")) {
        fs::remove(dir / "sonda");
        GTEST_SKIP() << "o usuário dos testes escreve mesmo em pasta sem permissão (root)";
    }
    Banco banco(dir / "rozidurevo.db");
    ASSERT_FALSE(banco.aberto());
    EXPECT_NE(banco.erroAbertura()->mensagem.find("unable to open database file"), std::string::npos)
        << banco.erroAbertura()->mensagem;
    EXPECT_FALSE(fs::exists(dir / "rozidurevo.db"));
}

TEST(Abertura, CaminhoPadraoPelasVariaveisDeAmbiente) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string esperado;  // vazio = falha
    };
    // ROZIDUREVO_DADOS is the data folder itself, while the other two variables get the
    // application's folder appended. An empty ROZIDUREVO_DADOS and a relative XDG_CONFIG_HOME are
    // passed over, and both cases end under HOME. With no variable set there is no path to offer.
    const std::vector<Caso> casos{
        {{{"ROZIDUREVO_DADOS", "/dados"}, {"HOME", "/home/ana"}}, "/dados/rozidurevo.db"},
        {{{"ROZIDUREVO_DADOS", ""}, {"HOME", "/home/ana"}}, "/home/ana/.config/br.com.velaro.rozidurevo/rozidurevo.db"},
        {{{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/ana"}}, "/xdg/br.com.velaro.rozidurevo/rozidurevo.db"},
        {{{"XDG_CONFIG_HOME", "relativa"}, {"HOME", "/home/ana"}},
         "/home/ana/.config/br.com.velaro.rozidurevo/rozidurevo.db"},
        {{}, ""},
    };
    for (const auto& caso : casos) {
        // The lookup is passed in, so the cases never touch the real environment. It keeps a
        // missing variable (nullopt) apart from one set to empty text.
        auto caminho = caminhoBancoPadrao([&](const char* nome) -> std::optional<std::string> {
            auto it = caso.ambiente.find(nome);
            if (it == caso.ambiente.end()) return std::nullopt;
            return it->second;
        });
        if (caso.esperado.empty()) {
            EXPECT_FALSE(caminho);
        } else {
            ASSERT_TRUE(caminho) << caminho.error().mensagem;
            EXPECT_EQ(caminho->string(), caso.esperado);
        }
    }
}

// O único teste do processo que toca o banco do processo.
TEST(Abertura, BancoDoProcessoEhUmSoMesmoComChamadasSimultaneas) {
    // A pasta sai no fim do processo: registrada antes da abertura, a limpeza
    // roda depois que o banco do processo (estático) é fechado.
    static const PastaTemporaria* pastaProcesso = new PastaTemporaria("rozidurevo-processo");
    // atexit takes a plain function pointer, so the lambda cannot capture anything; it reaches the
    // folder because the pointer is static.
    std::atexit([] { delete pastaProcesso; });
    const fs::path pasta = pastaProcesso->caminho() / "dados";
    ::setenv("ROZIDUREVO_DADOS", pasta.c_str(), 1);
    // Each thread writes only its own slot, so the vector needs no lock.
    std::vector<Banco*> vistos(8, nullptr);
    {
        // A jthread joins when it is destroyed, so by the end of this block the eight slots are
        // filled and can be read.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < vistos.size(); ++i) threads.emplace_back([&, i] { vistos[i] = &abrirBanco(); });
    }
    for (Banco* b : vistos) EXPECT_EQ(b, vistos[0]);
    ASSERT_TRUE(vistos[0]->aberto()) << vistos[0]->erroAbertura()->mensagem;
    EXPECT_EQ(vistos[0]->arquivo(), pasta / "rozidurevo.db");
    EXPECT_TRUE(fs::is_regular_file(pasta / "rozidurevo.db"));
}

TEST(Abertura, BancoNasceSoParaODonoNumaPastaFechada) {
    PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "nova" / "sub" / "rozidurevo.db";
    {
        Banco banco(arquivo);
        ASSERT_TRUE(banco.aberto());
        // The insert puts content into the write-ahead log, whose permissions are checked below.
        // That check stays inside the block because SQLite normally deletes the -wal file when the
        // last connection closes.
        ASSERT_TRUE(banco.executarSql("INSERT INTO templates (nome, destino, config_json, criado_em, atualizado_em) "
                                      "VALUES ('t', 'formandos', '{}', 'a', 'a')"));
        auto modo = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
        EXPECT_EQ(modo(pasta.caminho() / "nova"), fs::perms::owner_all);
        EXPECT_EQ(modo(arquivo.parent_path()), fs::perms::owner_all);
        const auto soDono = fs::perms::owner_read | fs::perms::owner_write;
        EXPECT_EQ(modo(arquivo), soDono);
        auto wal = fs::path(arquivo.string() + "-wal");
        ASSERT_TRUE(fs::exists(wal));
        EXPECT_EQ(modo(wal), soDono);
    }
    // Um banco antigo legível por todos fica só para o dono ao abrir; a pasta que já existia não é mexida.
    fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
    // The folder gets 0750, which differs from the 0700 given to new folders, so an unwanted
    // change would be noticed.
    fs::permissions(pasta.caminho(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    Banco banco(arquivo);
    ASSERT_TRUE(banco.aberto());
    EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(pasta.caminho()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}
