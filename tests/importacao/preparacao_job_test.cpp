// Preparação do job: linhas guardadas por desfecho, e nenhuma preparação
// incompleta (cancelada, disco cheio, arquivo apagado, processo morto) fica
// "pronto".
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../armazenamento/apoio.hpp"
#include "apoio_executor.hpp"
#include "apoio_preparacao.hpp"
#include "armazenamento/jobs.hpp"
#include "armazenamento/preparacao_completa.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/preparacao_job.hpp"

namespace {

// Returns a fresh context by value, so a test can add filters to its own copy without touching the
// others.
ContextoProcessamento ctx() { return teste::contextoFormandos(); }

// Leaves arquivoCaminho unset; the test that deletes the file fills it in itself.
DadosJob dadosJob() {
    DadosJob d;
    d.destino = "formandos";
    d.destinoNome = "Formandos";
    d.tenantId = 3;
    d.arquivoNome = "lista.csv";
    d.hashArquivo = "0123456789abcdef";
    return d;
}

// The base fixture supplies the database and the temporary folder that the tests use.
class Preparacao : public BancoTeste {
protected:
    // The first dereference opens the query result and the second the optional row, so the id must
    // belong to an existing job.
    Json job(std::int64_t id) { return **banco_.consultarUm("SELECT * FROM jobs WHERE id = ?", {id}); }
    // Ordering by linha lets the tests match position i here with row i of the grid.
    Registros linhas(std::int64_t id) {
        return *banco_.consultarSql("SELECT * FROM job_linhas WHERE job_id = ? ORDER BY linha", {id});
    }
};

// 5000 linhas distintas e válidas num CSV temporário.
std::filesystem::path arquivoGrande(const std::filesystem::path& pasta) {
    auto caminho = pasta / "grande.csv";
    std::ofstream f(caminho);
    f << "cpf;nome;email\n";
    // Adding i to an eleven-digit base gives each row its own CPF, so none is taken as a repeat.
    // With blocks of 1000 the file makes five blocks, which leaves room to interrupt between them.
    for (int i = 0; i < 5000; ++i) f << 10000000000LL + i << ";Pessoa " << i << ";p" << i << "@x.com\n";
    return caminho;
}

// Throws because gtest's ASSERT macros cannot be used in a function that returns a value; the
// exception still fails the test, with the reader's message.
std::unique_ptr<GradeOrigem> abrir(const std::filesystem::path& caminho) {
    auto g = abrirOrigem(configInicial(caminho.string(), static_cast<std::int64_t>(std::filesystem::file_size(caminho))));
    if (!g) throw std::runtime_error(g.error().mensagem);
    return std::move(*g);
}

}  // namespace

