// O executor contra o transporte falso: cada desfecho de linha, tentativas,
// freio de 429, lotes e as políticas de parada.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "importacao/apoio_executor.hpp"

using namespace teste_executor;

namespace {

std::string json(const Json& j) { return j.dump(); }

// A missing header reads as an empty string, so a request sent without its key fails the prefix
// check instead of dereferencing an empty optional.
std::string cabecalho(const RequisicaoHttp& r, const char* nome) { return acharCabecalho(r.cabecalhos, nome).value_or(""); }

}  // namespace

// Decisões de uma linha cujo registro já existe (ou não), sem tocar no lote.
TEST(Executor, DecisaoSobreRegistroExistente) {
    // `existe` decides whether the row's key is seeded into `existentes`; `campos` restricts what
    // an update may write, with nullopt leaving the restriction unset. The last four fields are
    // the expected outcome, including how many requests reached the transport.
    struct Caso {
        const char* nome;
        ModoImportacao modo;
        AoDuplicar aoDuplicar;
        bool existe;
        std::optional<std::vector<std::string>> campos;
        const char* status;
        std::optional<std::string> erro;
        std::size_t requisicoes;
        std::int64_t tentativas;
    };
    // Skipped rows (duplicado, ignorado) finish with no request and zero attempts. The update-only
    // row without a match also sends nothing, yet counts one attempt because it ends in error. The
    // last two cases send one request, although the record is already known.
    const std::vector<Caso> casos{
        {"criar+ignorar", ModoImportacao::criar, AoDuplicar::ignorar, true, std::nullopt, "duplicado", std::nullopt, 0, 0},
        {"upsert sem campo autorizado preenchido", ModoImportacao::upsert, AoDuplicar::ignorar, true,
         std::vector<std::string>{"telefone"}, "ignorado",
         "Nada a atualizar: nenhum campo autorizado veio preenchido", 0, 0},
        {"somente atualizar sem existente", ModoImportacao::atualizar, AoDuplicar::ignorar, false, std::nullopt,
         "erro", "Nenhum registro existente corresponde a esta linha (modo somente atualizar)", 0, 1},
        {"upsert atualiza", ModoImportacao::upsert, AoDuplicar::ignorar, true, std::nullopt, "ok", std::nullopt, 1, 1},
        {"criar mesmo assim", ModoImportacao::criar, AoDuplicar::criarAssimMesmo, true, std::nullopt, "ok",
         std::nullopt, 1, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c(linhasFormandos(1));
        auto cfg = c.config();
        cfg.modo = caso.modo;
        cfg.aoDuplicar = caso.aoDuplicar;
        cfg.camposAtualizaveis = caso.campos;
        if (caso.existe) cfg.existentes[chaveDe(0)] = "77";
        // The reply is queued even for cases that must not send; a wrong request would then
        // succeed quietly, and the check on `enviadas` is what exposes it.
        c.transporte->responder(201, R"({"id": 90})");
        ExecutorImportacao ex(c.banco, c.cliente, cfg);
        ex.executar();
        auto l = c.linha(2);
        EXPECT_EQ(l["status"], caso.status);
        // A NULL column arrives as JSON null, and calling `get<std::string>` on it would throw, so
        // it is mapped to nullopt before the comparison.
        EXPECT_EQ(l["erro"].is_null() ? std::optional<std::string>() : std::optional<std::string>(l["erro"].get<std::string>()),
                  caso.erro);
        EXPECT_EQ(l["tentativas"], caso.tentativas);
        EXPECT_EQ(c.transporte->enviadas.size(), caso.requisicoes);
        // A row that was not sent still has to point at the record it matched, which is why the
        // seeded id 77 is expected even though no server reply supplied it.
        if (caso.existe && std::string(caso.status) != "ok") {
            EXPECT_EQ(l["registro_id"], "77");
        }
    }
}

TEST(Executor, AtualizacaoUsaIdCodificadoERecusaIdVazio) {
    // The slash and the space must be escaped, or "a/b c" would add a path segment; the expected
    // ending is `a%2Fb%20c`. With an empty id there is no record to address, so the row must fail
    // before any request is made.
    for (const std::string id : {"a/b c", ""}) {
        Cenario c(linhasFormandos(1), "upsert");
        auto cfg = c.config();
        cfg.modo = ModoImportacao::upsert;
        cfg.existentes[chaveDe(0)] = id;
        ExecutorImportacao ex(c.banco, c.cliente, cfg);
        ex.executar();
        if (id.empty()) {
            EXPECT_TRUE(c.transporte->enviadas.empty());
            EXPECT_EQ(c.linha(2)["status"], "erro");
        } else {
            ASSERT_EQ(c.transporte->enviadas.size(), 1u);
            EXPECT_EQ(c.transporte->enviadas[0].metodo, "PUT");
            EXPECT_TRUE(c.transporte->enviadas[0].url.ends_with("/formandos/a%2Fb%20c"))
                << c.transporte->enviadas[0].url;
            EXPECT_EQ(c.linha(2)["status"], "ok");
            EXPECT_EQ(c.linha(2)["estagio"], "atualizacao");  // o rollback não apaga
        }
    }
}

TEST(Executor, TransitorioTresTentativasComEsperasDe800E1600) {
    Cenario c(linhasFormandos(1));
    c.transporte->responder(503, "");
    c.transporte->responder(503, "");
    c.transporte->responder(201, R"({"id": 5})");
    std::vector<std::int64_t> esperas;
    // The clock is left empty and the wait function is replaced by a recorder, so the retry delays
    // are captured without sleeping. The first 503 leads to 800 ms, the second to 1600 ms, and the
    // third try succeeds, so no third delay appears.
    ExecutorImportacao ex(c.banco, c.cliente, c.config(), {}, {{}, [&](std::int64_t ms) { esperas.push_back(ms); }});
    ex.executar();
    EXPECT_EQ(esperas, (std::vector<std::int64_t>{800, 1600}));
    ASSERT_EQ(c.transporte->enviadas.size(), 3u);
    // A mesma chave em todas as tentativas.
    const auto chave = cabecalho(c.transporte->enviadas[0], "X-Import-Key");
    // After the fixed prefix come the job id and the line number, 2 for the first row. The rest
    // depends on the request content, so it is compared between tries rather than spelled out.
    EXPECT_TRUE(chave.starts_with("abcdef0123456789:" + std::to_string(c.jobId) + ":2:")) << chave;
    EXPECT_EQ(cabecalho(c.transporte->enviadas[2], "X-Import-Key"), chave);
    auto l = c.linha(2);
    EXPECT_EQ(l["status"], "ok");
    EXPECT_EQ(l["registro_id"], "5");
    // Three requests count as one attempt: the column counts passes over the row, not the retries
    // made inside a pass.
    EXPECT_EQ(l["tentativas"], 1);
}

TEST(Executor, Tres429DeixamALinhaPendenteEPararNoPrimeiroPausa) {
    Cenario c(linhasFormandos(1));
    for (int i = 0; i < 3; ++i) c.transporte->responder(429, "{}", {{"Retry-After", "2"}});
    auto cfg = c.config();
    // A row that exhausts its tries on 429 is not recorded as an error and stays pending, but it
    // still triggers the stop-at-first-error policy, so the run ends paused rather than finished.
    cfg.politicaErro = PoliticaErro::pararPrimeiro;
    std::vector<std::int64_t> esperas;
    std::int64_t relogio = 0;
    // Relógio falso: cada espera o avança, então nenhum teste dorme 6 s.
    TempoExecutor tempo{[&] { return relogio; }, [&](std::int64_t ms) {
                            esperas.push_back(ms);
                            relogio += ms;
                        }};
    ExecutorImportacao ex(c.banco, c.cliente, cfg, {}, tempo);
    auto resumo = ex.executar();
    EXPECT_EQ(resumo.pendente, 1);
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::pausado);
    auto log = c.log();
    // Three notices but two waits: every 429 logs the delay, while the third one also ends the
    // tries, so nothing is left to wait for. With Retry-After at 2, the recorded waits are 2000
    // and 2000 ms.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Limite de requisições atingido: aguardando 2s"), 3);
    EXPECT_NE(std::find(log.begin(), log.end(), "Execução interrompida no primeiro erro"), log.end());
    // Nenhuma requisição saiu antes do Retry-After.
    EXPECT_EQ(esperas, (std::vector<std::int64_t>{2000, 2000}));
    // Numa execução seguinte a linha vai de novo, com a mesma chave.
    c.transporte->responder(201, R"({"id": 1})");
    // A new executor on the same database picks the row up from its stored state. Its request is
    // the fourth overall, index 3, and must repeat the key of index 0 so the server can recognise
    // it as the same operation.
    ExecutorImportacao de_novo(c.banco, c.cliente, c.config(), {}, tempo);
    EXPECT_EQ(de_novo.executar().ok, 1);
    EXPECT_EQ(cabecalho(c.transporte->enviadas[3], "X-Import-Key"), cabecalho(c.transporte->enviadas[0], "X-Import-Key"));
}

