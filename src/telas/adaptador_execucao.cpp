/*
 * Keeps the interface-side state of the one job operation a window may run, and turns what the
 * worker thread reports into state, notices and signals. comecar resets everything and creates a
 * shared record; the worker writes to that record under its mutex and posts a wake-up;
 * aplicarAndamento copies the news into estado_; terminar applies the final outcome and frees the
 * window. The worker never touches estado_, so only the record needs a lock. Pause and cancel
 * requests travel the other way, through two stop sources renewed for each operation.
 */
#include "telas/adaptador_execucao.hpp"

#include <fmt/format.h>

#include "comum/numero_texto.hpp"
#include "importacao/ciclo_job.hpp"
#include "telas/adaptador_execucao_interno.hpp"

// Os callbacks do executor escrevem no andamento e acordam o progresso.
CallbacksExecutor AdaptadorExecucao::callbacksDe(const std::shared_ptr<Andamento>& a, std::function<void(int)> postar) {
    // The callbacks hold the shared record and the poster, not the adapter, so the worker can call
    // them without reaching into interface-thread members.
    CallbacksExecutor cb;
    cb.onProgresso = [a, postar](const ProgressoExecucao& p) {
        {
            std::lock_guard trava(a->mutex);
            a->progresso = p;
        }
        // The posted number carries nothing: the data sit in the record, so merging several posts
        // into one delivery loses no update. Posting after the lock is released keeps the reader
        // from waiting on it.
        postar(0);
    };
    cb.onErro = [a, postar](std::int64_t linha, const std::string& mensagem) {
        {
            std::lock_guard trava(a->mutex);
            a->erros.push_front({linha, mensagem});
            // Only the list is capped, not the count: 45 errors between two deliveries leave the
            // 40 newest here, while errosNovos still says 45.
            if (a->erros.size() > kErrosRecentesExecucao) a->erros.pop_back();
            ++a->errosNovos;
        }
        postar(0);
    };
    cb.onAviso = [a, postar](const std::string& mensagem) {
        {
            std::lock_guard trava(a->mutex);
            // Kept in arrival order, because aplicarAndamento treats the first notice of a
            // reprocessing specially.
            a->avisos.push_back(mensagem);
        }
        postar(0);
    };
    return cb;
}

AdaptadorExecucao::AdaptadorExecucao(AdaptadorSessao* sessao, const Catalogo& catalogo, QObject* dono)
    : QObject(dono), sessao_(sessao), catalogo_(catalogo) {
    progresso_ = std::make_unique<ProgressoCoalescido<int>>([this](const int&) { aplicarAndamento(); });
    // An invalid timer means no error notice has gone out yet, so the first one is not held back
    // by the interval.
    desdeAvisoErros_.invalidate();
}

AdaptadorExecucao::~AdaptadorExecucao() {
    // A execução grava o estado ao fim do bloco; a thread é esperada depois (trabalho_).
    pausar_.request_stop();
    // Preparation and rollback work with the cancel token alone; with just a pause request,
    // waiting for the thread could last until the whole operation ended.
    if (estado_.fase == FaseExecucao::preparando || estado_.fase == FaseExecucao::desfazendo)
        cancelar_.request_stop();
}

std::optional<std::int64_t> AdaptadorExecucao::jobEmCurso() const {
    // Can be empty even while busy: a new import has no job id until the preparation returns one
    // and aplicarAndamento copies it.
    return ocupado() ? estado_.jobId : std::nullopt;
}

bool AdaptadorExecucao::recusarSeOcupado() {
    if (!ocupado()) return false;
    emit avisar(QStringLiteral("Há uma importação em andamento nesta janela. Espere terminar ou pause-a."),
                TipoAviso::info);
    return true;
}