TEST_F(Preparacao, CadaDesfechoGuardadoEJobPronto) {
    auto c = ctx();
    // Index 1 is the nome column, so the filter catches the last row only.
    c.config.filtros.push_back({1, "igual", "Descartar", AcaoFiltro::descartar});
    // The first two CPFs differ in punctuation but share the same digits, so the second counts as
    // a repeat even though the first is itself rejected.
    auto g = teste::grade({"cpf", "nome", "email"}, {{"111.444.777-35", "", "sem-arroba"},      // erro
                                                    {"11144477735", "Bia", "bia@x.com"},      // repetida da 1ª com erro
                                                    {"52998224725", "Ana", "ana@x.com"},      // pronta
                                                    {"1", "Descartar", ""}});                 // filtrada
    auto r = prepararJob(banco_, *g, c, dadosJob());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_TRUE(r->completa);
    // The four outcomes do not overlap: 1 ready + 1 with error + 1 ignored + 1 duplicate add up to
    // the total of 4.
    EXPECT_EQ(r->total, 4);
    EXPECT_EQ(r->prontas, 1);
    EXPECT_EQ(r->comErro, 1);
    EXPECT_EQ(r->ignoradas, 1);
    EXPECT_EQ(r->duplicadas, 1);
    auto j = job(r->jobId);
    EXPECT_EQ(j["status"], "pronto");
    EXPECT_EQ(j["total_linhas"], 4);
    EXPECT_EQ(j["arquivo_hash"], "0123456789abcdef");
    EXPECT_TRUE(exigirPreparacaoCompleta(banco_, r->jobId));
    auto l = linhas(r->jobId);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0]["linha"], 2);
    EXPECT_EQ(l[0]["status"], "erro");
    EXPECT_EQ(l[0]["estagio"], "validacao");
    // The separator proves that more than one problem was stored: this row has both an empty name
    // and an e-mail without an at sign.
    EXPECT_NE(l[0]["erro"].get<std::string>().find(" | "), std::string::npos);
    // A row with errors keeps its payload, while the repeated one below stores none and is left
    // with only its key and message.
    EXPECT_FALSE(l[0]["payload_json"].is_null());
    EXPECT_EQ(l[1]["status"], "duplicado");
    EXPECT_EQ(l[1]["erro"], "Registro repetido na própria planilha");
    EXPECT_TRUE(l[1]["payload_json"].is_null());
    EXPECT_EQ(l[1]["chave_dedupe"], "cpf:11144477735");
    EXPECT_EQ(l[2]["status"], "pendente");
    EXPECT_EQ(Json::parse(l[2]["payload_json"].get<std::string>())["cpf"], "52998224725");
    EXPECT_EQ(l[3]["status"], "ignorado");
    EXPECT_EQ(l[3]["estagio"], "filtro");
    EXPECT_EQ(l[3]["erro"], "Linha descartada pelo filtro configurado");
    auto log = *listarLog(banco_, r->jobId);
    ASSERT_FALSE(log.empty());
    // The log sentence does not mention the duplicate, although the result counts it.
    EXPECT_EQ(log[0]["mensagem"], "Preparação concluída: 1 prontas, 1 com erro, 1 ignoradas");
}

TEST_F(Preparacao, CanceladaFicaIncompletaEMarcada) {
    // Cancelling is not an error: the call returns a value with completa false. The stop is
    // requested at the first progress call, so exactly one block of 1000 out of 5000 rows remains
    // and the job stays in "validando".
    auto g = abrir(arquivoGrande(pasta_.caminho()));
    std::stop_source parar;
    auto r = prepararJob(banco_, *g, ctx(), dadosJob(),
                         {.bloco = 1000, .cancelar = parar.get_token(), .onProgresso = [&](auto, auto) { parar.request_stop(); }});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->completa);
    EXPECT_EQ(r->total, 1000);
    EXPECT_EQ(job(r->jobId)["status"], "validando");
    EXPECT_EQ(linhas(r->jobId).size(), 1000u);
    EXPECT_FALSE(exigirPreparacaoCompleta(banco_, r->jobId));
}

TEST_F(Preparacao, DiscoCheioNoMeioNaoMarcaPronto) {
    auto g = abrir(arquivoGrande(pasta_.caminho()));
    const auto paginas = (*banco_.consultarUm("PRAGMA page_count"))->begin().value().get<std::int64_t>();
    // SQLite refuses to grow a database past this limit and reports it as full. Sixty pages above
    // the current size let the job be created but not hold all 5000 rows.
    ASSERT_TRUE(banco_.executarSql(fmt::format("PRAGMA max_page_count = {}", paginas + 60)));
    auto r = prepararJob(banco_, *g, ctx(), dadosJob(), {.bloco = 1000, .cancelar = {}, .onProgresso = {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "database or disk is full");
    // Raising the limit again rules out the full database as the cause of the refusal checked
    // below.
    ASSERT_TRUE(banco_.executarSql(fmt::format("PRAGMA max_page_count = {}", paginas + 100000)));
    // The failed call returns no job id, so the row is found through the table, which holds just
    // this job.
    auto j = *banco_.consultarUm("SELECT id, status FROM jobs");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["status"], "validando");
    EXPECT_FALSE(exigirPreparacaoCompleta(banco_, (*j)["id"].get<std::int64_t>()));
}

TEST_F(Preparacao, ArquivoApagadoNoMeio) {
    auto caminho = arquivoGrande(pasta_.caminho());
    auto g = abrir(caminho);
    auto dados = dadosJob();
    // On POSIX an open file stays readable after its name is removed, so a read error cannot be
    // counted on to reveal the deletion. The path gives the preparation something to check.
    dados.arquivoCaminho = caminho.string();
    auto r = prepararJob(banco_, *g, ctx(), dados,
                         {.bloco = 1000, .cancelar = {}, .onProgresso = [&](auto, auto) { std::filesystem::remove(caminho); }});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("O arquivo grande.csv não está mais disponível"), std::string::npos)
        << r.error().mensagem;
    auto j = *banco_.consultarUm("SELECT status FROM jobs");
    EXPECT_EQ((*j)["status"], "validando");
}

