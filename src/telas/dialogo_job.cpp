/*
 * Shows one stored import job: its counters, error rows and technical log, with buttons to
 * continue, pause, reopen, resend, undo and export. abrirJob records the wanted id and asks the
 * history adapter for details; the reply is accepted only if that id is still current, and mostrar
 * then spreads it over the widgets before the dialog is opened. The execution adapter's signals
 * refresh the progress and the actions while a job runs. id_ ties these paths together: it filters
 * late replies and is what an export needs to start.
 */
#include "telas/dialogo_job.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>

#include <utility>

#include "comum/numero_texto.hpp"

#include "catalogo/consulta.hpp"
#include "importacao/relatorio.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {

// Strings are taken out directly because dump() would put quotes around them; other values use
// their JSON form, so 12 shows as 12, and null gives an empty cell.
QString textoDoRegistro(const Json& v) {
    if (v.is_null()) return QString();
    if (v.is_string()) return qtexto(v.get<std::string>());
    return qtexto(v.dump());
}

QTableView* tabelaSoLeitura(ModeloRegistros* modelo, const QString& nome, QWidget* pai) {
    auto* t = new QTableView(pai);
    t->setModel(modelo);
    t->setAccessibleName(nome);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setShowGrid(false);
    // No wrapping plus elision keeps each row to one line; long texts remain readable through the
    // tooltip role answered by the columns.
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    t->setMaximumHeight(medidas::alturaTabelaMax - 60);
    return t;
}

// Any level other than "erro" and "aviso" falls back to the information colour, including an empty
// one.
QColor corDoNivel(const std::string& nivel) {
    const Tokens& k = tokensAtuais();
    if (nivel == "erro") return k.erroCor;
    if (nivel == "aviso") return k.alertaCor;
    return k.infoCor;
}

}  // namespace