std::shared_ptr<AdaptadorExecucao::Andamento> AdaptadorExecucao::comecar(OperacaoExecucao op, FaseExecucao fase,
                                                                         std::optional<std::int64_t> jobId) {
    // A stop request cannot be withdrawn, so each operation needs fresh sources. Callers must
    // therefore take their tokens after comecar, or they would hold tokens of the previous
    // operation.
    pausar_ = {};
    cancelar_ = {};
    // A new record rather than a cleared one: a late callback of the previous operation still
    // writes to its own record and cannot mix into this one.
    andamento_ = std::make_shared<Andamento>();
    andamento_->jobId = jobId;
    andamento_->executando = fase == FaseExecucao::executando;
    errosNaoAvisados_ = 0;
    pularReabertura_ = op == OperacaoExecucao::reprocessar;
    desdeAvisoErros_.invalidate();
    // O mesmo job segue mostrando o que já se sabia dele (contagens, erros desta tela).
    EstadoExecucaoTela novo;
    // Everything to be kept has to be taken from estado_ before it is replaced below, including
    // the phase that terminar may need to restore. With another job, or none, the state starts
    // empty and there is no previous phase.
    if (jobId && estado_.jobId == jobId) {
        novo.resumo = estado_.resumo;
        novo.progresso = estado_.progresso;
        novo.erros = std::move(estado_.erros);
        novo.errosVistos = estado_.errosVistos;
        novo.preparacao = estado_.preparacao;
        faseAnterior_ = estado_.fase;
    } else {
        faseAnterior_.reset();
    }
    estado_ = std::move(novo);
    estado_.faseAntes = faseAnterior_;
    estado_.jobId = jobId;
    estado_.fase = fase;
    estado_.operacao = op;
    emit mudou();
    return andamento_;
}

void AdaptadorExecucao::pausar() {
    if (!ocupado() || estado_.pausaPedida) return;
    // A rollback is refused here because it receives no pause token; only cancelar reaches it.
    if (estado_.fase != FaseExecucao::executando && estado_.fase != FaseExecucao::preparando) return;
    pausar_.request_stop();
    estado_.pausaPedida = true;
    emit mudou();
}

void AdaptadorExecucao::cancelar() {
    if (!ocupado() || estado_.cancelamentoPedido) return;
    cancelar_.request_stop();
    estado_.cancelamentoPedido = true;
    emit mudou();
}

bool AdaptadorExecucao::pausarEEsperar(int ms) {
    if (!ocupado() || !andamento_) return true;
    pausar_.request_stop();
    // Uma preparação não tem como pausar: interrompida, nada foi enviado.
    if (estado_.fase == FaseExecucao::preparando || estado_.fase == FaseExecucao::desfazendo) {
        std::lock_guard trava(andamento_->mutex);
        // Looks at the record and not at estado_.fase, which lags until the next delivery: the
        // worker may already be sending while the screen still says preparing. In that case the
        // pause is enough and the send must not be cancelled. A rollback never sets this flag, so
        // it is always cancelled.
        if (!andamento_->executando) cancelar_.request_stop();
    }
    std::unique_lock trava(andamento_->mutex);
    // Waits for the worker's own flag, since terminar needs the interface thread that is blocked
    // here. The predicate also covers a worker that finished before the wait began. On timeout the
    // result is false and the operation goes on.
    return andamento_->fim.wait_for(trava, std::chrono::milliseconds(ms), [this] { return andamento_->acabou; });
}

void AdaptadorExecucao::limpar() {
    if (ocupado()) return;
    estado_ = EstadoExecucaoTela{};
    emit mudou();
}

