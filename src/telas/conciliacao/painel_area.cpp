/*
 * Shows one conciliação and turns clicks into requests to the adapter. abrir picks the area and
 * conferir asks for its state; the reply goes through mostrar, which stores it in estado_, fills
 * the widgets and ends in atualizarControles. Actions that change data, deletion of the area
 * aside, go back to conferir when they succeed instead of patching the screen. Replies come later,
 * so geracao_, areaId_ and revisao_ are compared with values captured at the request to drop stale
 * ones. What is enabled follows permissoes, derived from estado_ and the adapter's import state.
 */
#include "telas/conciliacao/painel_area.hpp"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "comum/numero_texto.hpp"
#include "telas/conciliacao/dialogo_confirmacao.hpp"
#include "telas/conciliacao/dialogo_registro.hpp"
#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/painel_cargas.hpp"
#include "telas/conciliacao/painel_registros.hpp"
#include "telas/conciliacao/painel_vinculos.hpp"
#include "telas/tema.hpp"

namespace {

// The text and the tone both come from tagDeStatus, so they cannot disagree. Qt does not reapply a
// style sheet selector when a dynamic property changes, so repolir has to come after setProperty.
void definirTag(QLabel* l, const std::string& status) {
    const TagStatus t = tagDeStatus(status);
    l->setText(qtexto(t.rotulo));
    l->setProperty("papel", papelTag(t.tom));
    l->setAccessibleName(QStringLiteral("Situação: ") + qtexto(t.rotulo));
    repolir(l);
}

// papel goes into the "tom" property: "ok", "erro" or an empty string for a neutral number. As in
// definirTag, repolir must follow the property change.
void definirMetrica(QLabel* l, std::int64_t n, const char* papel) {
    l->setText(qtexto(formatarInteiroBr(n)));
    l->setProperty("tom", papel);
    repolir(l);
}

}  // namespace

// Conta os pedidos em curso: o retorno desconta antes de rodar.
template <class F>
auto PainelArea::contar(F pronto) {
    // Runs while the arguments of the adapter call are being built, so the request is already
    // counted before it starts, even if the reply were immediate.
    ++pedidos_;
    return [this, pronto = std::move(pronto)](auto r) mutable {
        // Discounting first keeps the count exact when pronto starts another request: a reply that
        // calls conferir goes 1, 0, 1 and not 1, 2, 1.
        --pedidos_;
        pronto(std::move(r));
    };
}