DialogoJob::DialogoJob(QWidget* janela, AdaptadorHistorico* adaptador, AdaptadorExecucao* execucao,
                       const Catalogo& catalogo, std::function<DialogosArquivo*()> dialogos)
    : Sobreposicao(janela, 820),
      adaptador_(adaptador),
      execucao_(execucao),
      catalogo_(catalogo),
      dialogos_(std::move(dialogos)) {
    painel()->setAccessibleName(QStringLiteral("Detalhes da importação"));
    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(2);
    titulo = rotulo(QString(), "subtitulo", painel());
    titulo->setTextFormat(Qt::PlainText);
    linhaArquivo = rotulo(QString(), "secundario", painel());
    linhaArquivo->setTextFormat(Qt::PlainText);
    titulos->addWidget(titulo);
    titulos->addWidget(linhaArquivo);
    cabeca->addLayout(titulos, 1);
    auto* botaoFechar = new QToolButton(painel());
    botaoFechar->setIcon(icone(Icone::fechar, tokensAtuais().tx2));
    botaoFechar->setAccessibleName(QStringLiteral("Fechar"));
    botaoFechar->setToolTip(QStringLiteral("Fechar"));
    connect(botaoFechar, &QToolButton::clicked, this, &Sobreposicao::fechar);
    cabeca->addWidget(botaoFechar, 0, Qt::AlignTop);
    corpo()->addLayout(cabeca);

    somenteLeitura = new QFrame(painel());
    somenteLeitura->setProperty("papel", "aviso-caixa-info");
    auto* ls = new QHBoxLayout(somenteLeitura);
    auto* textoLeitura = rotulo(QString(), nullptr, somenteLeitura);
    // mostrar finds this label by its object name and uses the result without a null check, so the
    // name must be the same in both places.
    textoLeitura->setObjectName("textoLeitura");
    textoLeitura->setTextFormat(Qt::PlainText);
    textoLeitura->setWordWrap(true);
    ls->addWidget(textoLeitura, 1);
    abrirArea = botao(QStringLiteral("Abrir a conciliação"), "secundario", somenteLeitura);
    abrirArea->setAccessibleName(QStringLiteral("Abrir a conciliação"));
    // Closes before emitting, so the dialog is already out of the way when directly connected
    // slots change section.
    connect(abrirArea, &QPushButton::clicked, this, [this] {
        fechar();
        emit irParaConciliacao();
    });
    ls->addWidget(abrirArea, 0, Qt::AlignVCenter);
    somenteLeitura->hide();
    corpo()->addWidget(somenteLeitura);

    auto* metricas = new QHBoxLayout;
    metricas->setSpacing(medidas::esp12);
    // Takes the member pointer by reference and fills it in, so each call both creates a card and
    // sets the field that mostrar writes to later. Equal stretch gives the four cards the same
    // share of the width.
    auto metrica = [&](const QString& nome, QLabel*& valor) {
        auto* c = new QFrame(painel());
        c->setProperty("papel", "cartao");
        auto* lc = new QVBoxLayout(c);
        lc->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
        lc->addWidget(rotulo(nome, "rotulo", c));
        valor = rotulo(QStringLiteral("0"), "metrica", c);
        valor->setAccessibleName(nome);
        lc->addWidget(valor);
        metricas->addWidget(c, 1);
    };
    metrica(QStringLiteral("Importados"), importados);
    metrica(QStringLiteral("Duplicados"), duplicados);
    metrica(QStringLiteral("Erros"), erros);
    metrica(QStringLiteral("Pendentes"), pendentes);
    corpo()->addLayout(metricas);

    auto* acoes = new QHBoxLayout;
    acoes->setSpacing(medidas::esp8);
    continuar = botao(QStringLiteral("Continuar envio"), "primario", painel());
    pausar = botao(QStringLiteral("Pausar"), "secundario", painel());
    reabrirErros = botao(QStringLiteral("Reabrir erros"), "secundario", painel());
    reenviar = botao(QStringLiteral("Reenviar planilha corrigida"), "secundario", painel());
    desfazer = botao(QStringLiteral("Desfazer importação"), "secundario", painel());
    // All actions start hidden because no job is loaded yet. The accessible name is copied from
    // the label, so it must be set again if a label changes.
    for (auto* b : {continuar, pausar, reabrirErros, reenviar, desfazer}) {
        b->setAccessibleName(b->text());
        b->hide();
        acoes->addWidget(b);
    }
    acoes->addStretch(1);
    corpo()->addLayout(acoes);
    connect(continuar, &QPushButton::clicked, this, &DialogoJob::continuarEnvio);
    // The pause is passed on only when this window is running the shown job; the button is
    // disabled either way, so a second click cannot repeat the request.
    connect(pausar, &QPushButton::clicked, this, [this] {
        if (rodandoAqui()) execucao_->pausar();
        pausar->setEnabled(false);
    });
    connect(desfazer, &QPushButton::clicked, this, &DialogoJob::pedirDesfazer);
    connect(reenviar, &QPushButton::clicked, this, &DialogoJob::escolherCorrigida);

    andamento = new QFrame(painel());
    andamento->setProperty("papel", "cartao");
    auto* la = new QVBoxLayout(andamento);
    la->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
    la->setSpacing(medidas::esp8);
    barra = new BarraEnvio(andamento);
    la->addWidget(barra);
    textoAndamento = rotulo(QString(), "secundario", andamento);
    textoAndamento->setAccessibleName(QStringLiteral("Andamento do envio"));
    la->addWidget(textoAndamento);
    andamento->hide();
    corpo()->addWidget(andamento);
    recusa = new Alerta(painel());
    corpo()->addWidget(recusa);
    // A change in the execution can affect both the progress card and which actions apply, so the
    // two are refreshed together.
    connect(execucao_, &AdaptadorExecucao::mudou, this, [this] {
        mostrarAndamento();
        atualizarAcoes();
    });
    connect(execucao_, &AdaptadorExecucao::terminou, this, &DialogoJob::terminouExecucao);
    semExclusao = rotulo(QStringLiteral("Este destino não permite exclusão automática, então não pode ser desfeito."),
                         "secundario", painel());
    semExclusao->hide();
    corpo()->addWidget(semExclusao);

    auto* faixaErros = new QHBoxLayout;
    tituloErros = rotulo(QString(), "secao", painel());
    faixaErros->addWidget(tituloErros, 1);
    exportarRelatorio = botao(QStringLiteral("Exportar relatório"), "secundario", painel());
    exportarErros = botao(QStringLiteral("Exportar erros"), "secundario", painel());
    faixaErros->addWidget(exportarRelatorio);
    faixaErros->addWidget(exportarErros);
    connect(reabrirErros, &QPushButton::clicked, this, &DialogoJob::reabrir);
    connect(exportarRelatorio, &QPushButton::clicked, this, [this] { exportar(false); });
    connect(exportarErros, &QPushButton::clicked, this, [this] { exportar(true); });
    corpo()->addLayout(faixaErros);
    // Each column answers by role. A missing key becomes JSON null and therefore an empty cell,
    // and only the error text also answers the tooltip role, as it is the one likely to be cut.
    modeloErros = new ModeloRegistros(
        {{QStringLiteral("Linha"), [](const Registro& r, int p) -> QVariant {
              return p == Qt::DisplayRole ? textoDoRegistro(r.value("linha", Json())) : QVariant();
          }},
         {QStringLiteral("Etapa"), [](const Registro& r, int p) -> QVariant {
              return p == Qt::DisplayRole ? textoDoRegistro(r.value("estagio", Json())) : QVariant();
          }},
         {QStringLiteral("Erro"), [](const Registro& r, int p) -> QVariant {
              if (p == Qt::DisplayRole || p == Qt::ToolTipRole) return textoDoRegistro(r.value("erro", Json()));
              return {};
          }}},
        this);
    tabelaErros = tabelaSoLeitura(modeloErros, QStringLiteral("Linhas com erro"), painel());
    // Only the first two columns get a fixed starting width; the last section stretches, leaving
    // the remaining space to the error message.
    tabelaErros->setColumnWidth(0, 70);
    tabelaErros->setColumnWidth(1, 120);
    corpo()->addWidget(tabelaErros);

    corpo()->addWidget(rotulo(QStringLiteral("Log técnico"), "secao", painel()));
    modeloLog = new ModeloRegistros(
        {{QStringLiteral("Quando"), [](const Registro& r, int p) -> QVariant {
              return p == Qt::DisplayRole ? dataHoraBr(textoDoRegistro(r.value("criado_em", Json()))) : QVariant();
          }},
         {QStringLiteral("Nível"), [](const Registro& r, int p) -> QVariant {
              const std::string nivel = r.value("nivel", std::string());
              if (p == Qt::DisplayRole) return qtexto(nivel);
              // The colour is worked out when the view asks for it, so a repaint after a theme
              // change picks up the current tokens.
              if (p == Qt::ForegroundRole) return corDoNivel(nivel);
              return {};
          }},
         {QStringLiteral("Mensagem"), [](const Registro& r, int p) -> QVariant {
              if (p == Qt::DisplayRole || p == Qt::ToolTipRole) return textoDoRegistro(r.value("mensagem", Json()));
              return {};
          }}},
        this);
    tabelaLog = tabelaSoLeitura(modeloLog, QStringLiteral("Log técnico"), painel());
    tabelaLog->setColumnWidth(0, 150);
    tabelaLog->setColumnWidth(1, 60);
    corpo()->addWidget(tabelaLog);
}