TEST(Executor, PararAposNGravaTodosOsErrosDoBloco) {
    Cenario c(linhasFormandos(100));
    // Two of every five replies are refusals: 75 replies make 15 groups, hence 30 errors and 45
    // successes. The other 25 of the 100 rows lie outside the first block and stay pending.
    for (int i = 0; i < 75; ++i)
        if (i % 5 < 2) c.transporte->responder(422, R"({"message": "CPF inválido"})");
        else c.transporte->responder(201, R"({"id": 1})");
    auto cfg = c.config();
    cfg.politicaErro = PoliticaErro::pararAposN;
    // The limit of 10 is passed in the middle of the block, but the policy takes effect once the
    // block is done, so the log reports 30 errors and none of the replies already obtained is
    // lost.
    cfg.limiteErros = 10;
    cfg.paralelismo = 3;  // bloco de 75
    // Com 3 trabalhadores a ordem das respostas não segue a das linhas; conta só o total.
    ExecutorImportacao ex(c.banco, c.cliente, cfg);
    auto resumo = ex.executar();
    EXPECT_EQ(resumo.erro, 30);
    EXPECT_EQ(resumo.ok, 45);
    EXPECT_EQ(resumo.pendente, 25);
    EXPECT_EQ(c.job()["status"], "pausado");
    auto log = c.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Execução interrompida após 30 erros"), log.end());
}

