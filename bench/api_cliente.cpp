// Requisições por segundo pelo chamarApi contra o servidor local, com 1, 3 e
// 8 threads, para criações pequenas e para lotes de 100 registros, ao lado do
// wrk mandando as mesmas requisições com a mesma concorrência. A razão
// cliente/wrk mede o custo do próprio cliente (meta: 0,7 ou mais).
// O servidor vem de ROZIDUREVO_SERVIDOR ou de ../src/rozidurevo-servidor ao
// lado deste binário.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"

#include "servidor_local_bench.hpp"

namespace {

// Shared by both sides of the comparison: taxaCliente takes it as its deadline and taxaWrk passes
// the same count to wrk as "-d 3s", so changing it here keeps the two runs equally long.
constexpr auto duracao = std::chrono::seconds(3);

// Members are built in declaration order, so servidor must stay first: cliente asks it for the URL
// and the port. The token is kept as a string of its own because the wrk script has to write the
// Authorization header itself.
struct Ambiente {
    teste::ServidorLocal servidor;
    ClienteApi cliente;
    CofreEmMemoria cofre;
    std::string token;
    Ambiente()
        : cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                  EscopoHttp({{"http", "127.0.0.1", servidor.porta()}})) {
        ProvedorSessao provedor(cliente, cofre);
        provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
        token = provedor.sessao()->token;
    }
};

Ambiente& ambiente() {
    // Built on the first call, so one server and one login serve all the thread and batch
    // combinations. ClienteContraWrk returns before reaching this when wrk is absent.
    static Ambiente a;
    return a;
}

// Cada fase usa um prefixo próprio: nenhum registro repete chave natural.
std::atomic<int> rodada{0};
// Shared by all threads and not reset between phases, so a number handed out once does not come
// back during the run.
std::atomic<long long> sequencia{0};

Json formando(const std::string& prefixo, long long n) {
    std::string id = prefixo + std::to_string(n);
    return Json{{"codigo_turma_id", 1},
                {"nome_completo", "Formando " + id},
                {"email_pessoal", id + "@exemplo.test"},
                {"cpf", id}};
}

// Requisições por segundo do cliente; cada uma precisa responder 2xx.
double taxaCliente(Ambiente& a, int threads, int porLote, std::chrono::milliseconds duracaoFase) {
    // These count requests, not records: a successful batch of 100 adds one to feitas.
    std::atomic<long long> feitas{0}, falhas{0};
    const std::string prefixo = "c" + std::to_string(++rodada) + "-";
    auto fim = std::chrono::steady_clock::now() + duracaoFase;
    std::vector<std::jthread> trabalhadores;
    for (int t = 0; t < threads; ++t)
        trabalhadores.emplace_back([&] {
            // The deadline is tested only between requests, so one already under way at that
            // moment still finishes and is counted.
            while (std::chrono::steady_clock::now() < fim) {
                OpcoesRequisicao o;
                o.method = "POST";
                std::string rota = "/api/admin/rozidurevo/formandos";
                if (porLote > 1) {
                    Json registros = Json::array();
                    // Each record takes its number atomically. With several threads the numbers
                    // inside one batch may have gaps, but no two records share one.
                    for (int i = 0; i < porLote; ++i) registros.push_back(formando(prefixo, sequencia++));
                    o.body = Json{{"registros", std::move(registros)}};
                    rota += "/lote";
                } else {
                    o.body = formando(prefixo, sequencia++);
                }
                auto r = a.cliente.chamar(rota, o);
                (r.ok ? feitas : falhas)++;
                if (!r.ok && falhas == 1)
                    std::fprintf(stderr, "cliente: status %d: %s\n", r.status, r.erro.value_or("").c_str());
            }
        });
    auto inicio = std::chrono::steady_clock::now();
    // Destroying the jthreads joins them, so this blocks until the last request ends. The elapsed
    // time and both counters are read only after that.
    trabalhadores.clear();
    double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (falhas) std::fprintf(stderr, "cliente: %lld falhas\n", falhas.load());
    return static_cast<double>(feitas) / segundos;
}