void AdaptadorExecucao::aplicarAndamento() {
    // Drops a delivery that arrives after terminar has already closed the operation.
    if (!andamento_ || !ocupado()) return;
    std::vector<std::string> avisos;
    {
        std::lock_guard trava(andamento_->mutex);
        auto& a = *andamento_;
        if (a.jobId) estado_.jobId = a.jobId;
        if (estado_.fase == FaseExecucao::preparando && a.executando) {
            estado_.fase = FaseExecucao::executando;
            estado_.envioPendente = false;
        }
        estado_.preparadas = a.preparadas;
        estado_.totalPreparar = a.totalPreparar;
        // Optional values overwrite only when present, so a resumed job keeps showing its earlier
        // progress until the first new report.
        if (a.progresso) estado_.progresso = a.progresso;
        if (a.preparacao) estado_.preparacao = a.preparacao;
        estado_.desfeitos = a.desfeitos;
        estado_.totalDesfazer = a.totalDesfazer;
        // As novas entram na frente; a lista segue com as 40 mais novas.
        for (auto it = a.erros.rbegin(); it != a.erros.rend(); ++it) estado_.erros.push_front(std::move(*it));
        while (estado_.erros.size() > kErrosRecentesExecucao) estado_.erros.pop_back();
        // With 7, 5 in the record and 3, 1 in the state, the reverse walk pushes 5 and then 7,
        // giving 7, 5, 3, 1. Emptying the record keeps the next delivery from adding them again.
        a.erros.clear();
        estado_.errosVistos += a.errosNovos;
        errosNaoAvisados_ += a.errosNovos;
        a.errosNovos = 0;
        // Taken out under the lock but emitted after it: a slot that called pausarEEsperar would
        // otherwise lock the same non-recursive mutex twice.
        avisos.swap(a.avisos);
    }
    for (const auto& m : avisos) {
        // A sessão perdida é avisada uma vez, no fim da execução.
        if (m == kMensagemSessaoExpirada) continue;
        // A reabertura do reprocessamento (o primeiro aviso) é dita no fim.
        if (pularReabertura_) {
            pularReabertura_ = false;
            continue;
        }
        emit avisar(QString::fromStdString(m), TipoAviso::info);
    }
    avisarErros(false);
    emit mudou();
}

void AdaptadorExecucao::avisarErros(bool forcar) {
    if (errosNaoAvisados_ <= 0) return;
    // There is no timer that fires later: held-back errors wait for the next delivery past the
    // interval or for the forced call in terminar. For example, one error is announced at once, 37
    // more within 2000 ms are only counted, and a later call announces "37 linhas".
    if (!forcar && desdeAvisoErros_.isValid() && desdeAvisoErros_.elapsed() < kIntervaloAvisoErrosMs) return;
    const std::string texto = errosNaoAvisados_ == 1
                                  ? std::string("1 linha com erro — veja a lista")
                                  : fmt::format("{} linhas com erro — veja a lista", formatarInteiroBr(errosNaoAvisados_));
    errosNaoAvisados_ = 0;
    desdeAvisoErros_.start();
    emit avisar(QString::fromStdString(texto), TipoAviso::error);
}