PainelArea::PainelArea(AdaptadorConciliacao* adaptador, QWidget* pai)
    : QScrollArea(pai), adaptador_(adaptador) {
    using namespace medidas;
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(this);
    conteudo->setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(conteudo);
    l->setContentsMargins(0, 0, esp8, esp16);
    l->setSpacing(esp16);

    // Cabeça: nome, tag e ações.
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(esp8);
    nome = rotulo(QString(), "subtitulo", conteudo);
    // QLabel guesses the format by default, and a name typed with tags would be rendered as rich
    // text.
    nome->setTextFormat(Qt::PlainText);
    cabeca->addWidget(nome);
    status = rotulo(QString(), "tag-info", conteudo);
    status->setTextFormat(Qt::PlainText);
    cabeca->addWidget(status, 0, Qt::AlignVCenter);
    cabeca->addStretch(1);
    botaoConferir = botao(QStringLiteral("Conferir"), "secundario", conteudo);
    botaoConferir->setAccessibleName(QStringLiteral("Conferir"));
    adicionarCarga = botao(QStringLiteral("Adicionar carga"), "secundario", conteudo);
    adicionarCarga->setAccessibleName(QStringLiteral("Adicionar carga"));
    importarTudo = botao(QStringLiteral("Importar tudo"), "primario", conteudo);
    importarTudo->setAccessibleName(QStringLiteral("Importar tudo"));
    excluir = botao(QStringLiteral("Excluir"), "perigo", conteudo);
    excluir->setToolTip(QStringLiteral("Excluir conciliação"));
    excluir->setAccessibleName(QStringLiteral("Excluir conciliação"));
    for (auto* b : {botaoConferir, adicionarCarga, importarTudo, excluir}) cabeca->addWidget(b);
    l->addLayout(cabeca);
    descricao = rotulo(QString(), "secundario", conteudo);
    descricao->setTextFormat(Qt::PlainText);
    descricao->setWordWrap(true);
    l->addWidget(descricao);

    // Resumo da checagem.
    auto caixa = [&](const char* papel, QLabel*& texto) {
        // Each box starts hidden and enters the page layout at the moment of the call, so the
        // order of the calls is the order on screen. The label is handed back through the
        // reference, which is how the member pointers get set.
        auto* f = new QFrame(conteudo);
        f->setProperty("papel", papel);
        auto* lf = new QVBoxLayout(f);
        lf->setContentsMargins(esp12, esp8, esp12, esp8);
        texto = rotulo(QString(), nullptr, f);
        texto->setTextFormat(Qt::PlainText);
        texto->setWordWrap(true);
        lf->addWidget(texto);
        l->addWidget(f);
        f->hide();
        return f;
    };
    caixaBloqueio = caixa("aviso-alerta", bloqueio);
    modeloBloqueios = new ModeloBloqueios(this);
    linhasBloqueadas = new QListView(caixaBloqueio);
    linhasBloqueadas->setModel(modeloBloqueios);
    linhasBloqueadas->setAccessibleName(QStringLiteral("Linhas que bloqueiam a importação"));
    linhasBloqueadas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    linhasBloqueadas->setUniformItemSizes(true);
    linhasBloqueadas->setToolTip(QStringLiteral("Clique numa linha para abri-la no editor"));
    caixaBloqueio->layout()->addWidget(linhasBloqueadas);
    caixaCompleta = caixa("aviso-caixa-ok", completa);

    auto* metricas = new QHBoxLayout;
    metricas->setSpacing(esp12);
    // Same pattern as caixa: valor is a reference to the member that mostrar fills later. The
    // stretch of 1 gives the cards equal shares of the row.
    auto metrica = [&](const QString& titulo, QLabel*& valor) {
        auto* c = new QFrame(conteudo);
        c->setProperty("papel", "cartao");
        auto* lc = new QVBoxLayout(c);
        lc->setContentsMargins(esp12, esp8, esp12, esp8);
        auto* t = rotulo(titulo, "rotulo", c);
        t->setWordWrap(true);
        lc->addWidget(t);
        valor = rotulo(QStringLiteral("0"), "metrica", c);
        valor->setAccessibleName(titulo);
        lc->addWidget(valor);
        metricas->addWidget(c, 1);
    };
    metrica(QStringLiteral("Cargas"), metricaCargas);
    metrica(QStringLiteral("Registros temporários"), metricaRegistros);
    metrica(QStringLiteral("Prontos"), metricaProntos);
    metrica(QStringLiteral("Com erro"), metricaErros);
    metrica(QStringLiteral("Vínculos pendentes"), metricaVinculos);
    metrica(QStringLiteral("Duplicados entre cargas"), metricaDuplicados);
    l->addLayout(metricas);

    // A carga em curso durante a importação final.
    caixaProgresso = new QFrame(conteudo);
    caixaProgresso->setProperty("papel", "painel");
    auto* lp = new QVBoxLayout(caixaProgresso);
    lp->setContentsMargins(esp12, esp8, esp12, esp12);
    auto* lpt = new QHBoxLayout;
    progressoDestino = rotulo(QString(), "secao", caixaProgresso);
    progressoDestino->setTextFormat(Qt::PlainText);
    progressoEtapa = rotulo(QString(), "secundario", caixaProgresso);
    lpt->addWidget(progressoDestino);
    lpt->addWidget(progressoEtapa);
    lpt->addStretch(1);
    lp->addLayout(lpt);
    barraProgresso = new QProgressBar(caixaProgresso);
    barraProgresso->setAccessibleName(QStringLiteral("Progresso da carga"));
    barraProgresso->setTextVisible(false);
    lp->addWidget(barraProgresso);
    caixaProgresso->hide();
    l->addWidget(caixaProgresso);

    cargas = new PainelCargas(conteudo);
    l->addWidget(cargas);
    registros = new PainelRegistros(conteudo);
    registros->hide();
    l->addWidget(registros);
    vinculos = new PainelVinculos(adaptador_->catalogo(), conteudo);
    l->addWidget(vinculos);
    l->addStretch(1);
    setWidget(conteudo);

    connect(botaoConferir, &QPushButton::clicked, this, &PainelArea::conferir);
    // The permission is tested again in the slot, not only through the enabled state of the
    // button, because the signal needs the id and name held in estado_.
    connect(adicionarCarga, &QPushButton::clicked, this, [this] {
        if (estado_ && permissoes().adicionarCarga)
            emit adicionarCargaPedida(estado_->area.id, qtexto(estado_->area.nome));
    });
    connect(importarTudo, &QPushButton::clicked, this, &PainelArea::pedirImportacao);
    connect(excluir, &QPushButton::clicked, this, &PainelArea::pedirExclusao);
    // Titles in the list have no linha, so clicking one does nothing; only real rows carry the job
    // and line that abrirLinha needs.
    auto abrirBloqueada = [this](const QModelIndex& i) {
        if (const auto* it = modeloBloqueios->item(i.row()); it && it->linha)
            abrirLinha(it->jobId, *it->linha);
    };
    // clicked serves the mouse and activated serves the Enter key; both lead to the same handler.
    connect(linhasBloqueadas, &QListView::clicked, this, abrirBloqueada);
    connect(linhasBloqueadas, &QListView::activated, this, abrirBloqueada);
    connect(cargas, &PainelCargas::revisar, this, &PainelArea::revisar);
    connect(cargas, &PainelCargas::retirar, this, &PainelArea::pedirRetirada);
    connect(cargas, &PainelCargas::desfazer, this, &PainelArea::pedirDesfazer);
    connect(registros, &PainelRegistros::editar, this, &PainelArea::editar);
    connect(vinculos->formulario, &FormularioVinculo::incompleto, this,
            [this] { emit avisar(QString::fromUtf8(kPreenchaVinculo), TipoAviso::error); });
    connect(vinculos->formulario, &FormularioVinculo::salvarPedido, this,
            [this](const NovoVinculo& v) {
                // The form may have been opened before an import began, so the permission is read
                // at the moment of saving.
                if (!permissoes().novoVinculo) return;
                adaptador_->criarVinculo(this, v, contar([this](Resultado<std::int64_t> r) {
                                             if (!r) return erro(r.error());
                                             // Closed only on success: after an error the form
                                             // stays as it is and the user can correct it and try
                                             // again.
                                             vinculos->fecharFormulario();
                                             conferir();
                                             emit avisar(
                                                 QStringLiteral("Vínculo adicionado e conferido"),
                                                 TipoAviso::success);
                                         }));
            });
    connect(vinculos, &PainelVinculos::excluir, this, [this](std::int64_t id) {
        if (!permissoes().alterar) return;
        adaptador_->excluirVinculo(this, id, contar([this](Resultado<void> r) {
                                       if (!r) return erro(r.error());
                                       conferir();
                                   }));
    });
    // An import changes what is allowed without any new estado_, so the controls are recomputed
    // from the state already held.
    connect(adaptador_, &AdaptadorConciliacao::importacaoMudou, this,
            &PainelArea::atualizarControles);
    // With no area open yet, this puts the buttons in their initial state.
    atualizarControles();
}

