// As ações do diálogo de detalhes sobre o serviço de execução da janela:
// continuar, pausar, desfazer (com confirmação), reenviar a planilha
// corrigida e reabrir os erros; o andamento ao vivo e o aviso do desfecho.
#include "telas/dialogo_job.hpp"

#include <QHBoxLayout>

#include "catalogo/consulta.hpp"
#include "comum/numero_texto.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/desfechos_historico.hpp"

namespace {

// Turns the dialog's buttons into requests to the window's execution service and shows what comes
// of them. Starting an action follows one sequence: check that a job is open and the service is
// free, clear the old refusal, store pedido_, call the service, then refresh the buttons and the
// progress. When the service finishes, terminouExecucao compares the job id with pedido_ to decide
// whether the outcome is announced here. Reopening errors is the exception: it goes through the
// history adapter and gets its answer in a callback.
const QString kConfirmacaoDesfazer =
    QStringLiteral("Isto vai EXCLUIR do sistema os registros criados por esta importação. Deseja continuar?");
const QString kDicaOcupada = QStringLiteral("Outra operação está em andamento nesta janela: espere ela terminar.");
const QString kDicaOutroProcesso =
    QStringLiteral("Esta importação está em andamento em outra janela ou na linha de comando.");

}  // namespace

// The id_ test comes first so that a dialog with no open job can't match a service that has no job
// running.
bool DialogoJob::rodandoAqui() const { return id_ && execucao_->jobEmCurso() == id_; }

void DialogoJob::atualizarAcoes() {
    if (!dados_) return;
    const JobHistorico& j = dados_->job;
    const bool carga = j.conciliacaoId.has_value();
    const bool aqui = rodandoAqui();
    // Vivo fora desta janela: a reserva do job é de outro processo ou janela.
    const bool fora = vivoFora_ && !aqui;
    const bool ocupada = execucao_->ocupado();
    const bool desfazendo = aqui && execucao_->estado().operacao == OperacaoExecucao::desfazer;
    // The lookup can come back null when the catalogue doesn't have the destination; exclui is
    // then false and undo stays hidden.
    const Destino* destino = acharDestino(catalogo_, j.destino);
    const bool exclui = destino && destino->endpoints.excluir.has_value();
    const QString dica = fora ? kDicaOutroProcesso : ocupada ? kDicaOcupada : QString();

    std::int64_t pendentes = j.linhas.pendente;
    // While the job runs here the stored count is stale, so the label takes the live one.
    // Visibility below still uses the count from the last read.
    if (aqui && execucao_->estado().progresso) pendentes = execucao_->estado().progresso->resumo.pendente;
    continuar->setText(QStringLiteral("Continuar envio (%1)").arg(qtexto(formatarInteiroBr(pendentes))));
    // Rodando agora (aqui ou fora), o job não é oferecido para continuar.
    continuar->setVisible(j.linhas.pendente > 0 && !carga && !aqui && !fora);
    // Recusado, tentar de novo daria a mesma recusa: ela fica como dica.
    continuar->setEnabled(!ocupada && recusa->texto().isEmpty());
    continuar->setToolTip(recusa->texto().isEmpty() ? dica : recusa->texto());
    pausar->setVisible(aqui && !desfazendo);
    // Enabled again while hidden, so a disabled state left by one run doesn't carry over into the
    // next.
    if (!pausar->isVisible()) pausar->setEnabled(true);
    reabrirErros->setVisible(j.linhas.erro > 0 && !carga);
    // Ignores ocupada, unlike its neighbours: reopening doesn't use the execution service, so
    // another job running in this window doesn't block it.
    reabrirErros->setEnabled(!aqui && !fora);
    reabrirErros->setToolTip(aqui ? kDicaOcupada : dica);
    reenviar->setVisible(j.linhas.erro > 0 && !carga);
    reenviar->setEnabled(!ocupada && !fora);
    reenviar->setToolTip(dica);
    desfazer->setVisible(j.linhas.ok > 0 && exclui && !carga);
    desfazer->setEnabled(!ocupada && !fora);
    desfazer->setToolTip(dica);
    andamento->setVisible(aqui);
    ajustarPainel();
}