TEST_F(Preparacao, ProcessoMortoNoMeioDeixaJobIncompleto) {
    auto caminho = arquivoGrande(pasta_.caminho());
    const auto arquivoBanco = pasta_.caminho() / "morto.db";
    // The child opens its own connection after the fork, on a separate database file, because a
    // SQLite connection must not be carried across a fork.
    pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        Banco banco(arquivoBanco);
        auto g = abrir(caminho);
        // Counts progress calls; dying at the second leaves 2 × 1000 = 2000 rows stored, the
        // number the final message must report.
        int blocos = 0;
        (void)prepararJob(banco, *g, ctx(), dadosJob(), {.bloco = 1000, .cancelar = {}, .onProgresso = [&](auto, auto) {
                              if (++blocos == 2) _exit(9);  // morre sem fechar nada
                          }});
        // Reached only if the second block never came. The different exit code lets the parent
        // notice, and _exit keeps the child from running on into the rest of the test program.
        _exit(0);
    }
    int status = 0;
    // Waits for the child to end, so nothing else has the database open when it is reopened below.
    waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    Banco banco(arquivoBanco);
    auto j = *banco.consultarUm("SELECT id, status FROM jobs");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["status"], "validando");
    auto r = exigirPreparacaoCompleta(banco, (*j)["id"].get<std::int64_t>());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("2000 linha(s) guardada(s)"), std::string::npos) << r.error().mensagem;
}

// Quem envia recusa o que não foi preparado por inteiro, antes de qualquer requisição.
TEST_F(Preparacao, EnvioRecusaJobIncompleto) {
    auto g = teste::grade({"cpf", "nome", "email"}, {{"52998224725", "Ana", "ana@x.com"}});
    auto r = prepararJob(banco_, *g, ctx(), dadosJob());
    ASSERT_TRUE(r && r->completa);
    // The job is read again from the database for each call, so the changes made below are seen.
    EXPECT_TRUE(configDoJob(banco_, job(r->jobId), catalogoEmbutido()));

    // "pronto" com menos linhas guardadas que o total (linhas perdidas depois).
    ASSERT_TRUE(atualizarJob(banco_, r->jobId, Json{{"total_linhas", 3}}));
    auto faltando = configDoJob(banco_, job(r->jobId), catalogoEmbutido());
    ASSERT_FALSE(faltando);
    EXPECT_EQ(faltando.error().mensagem,
              fmt::format("O job {} está incompleto: 1 de 3 linhas preparadas. Prepare o arquivo de novo.", r->jobId));

    // Ainda "rascunho": nunca preparado.
    ASSERT_TRUE(atualizarJob(banco_, r->jobId, Json{{"status", "rascunho"}, {"total_linhas", 1}}));
    // The total is back to 1 and matches the stored rows, so the status alone causes this refusal.
    auto rascunho = configDoJob(banco_, job(r->jobId), catalogoEmbutido());
    ASSERT_FALSE(rascunho);
    EXPECT_NE(rascunho.error().mensagem.find("não terminou"), std::string::npos) << rascunho.error().mensagem;
}