PermissoesArea PainelArea::permissoes() const {
    // With no state loaded, the answer is a default PermissoesArea; the other members depend on
    // estado_ and cannot be read.
    if (!estado_) return {};
    return permissoesDaArea(estado_->area.status, adaptador_->importando(), estado_->analise.pronta,
                            estado_->cargas.size());
}

void PainelArea::abrir(std::int64_t areaId) {
    // Reopening the same area keeps its last state and any link form in progress. A different area
    // drops both at once, so no action can use the previous area's data while the new reply is on
    // its way.
    if (areaId_ != areaId) {
        estado_.reset();
        vinculos->fecharFormulario();
    }
    areaId_ = areaId;
    // The review and the editor are closed in both cases, even when the area is the same.
    revisao_.reset();
    registros->hide();
    if (editor) editor->fechar();
    conferir();
}

void PainelArea::conferir() {
    if (!areaId_) return;
    const auto id = *areaId_;
    // Each check takes a new number. With two quick calls numbered 4 and 5, the reply to 4 finds
    // geracao_ at 5 and is dropped, whatever the order of arrival. Replies to lerRevisao and
    // abrirLinha from before the check are dropped by the same number.
    const auto geracao = ++geracao_;
    adaptador_->conferir(this, id, contar([this, id, geracao](Resultado<EstadoArea> r) {
                             if (geracao != geracao_ || areaId_ != id) return;
                             // On failure estado_ is left alone, so the last good state stays on
                             // screen beside the error message.
                             if (!r) return erro(r.error());
                             // Must be worked out before mostrar, which moves the new state over
                             // the old one. The first load of an area counts as a change, since
                             // there is nothing to compare with.
                             const bool statusMudou =
                                 !estado_ || estado_->area.status != r->area.status;
                             mostrar(std::move(*r));
                             if (statusMudou) emit listaDesatualizada();
                         }));
}

