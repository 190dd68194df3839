// As operações do AdaptadorExecucao na thread "execucao": preparar e enviar
// o job do assistente, continuar, reprocessar, reenviar a planilha corrigida
// e desfazer. Cada uma devolve um Desfecho à thread da interface.
#include "telas/adaptador_execucao.hpp"

#include <fmt/format.h>

#include "catalogo/consulta.hpp"
#include "conciliacao/nova_carga.hpp"
#include "importacao/execucao_job.hpp"
#include "importacao/preparo_importacao.hpp"
#include "telas/adaptador_execucao_interno.hpp"
#include "telas/adaptador_sessao.hpp"

namespace {

// A parte do preparo que vem do assistente; a grade é aberta na thread de trabalho.
PreparoImportacao preparoDoAssistente(const EstadoAssistente& a) {
    // Dereferences configOrigem without a test, so the caller must have checked it first, as
    // iniciarDoAssistente does.
    PreparoImportacao p;
    p.destino = a.destino;
    p.configOrigem = *a.configOrigem;
    p.templateId = a.templateId;
    p.templateNome = a.templateNome;
    if (a.turmaId) {
        // Converted before the context is built, because contextoDoAssistente receives the id
        // already parsed.
        p.turmaId = idTurmaDeTexto(*a.turmaId);
        p.turmaNome = a.turmaNome;
    }
    p.contexto = contextoDoAssistente(a, p.turmaId);
    return p;
}

}  // namespace

// Checks and copies on the interface thread, then reads the file, prepares the job and, outside a
// conciliation area, sends it on the worker. A refusal happens before comecar, so the state shown
// so far is untouched.
void AdaptadorExecucao::iniciarDoAssistente(const EstadoAssistente& assistente) {
    if (recusarSeOcupado()) return;
    const auto& sessao = sessao_->sessao();
    std::optional<std::string> recusa;
    if (!sessao) recusa = "Entre de novo para importar.";
    else if (!assistente.destino || !assistente.configOrigem) recusa = "Escolha o destino e o arquivo antes de importar.";
    else if (!assistente.simulacao || !assistente.simulacao->resultado)
        recusa = "Simule a importação antes de começar.";
    else if (assistente.simulacao->linhasValidas <= 0) recusa = "A simulação não achou nenhuma linha válida para enviar.";
    if (recusa) {
        emit avisar(QString::fromStdString(*recusa), TipoAviso::error);
        return;
    }
    // The worker gets its own copies of the assistant's data and of the session, which may change
    // while the operation runs.
    PreparoImportacao preparo = preparoDoAssistente(assistente);
    const std::int64_t linhasSimuladas = assistente.simulacao->resultado->total;
    const std::optional<std::int64_t> conciliacao = assistente.conciliacaoId;
    const std::optional<std::string> nomeConciliacao = assistente.conciliacaoNome;
    const Sessao s = *sessao;
    auto a = comecar(OperacaoExecucao::inicio, FaseExecucao::preparando, std::nullopt);
    // Set after comecar, which replaces the whole state and would erase these two values.
    estado_.totalPreparar = linhasSimuladas;
    estado_.conciliacaoNome = nomeConciliacao;
    a->totalPreparar = linhasSimuladas;
    auto postar = progresso_->postar();
    auto cliente = sessao_->clienteCompartilhado();
    const Catalogo& catalogo = catalogo_;
    // Taken after comecar, which renews both sources.
    const std::stop_token pausar = pausar_.get_token(), cancelar = cancelar_.get_token();
    // The record, client and session are captured by value, but the catalogue by reference, so it
    // must outlive the worker's run. The lambda is mutable because it fills in and moves from its
    // own preparo.
    trabalho_.rodar(this, [a, postar, cliente, &catalogo, preparo = std::move(preparo), linhasSimuladas, conciliacao,
                           s, pausar, cancelar]() mutable -> Desfecho {
        Desfecho d;
        // Every way out of the task must pass through here; otherwise pausarEEsperar would sit out
        // its full timeout and report work still running.
        auto avisarFim = [&a] {
            std::lock_guard trava(a->mutex);
            a->acabou = true;
            a->fim.notify_all();
        };
        auto fimComFalha = [&](std::string m) {
            d.falha = std::move(m);
            avisarFim();
            return d;
        };
        try {
            Banco& banco = abrirBanco();
            auto grade = abrirOrigem(preparo.configOrigem);
            if (!grade) return fimComFalha(grade.error().mensagem);
            preparo.grade = std::shared_ptr<GradeOrigem>(std::move(*grade));
            if (preparo.grade->info().estimado && preparo.configOrigem.caminho)
                preparo.caminhoVigiado = *preparo.configOrigem.caminho;
            DadosJob dados = dadosJobDoPreparo(preparo, tenantIdDe(s));
            aplicarSessao(dados, s);
            OpcoesPreparacao o;
            // Only the cancel token goes in, so a pause requested now takes no effect until
            // executarJob looks at its own token.
            o.cancelar = cancelar;
            o.onProgresso = [a, postar](std::int64_t feitas, std::int64_t total) {
                {
                    std::lock_guard trava(a->mutex);
                    a->preparadas = feitas;
                    // The expected total can fall short of the lines actually read: with 130 read
                    // of 120 expected, the screen gets 130 of 130 instead of more than the whole.
                    a->totalPreparar = std::max(feitas, total);
                }
                postar(0);
            };
            auto prep = conciliacao ? prepararCargaDeConciliacao(banco, *conciliacao, *preparo.grade,
                                                                 preparo.contexto, dados, o)
                                    : prepararJobDoPreparo(banco, preparo, std::move(dados), linhasSimuladas, o);
            // Closed before the result is examined, so the source is released on failure as well
            // and is not held open during the send.
            preparo.grade->fechar();
            if (!prep) return fimComFalha(prep.error().mensagem);
            // Stored as soon as it is known, so that the catch below can tell a failure with a job
            // from one without.
            d.jobId = prep->jobId;
            d.preparacao = *prep;
            {
                std::lock_guard trava(a->mutex);
                a->jobId = prep->jobId;
            }
            postar(0);
            // Leaves falha empty on purpose: terminar writes the message for an interrupted
            // preparation. The test comes before the conciliation branch, so an incomplete load is
            // not reported as added.
            if (!prep->completa) {
                d.preparacaoInterrompida = true;
                avisarFim();
                return d;
            }
            if (conciliacao) {
                d.adicionada = true;
                d.conciliacaoId = *conciliacao;
                avisarFim();
                return d;
            }
            {
                std::lock_guard trava(a->mutex);
                // Raised before the send starts: from here pausarEEsperar relies on the pause
                // alone, and aplicarAndamento moves the screen from preparing to sending.
                a->executando = true;
                a->preparacao = *prep;
            }
            postar(0);
            OpcoesExecucaoJob op;
            op.tipo = TipoExecucaoJob::inicio;
            op.pausar = pausar;
            op.cancelar = cancelar;
            op.callbacks = callbacksDe(a, postar);
            auto r = executarJob(banco, *cliente, prep->jobId, catalogo, std::move(op));
            if (!r) {
                // The job is complete at this point, so the screen can offer to continue it
                // instead of preparing another.
                d.envioPendente = true;
                return fimComFalha(r.error().mensagem);
            }
            d.execucao = std::move(*r);
        } catch (const std::exception& e) {
            // An exception before the job existed leaves nothing to continue; one during the send
            // leaves a prepared job that can be.
            d.envioPendente = d.jobId.has_value() && !d.preparacaoInterrompida;
            return fimComFalha(e.what());
        }
        avisarFim();
        return d;
    }, [this](Desfecho d) { terminar(std::move(d)); });
}