TEST(Executor, CancelarDuranteOFreioNaoIniciaOutraRequisicao) {
    Cenario c(linhasFormandos(5));
    c.transporte->responder(429, "{}", {{"Retry-After", "30"}});
    ExecutorImportacao ex(c.banco, c.cliente, c.config());
    // Declared after `ex`, so it is destroyed, and therefore joined, before the executor it refers
    // to. The 200 ms give the 429 time to arrive, so the cancellation lands while the run is held
    // by the 30 s brake.
    std::jthread cancelar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ex.solicitarCancelamento();
    });
    auto inicio = std::chrono::steady_clock::now();
    auto resumo = ex.executar();
    // This runs on the real clock: finishing under 5 s shows that the cancellation cut the 30 s
    // wait short. The row that received the 429 goes back to pending with the other four, hence 5.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_EQ(c.transporte->enviadas.size(), 1u);
    EXPECT_EQ(resumo.pendente, 5);
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::cancelado);
    EXPECT_EQ(c.job()["status"], "cancelado");
    EXPECT_TRUE(c.job()["finalizado_em"].is_string());
}

// O freio segue o Retry-After em segundos ou como data HTTP; um pedido acima
// de 10 minutos (um dia, um ano) fica em 10 minutos, com um aviso.
TEST(Executor, FreioPeloRetryAfterLimitadoA10Minutos) {
    // Builds an HTTP date `s` seconds ahead, in GMT as the format requires. It uses the system
    // clock, not the fake one below, because a date can only be turned into a delay against real
    // time.
    const auto daqui = [](std::int64_t s) {
        std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + s;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return std::string(buf);
    };
    struct Caso {
        std::string retryAfter;
        std::int64_t esperaMinMs, esperaMaxMs;
        bool avisoDeLimite;
    };
    // Seconds give an exact wait, 3 to 3000 ms. Dates have whole-second resolution: at 12.9 s, a
    // date 30 s ahead is written as 42 s and leaves 29.1 s, hence the 29000 to 31000 range. One
    // day is 86,400,000 ms, far over the ceiling, so both forms must yield exactly the ceiling
    // plus a warning.
    const Caso casos[] = {{"3", 3000, 3000, false},
                          {daqui(30), 29000, 31000, false},
                          {"86400", kEsperaMaximaFreioMs, kEsperaMaximaFreioMs, true},
                          {daqui(86400), kEsperaMaximaFreioMs, kEsperaMaximaFreioMs, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.retryAfter);
        Cenario c(linhasFormandos(1));
        c.transporte->responder(429, "{}", {{"Retry-After", caso.retryAfter}});
        c.transporte->responder(201, R"({"id": 1})");
        std::vector<std::int64_t> esperas;
        std::vector<std::string> avisos;
        std::int64_t relogio = 0;
        // The first function reads the time in milliseconds and the second performs the wait. The
        // wait has to advance `relogio`, otherwise the brake's deadline would never be reached on
        // this clock.
        TempoExecutor tempo{[&] { return relogio; }, [&](std::int64_t ms) {
                                esperas.push_back(ms);
                                relogio += ms;
                            }};
        CallbacksExecutor cb;
        cb.onAviso = [&](const std::string& m) { avisos.push_back(m); };
        ExecutorImportacao ex(c.banco, c.cliente, c.config(), cb, tempo);
        EXPECT_EQ(ex.executar().ok, 1);
        // A single entry means the whole brake is requested in one call to the wait function, so
        // `esperas[0]` is the full delay and can be compared with the limits.
        ASSERT_EQ(esperas.size(), 1u);
        EXPECT_GE(esperas[0], caso.esperaMinMs);
        EXPECT_LE(esperas[0], caso.esperaMaxMs);
        EXPECT_EQ(avisos.size(), caso.avisoDeLimite ? 1u : 0u);
        // The shortened wait is reported twice with the same text: through the `onAviso` callback
        // and in the job's log, where it remains after the run.
        if (caso.avisoDeLimite) {
            EXPECT_NE(avisos[0].find("a espera foi limitada a 10 minutos"), std::string::npos) << avisos[0];
            auto log = c.log();
            EXPECT_NE(std::find(log.begin(), log.end(), avisos[0]), log.end());
        }
    }
}

