/*
 * Checks the rows of a job from insertion to their final outcome: updates, counts, ordered and
 * paged queries, the reopening of errors, and the send marks that tell which rows may already
 * exist on the server. A row starts as pending unless told otherwise, is marked before a creation
 * is sent, and then receives an outcome. Later queries combine status, stage and the number of
 * sends, so several tests follow that order of calls. The closing test runs the set-based
 * functions on one job and the one-row functions on a twin job, and requires equal results.
 */
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <thread>

#include "apoio.hpp"
#include "armazenamento/jobs.hpp"

namespace {

class Linhas : public BancoTeste {
protected:
    // The base SetUp goes first because it checks that the database opened, and creating the job
    // needs that.
    void SetUp() override {
        BancoTeste::SetUp();
        job_ = criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", 3}}).value();
    }
    // Reads the stored columns directly, so tests see NULLs and raw text. The row must exist,
    // since both the result and the optional are unwrapped.
    Registro linha(std::int64_t n) {
        return banco_.consultarUm("SELECT * FROM job_linhas WHERE job_id = ? AND linha = ?", {job_, n}).value().value();
    }
    // Reduces a result to its row numbers in the order received, which lets one comparison check
    // both selection and order.
    static std::vector<std::int64_t> numeros(const Resultado<Registros>& linhas) {
        EXPECT_TRUE(linhas) << linhas.error().mensagem;
        std::vector<std::int64_t> r;
        for (const auto& l : linhas.value()) r.push_back(l["linha"].get<std::int64_t>());
        return r;
    }
    static std::vector<std::int64_t> numeros(const Resultado<std::vector<LinhaJob>>& linhas) {
        EXPECT_TRUE(linhas) << linhas.error().mensagem;
        std::vector<std::int64_t> r;
        for (const auto& l : linhas.value()) r.push_back(l.linha);
        return r;
    }
    // Wraps the insertion so that a failure shows its message. The ASSERT ends this helper but not
    // the test that called it.
    void inserir(const std::vector<LinhaPreparada>& linhas) {
        auto r = inserirLinhasJob(banco_, job_, linhas);
        ASSERT_TRUE(r) << r.error().mensagem;
    }
    std::int64_t job_ = 0;
};

using V = std::vector<std::int64_t>;

}  // namespace

TEST_F(Linhas, InsercaoGravaPadroesEOMesmoInstanteParaTodas) {
    inserir({{.linha = 1, .chaveDedupe = "k1", .payload = Json{{"nome", "Ana"}}},
             {.linha = 2, .payload = Json(nullptr), .erro = "falta cpf", .estagio = EstagioLinha::validacao}});
    const Registro um = linha(1);
    const Registro dois = linha(2);
    EXPECT_EQ(um["chave_dedupe"], "k1");
    EXPECT_EQ(um["payload_json"], R"({"nome":"Ana"})");
    EXPECT_EQ(um["status"], "pendente");
    EXPECT_EQ(um["tentativas"], 0);
    EXPECT_TRUE(um["registro_id"].is_null());
    // A null payload is stored as SQL NULL, not as the JSON text "null".
    EXPECT_TRUE(dois["payload_json"].is_null());
    EXPECT_TRUE(dois["chave_dedupe"].is_null());
    // An error text doesn't change the status by itself: the row was given none, so it stays
    // pending even with erro and estagio filled in.
    EXPECT_EQ(dois["status"], "pendente");
    EXPECT_EQ(dois["erro"], "falta cpf");
    EXPECT_EQ(dois["estagio"], "validacao");
    // The test clock moves 1 ms per reading, so equal instants mean that the whole insertion used
    // a single reading.
    EXPECT_EQ(um["atualizado_em"], dois["atualizado_em"]);
}

TEST_F(Linhas, ReinserirSubstituiALinhaInteira) {
    inserir({{.linha = 7, .payload = Json{{"a", 1}}}});
    // Gives the row a record id and one attempt, so the second insertion has something to wipe
    // out.
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 7, {.status = StatusLinha::ok, .registroId = "55", .incrementaTentativa = true}));
    EXPECT_EQ(linha(7)["registro_id"], "55");
    // The same job and row number replace the old row as a whole: tentativas falls from 1 to 0 and
    // the record id is lost, so inserting again is no way to edit a row already sent.
    inserir({{.linha = 7, .payload = Json{{"a", 2}}}});
    const Registro l = linha(7);
    EXPECT_TRUE(l["registro_id"].is_null());
    EXPECT_EQ(l["tentativas"], 0);
    EXPECT_EQ(l["status"], "pendente");
    EXPECT_EQ(l["payload_json"], R"({"a":2})");
}