// Loads a job and opens the dialog once its details arrive. With continuarAoAbrir, sending resumes
// right after loading, provided the continue button ended up visible and enabled.
void DialogoJob::abrirJob(std::int64_t id, bool continuarAoAbrir) {
    // A refusal shown for this job survives a reload of the same id; only moving to another job
    // clears it.
    if (id_ != id) recusa->limpar();
    id_ = id;
    continuarAoAbrir_ = continuarAoAbrir;
    // The old details are dropped before the request, so nothing kept from the previous job is
    // taken for the new one while the reply is pending.
    dados_.reset();
    adaptador_->detalhar(this, id, [this, id](Resultado<DetalhesJob> r) {
        // Drops late replies: if job 7 is requested and then job 9, the answer for 7 finds id_ at
        // 9 and is ignored.
        if (id_ != id) return;
        if (!r) {
            // With no id, exportar returns at once and any other reply still on its way is
            // discarded.
            id_.reset();
            emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
            return;
        }
        mostrar(std::move(*r));
        if (!aberta()) abrir();
        // Must follow abrir(), since isVisible() is false while the dialog itself is hidden. The
        // exchange consumes the flag, so two replies for the same id cannot start the sending
        // twice.
        if (std::exchange(continuarAoAbrir_, false) && continuar->isVisible() && continuar->isEnabled())
            continuarEnvio();
    });
}

