// O que o passo Execução mostra em cada fase: a fase do job deste
// assistente, o job guardado no assistente e a atualização dos painéis e das
// ações a cada mudança do assistente ou da execução.
#include "telas/assistente/passo_execucao.hpp"

#include "comum/numero_texto.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/assistente/modelo_erros_execucao.hpp"

namespace {

QString numeroBr(std::int64_t v) { return QString::fromStdString(formatarInteiroBr(v)); }

}  // namespace

// An empty optional means that the wizard has no job yet; fase() and the start button both test
// this.
std::optional<std::int64_t> PassoExecucao::jobDoAssistente() const { return assistente_->estado().jobId; }

// The origins are compared by identity, not by content. Once the remembered grid is destroyed,
// lock() gives null and the answer is false, even if the wizard has no origin either.
bool PassoExecucao::inicioDesteAssistente() const {
    auto o = origemInicio_.lock();
    return o && o == assistente_->estado().origem;
}

// The stored job is tested before the pending start. With job 12 stored and the execution on 12,
// its real phase is returned; with the execution on 15, the result is pausado. Without a stored
// job, the execution's phase counts only while a start requested from the current origin is
// pending; otherwise an execution begun elsewhere would show here as this wizard's own.
FaseExecucao PassoExecucao::fase() const {
    const auto& e = execucao_->estado();
    const auto job = jobDoAssistente();
    if (job && e.jobId == job) return e.fase;
    if (!job && inicioPendente_ && inicioDesteAssistente()) return e.fase;
    // O job do assistente, com a janela mostrando outro: sem iniciar de novo.
    if (job) return FaseExecucao::pausado;
    return FaseExecucao::pronto;
}

// While a start is pending, the job id can be stored at two moments: when sending begins, or when
// the execution stops being busy. The second covers jobs that never reach executando, such as one
// only added to a reconciliation.
void PassoExecucao::aoMudarExecucao() {
    const auto& e = execucao_->estado();
    if (inicioPendente_ && !execucao_->ocupado()) {
        // Cleared whatever the outcome, so from here on fase() recognises the execution only
        // through the stored job id.
        inicioPendente_ = false;
        // O job preparado por inteiro fica no assistente: nunca um segundo para o mesmo arquivo.
        const bool preparado = e.jobId && (e.fase != FaseExecucao::pronto || e.envioPendente);
        // An id in phase pronto without envioPendente does not count as prepared and is not
        // stored. An id already held by the wizard is never replaced here.
        if (preparado && inicioDesteAssistente() && !jobDoAssistente()) assistente_->estado().setJobId(e.jobId);
    } else if (inicioPendente_ && e.jobId && inicioDesteAssistente() && !jobDoAssistente() &&
               e.fase == FaseExecucao::executando) {
        // The pending flag stays set until the execution is idle, but the stored id makes later
        // passes skip this assignment.
        assistente_->estado().setJobId(e.jobId);
    }
    // Must come after the id is stored, because fase() and the start button read it.
    atualizar();
}

