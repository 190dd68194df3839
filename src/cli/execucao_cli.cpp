/*
 * Drives the upload of a stored job from the terminal: it draws progress on stderr, turns Ctrl-C
 * into pause or cancel requests and maps the final state to an exit code. executarJobGuardado
 * reserves the job, signs in, builds the executor and hands it to rodarExecutorCli, which runs it
 * while a second thread waits for signals. The drawing state sits behind one mutex, since progress
 * and signal notices can come from different threads. Signals must be blocked before the threads
 * start, because a new thread inherits its creator's mask.
 */
#include "cli/comandos.hpp"
#include "cli/execucao_cli.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "catalogo/embutido.hpp"
#include "comum/numero_texto.hpp"
#include "cli/sessao_cli.hpp"
#include "importacao/executor_job.hpp"

namespace {

// Guards ultimoDesenho and linhaAberta. It is not recursive, so code that holds it must not call
// desenhar or terminarAndamento.
std::mutex mutexTela;
std::chrono::steady_clock::time_point ultimoDesenho;
bool linhaAberta = false;

// Rounds up to whole seconds, so 1 ms left shows 1s rather than 0s. 90500 ms becomes 91 s and
// prints 1min 31s; 3661 s prints 1h 01min, dropping the seconds.
std::string duracao(std::int64_t ms) {
    const std::int64_t s = (ms + 999) / 1000;
    if (s < 60) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}min {:02}s", s / 60, s % 60);
    return fmt::format("{}h {:02}min", s / 3600, s / 60 % 60);
}

void desenhar(const std::string& texto, bool forcar) {
    // With stderr redirected nothing is drawn and linhaAberta stays false, so terminarAndamento
    // adds no stray newline to a log.
    if (!isatty(STDERR_FILENO)) return;
    std::lock_guard trava(mutexTela);
    const auto agora = std::chrono::steady_clock::now();
    if (!forcar && agora - ultimoDesenho < std::chrono::milliseconds(200)) return;
    ultimoDesenho = agora;
    // Goes back to column one and erases to the end of the line, so a shorter text leaves no
    // remains of a longer one.
    std::cerr << "\r\033[K" << texto << std::flush;
    linhaAberta = true;
}

}  // namespace

void mostrarAndamento(std::int64_t feitos, std::int64_t total, const std::string& sufixo) {
    // The last count is forced past the 200 ms limit; otherwise the line could stop at an earlier
    // number.
    desenhar(fmt::format("{}/{} {}", formatarInteiroBr(feitos), formatarInteiroBr(total), sufixo), feitos == total);
}

void terminarAndamento() {
    std::lock_guard trava(mutexTela);
    if (linhaAberta) std::cerr << '\n';
    linhaAberta = false;
}

CallbacksExecutor callbacksDeTerminal() {
    CallbacksExecutor cb;
    cb.onProgresso = [](const ProgressoExecucao& p) {
        const auto& r = p.resumo;
        const std::int64_t feitas = r.total - r.pendente;
        // An empty job counts as full, which avoids dividing by zero. For 45 of 60 rows the
        // fraction is 0.75, and 22.5 is cut to 22 marks and 8 dots.
        const double fracao = r.total > 0 ? static_cast<double>(feitas) / static_cast<double>(r.total) : 1.0;
        const int cheios = static_cast<int>(fracao * 30);
        std::string barra = std::string(static_cast<std::size_t>(cheios), '#') + std::string(static_cast<std::size_t>(30 - cheios), '.');
        std::string resto = p.estimativaMs ? "faltam " + duracao(*p.estimativaMs) : "calculando";
        desenhar(fmt::format("[{}] {}/{} linhas · {} linhas/s · {}", barra, formatarInteiroBr(feitas),
                             formatarInteiroBr(r.total), formatarDecimalBr(p.linhasPorSegundo, 1), resto),
                 false);
    };
    cb.onAviso = [](const std::string& mensagem) {
        // Closes the open bar line so the notice starts on a line of its own.
        terminarAndamento();
        std::cerr << mensagem << '\n';
    };
    return cb;
}

// The mask is set before the thread is created: sigwait needs the signals blocked in the waiting
// thread, and SIGINT blocked in the caller can't kill the process.
InterrupcaoCtrlC::InterrupcaoCtrlC(std::string aviso) : aviso_(std::move(aviso)) {
    sigemptyset(&sinais_);
    sigaddset(&sinais_, SIGINT);
    sigaddset(&sinais_, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &sinais_, nullptr);
    vigia_ = std::thread([this] {
        int sinal = 0;
        sigwait(&sinais_, &sinal);
        // One signal ends the wait. SIGINT requests the stop; SIGUSR2 comes from the destructor
        // and just lets the thread finish.
        if (sinal == SIGINT) {
            parar_.request_stop();
            std::cerr << aviso_;
        }
    });
}