// Pausar (o primeiro Ctrl-C) durante a espera do freio não espera o freio
// passar: nenhuma requisição nova sai e as linhas ficam pendentes.
TEST(Executor, PausarDuranteOFreioTerminaLogo) {
    Cenario c(linhasFormandos(5));
    c.transporte->responder(429, "{}", {{"Retry-After", "86400"}});
    ExecutorImportacao ex(c.banco, c.cliente, c.config());
    // Same arrangement as in the cancellation test: joined before `ex` is destroyed, and delayed
    // so the pause arrives while the brake holds the run. Even reduced to the ceiling, that brake
    // would far exceed the 30 s allowed below.
    std::jthread pausar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ex.solicitarPausa();
    });
    auto inicio = std::chrono::steady_clock::now();
    auto resumo = ex.executar();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
    EXPECT_EQ(c.transporte->enviadas.size(), 1u);
    EXPECT_EQ(resumo.pendente, 5);
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::pausado);
    EXPECT_EQ(c.job()["status"], "pausado");
}

TEST(Executor, LoteDesligadoUsaARotaDeLoteComAChaveDaPropriaLinha) {
    Cenario c(linhasFormandos(2));
    auto cfg = c.config(true);
    // A batch size of 1 does not switch to the single-record route: each row still goes to
    // `/lote`, in a batch of its own.
    cfg.tamanhoLote = 1;
    c.transporte->responder(200, R"({"ids": [10]})");
    c.transporte->responder(200, R"({"ids": [11]})");
    ExecutorImportacao ex(c.banco, c.cliente, cfg);
    ex.executar();
    ASSERT_EQ(c.transporte->enviadas.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& r = c.transporte->enviadas[i];
        EXPECT_TRUE(r.url.ends_with("/formandos/lote")) << r.url;
        EXPECT_TRUE(cabecalho(r, "X-Import-Key").starts_with(fmt::format("abcdef0123456789:{}:lote:{}:", c.jobId, i + 2)));
    }
    EXPECT_EQ(c.linha(3)["registro_id"], "11");
}