void PassoExecucao::atualizar() {
    const EstadoAssistente& a = assistente_->estado();
    const EstadoExecucaoTela& e = execucao_->estado();
    const FaseExecucao f = fase();
    // A job that is prepared but not sent is still in phase pronto, which is also the phase when
    // there is nothing to show. Comparing the ids tells the two apart, and the button to continue
    // sending depends on that.
    const bool nossa = f != FaseExecucao::pronto || (jobDoAssistente() && e.jobId == jobDoAssistente());
    const bool naConciliacao = a.conciliacaoId.has_value();
    const bool ocupada = execucao_->ocupado();

    // Durante o rollback, os títulos seguem os da fase de antes (um job concluído continua "concluído").
    const FaseExecucao fv = f == FaseExecucao::desfazendo && e.faseAntes ? *e.faseAntes : f;
    titulo->setText(QString::fromStdString(tituloExecucao(fv, naConciliacao)));
    subtitulo->setText(QString::fromStdString(
        subtituloExecucao(a.destino ? a.destino->nome : std::string(), a.turmaNome)));

    const bool pronto = f == FaseExecucao::pronto;
    const bool temSimulacao = a.simulacao && a.simulacao->resultado;
    const bool pendenteDeEnvio = pronto && nossa && e.envioPendente;
    // In phase pronto exactly one case holds: no simulation, a summary to start from, or a
    // prepared job waiting to be sent, which hides the other two panels.
    semSimulacao->setVisible(pronto && !temSimulacao && !pendenteDeEnvio);
    resumo->setVisible(pronto && temSimulacao && !pendenteDeEnvio);
    if (temSimulacao) {
        const Simulacao& s = *a.simulacao->resultado;
        registrosGravar->setText(numeroBr(s.validas));
        puladas->setText(numeroBr(s.comErro));
        // Both kinds of repetition go into one number: 3 duplicates within the file and 2 ignored
        // rows show as 5.
        repetidas->setText(numeroBr(s.duplicadasNoArquivo + s.ignoradas));
    }
    linhaRegras->setText(QString::fromStdString(linhaRegrasExecucao(a.regras, a.destino)));

    iniciar->setText(naConciliacao ? QStringLiteral("Adicionar à conciliação") : QStringLiteral("Iniciar importação"));
    iniciar->setAccessibleName(iniciar->text());
    iniciar->setVisible(pronto && !pendenteDeEnvio);
    // temSimulacao comes first because it guards the access to a.simulacao.
    iniciar->setEnabled(temSimulacao && a.simulacao->linhasValidas > 0 && !ocupada && !jobDoAssistente());
    continuarEnvio->setVisible(pendenteDeEnvio);
    continuarEnvio->setEnabled(!ocupada);
    pausar->setVisible(f == FaseExecucao::executando);
    // The phase remains executando until the pause takes effect, so the flag is what blocks a
    // second request.
    pausar->setEnabled(!e.pausaPedida);
    cancelar->setVisible(f == FaseExecucao::executando || f == FaseExecucao::preparando);
    cancelar->setEnabled(!e.cancelamentoPedido);
    retomar->setVisible(f == FaseExecucao::pausado);
    retomar->setEnabled(!ocupada);

    preparando->setVisible(f == FaseExecucao::preparando);
    if (f == FaseExecucao::preparando) {
        // Taking the larger value keeps the bar within its range if more rows are prepared than
        // were announced: 120 of 100 is treated as 120 of 120.
        const std::int64_t total = std::max(e.totalPreparar, e.preparadas);
        // The bar counts in thousandths, so large row counts never reach its int range: 250 of
        // 2000 gives 125. With a total of zero the range is 0 to 0, which Qt draws as a busy
        // indicator.
        barraPreparo->setRange(0, total > 0 ? 1000 : 0);
        barraPreparo->setValue(total > 0 ? static_cast<int>(e.preparadas * 1000 / total) : 0);
        linhasPreparadas->setText(QString::fromStdString(textoLinhasPreparadas(e.preparadas, total)));
    }

    // O progresso do envio, assim que há contagens (também depois do fim e durante o rollback).
    std::optional<ResumoJob> contas = e.progresso ? std::optional(e.progresso->resumo) : e.resumo;
    if (!contas && e.preparacao) {
        // Antes do primeiro relato do envio: as contagens da preparação.
        ResumoJob inicial;
        inicial.total = e.preparacao->total;
        inicial.pendente = e.preparacao->prontas;
        inicial.erro = e.preparacao->comErro;
        inicial.ignorado = e.preparacao->ignoradas;
        inicial.duplicado = e.preparacao->duplicadas;
        contas = inicial;
    }
    const bool emEnvio = f == FaseExecucao::executando || f == FaseExecucao::pausado ||
                         f == FaseExecucao::cancelado || f == FaseExecucao::concluido || f == FaseExecucao::desfazendo;
    // When idle, the final summary takes precedence over the last progress report; while busy, the
    // live counts do. The empty fallback lets the tests on r further down run without any counts.
    const ResumoJob r = !ocupada && e.resumo ? *e.resumo : contas.value_or(ResumoJob{});
    progresso->setVisible(nossa && emEnvio && contas.has_value());
    // isVisibleTo() ignores hidden ancestors, so the labels are also refreshed while another step
    // is on screen.
    if (progresso->isVisibleTo(this) || (nossa && emEnvio && contas)) {
        tituloProgresso->setText(qvista(::tituloProgresso(fv)));
        percentual->setText(QStringLiteral("%1%").arg(percentualFeito(r)));
        barra->definir(r);
        contagens->setText(QStringLiteral("Importados: %1 · Duplicados: %2 · Erros: %3 · Pendentes: %4")
                               .arg(numeroBr(r.ok), numeroBr(r.duplicado), numeroBr(r.erro), numeroBr(r.pendente)));
        // This includes the test for e.progresso, so the rate and the estimate below may
        // dereference it.
        const bool ativo = f == FaseExecucao::executando && e.progresso;
        taxa->setVisible(ativo && e.progresso->linhasPorSegundo > 0);
        if (taxa->isVisibleTo(progresso)) taxa->setText(QString::fromStdString(textoTaxa(e.progresso->linhasPorSegundo)));
        restam->setVisible(ativo && e.progresso->estimativaMs && r.pendente > 0);
        // The label is visible only if estimativaMs has a value, which is what allows the
        // dereference.
        if (restam->isVisibleTo(progresso)) restam->setText(QString::fromStdString(textoRestam(*e.progresso->estimativaMs)));
        motivoPausa->setVisible(f == FaseExecucao::pausado && e.motivoPausa.has_value());
        motivoPausa->setText(e.motivoPausa ? QString::fromStdString(*e.motivoPausa) : QString());
    }

    desfazendo->setVisible(f == FaseExecucao::desfazendo);
    if (f == FaseExecucao::desfazendo) {
        // Range and value are capped alike because the bar takes int: a total of 3,000,000,000
        // becomes 1,073,741,824. The label below still shows the full numbers.
        barraDesfazer->setRange(0, e.totalDesfazer > 0 ? static_cast<int>(std::min<std::int64_t>(e.totalDesfazer, 1 << 30)) : 0);
        barraDesfazer->setValue(static_cast<int>(std::min<std::int64_t>(e.desfeitos, 1 << 30)));
        registrosDesfeitos->setText(QStringLiteral("%1 de %2 registro(s) removido(s)").arg(numeroBr(e.desfeitos), numeroBr(e.totalDesfazer)));
    }

    // Requires at least one imported row, so a job made up only of duplicates does not get this
    // message.
    semErros->setVisible(f == FaseExecucao::concluido && !ocupada && r.erro == 0 && r.ok > 0 && !e.rollback);
    semErros->setText(QString::fromStdString(textoSemErros(r.ok)));

    adicionada->setVisible(f == FaseExecucao::adicionada);
    if (f == FaseExecucao::adicionada) {
        const QString nome = e.conciliacaoNome ? QString::fromStdString(*e.conciliacaoNome) : QStringLiteral("atual");
        // The text contains markup, so the name is escaped; otherwise a "<" in it would be read as
        // a tag.
        textoAdicionada->setText(QStringLiteral("Os registros estão salvos localmente em <b>%1</b>. Nenhum dado foi "
                                                "enviado ao servidor. Abra a seção Conciliação para conferir, criar "
                                                "vínculos ou importar.")
                                     .arg(nome.toHtmlEscaped()));
    }

    // A paused job counts as an end here, so its report and error actions are offered before it
    // finishes.
    const bool fim = f == FaseExecucao::concluido || f == FaseExecucao::pausado || f == FaseExecucao::cancelado ||
                     f == FaseExecucao::desfazendo;
    const Destino* destino = a.destino;
    const bool exclui = destino && destino->endpoints.excluir.has_value();
    exportarRelatorio->setVisible(fim && nossa);
    reprocessar->setVisible(fim && nossa && r.erro > 0);
    reenviarCorrigida->setVisible(fim && nossa && r.erro > 0);
    // Undo needs imported rows and a destination that has a delete endpoint.
    desfazer->setVisible(fim && nossa && r.ok > 0 && exclui);
    novaImportacao->setVisible(fim || f == FaseExecucao::adicionada);
    // Visibility follows the phase and enabling follows the execution, so during a rollback the
    // buttons stay in place but do not respond.
    for (auto* b : {exportarRelatorio, reprocessar, reenviarCorrigida, desfazer, novaImportacao}) b->setEnabled(!ocupada);

    const bool comErros = nossa && !e.erros.empty();
    tituloErros->setVisible(comErros);
    tabelaErros->setVisible(comErros);
    tituloErros->setText(QString::fromStdString(tituloErrosRecentes(e.erros.size())));
    // An empty list is passed when there is nothing to show, which clears rows left from an
    // earlier job.
    modeloErros->definir(comErros ? e.erros : std::deque<ErroLinhaExecucao>{});
}