TEST_F(Linhas, AtualizarLinhaLimpaOQueNaoVemEContaTentativas) {
    inserir({{.linha = 1, .status = StatusLinha::erro, .erro = "falhou", .estagio = EstagioLinha::gravacao}});
    const std::string antes = linha(1)["atualizado_em"];
    // The fields left out here, erro and estagio, are written as NULL. An update is therefore a
    // full outcome, and a caller that wants to keep the error has to pass it again.
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 1, {.status = StatusLinha::ok, .incrementaTentativa = true}));
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 1, {.status = StatusLinha::ok, .registroId = "9"}));
    const Registro l = linha(1);
    EXPECT_EQ(l["status"], "ok");
    EXPECT_TRUE(l["erro"].is_null());
    EXPECT_TRUE(l["estagio"].is_null());
    EXPECT_EQ(l["registro_id"], "9");
    // Two updates but one attempt, because the second didn't ask for the increment.
    EXPECT_EQ(l["tentativas"], 1);
    EXPECT_NE(l["atualizado_em"], antes);
}

TEST_F(Linhas, ResumoContaPorStatus) {
    // The dumped text is compared, so the order of the keys is part of the check, and known
    // statuses appear even at zero.
    EXPECT_EQ(resumoJob(banco_, job_)->paraJson().dump(),
              R"({"total":0,"pendente":0,"ok":0,"duplicado":0,"erro":0,"ignorado":0})");
    inserir({{.linha = 1}, {.linha = 2}, {.linha = 3, .status = StatusLinha::ok}, {.linha = 4, .status = StatusLinha::erro},
             {.linha = 5, .status = StatusLinha::duplicado}, {.linha = 6, .status = StatusLinha::ignorado}, {.linha = 7}});
    // Um status que esta versão não escreve (de outra versão, ou à mão) tem contagem própria.
    ASSERT_TRUE(banco_.executarSql("UPDATE job_linhas SET status = 'outro' WHERE job_id = ? AND linha = 7", {job_}));
    auto r = resumoJob(banco_, job_);
    ASSERT_TRUE(r);
    // The foreign status follows the known keys under its own name, and the parts still add up to
    // the total: 2 + 1 + 1 + 1 + 1 + 1 = 7.
    EXPECT_EQ(r->paraJson().dump(),
              R"({"total":7,"pendente":2,"ok":1,"duplicado":1,"erro":1,"ignorado":1,"outro":1})");
}

TEST_F(Linhas, ConsultasPorStatusEmOrdemDeLinha) {
    // Fora de ordem de propósito: a ordem é a do número da linha, não a de inserção.
    inserir({{.linha = 9}, {.linha = 3, .status = StatusLinha::ok}, {.linha = 5}, {.linha = 1}, {.linha = 4, .status = StatusLinha::ok},
             {.linha = 2, .status = StatusLinha::ok}});
    EXPECT_EQ(numeros(proximasPendentes(banco_, job_, 10)), (V{1, 5, 9}));
    EXPECT_EQ(numeros(proximasPendentes(banco_, job_, 2)), (V{1, 5}));
    // The last argument is a row number to continue after, and it is exclusive: after 1 come 5 and
    // 9.
    EXPECT_EQ(numeros(proximasPendentes(banco_, job_, 10, 1)), (V{5, 9}));
    EXPECT_EQ(numeros(linhasPorStatus(banco_, job_, StatusLinha::ok)), (V{2, 3, 4}));
    // One row is skipped and one taken from 2, 3, 4, which leaves 3.
    EXPECT_EQ(numeros(linhasPorStatus(banco_, job_, StatusLinha::ok, 1, 1)), (V{3}));
    EXPECT_EQ(numeros(linhasPorStatus(banco_, job_, StatusLinha::erro)), V{});
}