void AdaptadorExecucao::continuar(std::int64_t jobId) { rodarExecucao(OperacaoExecucao::continuar, jobId, {}); }

void AdaptadorExecucao::reprocessar(std::int64_t jobId) { rodarExecucao(OperacaoExecucao::reprocessar, jobId, {}); }

// The presence of a path is what makes rodarExecucao take the spreadsheet branch; the other two
// callers pass none.
void AdaptadorExecucao::reenviarCorrigida(std::int64_t jobId, const QString& caminho) {
    rodarExecucao(OperacaoExecucao::reenvio, jobId, caminho.toStdString());
}

void AdaptadorExecucao::rodarExecucao(OperacaoExecucao opExec, std::int64_t jobId, std::optional<std::string> planilha) {
    if (recusarSeOcupado()) return;
    // Starts directly in the sending phase, since the job already exists and there is nothing to
    // prepare.
    auto a = comecar(opExec, FaseExecucao::executando, jobId);
    auto postar = progresso_->postar();
    auto cliente = sessao_->clienteCompartilhado();
    const Catalogo& catalogo = catalogo_;
    const std::stop_token pausar = pausar_.get_token(), cancelar = cancelar_.get_token();
    // A corrected spreadsheet also runs as a resumption: once it has been applied, what remains is
    // to send the pending lines.
    const TipoExecucaoJob tipo =
        opExec == OperacaoExecucao::reprocessar ? TipoExecucaoJob::reprocessamento : TipoExecucaoJob::retomada;
    trabalho_.rodar(this, [a, postar, cliente, &catalogo, jobId, planilha, tipo, pausar, cancelar]() -> Desfecho {
        Desfecho d;
        d.jobId = jobId;
        try {
            Banco& banco = abrirBanco();
            if (planilha) {
                // A reserva segura o job desde já: ninguém o envia enquanto a planilha entra.
                auto reserva = reservarExecucao(banco, jobId);
                if (!reserva) {
                    d.falha = reserva.error().mensagem;
                } else if (auto c = aplicarPlanilhaCorrigida(banco, jobId, *planilha, catalogo); !c) {
                    d.falha = c.error().mensagem;
                } else {
                    // Recorded before the send, so the result of the correction still reaches the
                    // screen if executarJob then fails.
                    d.correcao = *c;
                    OpcoesExecucaoJob op;
                    op.tipo = tipo;
                    op.pausar = pausar;
                    op.cancelar = cancelar;
                    op.callbacks = callbacksDe(a, postar);
                    // Hands over the reservation already held, so the job is not released between
                    // applying the spreadsheet and sending.
                    op.reserva = std::move(*reserva);
                    auto r = executarJob(banco, *cliente, jobId, catalogo, std::move(op));
                    if (!r) d.falha = r.error().mensagem;
                    else d.execucao = std::move(*r);
                }
            } else {
                OpcoesExecucaoJob op;
                op.tipo = tipo;
                op.pausar = pausar;
                op.cancelar = cancelar;
                op.callbacks = callbacksDe(a, postar);
                auto r = executarJob(banco, *cliente, jobId, catalogo, std::move(op));
                if (!r) d.falha = r.error().mensagem;
                else d.execucao = std::move(*r);
            }
        } catch (const std::exception& e) {
            d.falha = e.what();
        }
        // Covers returned errors and exceptions alike. The job existed before this operation, so
        // whatever failed, it can be offered for continuation; terminar puts back its earlier
        // phase, or paused if there was none.
        if (d.falha) d.envioPendente = true;
        // Placed after the try block so that failures also wake a waiting pausarEEsperar.
        std::lock_guard trava(a->mutex);
        a->acabou = true;
        a->fim.notify_all();
        return d;
    }, [this](Desfecho d) { terminar(std::move(d)); });
}

