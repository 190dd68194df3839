// Linhas por segundo do executor de importação contra o servidor local (lotes
// de 100 com paralelismo 3; linha a linha com paralelismo 3 e 8), ao lado do
// wrk mandando o mesmo fluxo de requisições ao mesmo servidor na mesma
// rodada (meta: razão executor/wrk de 0,9 ou mais). E quanto demora a
// primeira requisição de um job de 1.000.000 de linhas já 99% enviado.
// O servidor vem de ROZIDUREVO_SERVIDOR ou de ../src/rozidurevo-servidor.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>

#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/executor.hpp"

#include "servidor_local_bench.hpp"

namespace {

// Compares the import executor with wrk on one local server, and times the first request of a
// resumed job against an in-memory transport. The environment is built once, logs in, and lends
// its server and token to both load generators, and its client and database to the executor. Each
// generator run takes a new number from a shared counter, so its records do not collide with those
// of earlier runs. The resume benchmark uses its own database and does not touch this environment.
struct Ambiente {
    teste::ServidorLocal servidor;
    ClienteApi cliente;
    CofreEmMemoria cofre;
    std::string token;
    std::filesystem::path pasta;
    std::unique_ptr<Banco> banco;
    // The server is declared first, so its address and port exist when the client is initialised,
    // and it is destroyed last, after the database that lives in its folder. The token is copied
    // into the struct because the session provider ends with this constructor.
    Ambiente()
        : cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                  EscopoHttp({{"http", "127.0.0.1", servidor.porta()}})) {
        ProvedorSessao provedor(cliente, cofre);
        provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
        token = provedor.sessao()->token;
        pasta = servidor.pasta() / "local";
        banco = std::make_unique<Banco>(pasta / "rozidurevo.db");
    }
};

Ambiente& ambiente() {
    static Ambiente a;
    return a;
}

// Incremented before use by both generators: the first executor run writes ids starting with e1-,
// and the wrk run after it uses w2-.
std::atomic<int> rodada{0};

Json formando(const std::string& id) {
    return Json{{"codigo_turma_id", 1}, {"nome_completo", "Formando " + id}, {"email_pessoal", id + "@exemplo.test"},
                {"cpf", id}};
}

// Linhas por segundo do executor num job novo de `n` linhas.
double taxaExecutor(int paralelismo, int porLote, int n) {
    auto& a = ambiente();
    const std::string prefixo = "e" + std::to_string(++rodada) + "-";
    auto jobId = *criarJob(*a.banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"status", "pronto"}});
    std::vector<LinhaPreparada> linhas;
    for (int i = 0; i < n; ++i) {
        LinhaPreparada l;
        l.linha = i + 2;
        l.payload = formando(prefixo + std::to_string(i));
        linhas.push_back(std::move(l));
    }
    (void)inserirLinhasJob(*a.banco, jobId, linhas);
    ConfigExecutor cfg;
    cfg.destino = *acharDestino(catalogoEmbutido(), "formandos");
    // Without the batch endpoint the executor has no batch route to choose, which matches the Lua
    // script's single-record route when porLote is 1. cfg.destino is a copy, so the catalogue
    // keeps its endpoint.
    if (porLote == 1) cfg.destino.endpoints.lote.reset();
    cfg.jobId = jobId;
    cfg.paralelismo = paralelismo;
    cfg.tamanhoLote = porLote;
    cfg.hashArquivo = "bench";
    ExecutorImportacao ex(*a.banco, a.cliente, cfg);
    // Job creation, row insertion and executor setup are finished by now, so only executar() is
    // timed.
    auto inicio = std::chrono::steady_clock::now();
    auto resumo = ex.executar();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (resumo.ok != n) std::fprintf(stderr, "executor: %lld de %d linhas ok\n", static_cast<long long>(resumo.ok), n);
    return static_cast<double>(resumo.ok) / s;
}