TEST_F(Linhas, ChavesPendentesDistintasENaoNulas) {
    // Rows 1 and 2 share a key, row 3 has none and row 5 is no longer pending, so two keys remain.
    // They are sorted below because this listing isn't assumed to have an order.
    inserir({{.linha = 1, .chaveDedupe = "a"}, {.linha = 2, .chaveDedupe = "a"}, {.linha = 3},
             {.linha = 4, .chaveDedupe = "b"}, {.linha = 5, .chaveDedupe = "c", .status = StatusLinha::ok}});
    auto chaves = listarChavesPendentes(banco_, job_);
    ASSERT_TRUE(chaves);
    std::sort(chaves->begin(), chaves->end());
    EXPECT_EQ(*chaves, (std::vector<std::string>{"a", "b"}));
}

// As páginas juntas dão as mesmas chaves que a lista inteira, cada uma uma
// vez, inclusive a chave vazia, repetidas que caem na divisa de duas páginas
// e chaves de linhas que já saíram de "pendente" (que não entram).
TEST_F(Linhas, ChavesPendentesEmPaginasCobremTodasUmaVez) {
    std::vector<LinhaPreparada> linhas;
    // The 23 rows cycle through 11 keys, k00 to k10, so k00 occurs three times and the others
    // twice.
    for (int i = 0; i < 23; ++i)
        linhas.push_back({.linha = 2 * i + 1, .chaveDedupe = fmt::format("k{:02}", i % 11)});
    linhas.push_back({.linha = 100, .chaveDedupe = ""});
    linhas.push_back({.linha = 101});
    linhas.push_back({.linha = 102, .chaveDedupe = "z-enviada", .status = StatusLinha::ok});
    // k05 is still expected in the result, because rows 11 and 33 hold the same key and are
    // pending.
    linhas.push_back({.linha = 103, .chaveDedupe = "k05", .status = StatusLinha::ok});
    inserir(linhas);
    auto todas = listarChavesPendentes(banco_, job_);
    ASSERT_TRUE(todas);
    std::sort(todas->begin(), todas->end());
    // The 11 cycled keys plus the one of row 100. The row without a key and the sent "z-enviada"
    // add nothing.
    ASSERT_EQ(todas->size(), 12u);
    EXPECT_EQ(contarChavesPendentes(banco_, job_), 12);
    // The sizes include one key per page, one less than the total of 12, exactly the total, and
    // far more than it.
    for (std::int64_t porPagina : {1, 2, 5, 11, 12, 500}) {
        SCOPED_TRACE(porPagina);
        std::vector<std::string> juntas;
        // An optional cursor keeps the start, where there is no key yet, distinct from a real last
        // key.
        std::optional<std::string> apos;
        for (int paginas = 0;; ++paginas) {
            // One key per page needs 12 pages and an empty one. The bound stops the test if the
            // cursor ever fails to advance, which would otherwise loop for good.
            ASSERT_LE(paginas, 13);
            auto pagina = chavesPendentesApos(banco_, job_, apos, porPagina);
            ASSERT_TRUE(pagina);
            ASSERT_LE(pagina->size(), static_cast<std::size_t>(porPagina));
            if (pagina->empty()) break;
            juntas.insert(juntas.end(), pagina->begin(), pagina->end());
            // The next page starts strictly after this key, so its repeated rows can't bring it
            // back.
            apos = pagina->back();
        }
        // The joined pages aren't sorted first, so they must already come in the byte order that
        // std::sort gave to the full list.
        EXPECT_EQ(juntas, *todas);
    }
}

TEST_F(Linhas, LinhasComRegistroEmOrdem) {
    // Inserted as 3, 1, 2, so the expected 1, 3 shows ordering by row number. Row 2 gets no record
    // id and is left out, while ok and duplicado both count.
    inserir({{.linha = 3}, {.linha = 1}, {.linha = 2}});
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 3, {.status = StatusLinha::ok, .registroId = "30"}));
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 1, {.status = StatusLinha::duplicado, .registroId = "10"}));
    EXPECT_EQ(numeros(linhasComRegistro(banco_, job_)), (V{1, 3}));
}