void AdaptadorExecucao::terminar(Desfecho d) {
    progresso_->entregar();
    // Must run while operacao is still set, because aplicarAndamento ignores everything once the
    // window is idle.
    aplicarAndamento();
    const OperacaoExecucao op = estado_.operacao;
    estado_.operacao = OperacaoExecucao::nenhuma;
    estado_.pausaPedida = estado_.cancelamentoPedido = false;
    if (d.jobId) estado_.jobId = d.jobId;
    estado_.falha = d.falha;
    estado_.envioPendente = d.envioPendente && d.jobId.has_value();
    estado_.correcao = d.correcao;
    if (d.preparacao) estado_.preparacao = d.preparacao;
    if (d.resumo) estado_.resumo = d.resumo;
    bool semSessao = false;
    std::optional<std::pair<QString, TipoAviso>> avisoFinal;
    if (d.execucao) {
        const auto& r = *d.execucao;
        estado_.resumo = r.resumo;
        estado_.motivoPausa = r.motivoPausa;
        if (r.reabertura) {
            estado_.reabertura = mensagemReabertura(*r.reabertura);
            if (r.reabertura->reabertas == 0)
                avisoFinal = {QStringLiteral("Não há linhas com erro para reprocessar"), TipoAviso::info};
            else
                avisoFinal = {QStringLiteral("%1 linha(s) voltaram para a fila")
                                  .arg(QString::fromStdString(formatarInteiroBr(r.reabertura->reabertas))),
                              TipoAviso::success};
        }
        // Any state other than concluded or cancelled is shown as paused, which leaves the job
        // open to be resumed.
        switch (r.estado) {
            case EstadoExecutor::concluido: estado_.fase = FaseExecucao::concluido; break;
            case EstadoExecutor::cancelado: estado_.fase = FaseExecucao::cancelado; break;
            default: estado_.fase = FaseExecucao::pausado; break;
        }
        // The lost session is recognised by the text of the pause reason, so both sides must use
        // the same constant.
        semSessao = r.motivoPausa && *r.motivoPausa == kMensagemSessaoExpirada;
    } else if (op == OperacaoExecucao::desfazer) {
        estado_.rollback = d.rollback;
        // A rollback returns the job to the settled phase it had. Without one, for instance when
        // another job was on screen, the counts decide: 3 pending lines give paused, while none
        // pending or no summary gives concluded.
        const bool terminal = faseAnterior_ && (*faseAnterior_ == FaseExecucao::concluido ||
                                                *faseAnterior_ == FaseExecucao::pausado ||
                                                *faseAnterior_ == FaseExecucao::cancelado);
        estado_.fase = terminal ? *faseAnterior_
                       : estado_.resumo && estado_.resumo->pendente > 0 ? FaseExecucao::pausado
                                                                         : FaseExecucao::concluido;
        if (d.rollback)
            avisoFinal = {QString::fromStdString(textoRemovidos(*d.rollback)),
                          d.rollback->falhas.empty() ? TipoAviso::success : TipoAviso::info};
    } else if (d.adicionada) {
        estado_.fase = FaseExecucao::adicionada;
        avisoFinal = {QStringLiteral("Carga adicionada à conciliação “%1”")
                          .arg(estado_.conciliacaoNome ? QString::fromStdString(*estado_.conciliacaoNome)
                                                       : QStringLiteral("atual")),
                      TipoAviso::success};
    } else if (op == OperacaoExecucao::inicio) {
        // Uma falha antes do envio volta a "pronto"; com o job já preparado,
        // envioPendente oferece continuá-lo. Uma preparação interrompida não
        // deixa nada para enviar.
        estado_.fase = FaseExecucao::pronto;
        if (d.preparacaoInterrompida)
            estado_.falha = "A preparação foi interrompida: nada foi enviado. Comece de novo para importar o arquivo.";
    } else {
        // Continuar, reprocessar ou reenviar que falhou antes do envio: o job segue como estava.
        estado_.fase = faseAnterior_ && *faseAnterior_ != FaseExecucao::executando ? *faseAnterior_
                                                                                    : FaseExecucao::pausado;
    }
    // Forced so that errors still held back by the interval are announced before the closing
    // notices.
    avisarErros(true);
    if (avisoFinal) emit avisar(avisoFinal->first, avisoFinal->second);
    if (d.rollback && d.rollback->naoConfirmadas > 0)
        emit avisar(QString::fromStdString(mensagemNaoConfirmadas(d.rollback->naoConfirmadas)), TipoAviso::info);
    if (estado_.falha) emit avisar(QString::fromStdString(*estado_.falha), TipoAviso::error);
    if (semSessao) emit avisar(QString::fromUtf8(kMensagemSessaoExpirada), TipoAviso::error);
    emit mudou();
    // A start that failed before its job was created has no id, so terminou is not emitted and
    // listeners get only mudou and the notice. With an id, terminou comes last, after the more
    // specific signals.
    if (estado_.jobId) {
        if (semSessao) emit sessaoPerdida(*estado_.jobId);
        if (d.adicionada) emit cargaAdicionada(d.conciliacaoId, *estado_.jobId);
        emit terminou(*estado_.jobId);
    }
}