void PainelArea::mostrar(EstadoArea e) {
    estado_ = std::move(e);
    const EstadoArea& s = *estado_;
    nome->setText(qtexto(s.area.nome));
    definirTag(status, s.area.status);
    descricao->setText(qtexto(s.area.descricao));
    descricao->setVisible(!s.area.descricao.empty());
    const AnaliseConciliacao& a = s.analise;
    // The presence of the message decides the visibility of the box; the list inside it is filled
    // separately and can be empty while the message shows.
    const auto motivo = mensagemBloqueio(a);
    bloqueio->setText(motivo ? qtexto(*motivo) : QString());
    caixaBloqueio->setVisible(motivo.has_value());
    modeloBloqueios->definir(a.bloqueios);
    linhasBloqueadas->setVisible(modeloBloqueios->rowCount() > 0);
    // A altura das linhas que há, até 8; mais que isso rola.
    const int linhas = std::min(modeloBloqueios->rowCount(), 8);
    // With no rows sizeHintForRow gives -1, so the font height plus 4 works as a floor.
    const int alturaLinha =
        std::max(linhasBloqueadas->sizeHintForRow(0), fontMetrics().height() + 4);
    // The frame counts twice, top and bottom. With 3 rows of 20 and a frame of 1 the height is 60
    // + 2 + esp4; with 12 rows it is 160 + 2 + esp4 and the rest scrolls.
    linhasBloqueadas->setFixedHeight(linhas * alturaLinha + 2 * linhasBloqueadas->frameWidth() +
                                     medidas::esp4);
    completa->setText(QString::fromUtf8(kConciliacaoCompleta));
    caixaCompleta->setVisible(a.pronta);
    definirMetrica(metricaCargas, a.cargas, "");
    definirMetrica(metricaRegistros, a.registros, "");
    definirMetrica(metricaProntos, a.prontos, "ok");
    definirMetrica(metricaErros, comErro(a), "erro");
    definirMetrica(metricaVinculos, a.pendenciasVinculo, a.pendenciasVinculo > 0 ? "erro" : "ok");
    definirMetrica(metricaDuplicados, a.duplicadosEntreCargas,
                   a.duplicadosEntreCargas > 0 ? "erro" : "ok");
    // A carga em revisão some quando deixou o espaço; senão as linhas são relidas.
    if (revisao_) {
        // After a load is withdrawn its job is no longer in s.cargas, and keeping revisao_ would
        // leave rows on screen for a load that is not in the area.
        bool ainda = false;
        for (const auto& c : s.cargas) ainda = ainda || c.carga.jobId == *revisao_;
        if (ainda)
            lerRevisao(*revisao_, false);
        else {
            revisao_.reset();
            registros->hide();
        }
    }
    // Comes last because it reads estado_, and it also hands the loads and links to their panels,
    // which mostrar itself does not do.
    atualizarControles();
}

void PainelArea::atualizarControles() {
    const PermissoesArea p = permissoes();
    const bool importando = adaptador_->importando();
    // The adapter can be importing another area. Then importando is true and blocks deletion here,
    // but the progress box and the "Importando…" text belong only to the area being imported.
    const bool esta = importando && adaptador_->areaImportando() == areaId_;
    botaoConferir->setEnabled(estado_ && p.conferir);
    adicionarCarga->setEnabled(p.adicionarCarga);
    importarTudo->setEnabled(p.importar);
    importarTudo->setText(esta ? QStringLiteral("Importando…") : QStringLiteral("Importar tudo"));
    // Deletion does not go through PermissoesArea: a loaded state and no import running, in this
    // area or another, are enough.
    excluir->setEnabled(estado_ && !importando);
    caixaProgresso->setVisible(esta);
    if (estado_) {
        // The panels receive the data together with the permissions, so a change in permission
        // alone also passes the lists again.
        cargas->definir(estado_->cargas, p.alterar);
        vinculos->definir(*estado_, p.novoVinculo, p.alterar);
    }
    // Only the permission changes here. The rows under review come from lerRevisao and are not
    // read again when an import starts or ends.
    registros->modelo->definirAlteravel(p.alterar);
}