TEST_F(Linhas, ReabrirErrosVoltaAPendenteMantendoTentativas) {
    inserir({{.linha = 1}, {.linha = 2}, {.linha = 3, .status = StatusLinha::ok}});
    // Nothing has failed yet, so there is nothing to reopen and the ok row is left alone.
    EXPECT_EQ(reabrirErros(banco_, job_)->reabertas, 0);
    for (std::int64_t n : {1, 2})
        ASSERT_TRUE(atualizarLinhaJob(banco_, job_, n,
                                      {.status = StatusLinha::erro, .erro = "500", .estagio = EstagioLinha::gravacao, .incrementaTentativa = true}));
    EXPECT_EQ(reabrirErros(banco_, job_)->reabertas, 2);
    const Registro l = linha(2);
    EXPECT_EQ(l["status"], "pendente");
    EXPECT_TRUE(l["erro"].is_null());
    // The stage is emptied because these rows were never marked as sent; a marked creation comes
    // back with a stage, as a later test shows.
    EXPECT_TRUE(l["estagio"].is_null());
    EXPECT_EQ(l["tentativas"], 1);
    EXPECT_EQ(linha(3)["status"], "ok");
}

// Só o que falhou no envio volta para a fila: uma linha que a preparação
// recusou (CPF inválido, vínculo sem registro) seria gravada como está.
TEST_F(Linhas, ReabrirErrosSoReabreOsDoEnvio) {
    struct Caso {
        const char* estagio;
        const char* statusDepois;
    };
    // Five failures that differ in stage alone. Just "gravacao" goes back to pending, which gives
    // 1 reopened and 4 to be corrected.
    const std::vector<Caso> casos{{"gravacao", "pendente"}, {"validacao", "erro"}, {"mapeamento", "erro"},
                                  {"lookup", "erro"}, {"filtro", "erro"}};
    std::vector<LinhaPreparada> linhas;
    for (std::size_t i = 0; i < casos.size(); ++i)
        linhas.push_back({.linha = static_cast<std::int64_t>(i + 1), .status = StatusLinha::erro, .erro = "falhou",
                          .estagio = estagioDeChave(casos[i].estagio).value()});
    inserir(linhas);
    auto r = reabrirErros(banco_, job_);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reabertas, 1);
    EXPECT_EQ(r->paraCorrigir, 4);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].estagio);
        EXPECT_EQ(linha(static_cast<std::int64_t>(i + 1))["status"], casos[i].statusDepois);
    }
    // The four others are still errors, but a second call must not pick them up.
    EXPECT_EQ(reabrirErros(banco_, job_)->reabertas, 0);
}

TEST_F(Linhas, AtualizarPayloadReiniciaEChaveConformePedido) {
    inserir({{.linha = 1, .chaveDedupe = "k", .status = StatusLinha::erro, .erro = "e", .estagio = EstagioLinha::validacao}});
    // With false as the last argument the payload changes and the status, error and stage stay, so
    // an edited row can remain an error.
    ASSERT_TRUE(atualizarPayloadLinha(banco_, job_, 1, {{"x", 1}}, false));
    Registro l = linha(1);
    EXPECT_EQ(l["payload_json"], R"({"x":1})");
    EXPECT_EQ(l["status"], "erro");
    EXPECT_EQ(l["erro"], "e");
    EXPECT_EQ(l["estagio"], "validacao");
    EXPECT_EQ(l["chave_dedupe"], "k");

    // By default the row returns to pending with its error cleared, while the key is kept because
    // no new one was given.
    ASSERT_TRUE(atualizarPayloadLinha(banco_, job_, 1, {{"x", 2}}));
    l = linha(1);
    EXPECT_EQ(l["status"], "pendente");
    EXPECT_TRUE(l["erro"].is_null());
    EXPECT_TRUE(l["estagio"].is_null());
    EXPECT_EQ(l["chave_dedupe"], "k");

    ASSERT_TRUE(atualizarPayloadLinha(banco_, job_, 1, {{"x", 3}}, true, NovaChaveDedupe{"nova"}));
    EXPECT_EQ(linha(1)["chave_dedupe"], "nova");
    // An empty NovaChaveDedupe erases the key, which is different from leaving the argument out:
    // that keeps the stored key.
    ASSERT_TRUE(atualizarPayloadLinha(banco_, job_, 1, {{"x", 4}}, true, NovaChaveDedupe{}));
    EXPECT_TRUE(linha(1)["chave_dedupe"].is_null());
}

