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
#include "importacao/ciclo_job.hpp"

namespace {

std::mutex mutexTela;
std::chrono::steady_clock::time_point ultimoDesenho;
bool linhaAberta = false;

std::string duracao(std::int64_t ms) {
    const std::int64_t s = (ms + 999) / 1000;
    if (s < 60) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}min {:02}s", s / 60, s % 60);
    return fmt::format("{}h {:02}min", s / 3600, s / 60 % 60);
}

void desenhar(const std::string& texto, bool forcar) {
    if (!isatty(STDERR_FILENO)) return;
    std::lock_guard trava(mutexTela);
    const auto agora = std::chrono::steady_clock::now();
    if (!forcar && agora - ultimoDesenho < std::chrono::milliseconds(200)) return;
    ultimoDesenho = agora;
    std::cerr << "\r\033[K" << texto << std::flush;
    linhaAberta = true;
}

}  // namespace

void mostrarAndamento(std::int64_t feitos, std::int64_t total, const std::string& sufixo) {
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
        const double fracao = r.total > 0 ? static_cast<double>(feitas) / static_cast<double>(r.total) : 1.0;
        const int cheios = static_cast<int>(fracao * 30);
        std::string barra = std::string(static_cast<std::size_t>(cheios), '#') + std::string(static_cast<std::size_t>(30 - cheios), '.');
        std::string resto = p.estimativaMs ? "faltam " + duracao(*p.estimativaMs) : "calculando";
        desenhar(fmt::format("[{}] {}/{} linhas · {} linhas/s · {}", barra, formatarInteiroBr(feitas),
                             formatarInteiroBr(r.total), formatarDecimalBr(p.linhasPorSegundo, 1), resto),
                 false);
    };
    cb.onAviso = [](const std::string& mensagem) {
        terminarAndamento();
        std::cerr << mensagem << '\n';
    };
    return cb;
}

InterrupcaoCtrlC::InterrupcaoCtrlC(std::string aviso) : aviso_(std::move(aviso)) {
    sigemptyset(&sinais_);
    sigaddset(&sinais_, SIGINT);
    sigaddset(&sinais_, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &sinais_, nullptr);
    vigia_ = std::thread([this] {
        int sinal = 0;
        sigwait(&sinais_, &sinal);
        if (sinal == SIGINT) {
            parar_.request_stop();
            std::cerr << aviso_;
        }
    });
}

InterrupcaoCtrlC::~InterrupcaoCtrlC() {
    pthread_kill(vigia_.native_handle(), SIGUSR2);
    vigia_.join();
}

int executarJobCli(std::int64_t jobId, TipoExecucaoJob tipo, bool json, std::shared_ptr<ReservaExecucao> reserva) {
    // Ctrl-C chega a uma thread própria (os trabalhadores herdam o bloqueio):
    // o primeiro pede pausa, o segundo cancela. SIGUSR2 encerra a vigia.
    std::stop_source pausar;
    std::stop_source cancelar;
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread vigia([&pausar, &cancelar, sinais] {
        int pedidos = 0;
        while (true) {
            int sinal = 0;
            sigwait(&sinais, &sinal);
            if (sinal != SIGINT) return;
            terminarAndamento();
            if (++pedidos == 1) {
                pausar.request_stop();
                std::cerr << "Pausa pedida: o envio para ao fim do bloco atual. Ctrl-C de novo cancela.\n";
            } else {
                cancelar.request_stop();
                std::cerr << "Cancelamento pedido.\n";
            }
        }
    });
    OpcoesExecucaoJob opcoes;
    opcoes.tipo = tipo;
    opcoes.reserva = std::move(reserva);
    opcoes.pausar = pausar.get_token();
    opcoes.cancelar = cancelar.get_token();
    opcoes.callbacks = callbacksDeTerminal();
    Resultado<ResultadoExecucaoJob> r = [&]() -> Resultado<ResultadoExecucaoJob> {
        try {
            return executarJob(abrirBanco(), clienteApi(), jobId, catalogoEmbutido(), std::move(opcoes));
        } catch (const std::exception& e) {
            return falha(e.what());
        }
    }();
    pthread_kill(vigia.native_handle(), SIGUSR2);
    vigia.join();
    terminarAndamento();
    const ResultadoExecucaoJob fim = ou(std::move(r));
    const ResumoJob& resumo = fim.resumo;
    if (json) {
        Json j = resumo.paraJson();
        j["jobId"] = jobId;
        j["estado"] = std::string(chaveEstado(fim.estado));
        std::cout << j.dump(2) << '\n';
    } else {
        std::cout << fmt::format("Job {}: {}\n", jobId, chaveEstado(fim.estado))
                  << fmt::format("Importados: {} · Duplicados: {} · Erros: {} · Ignorados: {} · Pendentes: {} · Total: {}\n",
                                 formatarInteiroBr(resumo.ok), formatarInteiroBr(resumo.duplicado),
                                 formatarInteiroBr(resumo.erro), formatarInteiroBr(resumo.ignorado),
                                 formatarInteiroBr(resumo.pendente), formatarInteiroBr(resumo.total));
        if (fim.estado != EstadoExecutor::concluido)
            std::cout << fmt::format("Para continuar: rozidurevo-cli retomar {}\n", jobId);
    }
    if (fim.estado != EstadoExecutor::concluido) return kSaidaPausado;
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
    return executarJobCli(jobId, reabrir ? TipoExecucaoJob::reprocessamento : TipoExecucaoJob::retomada, json,
                          std::move(reserva));
}