TEST(Executor, ResultadoDoLote) {
    struct Caso {
        const char* nome;
        const char* resposta;
        std::vector<std::pair<std::string, Json>> linhas;  // status, registro_id
    };
    // With `ids`, position decides: [7] covers the first row, and the rest are ok without an id
    // because the batch was accepted. With `resultados`, `indice` wins over position, so the entry
    // with index 2 gives id 32 to the third row. Without `indice`, position is used; an entry
    // lacking `ok` counts as success, and `ok: false` is an error even with no message.
    const std::vector<Caso> casos{
        {"ids mais curtos que a fatia", R"({"ids": [7]})", {{"ok", "7"}, {"ok", nullptr}, {"ok", nullptr}}},
        {"resultados com indice fora de ordem",
         R"({"resultados": [{"indice": 2, "id": 32}, {"indice": 0, "id": 30}, {"indice": 1, "ok": false, "erro": "ruim"}]})",
         {{"ok", "30"}, {"erro", nullptr}, {"ok", "32"}}},
        {"resultados por posição e duplicado", R"({"resultados": [{"id": 1}, {"id": 2, "duplicado": true}, {"ok": false}]})",
         {{"ok", "1"}, {"duplicado", "2"}, {"erro", nullptr}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c(linhasFormandos(3));
        auto cfg = c.config(true);
        cfg.tamanhoLote = 10;
        c.transporte->responder(200, caso.resposta);
        ExecutorImportacao ex(c.banco, c.cliente, cfg);
        ex.executar();
        for (std::size_t i = 0; i < caso.linhas.size(); ++i) {
            auto l = c.linha(static_cast<std::int64_t>(i) + 2);
            EXPECT_EQ(l["status"], caso.linhas[i].first) << i;
            EXPECT_EQ(l["registro_id"], caso.linhas[i].second) << i;
        }
    }
}

TEST(Executor, LoteConsultaExistentesEAtualizaForaDoLote) {
    Cenario c(linhasFormandos(3));
    auto cfg = c.config(true);
    cfg.tamanhoLote = 10;
    cfg.aoDuplicar = AoDuplicar::atualizar;
    cfg.existentes[chaveDe(1)] = "50";
    c.transporte->responder(200, R"({"id": 50})");       // PUT da linha 3
    c.transporte->responder(200, R"({"ids": [60, 61]})");  // lote das linhas 2 e 4
    ExecutorImportacao ex(c.banco, c.cliente, cfg);
    ex.executar();
    ASSERT_EQ(c.transporte->enviadas.size(), 2u);
    EXPECT_EQ(c.transporte->enviadas[0].metodo, "PUT");
    EXPECT_EQ(Json::parse(*c.transporte->enviadas[1].corpo)["registros"].size(), 2u);
    EXPECT_EQ(c.linha(2)["registro_id"], "60");
    EXPECT_EQ(c.linha(3)["registro_id"], "50");
    EXPECT_EQ(c.linha(4)["registro_id"], "61");
}

TEST(Executor, LoteRecusadoVaiLinhaALinha) {
    Cenario c(linhasFormandos(2));
    auto cfg = c.config(true);
    cfg.tamanhoLote = 10;
    c.transporte->responder(400, R"({"message": "formato"})");
    c.transporte->responder(201, R"({"id": 1})");
    c.transporte->responder(409, R"({"message": "CPF já existe", "id": 8})");
    ExecutorImportacao ex(c.banco, c.cliente, cfg);
    ex.executar();
    auto log = c.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Lote de 2 recusado (formato); reprocessando individualmente"), log.end());
    EXPECT_EQ(c.linha(2)["status"], "ok");
    EXPECT_EQ(c.linha(3)["status"], "duplicado");
    EXPECT_EQ(c.linha(3)["registro_id"], "8");
}

// Um lote sem resposta três vezes pode ter sido gravado: as linhas não vão uma
// a uma (com outras chaves, cada registro seria criado de novo); ficam
// pendentes e voltam no mesmo lote, com a mesma chave, que o servidor repete,
// antes de a execução terminar (uma queda curta não pausa a importação).
TEST(Executor, LoteSemRespostaFicaPendenteEVoltaComAMesmaChave) {
    Cenario c(linhasFormandos(2));
    auto cfg = c.config(true);
    cfg.tamanhoLote = 10;
    // Three 503 replies use up the tries of one send. The fourth reply is for the return of the
    // batch, which happens inside the same `executar()`, hence four requests and a finished state.
    for (int i = 0; i < 3; ++i) c.transporte->responder(503, R"({"message": "indisponível"})");
    c.transporte->responder(200, R"({"resultados": [{"indice": 0, "id": 7}, {"indice": 1, "id": 8}]})");
    TempoExecutor semEspera{{}, [](std::int64_t) {}};
    ExecutorImportacao ex(c.banco, c.cliente, cfg, {}, semEspera);
    auto resumo = ex.executar();
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::concluido);
    EXPECT_EQ(resumo.ok, 2);
    ASSERT_EQ(c.transporte->enviadas.size(), 4u);
    const auto chave = acharCabecalho(c.transporte->enviadas.front().cabecalhos, "X-Import-Key");
    EXPECT_EQ(acharCabecalho(c.transporte->enviadas.back().cabecalhos, "X-Import-Key"), chave);
    EXPECT_EQ(c.linha(3)["registro_id"], "8");
    auto log = c.log();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& m) { return m.starts_with("Lote de 2 sem resposta do servidor"); }),
              log.end());
}