TEST_F(Linhas, ListarPoeErrosDepoisPendentesDepoisOResto) {
    inserir({{.linha = 1, .status = StatusLinha::ok}, {.linha = 2}, {.linha = 3, .status = StatusLinha::erro}, {.linha = 4, .status = StatusLinha::ignorado},
             {.linha = 5, .status = StatusLinha::erro}, {.linha = 6}});
    // Errors 3 and 5, then pending 2 and 6, then the rest, 1 and 4, each group by row number.
    EXPECT_EQ(numeros(listarLinhasJob(banco_, job_)), (V{3, 5, 2, 6, 1, 4}));
    // The limit is 2 and the offset 1, applied after the grouping: 3 is skipped, then 5 and 2 are
    // taken.
    EXPECT_EQ(numeros(listarLinhasJob(banco_, job_, 2, 1)), (V{5, 2}));
}

TEST_F(Linhas, CamposDosPayloadsPelaColacaoPtBr) {
    inserir({{.linha = 1, .payload = Json{{"Zeta", 1}, {"água", 1}}},
             {.linha = 2, .payload = Json{{"abacate", 1}, {"Éter", 1}, {"b", 1}}},
             {.linha = 3, .payload = Json::array({1, 2})},
             {.linha = 4, .payload = Json{{"água", 2}, {"e", 1}}},
             {.linha = 5}});
    // The storage functions write valid JSON, so broken text has to be put in by SQL. The job is
    // not named because the database holds just this one.
    ASSERT_TRUE(banco_.executarSql("UPDATE job_linhas SET payload_json = '{quebrado' WHERE linha = 5"));
    auto campos = camposDosPayloads(banco_, job_);
    ASSERT_TRUE(campos) << campos.error().mensagem;
    // Accents and case don't push names to the end as byte order would: "água" sorts between
    // "abacate" and "b", and "Éter" before "Zeta". "água" is in two payloads but listed once. The
    // array, the broken text and the empty payload contribute no names and cause no failure.
    EXPECT_EQ(*campos, (std::vector<std::string>{"abacate", "água", "b", "e", "Éter", "Zeta"}));
}

TEST_F(Linhas, CamposDosPayloadsLeNoMaximo200) {
    std::vector<LinhaPreparada> linhas;
    // Each row brings one name of its own, so the number of names returned equals the number of
    // rows read.
    for (int i = 1; i <= 250; ++i) linhas.push_back({.linha = i, .payload = Json{{fmt::format("c{:03}", i), 1}}});
    inserir(linhas);
    EXPECT_EQ(camposDosPayloads(banco_, job_)->size(), 200u);
}

TEST_F(Linhas, OitoThreadsAtualizamLinhasDistintas) {
    constexpr int porThread = 250;
    std::vector<LinhaPreparada> linhas;
    for (int i = 0; i < 8 * porThread; ++i) linhas.push_back({.linha = i});
    inserir(linhas);
    {
        // The threads share one Banco. Leaving this block destroys the jthreads, which joins them,
        // so the counts below are read after the last update.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // The ranges don't overlap: thread 3, for example, takes rows 750 to 999.
                for (int i = t * porThread; i < (t + 1) * porThread; ++i) {
                    auto r = atualizarLinhaJob(banco_, job_, i,
                                               {.status = StatusLinha::ok, .registroId = std::to_string(i), .incrementaTentativa = true});
                    EXPECT_TRUE(r) << r.error().mensagem;
                }
            });
    }
    EXPECT_EQ(resumoJob(banco_, job_)->ok, 8 * porThread);
    // Counting rows that carry their own number as record id and exactly one attempt reveals
    // updates that were lost, repeated or applied to another row.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM job_linhas WHERE registro_id = CAST(linha AS TEXT) AND tentativas = 1"),
              8 * porThread);
}