// O mesmo com o wrk: um script Lua monta os mesmos corpos, com CPFs únicos.
double taxaWrk(int threads, int porLote, std::string& erro) {
    auto& a = ambiente();
    auto script = a.servidor.pasta() / "carga.lua";
    // The stream is a temporary, destroyed at the end of this long statement, so the script is
    // closed on disk before wrk starts. In the script, setup gives each wrk thread an id from 0 up
    // and seq counts within the thread: round 3, thread 0, first record gives "w3-0-1".
    std::ofstream(script) << "local n = 0\n"
                          << "local rodada = " << ++rodada << "\n"
                          << "local porLote = " << porLote << "\n"
                          << "setup = function(t) t:set('id', n) n = n + 1 end\n"
                          << "init = function() seq = 0 end\n"
                          << "local function formando()\n"
                          << "  seq = seq + 1\n"
                          << "  local k = string.format('w%d-%d-%d', rodada, id, seq)\n"
                          << "  return '{\"codigo_turma_id\":1,\"nome_completo\":\"Formando ' .. k .. "
                             "'\",\"email_pessoal\":\"' .. k .. '@exemplo.test\",\"cpf\":\"' .. k .. '\"}'\n"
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
                          << "  return wrk.format('POST', rota, {['Content-Type']='application/json',"
                             "['Accept']='application/json',['Authorization']='Bearer "
                          << a.token << "',['X-Tenant-Id']='1',['X-Client-App']='rozidurevo'}, corpo)\n"
                          << "end\n";
    // One connection per thread mirrors the client, where each thread has a single request in
    // flight.
    auto [codigo, saida] = teste::rodar({"/usr/bin/wrk", "-t", std::to_string(threads), "-c", std::to_string(threads),
                                         "-d", std::to_string(duracao.count()) + "s", "-s", script.string(),
                                         a.servidor.url()},
                                        {}, {}, std::chrono::seconds(60));
    // The matches point into saida, which has to stay alive and unchanged until m[1] is converted
    // at the end.
    std::smatch m;
    if (std::getenv("BENCH_WRK_SAIDA")) std::fprintf(stderr, "%s\n", saida.c_str());
    if (codigo != 0 || !std::regex_search(saida, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        erro = "wrk falhou: " + saida;
        return 0;
    }
    // A run with error responses can still end with code 0 and print a rate, so the text is
    // searched too. The rate is returned anyway; it is the filled erro that makes the caller
    // discard it.
    if (saida.find("Non-2xx") != std::string::npos) erro = "wrk recebeu respostas de erro: " + saida;
    return std::stod(m[1]);
}

void ClienteContraWrk(benchmark::State& state) {
    if (!std::filesystem::exists("/usr/bin/wrk")) {
        state.SkipWithError("wrk não instalado (apt-get install wrk)");
        return;
    }
    // Google Benchmark calls this function once or more per argument pair; the static flag limits
    // the warm-up to the first call.
    static bool aquecido = false;
    if (!aquecido) {  // banco e conexões aquecidos, fora da medida
        aquecido = true;
        taxaCliente(ambiente(), 1, 1, std::chrono::milliseconds(1000));
    }
    int threads = static_cast<int>(state.range(0));
    int porLote = static_cast<int>(state.range(1));
    double cliente = 0, wrk = 0;
    std::string erro;
    // The two sides run one after the other, so they don't compete for the server or the
    // processor.
    for (auto _ : state) {
        cliente = taxaCliente(ambiente(), threads, porLote, duracao);
        wrk = taxaWrk(threads, porLote, erro);
    }
    if (!erro.empty()) {
        state.SkipWithError(erro.c_str());
        return;
    }
    state.counters["req_s_cliente"] = cliente;
    state.counters["req_s_wrk"] = wrk;
    // For example, 3500 requests per second against wrk's 5000 gives 0.7. A zero rate from wrk
    // yields 0 instead of a division by zero.
    state.counters["razao"] = wrk > 0 ? cliente / wrk : 0;
}

}  // namespace

// One iteration is enough because each one already contains two timed phases of its own.
BENCHMARK(ClienteContraWrk)
    ->ArgNames({"threads", "lote"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({8, 1})
    ->Args({1, 100})
    ->Args({3, 100})
    ->Args({8, 100})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
