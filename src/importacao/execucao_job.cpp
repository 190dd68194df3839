#include "importacao/execucao_job.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "importacao/executor_job.hpp"

std::string_view chaveTipoExecucao(TipoExecucaoJob t) {
    switch (t) {
        case TipoExecucaoJob::inicio: return "inicio";
        case TipoExecucaoJob::retomada: return "retomada";
        case TipoExecucaoJob::reprocessamento: return "reprocessamento";
    }
    return "";
}

namespace {

// Os pedidos de pausa e cancelamento de quem chama, ligados ao executor no
// começo de executar() (antes disso ele os limparia). Desligados antes de o
// executor ser destruído.
struct PedidosAoExecutor {
    using Ligacao = std::stop_callback<std::function<void()>>;
    ExecutorImportacao* executor = nullptr;
    std::optional<Ligacao> pausa;
    std::optional<Ligacao> cancelamento;

    void ligar(std::stop_token pausar, std::stop_token cancelar) {
        ExecutorImportacao* e = executor;
        pausa.emplace(std::move(pausar), [e] { e->solicitarPausa(); });
        cancelamento.emplace(std::move(cancelar), [e] { e->solicitarCancelamento(); });
    }
    void desligar() {
        pausa.reset();
        cancelamento.reset();
    }
};

constexpr const char* kFalhaSemMensagem = "A execução parou por uma falha inesperada.";

// A primeira exceção de um callback de quem chama. Um callback chamado de uma
// thread trabalhadora não pode lançar através dela (o processo abortaria):
// a exceção fica aqui, o executor é cancelado e a execução termina pela regra
// de falha, como quando executar() lança.
class FalhaDeCallback {
public:
    void anotar(std::string mensagem) {
        ExecutorImportacao* alvo = nullptr;
        {
            std::lock_guard trava(mutex_);
            if (!mensagem_) mensagem_ = std::move(mensagem);
            alvo = executor_;
        }
        if (alvo) alvo->solicitarCancelamento();
    }
    void vigiar(ExecutorImportacao* executor) {
        std::lock_guard trava(mutex_);
        executor_ = executor;
    }
    std::optional<std::string> mensagem() const {
        std::lock_guard trava(mutex_);
        return mensagem_;
    }