TEST_F(Linhas, IncertasSaoAsQuePodemTerFicadoNoServidor) {
    // One row's history: how many times its creation was marked as sent, the outcome recorded
    // afterwards, and whether it must be listed as uncertain. Without an outcome the row stays
    // pending.
    struct Caso {
        std::int64_t linha;
        const char* descricao;
        int marcas;  // envios da criação antes do desfecho
        std::optional<AtualizacaoLinha> desfecho;
        bool incerta;
    };
    // A send with no conclusive answer makes a row uncertain, whether it is still pending or ended
    // as a send error. Compare rows 7 and 9: a duplicate on the single send means the record was
    // already there, but after two sends the first may have created it.
    const Caso casos[] = {
        {1, "pendente nunca mandada", 0, std::nullopt, false},
        {2, "pendente em voo (processo morto)", 1, std::nullopt, true},
        {3, "ok com id", 1, AtualizacaoLinha{StatusLinha::ok, "30", std::nullopt, EstagioLinha::gravacao, true}, false},
        {4, "erro no envio sem resposta", 1, AtualizacaoLinha{StatusLinha::erro, std::nullopt, "Erro 500", EstagioLinha::gravacao, true},
         true},
        {5, "erro no envio de uma atualização (nunca criou)", 0,
         AtualizacaoLinha{StatusLinha::erro, std::nullopt, "Erro 500", EstagioLinha::gravacao, true}, false},
        {6, "erro de validação na preparação", 0, AtualizacaoLinha{StatusLinha::erro, std::nullopt, "cpf", EstagioLinha::validacao, false},
         false},
        {7, "duplicado no único envio (409): já existia", 1,
         AtualizacaoLinha{StatusLinha::duplicado, "70", std::nullopt, EstagioLinha::gravacao, true}, false},
        {8, "duplicado achado antes de mandar: já existia", 0,
         AtualizacaoLinha{StatusLinha::duplicado, "80", std::nullopt, EstagioLinha::gravacao, false}, false},
        {9, "duplicado depois de um envio perdido (409 de si mesma)", 2,
         AtualizacaoLinha{StatusLinha::duplicado, "90", std::nullopt, EstagioLinha::gravacao, true}, true},
        {11, "repetida na própria planilha", 0,
         AtualizacaoLinha{StatusLinha::duplicado, std::nullopt, "Registro repetido", EstagioLinha::validacao, false}, false},
    };
    std::vector<LinhaPreparada> linhas;
    for (const auto& c : casos) linhas.push_back({.linha = c.linha});
    inserir(linhas);
    V esperadas;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        // Each pass is a separate call, so two marks stand for two sends of the same creation.
        for (int i = 0; i < c.marcas; ++i) ASSERT_TRUE(marcarEnvio(banco_, job_, {{c.linha, MarcaEnvio{}}}));
        if (c.desfecho) {
            ASSERT_TRUE(atualizarLinhaJob(banco_, job_, c.linha, *c.desfecho));
        }
        // Recording an outcome must leave the send count as it was, because the uncertainty rule
        // depends on it.
        EXPECT_EQ(linha(c.linha)["envios"], c.marcas);
        if (c.incerta) esperadas.push_back(c.linha);
    }
    // The cases are in ascending row order, so esperadas is 2, 4, 9 in the same order as the
    // query.
    EXPECT_EQ(numeros(linhasIncertas(banco_, job_)), esperadas);
}

TEST_F(Linhas, ReabrirUmaCriacaoQueFalhouNoEnvioRepeteAMesmaCriacao) {
    inserir({{.linha = 1}, {.linha = 2}});
    // Row 1 alone is marked as a sent creation. Both rows then fail in the same way, so the mark
    // is the sole difference when they are reopened.
    ASSERT_TRUE(marcarEnvio(banco_, job_, {{1, MarcaEnvio{1}}}));
    for (std::int64_t n : {1, 2})
        ASSERT_TRUE(atualizarLinhaJob(banco_, job_, n, {.status = StatusLinha::erro, .erro = "Erro 503", .estagio = EstagioLinha::gravacao}));
    EXPECT_EQ(reabrirErros(banco_, job_)->reabertas, 2);
    EXPECT_EQ(linha(1)["estagio"], "envio");  // a criação mandada volta marcada
    EXPECT_TRUE(linha(2)["estagio"].is_null());  // nunca foi mandada como criação (uma atualização, por exemplo)
    // Reenviada, ouve 409: a criação foi mandada duas vezes e o registro pode ser o dela.
    ASSERT_TRUE(marcarEnvio(banco_, job_, {{1, MarcaEnvio{}}}));
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 1, {.status = StatusLinha::duplicado, .registroId = "10", .estagio = EstagioLinha::gravacao}));
    // Two sends and a duplicate make row 1 uncertain, as in row 9 of the previous test. Row 2 is
    // pending with no sends, so it stays out.
    EXPECT_EQ(numeros(linhasIncertas(banco_, job_)), (V{1}));
}