// As linhas são processadas em várias threads enquanto outra grava: o banco
// recebe exatamente o que uma thread só gravaria (status, erro, chave, cada byte
// do payload, as células das linhas com erro), com repetidas de um bloco para
// outro, linhas com erro, filtradas e blocos de qualquer tamanho; e também com as
// chaves já vistas no disco desde a primeira ou indo para o disco no meio.
TEST_F(Preparacao, MesmasLinhasGravadasComQualquerNumeroDeThreads) {
    auto c = ctx();
    c.config.filtros.push_back({1, "igual", "Descartar", AcaoFiltro::descartar});
    LinhasGrade grade;
    // The first matching condition decides the row. For example, i = 3 gives an error, i = 5 is
    // filtered, and i = 7 repeats the CPF of row 7 / 3 = 2. Row 20 repeats row 6, which falls in
    // another block when blocks have 7 rows.
    for (int i = 0; i < 600; ++i) {
        if (i % 37 == 5) grade.push_back({"1", "Descartar", ""});
        else if (i % 11 == 3) grade.push_back({"111.111.111-11", fmt::format("Erro {}", i), "sem-arroba"});
        else if (i % 13 == 7) grade.push_back({teste_executor::cpfValido(i / 3), "Repetida", "r@x.com"});
        else grade.push_back({teste_executor::cpfValido(i), fmt::format(" Pessoa  {} ", i), fmt::format("P{}@X.com", i)});
    }
    // Job id and update time differ between runs and are dropped so that the rest can be compared
    // exactly. The original cells are added as one last element.
    auto gravado = [&](std::int64_t jobId) {
        Json tudo = Json::array();
        for (auto& l : linhas(jobId)) {
            l.erase("job_id");
            l.erase("atualizado_em");
            tudo.push_back(std::move(l));
        }
        tudo.push_back(*banco_.consultarSql("SELECT linha, celulas_json FROM job_linhas_origem WHERE job_id = ? "
                                            "ORDER BY linha",
                                            {jobId}));
        return tudo;
    };
    auto g = teste::grade({"cpf", "nome", "email"}, grade);
    // The block is larger than the 600 rows, so the reference comes from one thread and a single
    // block.
    auto referencia = prepararJob(banco_, *g, c, dadosJob(), {.bloco = 1000, .threads = 1});
    ASSERT_TRUE(referencia && referencia->completa);
    // Makes sure the grid really produces each outcome; otherwise the comparisons could pass
    // without exercising them.
    EXPECT_GT(referencia->duplicadas, 0);
    EXPECT_GT(referencia->comErro, 0);
    EXPECT_GT(referencia->ignoradas, 0);
    const Json esperado = gravado(referencia->jobId);
    // 600 rows plus the element with the original cells.
    ASSERT_EQ(esperado.size(), 601u);
    // O payload guardado é o da linha sozinha.
    for (std::size_t i = 0; i < grade.size(); ++i) {
        const auto& l = esperado[i];
        if (l["status"] != "pendente") continue;
        EXPECT_EQ(Json::parse(l["payload_json"].get<std::string>()),
                  processarLinha(grade[i], static_cast<std::int64_t>(i), c).payload);
    }

    struct Caso {
        std::size_t threads, bloco;
        std::size_t memoriaChaves = ConjuntoChaves::kLimiteMemoriaPadrao;
    };
    // The sizes cover uneven splits: blocks of 7 give 86, the last with 5 rows, and blocks of 599
    // leave one row alone. A limit of 0 sends the keys to disk from the start, and 16,000 bytes
    // makes them move midway.
    for (const Caso caso : {Caso{4, 7}, Caso{3, 1}, Caso{2, 64}, Caso{0, 1000}, Caso{6, 599}, Caso{2, 64, 0},
                            Caso{3, 50, 16'000}}) {
        SCOPED_TRACE(fmt::format("{} threads, blocos de {}, {} bytes de chaves", caso.threads, caso.bloco,
                                 caso.memoriaChaves));
        std::vector<std::int64_t> progresso;
        auto r = prepararJob(banco_, *g, c, dadosJob(),
                             {.bloco = caso.bloco, .threads = caso.threads, .cancelar = {},
                              .onProgresso = [&](std::int64_t feitas, std::int64_t) { progresso.push_back(feitas); },
                              .memoriaChaves = caso.memoriaChaves});
        ASSERT_TRUE(r && r->completa);
        // Compares the five counters at once against the single-thread run.
        EXPECT_EQ(std::tie(r->total, r->prontas, r->comErro, r->ignoradas, r->duplicadas),
                  std::tie(referencia->total, referencia->prontas, referencia->comErro, referencia->ignoradas,
                           referencia->duplicadas));
        EXPECT_EQ(gravado(r->jobId), esperado);
        // Um progresso por bloco gravado, em ordem, até o total.
        ASSERT_EQ(progresso.size(), (grade.size() + caso.bloco - 1) / caso.bloco);
        EXPECT_TRUE(std::ranges::is_sorted(progresso));
        EXPECT_EQ(progresso.back(), 600);
    }
}
