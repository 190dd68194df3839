// A importação pela janela ao lado da CLI, no mesmo CSV de formandos e contra
// o servidor local de verdade (um servidor novo para cada lado):
// - BM_ImportarJanelaEContraCli: 100.000 e 1.000.000 de linhas; linhas/s da janela (simular
//   e depois iniciar no AdaptadorExecucao até o fim) e do `rozidurevo-cli
//   importar` (ler, simular, preparar, enviar), a razão entre os dois (meta
//   ≥ 0,9) e o pico de memória de cada processo (o da janela inclui o Qt).
// - BM_ExecucaoSemBloquearATela: o maior intervalo em que a thread da
//   interface ficou sem atender o laço de eventos durante o envio, a pausa, a
//   retomada e o rollback (meta ≤ 50 ms).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"
#include "formandos_importacao.hpp"
#include "importacao/preparo_importacao.hpp"
#include "importacao/simulacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/aplicativo.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"

namespace {

// qWaitFor keeps processing events while it polls, so the window goes on working on this same
// thread during the wait. The default limit is 10 minutes. On timeout the benchmark is marked as
// failed and the caller only has to return.
template <class F>
bool esperar(benchmark::State& estado, F condicao, int ms = 600000) {
    if (QTest::qWaitFor(condicao, ms)) return true;
    estado.SkipWithError("tempo esgotado esperando a janela");
    return false;
}

// Mede o maior intervalo entre dois disparos de um temporizador de 2 ms.
class VigiaBloqueio {
public:
    VigiaBloqueio() {
        timer_.setInterval(2);
        // restart returns the milliseconds since the previous tick and starts counting again. The
        // timer fires only when the event loop runs, so a slot that holds the thread for 40 ms
        // shows up as a gap of at least 40. The lambda keeps this, so the object must stay where
        // it was built.
        QObject::connect(&timer_, &QTimer::timeout, [this] { maior_ = std::max(maior_, relogio_.restart()); });
        relogio_.start();
        timer_.start();
    }
    qint64 maiorMs() const { return maior_; }

private:
    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 maior_ = 0;
};

double picoDesteProcessoMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in KiB, hence the division. It is the highest value since the process
    // started and never goes down, so a reading also carries the peaks of earlier benchmarks.
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A janela com sessão, o assistente em formandos (turma 1) com o arquivo
// aberto e mapeado, e a simulação guardada; nullptr (e erro no estado) se falhar.
std::unique_ptr<JanelaPrincipal> janelaPronta(benchmark::State& estado, const teste::ServidorLocal& s,
                                              const std::string& csv, int paralelismo = 3) {
    ServicosAplicativo sv;
    sv.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), s.url(),
                                              EscopoHttp({{"http", "127.0.0.1", s.porta()}}));
    sv.cofre = std::make_shared<CofreEmMemoria>();
    sv.catalogo = &catalogoEmbutido();
    auto janela = std::make_unique<JanelaPrincipal>(sv);
    janela->show();
    // From here on the function drives the window through its own widgets and adapters. Each
    // asynchronous step is followed by a wait, because the next one uses what it produced.
    janela->iniciar();
    if (!esperar(estado, [&] { return !janela->naAbertura(); }, 10000)) return nullptr;
    auto* aba = janela->telaEntrar()->senha;
    aba->email->setText(teste::emailDemo);
    aba->senha->setText(teste::senhaDemo);
    aba->entrar();
    if (!esperar(estado, [&] { return janela->quadro() != nullptr; }, 10000)) return nullptr;
    auto* a = janela->quadro()->adaptadorAssistente;
    a->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
    // The list is also required to be non-empty because front() is called on it right below.
    if (!esperar(estado, [&] { return a->estadoTurmas() == EstadoTurmas::pronto && !a->turmas().empty(); }, 10000))
        return nullptr;
    a->escolherTurma(&a->turmas().front());
    a->avancar();
    // The generation is noted before the file is chosen. Testing only abrindo() could succeed
    // before the opening had even begun; a changed number proves that a new source has arrived.
    const auto antes = a->geracaoOrigem();
    a->escolherArquivo(QString::fromStdString(csv));
    if (!esperar(estado, [&] { return a->geracaoOrigem() != antes && !a->abrindo(); }, 60000)) return nullptr;
    a->avancar();
    // Waits for the proposal to end and for mappings to exist, since the simulation is built from
    // this state.
    if (!esperar(estado, [&] { return !a->propondo() && !a->estado().mapeamentos.empty(); }, 60000)) return nullptr;
    a->estado().alterarRegras([paralelismo](RegrasImportacao& r) { r.paralelismo = paralelismo; });
    return janela;
}