// Os desfechos de um lote em instruções de conjunto deixam cada linha como a
// atualização de uma linha deixaria, em grupos maiores que uma instrução, sem
// tocar nas linhas de fora nem nas de outro job; as marcas de envio idem,
// com marcas diferentes no mesmo pedido e linhas que já saíram de "pendente".
TEST_F(Linhas, DesfechosEMarcasEmConjuntoComoUmaAUma) {
    // The twin job gets the same rows and the same changes, applied one row at a time, and serves
    // as the expected result.
    const std::int64_t outroJob = criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", 3}}).value();
    std::vector<LinhaPreparada> linhas;
    for (int i = 1; i <= 260; ++i) linhas.push_back({.linha = i});
    inserir(linhas);
    ASSERT_TRUE(inserirLinhasJob(banco_, outroJob, linhas));
    // Row 250 leaves pending in both jobs before the marks, although the request below still
    // includes it.
    ASSERT_TRUE(atualizarLinhaJob(banco_, job_, 250, {.status = StatusLinha::ok, .registroId = "já"}));
    ASSERT_TRUE(atualizarLinhaJob(banco_, outroJob, 250, {.status = StatusLinha::ok, .registroId = "já"}));

    std::vector<std::pair<std::int64_t, MarcaEnvio>> marcas;
    // One request mixes three marks: rows 1 to 120 carry 1, rows 121 to 240 carry 121, and rows
    // 241 to 255 have no batch number.
    for (std::int64_t n = 1; n <= 255; ++n)
        marcas.emplace_back(n, n <= 120   ? MarcaEnvio{1}
                               : n <= 240 ? MarcaEnvio{121}
                                          : MarcaEnvio{});
    ASSERT_TRUE(marcarEnvio(banco_, job_, marcas));
    for (const auto& [n, marca] : marcas) ASSERT_TRUE(marcarEnvio(banco_, outroJob, {{n, marca}}));

    // The outcomes differ in which fields are absent, so a set-based statement can't reuse one
    // row's values for another. The error text has quotes and SQL punctuation to check that it is
    // stored literally.
    const AtualizacaoLinha tipos[] = {
        {StatusLinha::ok, "10", std::nullopt, EstagioLinha::gravacao, true},
        {StatusLinha::duplicado, std::nullopt, std::nullopt, EstagioLinha::gravacao, true},
        {StatusLinha::erro, std::nullopt, "Erro no lote: ' \" ; --", EstagioLinha::gravacao, false},
        {StatusLinha::ok, std::nullopt, std::nullopt, std::nullopt, true},
    };
    std::vector<std::pair<std::int64_t, AtualizacaoLinha>> desfechos;
    // The types rotate, with row 1 taking the second and row 4 the first, so neighbouring rows
    // never share an outcome. Rows 231 to 260 get none and must keep what they had.
    for (std::int64_t n = 1; n <= 230; ++n) desfechos.emplace_back(n, tipos[n % 4]);
    ASSERT_TRUE(atualizarLinhasJob(banco_, job_, desfechos));
    for (const auto& [n, a] : desfechos) ASSERT_TRUE(atualizarLinhaJob(banco_, outroJob, n, a));

    // atualizado_em is left out because the two jobs were written at different clock readings. The
    // order by row lets both results be compared by position.
    const std::string colunas = "SELECT linha, chave_dedupe, payload_json, status, registro_id, tentativas, estagio, "
                                "erro, envios FROM job_linhas WHERE job_id = ? ORDER BY linha";
    auto conjunto = banco_.consultarSql(colunas, {job_});
    auto umaAUma = banco_.consultarSql(colunas, {outroJob});
    ASSERT_TRUE(conjunto && umaAUma);
    ASSERT_EQ(conjunto->size(), 260u);
    for (std::size_t i = 0; i < conjunto->size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ((*conjunto)[i], (*umaAUma)[i]);
    }
    EXPECT_EQ(linha(250)["envios"], 0);  // já não era pendente
    // Row 240 was marked but has no outcome, so its stage still shows the batch number given in
    // the mark.
    EXPECT_EQ(linha(240)["estagio"], "envio:lote:121");
    // The marks end at row 255, so this row shows that the request didn't spill over to the next
    // one.
    EXPECT_TRUE(linha(256)["estagio"].is_null());
}