// adjustSize may leave the panel elsewhere, so the position is saved first and restored after;
// only the size changes.
void DialogoJob::ajustarPainel() {
    if (!aberta()) return;
    const QPoint onde = painel()->pos();
    painel()->adjustSize();
    painel()->move(onde);
}

void DialogoJob::mostrarAndamento() {
    const bool aqui = rodandoAqui();
    const EstadoExecucaoTela& e = execucao_->estado();
    andamento->setVisible(aqui);
    if (!aqui) return;
    if (e.operacao == OperacaoExecucao::desfazer) {
        // Undo reuses the sending bar by filling in just the total and ok: 100 of 412 removed is
        // drawn as 100 ok rows out of 412. The metric labels keep their last values.
        ResumoJob desfeitos;
        desfeitos.total = e.totalDesfazer;
        desfeitos.ok = e.desfeitos;
        barra->definir(desfeitos);
        textoAndamento->setText(QStringLiteral("Desfazendo: %1 de %2 registros")
                                    .arg(qtexto(formatarInteiroBr(e.desfeitos)), qtexto(formatarInteiroBr(e.totalDesfazer))));
        return;
    }
    // Between the start and the first progress report there are no numbers to draw, so only the
    // text changes.
    if (!e.progresso) {
        textoAndamento->setText(QStringLiteral("Começando o envio…"));
        return;
    }
    const ResumoJob& r = e.progresso->resumo;
    barra->definir(r);
    QString texto = QStringLiteral("Importados: %1   Pendentes: %2")
                        .arg(qtexto(formatarInteiroBr(r.ok)), qtexto(formatarInteiroBr(r.pendente)));
    if (e.progresso->linhasPorSegundo > 0)
        texto += QStringLiteral("   %1 linhas/s").arg(qtexto(formatarDecimalBr(e.progresso->linhasPorSegundo, 1)));
    textoAndamento->setText(texto);
    importados->setText(qtexto(formatarInteiroBr(r.ok)));
    duplicados->setText(qtexto(formatarInteiroBr(r.duplicado)));
    erros->setText(qtexto(formatarInteiroBr(r.erro)));
    pendentes->setText(qtexto(formatarInteiroBr(r.pendente)));
}

void DialogoJob::continuarEnvio() {
    if (!id_ || execucao_->ocupado()) return;
    recusa->limpar();
    // Stored before the call, so even an end reported from inside continuar would find its
    // request.
    pedido_ = Pedido{*id_, false};
    execucao_->continuar(*id_);
    atualizarAcoes();
    mostrarAndamento();
    emit jobMudou(*id_);
}

void DialogoJob::pedirDesfazer() {
    if (!id_ || execucao_->ocupado()) return;
    // Built once and kept. The confirm handler reads id_ at the click, so the same box serves
    // whichever job is open then.
    if (!confirmacaoDesfazer) {
        confirmacaoDesfazer = new Sobreposicao(window(), 460);
        confirmacaoDesfazer->painel()->setAccessibleName(QStringLiteral("Desfazer importação"));
        auto* t = rotulo(kConfirmacaoDesfazer, nullptr, confirmacaoDesfazer->painel());
        t->setWordWrap(true);
        confirmacaoDesfazer->corpo()->addWidget(t);
        auto* lb = new QHBoxLayout;
        lb->addStretch(1);
        auto* cancelar = botao(QStringLiteral("Cancelar"), "secundario", confirmacaoDesfazer->painel());
        confirmarDesfazer = botao(QStringLiteral("Desfazer importação"), "perigo", confirmacaoDesfazer->painel());
        for (auto* b : {cancelar, confirmarDesfazer}) {
            b->setAccessibleName(b->text());
            lb->addWidget(b);
        }
        confirmacaoDesfazer->corpo()->addLayout(lb);
        connect(cancelar, &QPushButton::clicked, confirmacaoDesfazer, &Sobreposicao::fechar);
        connect(confirmarDesfazer, &QPushButton::clicked, this, [this] {
            confirmacaoDesfazer->fechar();
            // Checked again because the job or the service may have changed while the question was
            // on screen.
            if (!id_ || execucao_->ocupado()) return;
            recusa->limpar();
            pedido_ = Pedido{*id_, true};
            execucao_->desfazer(*id_);
            atualizarAcoes();
            mostrarAndamento();
        });
    }
    confirmacaoDesfazer->abrir();
    confirmarDesfazer->setFocus();
}