// Takes the details by value and moves their parts into the models and dados_. `j` refers into
// `d`, so everything read through it has to come before the final move.
void DialogoJob::mostrar(DetalhesJob d) {
    const JobHistorico& j = d.job;
    // The name is substituted last, so a "%1" inside it is not taken for a placeholder.
    titulo->setText(QStringLiteral("Importação #%1  %2").arg(j.id).arg(qtexto(j.nomeDestino())));
    QString linha = j.arquivoNome ? qtexto(*j.arquivoNome) : QStringLiteral("-");
    // Missing parts have substitutes: no file name and no tenant name for tenant 12 gives "- ·
    // tenant 12 · " followed by the environment. The class is added only when there is one.
    linha += QStringLiteral(" · ") + (j.tenantNome ? qtexto(*j.tenantNome) : QStringLiteral("tenant %1").arg(j.tenantId));
    linha += QStringLiteral(" · ") + qtexto(j.ambiente);
    if (j.turmaNome) linha += QStringLiteral(" · ") + qtexto(*j.turmaNome);
    linhaArquivo->setText(linha);

    // A job tied to a reconciliation is a load sent from there, so the notice with its shortcut is
    // shown; a missing name leaves the quotes empty.
    const bool carga = j.conciliacaoId.has_value();
    somenteLeitura->setVisible(carga);
    if (carga)
        somenteLeitura->findChild<QLabel*>("textoLeitura")
            ->setText(QStringLiteral("Carga da conciliação \"%1\": só para leitura aqui. Ela é enviada pela conciliação, "
                                     "na ordem das dependências.")
                          .arg(qtexto(j.conciliacaoNome.value_or(std::string()))));

    importados->setText(qtexto(formatarInteiroBr(j.linhas.ok)));
    duplicados->setText(qtexto(formatarInteiroBr(j.linhas.duplicado)));
    erros->setText(qtexto(formatarInteiroBr(j.linhas.erro)));
    pendentes->setText(qtexto(formatarInteiroBr(j.linhas.pendente)));

    const Destino* destino = acharDestino(catalogo_, j.destino);
    // A destination no longer found in the catalogue counts as one without deletion, just like a
    // known one that has no delete endpoint.
    semExclusao->setVisible(!(destino && destino->endpoints.excluir.has_value()));
    exportarErros->setEnabled(j.linhas.erro > 0);

    tituloErros->setText(QStringLiteral("Linhas com erro (%1)").arg(qtexto(formatarInteiroBr(j.linhas.erro))));
    // After this move d.erros no longer holds the rows, so dados_ keeps the job and its counters
    // but the model owns the list; the log below is handled the same way.
    modeloErros->definir(std::move(d.erros));
    modeloLog->definir(std::move(d.log));
    // A reserva lida enquanto esta janela roda o job é a dela, não de outro processo.
    vivoFora_ = d.emExecucao && !rodandoAqui();
    dados_ = std::move(d);
    atualizarAcoes();
    mostrarAndamento();
}

// Saves the full report, or only the error rows when soErros is true. The file dialogs are
// obtained at the moment of use, and without them or a loaded job nothing happens.
void DialogoJob::exportar(bool soErros) {
    DialogosArquivo* dialogos = dialogos_ ? dialogos_() : nullptr;
    if (!id_ || !dialogos) return;
    // A copy, so the suggested file name and the exported job stay the same even if id_ changes
    // while the file dialog is open.
    const std::int64_t id = *id_;
    const QString nome = qtexto(soErros ? nomeErrosExecucao(id) : nomeRelatorioExecucao(id));
    const QString caminho = dialogos->salvarArquivo(window(), soErros ? QStringLiteral("Exportar erros")
                                                                       : QStringLiteral("Exportar relatório"),
                                                     nome, QStringLiteral("Planilha do Excel (*.xlsx)"));
    // An empty path means the user cancelled, which ends quietly without a notice.
    if (caminho.isEmpty()) return;
    // The reply is not compared with id_, unlike in abrirJob: the file was asked for, so its
    // result is reported even if another job is now shown.
    adaptador_->exportar(this, id, soErros, caminho, [this](Resultado<void> r) {
        if (r) emit avisar(QStringLiteral("Relatório salvo"), TipoAviso::success);
        else emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
    });
}