// Reads the stored job to find its destination, which the rollback needs from the current
// catalogue. If the job cannot be read or the destination is gone, nothing is removed and only a
// failure is returned.
void AdaptadorExecucao::desfazer(std::int64_t jobId) {
    if (recusarSeOcupado()) return;
    auto a = comecar(OperacaoExecucao::desfazer, FaseExecucao::desfazendo, jobId);
    auto postar = progresso_->postar();
    auto cliente = sessao_->clienteCompartilhado();
    const Catalogo& catalogo = catalogo_;
    // No pause token is taken: a rollback can be cancelled, not paused.
    const std::stop_token cancelar = cancelar_.get_token();
    trabalho_.rodar(this, [a, postar, cliente, &catalogo, jobId, cancelar]() -> Desfecho {
        Desfecho d;
        d.jobId = jobId;
        try {
            Banco& banco = abrirBanco();
            auto job = lerJob(banco, jobId);
            if (!job) {
                d.falha = job.error().mensagem;
            } else {
                const std::string chave = job->value("destino", "");
                const Destino* destino = acharDestino(catalogo, chave);
                if (!destino) {
                    d.falha = fmt::format("O destino \"{}\" não existe mais no catálogo desta versão do aplicativo.",
                                          chave);
                } else {
                    OpcoesRollback o;
                    o.cancelar = cancelar;
                    o.onProgresso = [a, postar](std::int64_t feitos, std::int64_t total) {
                        {
                            std::lock_guard trava(a->mutex);
                            a->desfeitos = feitos;
                            a->totalDesfazer = total;
                        }
                        postar(0);
                    };
                    auto r = desfazerImportacao(banco, *cliente, jobId, *destino, o);
                    if (!r) d.falha = r.error().mensagem;
                    else d.rollback = std::move(*r);
                    // Read again even when the rollback failed, since part of the records may
                    // already have been removed. If this read fails, d.resumo stays empty and
                    // terminar keeps the earlier counts.
                    if (auto resumo = resumoJob(banco, jobId)) d.resumo = std::move(*resumo);
                }
            }
        } catch (const std::exception& e) {
            d.falha = e.what();
        }
        std::lock_guard trava(a->mutex);
        a->acabou = true;
        a->fim.notify_all();
        return d;
    }, [this](Desfecho d) { terminar(std::move(d)); });
}