    template <class... A>
    std::function<void(A...)> proteger(std::function<void(A...)> f) {
        if (!f) return {};
        return [this, f = std::move(f)](A... a) {
            try {
                f(a...);
            } catch (const std::exception& e) {
                anotar(e.what());
            } catch (...) {
                anotar(kFalhaSemMensagem);
            }
        };
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> mensagem_;   // protegido por mutex_
    ExecutorImportacao* executor_ = nullptr;  // protegido por mutex_
};

CallbacksExecutor protegidos(CallbacksExecutor cb, FalhaDeCallback& falha) {
    cb.onProgresso = falha.proteger(std::move(cb.onProgresso));
    cb.onErro = falha.proteger(std::move(cb.onErro));
    cb.onAviso = falha.proteger(std::move(cb.onAviso));
    cb.aoComecar = falha.proteger(std::move(cb.aoComecar));
    return cb;
}

}  // namespace

Resultado<ResultadoExecucaoJob> executarJob(Banco& banco, const ClienteApi& cliente, std::int64_t jobId,
                                            const Catalogo& catalogo, OpcoesExecucaoJob opcoes) {
    auto job = lerJob(banco, jobId);
    if (!job) return std::unexpected(job.error());
    FalhaDeCallback falhaDeCallback;  // vive mais que o executor, que guarda os callbacks
    CallbacksExecutor callbacks = protegidos(std::move(opcoes.callbacks), falhaDeCallback);

    ResultadoExecucaoJob resultado;
    resultado.jobId = jobId;
    if (opcoes.tipo == TipoExecucaoJob::reprocessamento) {
        // As recusas vêm antes de reabrir as linhas.
        if (auto doTenant = exigirJobDoTenant(*job, cliente, "reprocessá-la"); !doTenant)
            return std::unexpected(doTenant.error());
        if (auto cfg = configDoJob(banco, *job, catalogo, opcoes.config); !cfg) return std::unexpected(cfg.error());
    }
    if (!opcoes.reserva) {
        auto reserva = reservarExecucao(banco, jobId);
        if (!reserva) return std::unexpected(reserva.error());
        opcoes.reserva = std::move(*reserva);
    }
    if (opcoes.tipo == TipoExecucaoJob::reprocessamento) {
        auto reabertura = reabrirErros(banco, jobId);
        if (!reabertura) return std::unexpected(reabertura.error());
        resultado.reabertura = *reabertura;
        if (callbacks.onAviso) callbacks.onAviso(mensagemReabertura(*reabertura));
        if (auto m = falhaDeCallback.mensagem()) return falha(std::move(*m));
    }
    // A consulta de existentes para com qualquer um dos dois pedidos.
    std::stop_source pararConsulta;
    std::stop_callback consultaPorPausa(opcoes.pausar, [&pararConsulta] { pararConsulta.request_stop(); });
    std::stop_callback consultaPorCancelamento(opcoes.cancelar, [&pararConsulta] { pararConsulta.request_stop(); });

    std::unique_ptr<ExecutorImportacao> executor;
    PedidosAoExecutor pedidos;  // destruído antes do executor
    OpcoesExecutorJob opcoesExecutor;
    // As chaves pendentes vêm do banco em páginas: só as que já existem ficam na memória.
    opcoesExecutor.chavesDoBanco = true;
    opcoesExecutor.callbacks = std::move(callbacks);
    opcoesExecutor.callbacks.aoComecar = [&pedidos, &opcoes, deQuemChama = std::move(opcoesExecutor.callbacks.aoComecar)] {
        pedidos.ligar(opcoes.pausar, opcoes.cancelar);
        if (deQuemChama) deQuemChama();
    };
    opcoesExecutor.config = opcoes.config;
    opcoesExecutor.cancelar = pararConsulta.get_token();
    opcoesExecutor.reserva = opcoes.reserva;
    auto criado = criarExecutorDoJob(banco, cliente, *job, catalogo, std::move(opcoesExecutor));
    if (!criado && !pararConsulta.stop_requested()) return std::unexpected(criado.error());
    if (pararConsulta.stop_requested()) {
        // Pausa ou cancelamento antes do envio (também o que interrompeu a
        // consulta): nada foi enviado nem aberto no servidor.
        auto resumo = resumoJob(banco, jobId);
        if (!resumo) return std::unexpected(resumo.error());
        resultado.estado = opcoes.cancelar.stop_requested() ? EstadoExecutor::cancelado : EstadoExecutor::pausado;
        resultado.resumo = *resumo;
        return resultado;
    }
    executor = std::move(*criado);
    pedidos.executor = executor.get();
    falhaDeCallback.vigiar(executor.get());

    // Um pedido feito daqui em diante vale: ele é ligado ao executor quando
    // executar() começa (aoComecar), depois de ela limpar os da execução anterior.
    if (opcoes.tipo == TipoExecucaoJob::inicio) resultado.idServidor = abrirJobServidor(cliente, *job);

    std::optional<std::string> falhaExecucao;
    try {
        resultado.resumo = executor->executar();
    } catch (const std::exception& e) {
        falhaExecucao = e.what();
    } catch (...) {
        falhaExecucao = kFalhaSemMensagem;
    }
    pedidos.desligar();
    falhaDeCallback.vigiar(nullptr);
    if (!falhaExecucao) falhaExecucao = falhaDeCallback.mensagem();

    if (falhaExecucao) {
        // O resumo do executor não chegou: as contagens vêm do banco, se ele ainda responde.
        if (auto recontado = resumoJob(banco, jobId)) resultado.resumo = *recontado;
        if (resultado.idServidor) fecharJobServidor(cliente, *resultado.idServidor, resultado.resumo);
        // O executor cancelado por um callback ou a marca final já gravada
        // deixariam finalizado_em: um job pausado não terminou.
        (void)atualizarJob(banco, jobId, Json{{"status", "pausado"}, {"finalizado_em", nullptr}});
        (void)registrarLog(banco, jobId, "erro", *falhaExecucao);
        return falha(std::move(*falhaExecucao));
    }
    if (resultado.idServidor) fecharJobServidor(cliente, *resultado.idServidor, resultado.resumo);
    resultado.estado = executor->getEstado();
    resultado.motivoPausa = executor->motivoPausa();
    return resultado;
}