// SIGUSR2 wakes a thread still in sigwait. The join must finish before the members go away, since
// the thread uses sinais_, parar_ and aviso_.
InterrupcaoCtrlC::~InterrupcaoCtrlC() {
    pthread_kill(vigia_.native_handle(), SIGUSR2);
    vigia_.join();
}

int rodarExecutorCli(ExecutorImportacao& executor, std::int64_t jobId, bool json, const std::string& idServidor) {
    // Ctrl-C chega a uma thread própria (os trabalhadores herdam o bloqueio):
    // o primeiro pede pausa, o segundo cancela. SIGUSR2 encerra a vigia.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread vigia([&executor, sinais] {
        int pedidos = 0;
        while (true) {
            int sinal = 0;
            sigwait(&sinais, &sinal);
            if (sinal != SIGINT) return;
            terminarAndamento();
            // Requests are counted across the loop, so later Ctrl-C presses after the second ask
            // for cancellation again.
            if (++pedidos == 1) {
                executor.solicitarPausa();
                std::cerr << "Pausa pedida: o envio para ao fim do bloco atual. Ctrl-C de novo cancela.\n";
            } else {
                executor.solicitarCancelamento();
                std::cerr << "Cancelamento pedido.\n";
            }
        }
    });
    ResumoJob resumo;
    std::exception_ptr falhaExecucao;
    // The exception is held until the watcher is joined: destroying a joinable std::thread would
    // terminate the process.
    try {
        resumo = executor.executar();
    } catch (...) {
        falhaExecucao = std::current_exception();
    }
    pthread_kill(vigia.native_handle(), SIGUSR2);
    vigia.join();
    terminarAndamento();
    if (!idServidor.empty()) {
        // After a failure resumo is still default-built, so the counts stored for the job replace
        // it, if readable, before the server job is closed.
        if (falhaExecucao)
            if (auto r = resumoJob(abrirBanco(), jobId)) resumo = *r;
        fecharJobServidor(clienteApi(), idServidor, resumo);
    }
    // The job is marked paused before the error goes on, so it can be resumed later.
    if (falhaExecucao) {
        (void)atualizarJob(abrirBanco(), jobId, AtualizacaoJob{.status = StatusJob::pausado});
        std::rethrow_exception(falhaExecucao);
    }
    const EstadoExecutor estado = executor.getEstado();
    if (json) {
        Json j = resumo.paraJson();
        j["jobId"] = jobId;
        j["estado"] = std::string(chaveEstado(estado));
        std::cout << j.dump(2) << '\n';
    } else {
        std::cout << fmt::format("Job {}: {}\n", jobId, chaveEstado(estado))
                  << fmt::format("Importados: {} · Duplicados: {} · Erros: {} · Ignorados: {} · Pendentes: {} · Total: {}\n",
                                 formatarInteiroBr(resumo.ok), formatarInteiroBr(resumo.duplicado),
                                 formatarInteiroBr(resumo.erro), formatarInteiroBr(resumo.ignorado),
                                 formatarInteiroBr(resumo.pendente), formatarInteiroBr(resumo.total));
        if (estado != EstadoExecutor::concluido)
            std::cout << fmt::format("Para continuar: rozidurevo-cli retomar {}\n", jobId);
    }
    // An unfinished state outranks row errors: a paused job with 5 failed rows returns 4, not 3.
    if (estado != EstadoExecutor::concluido) return kSaidaPausado;
    return resumo.erro > 0 ? kSaidaComErros : 0;
}

int executarJobGuardado(std::int64_t jobId, const std::string& email, bool reabrir, bool json) {
    Banco& banco = abrirBanco();
    const Registro job = ou(lerJob(banco, jobId));
    // Recusas locais antes de pedir a senha. A reserva segura o job desde já:
    // ninguém o envia enquanto este comando reabre erros e consulta o servidor.
    std::shared_ptr<ReservaExecucao> reserva = ou(reservarExecucao(banco, jobId));
    (void)ou(configDoJob(banco, job, catalogoEmbutido()));
    entrarParaComando(email);
    (void)ou(exigirJobDoTenant(job, clienteApi(), reabrir ? "reprocessá-la" : "continuá-la"));
    // Reopening comes before the pending keys are listed, so the list reflects the reopened rows.
    if (reabrir) {
        std::cerr << mensagemReabertura(ou(reabrirErros(banco, jobId))) << '\n';
    }
    OpcoesExecutorJob opcoes;
    opcoes.chavesPendentes = ou(listarChavesPendentes(banco, jobId));
    opcoes.callbacks = callbacksDeTerminal();
    // The reservation moves into the executor's options and the local pointer is empty from here
    // on. If an earlier step throws, the local pointer lets go of it.
    opcoes.reserva = std::move(reserva);
    auto executor = ou(criarExecutorDoJob(banco, clienteApi(), job, catalogoEmbutido(), std::move(opcoes)));
    return rodarExecutorCli(*executor, jobId, json);
}