// Linhas por segundo do wrk com o mesmo fluxo (mesmos corpos, mesma concorrência).
double taxaWrk(int conexoes, int porLote, std::string& erro) {
    auto& a = ambiente();
    auto script = a.servidor.pasta() / "carga.lua";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // wrk reads it. setup gives each thread its own id and init resets its seq, which keeps
    // records distinct across threads. In run 2, thread 0 builds w2-0-1 first; with batches of 100
    // its second body starts at w2-0-101 but carries import key w2:0:2, since seqChave counts
    // requests rather than records.
    std::ofstream(script) << "local n = 0\n"
                          << "local rodada = " << ++rodada << "\n"
                          << "local porLote = " << porLote << "\n"
                          << "setup = function(t) t:set('id', n) n = n + 1 end\n"
                          << "init = function() seq = 0 end\n"
                          << "local function formando()\n"
                          << "  seq = seq + 1\n"
                          << "  local k = string.format('w%d-%d-%d', rodada, id, seq)\n"
                          << "  return '{\"codigo_turma_id\":1,\"cpf\":\"' .. k .. '\",\"email_pessoal\":\"' .. k .. "
                             "'@exemplo.test\",\"nome_completo\":\"Formando ' .. k .. '\"}'\n"
                          << "end\n"
                          << "request = function()\n"
                          << "  local corpo\n"
                          << "  if porLote > 1 then\n"
                          << "    local r = {}\n"
                          << "    for i = 1, porLote do r[i] = formando() end\n"
                          << "    corpo = '{\"registros\":[' .. table.concat(r, ',') .. ']}'\n"
                          << "  else corpo = formando() end\n"
                          << "  local rota = porLote > 1 and '/api/admin/rozidurevo/formandos/lote' or "
                             "'/api/admin/rozidurevo/formandos'\n"
                          << "  seqChave = (seqChave or 0) + 1\n"
                          << "  return wrk.format('POST', rota, {['Content-Type']='application/json',"
                             "['Accept']='application/json',['Authorization']='Bearer "
                          << a.token
                          << "',['X-Tenant-Id']='1',['X-Client-App']='rozidurevo',"
                             "['X-Import-Key']=string.format('w%d:%d:%d', rodada, id, seqChave)}, corpo)\n"
                          << "end\n";
    // Equal -t and -c values give each wrk thread one connection, so the number of requests in
    // flight matches the executor's parallelism.
    auto [codigo, saida] =
        teste::rodar({"/usr/bin/wrk", "-t", std::to_string(conexoes), "-c", std::to_string(conexoes), "-d", "3s", "-s",
                      script.string(), a.servidor.url()},
                     {}, {}, std::chrono::seconds(60));
    std::smatch m;
    if (codigo != 0 || !std::regex_search(saida, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        erro = "wrk falhou: " + saida;
        return 0;
    }
    // wrk still exits normally when responses fail, so its Non-2xx line has to be looked for. The
    // rate is returned anyway, but the filled erro makes the caller skip the result.
    if (saida.find("Non-2xx") != std::string::npos) erro = "wrk recebeu respostas de erro: " + saida;
    // wrk reports requests, so 150 requests/s in batches of 100 become 15000 rows/s.
    return std::stod(m[1]) * porLote;
}

void ExecutorContraWrk(benchmark::State& state) {
    if (!std::filesystem::exists("/usr/bin/wrk")) {
        state.SkipWithError("wrk não instalado (apt-get install wrk)");
        return;
    }
    const int paralelismo = static_cast<int>(state.range(0));
    const int porLote = static_cast<int>(state.range(1));
    const int linhas = porLote > 1 ? 30000 : 3000;
    double executor = 0, wrk = 0;
    std::string erro;
    for (auto _ : state) {
        executor = taxaExecutor(paralelismo, porLote, linhas);
        wrk = taxaWrk(paralelismo, porLote, erro);
    }
    if (!erro.empty()) {
        state.SkipWithError(erro.c_str());
        return;
    }
    state.counters["linhas_s_executor"] = executor;
    state.counters["linhas_s_wrk"] = wrk;
    state.counters["razao"] = wrk > 0 ? executor / wrk : 0;
}

// Milissegundos até a primeira requisição de um job de 1.000.000 de linhas
// com 990.000 já enviadas (transporte falso: mede só o executor e o banco).
void PrimeiroBlocoDaRetomada(benchmark::State& state) {
    std::filesystem::path pasta = std::filesystem::temp_directory_path() / "rozidurevo-bench-retomada";
    std::filesystem::remove_all(pasta);
    Banco banco(pasta / "rozidurevo.db");
    auto jobId = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"status", "pausado"}});
    constexpr int total = 1000000, feitas = 990000;
    for (int inicio = 0; inicio < total; inicio += 100000) {
        std::vector<LinhaPreparada> linhas;
        for (int i = inicio; i < inicio + 100000; ++i) {
            LinhaPreparada l;
            l.linha = i + 2;
            l.payload = Json{{"cpf", std::to_string(i)}};
            if (i < feitas) l.status = StatusLinha::ok;
            linhas.push_back(std::move(l));
        }
        (void)inserirLinhasJob(banco, jobId, linhas);
    }
    double ms = 0;
    for (auto _ : state) {
        ConfigExecutor cfg;
        cfg.destino = *acharDestino(catalogoEmbutido(), "formandos");
        cfg.jobId = jobId;
        cfg.tamanhoLote = 100;
        cfg.hashArquivo = "bench";
        std::atomic<std::int64_t> primeira{0};
        // Answers in memory instead of using the network. Both pointers must be set before
        // executar(); ex is filled in last because the executor needs the client, which needs this
        // object.
        struct Observador : TransporteHttp {
            std::atomic<std::int64_t>* quando = nullptr;
            ExecutorImportacao* ex = nullptr;
            RespostaHttp enviar(const RequisicaoHttp&, std::stop_token) override {
                std::int64_t zero = 0;
                // Stores the time only while the value is still 0, so later or concurrent sends
                // leave the first one in place. The expected value is a local because a failed
                // exchange overwrites it.
                quando->compare_exchange_strong(zero, std::chrono::steady_clock::now().time_since_epoch().count());
                // Asking for a pause inside the first send keeps the run from working through all
                // 10000 remaining rows.
                ex->solicitarPausa();
                return {200, {}, "{}", {}};
            }
        };
        auto obs = std::make_shared<Observador>();
        obs->quando = &primeira;
        ClienteApi clienteObs(obs, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
        ExecutorImportacao exObs(banco, clienteObs, cfg);
        obs->ex = &exObs;
        const auto inicio = std::chrono::steady_clock::now().time_since_epoch().count();
        exObs.executar();
        // Both values are steady_clock ticks; with nanosecond ticks, 5000000 of them make 5 ms.
        ms = static_cast<double>(primeira.load() - inicio) / 1e6;
        // Devolve as linhas do primeiro bloco a "pendente" para a próxima rodada.
        (void)banco.executarSql("UPDATE job_linhas SET status = 'pendente' WHERE job_id = ? AND linha >= ?",
                                {jobId, feitas + 2});
    }
    // ms is overwritten on each pass, so this reports the last of the three iterations.
    state.counters["ms_ate_primeira_requisicao"] = ms;
    std::filesystem::remove_all(pasta);
}

}  // namespace

BENCHMARK(ExecutorContraWrk)
    ->ArgNames({"paralelismo", "lote"})
    ->Args({3, 100})
    ->Args({3, 1})
    ->Args({8, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(PrimeiroBlocoDaRetomada)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