void DialogoJob::escolherCorrigida() {
    DialogosArquivo* dialogos = dialogos_ ? dialogos_() : nullptr;
    if (!id_ || !dialogos || execucao_->ocupado()) return;
    const QString caminho = dialogos->abrirArquivo(window(), QStringLiteral("Reenviar planilha corrigida"),
                                                   QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (caminho.isEmpty()) return;
    recusa->limpar();
    // A resend counts as a send, not an undo, so its outcome is worded by avisoContinuacao.
    pedido_ = Pedido{*id_, false};
    execucao_->reenviarCorrigida(*id_, caminho);
    atualizarAcoes();
    mostrarAndamento();
}

// Handles the end of any run in the window. Only a run requested here produces a notice, with a
// failure taking priority over the summaries; the open job is reread whoever started it.
void DialogoJob::terminouExecucao(std::int64_t jobId) {
    const bool meu = pedido_ && pedido_->jobId == jobId;
    if (meu) {
        const bool foiDesfazer = pedido_->desfazer;
        pedido_.reset();
        const EstadoExecucaoTela& e = execucao_->estado();
        if (e.falha) {
            // A recusa não muda o job: ela fica à vista no diálogo (o aviso vem do serviço).
            if (id_ == jobId) {
                recusa->mostrar(qtexto(*e.falha));
                atualizarAcoes();
            }
        } else if (foiDesfazer) {
            if (e.rollback) {
                const AvisoDesfecho a = avisoRollback(*e.rollback);
                emit avisar(qtexto(a.texto), a.sucesso ? TipoAviso::success : TipoAviso::info);
            }
        } else if (e.resumo) {
            const AvisoDesfecho a = avisoContinuacao(e.fase == FaseExecucao::pausado, *e.resumo);
            emit avisar(qtexto(a.texto), a.sucesso ? TipoAviso::success : TipoAviso::info);
        }
    }
    if (id_ == jobId) reler();
    else if (meu) emit jobMudou(jobId);
}

void DialogoJob::reabrir() {
    if (!id_) return;
    // The id is copied because the dialog may show another job by the time the answer arrives; the
    // notice is still given, but the reread is skipped.
    const std::int64_t id = *id_;
    reabrirErros->setEnabled(false);
    adaptador_->reabrirErros(this, id, [this, id](Resultado<ReaberturaErros> r) {
        if (!r) {
            emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
        } else {
            const AvisoDesfecho a = avisoReabertura(*r);
            emit avisar(qtexto(a.texto), a.sucesso ? TipoAviso::success : TipoAviso::info);
        }
        if (id_ == id) reler();
    });
}

void DialogoJob::reler() {
    if (!id_) return;
    const std::int64_t id = *id_;
    adaptador_->detalhar(this, id, [this, id](Resultado<DetalhesJob> r) {
        // Drops an answer for a job that is no longer the open one, which would otherwise
        // overwrite the newer details.
        if (id_ != id) return;
        if (!r) emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
        else mostrar(std::move(*r));
    });
    emit jobMudou(id);
}