void PainelArea::revisar(std::int64_t jobId) {
    lerRevisao(jobId, true);
}

// rolar tells a review asked for by the user from a reread made by mostrar; the second must not
// move the page under the user.
void PainelArea::lerRevisao(std::int64_t jobId, bool rolar) {
    if (!estado_) return;
    QString destino;
    for (const auto& c : estado_->cargas)
        if (c.carga.jobId == jobId) destino = qtexto(nomeDaCarga(c.carga));
    // Set before the request, so that choosing another load meanwhile makes this reply stale: with
    // jobs 7 and then 8 chosen, the rows of 7 are discarded.
    revisao_ = jobId;
    // Captured without incrementing: reading rows belongs to the current check and must not
    // invalidate it.
    const auto geracao = geracao_;
    adaptador_->linhas(
        this, jobId,
        contar([this, jobId, destino, geracao, rolar](Resultado<std::vector<LinhaRevisao>> r) {
            if (geracao != geracao_ || revisao_ != jobId) return;
            if (!r) return erro(r.error());
            // The permission is read when the reply arrives, not when the request left, since an
            // import may have started in between.
            registros->definir(destino, std::move(*r), permissoes().alterar);
            registros->show();
            // Pedida pelo usuário, a revisão vem à vista (quando o painel já tem o tamanho novo).
            if (rolar)
                QTimer::singleShot(0, this, [this] { ensureWidgetVisible(registros, 0, 0); });
        }));
}

void PainelArea::editar(const LinhaRevisao& linha) {
    // A row without payloadJson has no content to edit, and the job id comes from revisao_, so
    // both are required.
    if (!revisao_ || !permissoes().alterar || !linha.payloadJson) return;
    if (!editor) {
        // Created on first use and then reused, so salvarPedido is connected only once; connecting
        // on each opening would save several times.
        editor = new DialogoRegistro(window());
        connect(editor, &DialogoRegistro::salvarPedido, this, &PainelArea::salvarRegistro);
    }
    editor->abrirLinha(*revisao_, linha.linha, linha.payloadJson);
}

void PainelArea::abrirLinha(std::int64_t jobId, std::int64_t linha) {
    if (!estado_) return;
    // editar takes the job id from revisao_, which lerRevisao sets before this request goes out.
    // If the load is already under review its rows are not requested again.
    if (revisao_ != jobId) revisar(jobId);
    const auto geracao = geracao_;
    // The row is fetched on its own because the blocking list holds only ids and a message, not
    // the payload that the editor needs.
    adaptador_->linha(this, jobId, linha, contar([this, geracao](Resultado<LinhaRevisao> r) {
                          if (geracao != geracao_) return;
                          if (!r) return erro(r.error());
                          // Without permission to alter or without a payload the editor does not
                          // open, but the load stays under review.
                          if (!permissoes().alterar || !r->payloadJson) return;
                          editar(*r);
                      }));
}

void PainelArea::salvarRegistro(const QString& texto) {
    if (!estado_ || !editor || !permissoes().alterar) return;
    // Job and line come from the editor and not from revisao_, so the correction goes to the
    // record that was opened there.
    const auto jobId = editor->jobId();
    const auto linha = editor->linha();
    std::string destino;
    for (const auto& c : estado_->cargas)
        if (c.carga.jobId == jobId) destino = c.carga.destino;
    // Marked busy before the request and released in the reply, on success and on error alike.
    editor->definirOcupado(true);
    adaptador_->corrigir(this, jobId, destino, linha, texto, contar([this](Resultado<void> r) {
                             // The reply comes later, so the editor is tested again before use.
                             if (!editor) return;
                             editor->definirOcupado(false);
                             if (!r) {
                                 // The error goes into the dialog, not through avisar, and the
                                 // typed text stays open for another attempt.
                                 editor->mostrarErro(qtexto(r.error().mensagem));
                                 return;
                             }
                             editor->fechar();
                             conferir();
                             emit avisar(QStringLiteral("Registro temporário corrigido"),
                                         TipoAviso::success);
                         }));
}