TEST(Executor, ChaveSegueOConteudo) {
    Cenario c(linhasFormandos(1));
    ExecutorImportacao ex(c.banco, c.cliente, c.config());
    // The arguments are the line, whether it is a batch, the method, the path and the body. The
    // same input must give the same key for a resend to be recognised, while changed content must
    // give another, or a corrected row would pass for the old one.
    const std::string a = ex.chaveIdempotencia(2, false, "POST", "/x", json(formando(0)));
    EXPECT_EQ(a, ex.chaveIdempotencia(2, false, "POST", "/x", json(formando(0))));
    EXPECT_NE(a, ex.chaveIdempotencia(2, false, "POST", "/x", json(formando(1))));
    EXPECT_NE(ex.chaveIdempotencia(2, true, "POST", "/x/lote", "{}"), ex.chaveIdempotencia(2, true, "POST", "/x/lote", "[]"));
}

TEST(Executor, ExtrairId) {
    EXPECT_EQ(ExecutorImportacao::extrairId(Json{{"id", 3}}), "3");
    // A null `id` does not end the search: the next accepted spelling is tried. Numeric ids are
    // returned as text, an id nested in `dados` is found too, and a reply with no id gives
    // nullopt.
    EXPECT_EQ(ExecutorImportacao::extrairId(Json{{"id", nullptr}, {"Id", "x"}}), "x");
    EXPECT_EQ(ExecutorImportacao::extrairId(Json{{"dados", {{"id", 4}}}}), "4");
    EXPECT_EQ(ExecutorImportacao::extrairId(Json{{"insertId", 5}}), "5");
    EXPECT_EQ(ExecutorImportacao::extrairId(Json{{"registro_id", "6"}}), "6");
    EXPECT_EQ(ExecutorImportacao::extrairId(Json::array()), std::nullopt);
}