// A simulação inteira, como o passo Simulação a guarda.
bool simular(benchmark::State& estado, EstadoAssistente& e) {
    std::optional<Json> turma;
    if (e.turmaId) turma = idTurmaDeTexto(*e.turmaId);
    auto sim = simularImportacao(*e.origem, contextoDoAssistente(e, turma));
    if (!sim) {
        estado.SkipWithError(sim.error().mensagem.c_str());
        return false;
    }
    // Braces evaluate their items from left to right, so validas is read before sim is moved from.
    // With ordinary call parentheses that order would not be guaranteed.
    e.setSimulacao(SimulacaoAssistente{sim->validas, std::make_shared<const Simulacao>(std::move(*sim))});
    return true;
}

void BM_ImportarJanelaEContraCli(benchmark::State& estado) {
    const std::int64_t linhas = estado.range(0);
    for (auto _ : estado) {
        // The CLI side runs in a scope of its own, so its server is destroyed before the one for
        // the window is created.
        double sCli = 0, picoCliMb = 0;
        {
            teste::ServidorLocal servidor;
            const auto csv = servidor.pasta() / "formandos.csv";
            // The file is written before the clock starts, on this side and on the window's.
            bench_importacao::escreverCsv(csv, linhas);
            // The CLI gets a data folder inside that of its own server, apart from the one main
            // sets for the window.
            const std::vector<std::string> ambiente{"ROZIDUREVO_API_URL=" + servidor.url(),
                                                    "ROZIDUREVO_DADOS=" + (servidor.pasta() / "local").string(),
                                                    "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8"};
            const auto inicio = std::chrono::steady_clock::now();
            // The password goes through standard input, ended by a newline, and does not appear
            // among the arguments. Normal output is discarded; the error output is kept for the
            // message below.
            auto r = apoio_teste::rodarProcesso(
                {ROZIDUREVO_CLI, "importar", "formandos", csv.string(), "--turma", "1", "--email", teste::emailDemo},
                {.entrada = std::string(teste::senhaDemo) + "\n",
                 .ambiente = ambiente,
                 .saida = apoio_teste::DestinoSaida::Descartar,
                 .erros = apoio_teste::DestinoSaida::Capturar,
                 .prazo = std::chrono::minutes(20)});
            sCli = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            if (r.codigo != 0) {
                estado.SkipWithError(("importar saiu com erro: " + r.err.substr(0, 300)).c_str());
                return;
            }
            picoCliMb = static_cast<double>(r.picoKb) / 1024.0;
        }
        double sJanela = 0, picoAntesMb = 0;
        qint64 bloqueio = 0;
        {
            teste::ServidorLocal servidor;
            const auto csv = servidor.pasta() / "formandos.csv";
            bench_importacao::escreverCsv(csv, linhas);
            auto janela = janelaPronta(estado, servidor, csv.string());
            if (!janela) return;
            auto* a = janela->quadro()->adaptadorAssistente;
            auto* execucao = janela->quadro()->adaptadorExecucao;
            // Peak after login, opening and mapping. Compared with the final peak, it shows how
            // much the simulation and the sending added.
            picoAntesMb = picoDesteProcessoMb();  // a janela aberta, antes de simular e enviar
            // The clock includes simular because the CLI time also covers a simulation. The login
            // and the opening of the file, done in janelaPronta, stay outside it.
            const auto inicio = std::chrono::steady_clock::now();
            if (!simular(estado, a->estado())) return;
            // Created after simular, which occupies this thread from start to finish and would
            // otherwise be recorded as one long block.
            VigiaBloqueio vigia;
            execucao->iniciarDoAssistente(a->estado());
            // This relies on the adapter being busy by the time iniciarDoAssistente returns;
            // otherwise the wait would end at once. The phase check below would then reject the
            // run.
            if (!esperar(estado, [&] { return !execucao->ocupado(); })) return;
            sJanela = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            bloqueio = vigia.maiorMs();
            // The summary is read only when the phase is concluido, thanks to the short-circuit.
            // Requiring ok to equal linhas keeps a partial import from passing as a fast one.
            if (execucao->estado().fase != FaseExecucao::concluido || execucao->estado().resumo->ok != linhas) {
                estado.SkipWithError("a importação pela janela não terminou com todas as linhas");
                return;
            }
        }
        const double picoJanelaMb = picoDesteProcessoMb();
        estado.counters["janela_linhas_s"] = static_cast<double>(linhas) / sJanela;
        estado.counters["cli_linhas_s"] = static_cast<double>(linhas) / sCli;
        // Both sides import the same number of lines, so the ratio of rates reduces to the inverse
        // ratio of times: CLI 9 s and window 10 s give 0.9.
        estado.counters["razao_janela_cli"] = sCli / sJanela;
        estado.counters["pico_cli_MB"] = picoCliMb;
        estado.counters["pico_processo_janela_MB"] = picoJanelaMb;
        estado.counters["pico_janela_antes_MB"] = picoAntesMb;
        estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
        std::fprintf(stderr,
                     "%lld linhas: janela %.1f s (%.0f linhas/s), CLI %.1f s (%.0f linhas/s), razão %.2f; "
                     "pico CLI %.1f MB, processo da janela %.1f MB (%.1f MB antes do envio); maior bloqueio da interface %lld ms\n",
                     static_cast<long long>(linhas), sJanela, static_cast<double>(linhas) / sJanela, sCli,
                     static_cast<double>(linhas) / sCli, sCli / sJanela, picoCliMb, picoJanelaMb, picoAntesMb,
                     static_cast<long long>(bloqueio));
    }
}
// The smaller case comes first because the process peak only grows; after the million-line case,
// the 100,000 one would show the larger peak.
BENCHMARK(BM_ImportarJanelaEContraCli)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ExecucaoSemBloquearATela(benchmark::State& estado) {
    const std::int64_t linhas = 20'000;
    for (auto _ : estado) {
        teste::ServidorLocal servidor;
        const auto csv = servidor.pasta() / "formandos.csv";
        bench_importacao::escreverCsv(csv, linhas);
        auto janela = janelaPronta(estado, servidor, csv.string());
        if (!janela) return;
        auto* a = janela->quadro()->adaptadorAssistente;
        auto* execucao = janela->quadro()->adaptadorExecucao;
        if (!simular(estado, a->estado())) return;
        // Each phase below creates its own VigiaBloqueio, so its maximum starts from zero and a
        // long gap in one phase does not leak into the next.
        qint64 envio = 0, pausa = 0, retomada = 0, rollback = 0;
        {
            VigiaBloqueio vigia;
            execucao->iniciarDoAssistente(a->estado());
            if (!esperar(estado, [&] { return execucao->estado().fase == FaseExecucao::executando; })) return;
            // Keeps the event loop running for 300 ms while the sending goes on, so there are
            // ticks to measure. The job must still be running afterwards for the pause to have
            // something to stop.
            QTest::qWait(300);
            envio = vigia.maiorMs();
        }
        {
            VigiaBloqueio vigia;
            execucao->pausar();
            // The pause is complete only when the adapter stops being busy, so the measure covers
            // the whole wait and not just the call.
            if (!esperar(estado, [&] { return !execucao->ocupado(); })) return;
            pausa = vigia.maiorMs();
        }
        // Copied out of the state, because the same id is needed for two later operations that may
        // change that state.
        const auto job = *execucao->estado().jobId;
        {
            VigiaBloqueio vigia;
            execucao->continuar(job);
            // Waits for the resumed run to end, so that the rollback starts with the adapter idle.
            if (!esperar(estado, [&] { return !execucao->ocupado(); })) return;
            retomada = vigia.maiorMs();
        }
        {
            VigiaBloqueio vigia;
            execucao->desfazer(job);
            if (!esperar(estado, [&] { return !execucao->ocupado(); })) return;
            rollback = vigia.maiorMs();
        }
        estado.counters["envio_ms"] = static_cast<double>(envio);
        estado.counters["pausa_ms"] = static_cast<double>(pausa);
        estado.counters["retomada_ms"] = static_cast<double>(retomada);
        estado.counters["rollback_ms"] = static_cast<double>(rollback);
        std::fprintf(stderr, "maior bloqueio da interface: envio %lld ms, pausa %lld ms, retomada %lld ms, "
                             "rollback %lld ms\n",
                     static_cast<long long>(envio), static_cast<long long>(pausa), static_cast<long long>(retomada),
                     static_cast<long long>(rollback));
    }
}
BENCHMARK(BM_ExecucaoSemBloquearATela)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when the QApplication is built, so this must come earlier.
    // "offscreen" lets the window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before app so that it is destroyed after it: the settings and data folders exist
    // for as long as the application does.
    QTemporaryDir pasta;
    qputenv("XDG_CONFIG_HOME", pasta.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", pasta.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    // QApplication has already taken the arguments it recognizes out of argv, and the library
    // parses what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