DialogoConfirmacao* PainelArea::dialogoConfirmacao() {
    // One dialog serves all the confirmations; each perguntar supplies its own text and action.
    if (!confirmacao) confirmacao = new DialogoConfirmacao(window());
    return confirmacao;
}

void PainelArea::pedirRetirada(std::int64_t jobId) {
    if (!permissoes().alterar) return;
    // Copied now because the answer comes later, when areaId_ may point to another area.
    const auto area = *areaId_;
    dialogoConfirmacao()->perguntar(
        QStringLiteral("Retirar esta carga da conciliação? Ela continuará no histórico."),
        QStringLiteral("Retirar"),
        [this, area, jobId] {
            // Between the question and the answer an import may start or another area may be
            // opened, so both conditions are tested again before anything changes.
            if (!permissoes().alterar || areaId_ != area) return;
            adaptador_->retirarCarga(this, area, jobId, contar([this](Resultado<void> r) {
                                         if (!r) return erro(r.error());
                                         conferir();
                                     }));
        },
        true);
}

// Two stages: first the adapter is asked for the warnings about undoing this load, then the user
// confirms with those warnings in the question. Nothing is undone before the confirmation.
void PainelArea::pedirDesfazer(std::int64_t jobId) {
    if (!estado_ || !permissoes().alterar) return;
    const CargaDaArea* carga = nullptr;
    for (const auto& c : estado_->cargas)
        if (c.carga.jobId == jobId) carga = &c;
    if (!carga || !carga->desfazivel) return;
    const auto area = estado_->area.id;
    // carga points into estado_->cargas, which the next mostrar replaces, so the callbacks take
    // copies of the destination and the name and never the pointer.
    const std::string destino = carga->carga.destino;
    const QString nomeCarga = qtexto(nomeDaCarga(carga->carga));
    adaptador_->avisoDesfazer(
        this, jobId,
        contar([this, area, jobId, destino, nomeCarga](Resultado<AvisoDesfazerCarga> aviso) {
            if (!aviso) return erro(aviso.error());
            // If the user has moved to another area, the question is dropped silently, as it would
            // refer to a load no longer on screen.
            if (areaId_ != area) return;
            QString texto =
                QStringLiteral(
                    "Desfazer a importação de %1? Os registros que esta carga criou no sistema "
                    "serão apagados.")
                    .arg(nomeCarga);
            // The warning is joined after arg has run, so a percent sign inside it is not taken as
            // a placeholder.
            if (!aviso->vazio())
                texto = qtexto(mensagemAvisoDesfazer(*aviso)) + QStringLiteral(".\n\n") + texto;
            dialogoConfirmacao()->perguntar(
                texto, QStringLiteral("Desfazer"),
                [this, area, jobId, destino] {
                    if (!permissoes().alterar || areaId_ != area) return;
                    adaptador_->desfazerCarga(
                        this, area, jobId, destino, [this](Resultado<ResultadoRollback> r) {
                            // The order sets the priority of the message: a failed request, then
                            // removals not confirmed, then records refused, and success only when
                            // none applies. For 3 failures the notice gives the number 3 and the
                            // first error as a sample. The two values go in a single arg call, so
                            // a "%1" inside the error text is not replaced.
                            if (!r)
                                erro(r.error());
                            else if (r->naoConfirmadas > 0)
                                emit avisar(qtexto(mensagemNaoConfirmadas(r->naoConfirmadas)),
                                            TipoAviso::error);
                            else if (!r->falhas.empty())
                                emit avisar(
                                    QStringLiteral("%1 registro(s) não puderam ser removidos: %2")
                                        .arg(qtexto(formatarInteiroBr(
                                                 static_cast<std::int64_t>(r->falhas.size()))),
                                             qtexto(r->falhas.front().erro)),
                                    TipoAviso::error);
                            else
                                emit avisar(QStringLiteral("%1 registro(s) removido(s) do sistema")
                                                .arg(qtexto(formatarInteiroBr(r->removidos))),
                                            TipoAviso::success);
                            // Runs in every outcome, even after an error, because a partial undo
                            // may already have removed records.
                            conferir();
                        });
                },
                true);
        }));
}