TEST(Executor, ProgressoSemNaNComTempoZero) {
    ResumoJob r;
    r.pendente = 10;
    // No rows done in zero time would be 0/0; the rate must be 0 and the estimate absent. In the
    // second call, 5 rows in 2000 ms give 2.5 per second, so the 10 pending rows need 4 s, or 4000
    // ms.
    auto p = calcularProgresso(r, 0, 0);
    EXPECT_EQ(p.linhasPorSegundo, 0);
    EXPECT_FALSE(p.estimativaMs);
    p = calcularProgresso(r, 5, 2000);
    EXPECT_EQ(p.linhasPorSegundo, 2.5);
    EXPECT_EQ(p.estimativaMs, 4000);
}

TEST(Executor, FalhaQueSeRepeteNaoGiraParaSempre) {
    Cenario c(linhasFormandos(3));
    // A gravação do desfecho da linha 3 sempre falha.
    ASSERT_TRUE(c.banco.executarSql("CREATE TEMP TRIGGER falha_linha BEFORE UPDATE ON job_linhas "
                                    "WHEN NEW.linha = 3 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    ASSERT_TRUE(c.banco.executarSql("UPDATE job_linhas SET payload_json = '{ruim' WHERE linha = 4"));
    for (int i = 0; i < 10; ++i) c.transporte->responder(201, R"({"id": 1})");
    ExecutorImportacao ex(c.banco, c.cliente, c.config());
    auto resumo = ex.executar();
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::pausado);
    EXPECT_EQ(resumo.pendente, 1);
    EXPECT_EQ(c.linha(4)["status"], "erro");  // payload ilegível: a falha fica na linha
    auto log = c.log();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& m) { return m.find("disco cheio") != std::string::npos; }),
              log.end());
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& m) { return m.starts_with("Execução pausada: nenhuma linha"); }),
              log.end());
}

TEST(Executor, ProgressoMantidoEmMemoria) {
    Cenario c(linhasFormandos(60));
    std::vector<ProgressoExecucao> relatos;
    // The first callback collects progress reports and the warning callback is left empty. Replies
    // can be queued after construction because nothing is sent until `executar()`.
    ExecutorImportacao ex(c.banco, c.cliente, c.config(), {[&](const ProgressoExecucao& p) { relatos.push_back(p); }, {}});
    for (int i = 0; i < 60; ++i) c.transporte->responder(201, fmt::format(R"({{"id": {}}})", i));
    auto resumo = ex.executar();
    EXPECT_EQ(resumo.ok, 60);
    ASSERT_FALSE(relatos.empty());
    EXPECT_EQ(relatos.back().resumo.ok, 60);
    EXPECT_EQ(relatos.back().resumo.pendente, 0);
    // Every report must account for all 60 rows: a row leaves pending at the same moment it enters
    // ok, so no report may count it twice or miss it.
    for (const auto& p : relatos) EXPECT_EQ(p.resumo.ok + p.resumo.pendente, 60);
}