void PainelArea::pedirExclusao() {
    // Mirrors the rule for the button in atualizarControles, as the state may have changed since
    // it was last enabled.
    if (!estado_ || adaptador_->importando()) return;
    const auto id = estado_->area.id;
    dialogoConfirmacao()->perguntar(
        QStringLiteral("Excluir a conciliação “%1”? Os jobs continuarão disponíveis no histórico.")
            .arg(qtexto(estado_->area.nome)),
        QStringLiteral("Excluir"),
        [this, id] {
            adaptador_->excluir(this, id, contar([this, id](Resultado<void> r) {
                                    if (!r) return erro(r.error());
                                    // The user may have opened another area while the deletion
                                    // ran; its state must survive. When it is still the same one,
                                    // clearing areaId_ also makes a late reply to conferir be
                                    // ignored.
                                    if (areaId_ == id) {
                                        areaId_.reset();
                                        estado_.reset();
                                        revisao_.reset();
                                    }
                                    // Sent in both cases, since the area is gone whether or not it
                                    // is the one on screen.
                                    emit excluida(id);
                                }));
        },
        true);
}

void PainelArea::pedirImportacao() {
    if (!estado_ || !permissoes().importar) return;
    const auto id = estado_->area.id;
    // The expected numbers come from the analysis in estado_, as it stood at the last check.
    dialogoConfirmacao()->perguntar(
        qtexto(mensagemConfirmacaoImportacao(envioPrevisto(estado_->analise))),
        QStringLiteral("Importar"), [this, id] {
            // A check that finished while the question was open may have taken away the permission
            // to import.
            if (!permissoes().importar || areaId_ != id) return;
            progressoDestino->clear();
            progressoEtapa->clear();
            // A range of 0 to 0 makes QProgressBar show a busy indicator until the first step
            // brings a total. The texts are cleared so that the previous import does not show
            // through.
            barraProgresso->setRange(0, 0);
            // The first callback receives each step and the second the final result. The box
            // itself becomes visible through atualizarControles, not here.
            adaptador_->importar(
                this, id, [this](const PassoImportacao& p) { mostrarPasso(p); },
                [this](Resultado<ResultadoImportacaoConciliacao> r) {
                    // A successful reply can still carry an import that did not finish: only the
                    // outcome concluida counts as success, and otherwise r->mensagem is shown as
                    // an error.
                    if (!r)
                        erro(r.error());
                    else if (r->desfecho == DesfechoConciliacao::concluida)
                        emit avisar(QStringLiteral("Todas as cargas foram importadas com sucesso"),
                                    TipoAviso::success);
                    else
                        emit avisar(qtexto(r->mensagem), TipoAviso::error);
                    // Runs after errors too, because some loads may have gone in before the stop;
                    // the list and the panel are both read again.
                    emit listaDesatualizada();
                    conferir();
                });
        });
}

void PainelArea::mostrarPasso(const PassoImportacao& p) {
    progressoDestino->setText(qtexto(p.destino));
    progressoEtapa->setText(p.etapa == EtapaCarga::concluido
                                ? QStringLiteral("carga concluída")
                                : QStringLiteral("enviando registros"));
    // Without progress or with a total of 0 there is no fraction to show, and the bar goes back to
    // the busy indicator.
    if (p.progresso && p.progresso->resumo.total > 0) {
        const auto& r = p.progresso->resumo;
        // The counts are 64-bit and QProgressBar works with int, so the cap keeps the cast in
        // range.
        barraProgresso->setRange(0,
                                 static_cast<int>(std::min<std::int64_t>(r.total, 1'000'000'000)));
        // The value is what is no longer pending, whatever its result: with total 500 and 120
        // pending the bar stands at 380 of 500.
        barraProgresso->setValue(
            static_cast<int>(std::min<std::int64_t>(r.total - r.pendente, 1'000'000'000)));
    } else {
        barraProgresso->setRange(0, 0);
    }
}

void PainelArea::erro(const Erro& e) {
    emit avisar(qtexto(e.mensagem), TipoAviso::error);
}
