/*
 * Builds the diagnosis page and redraws it from the last good answer. The button or an outside
 * call to verificar asks the adapter, and the reply either replaces the stored data or shows the
 * failure panel; both paths end in mostrar. The mode buttons and the text filter also lead to
 * mostrar, which rebuilds the table from the stored data without a new request.
 */
#include "telas/tela_diagnostico.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

#include "telas/tema.hpp"

namespace {


// Hands the value label back through the reference, so the constructor binds it straight to the
// field that mostrar fills later. The dash stays on screen until a check succeeds.
QFrame* metrica(QWidget* pai, const QString& titulo, QLabel*& valor) {
    auto* f = new QFrame(pai);
    f->setProperty("papel", "cartao");
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(medidas::esp16, medidas::esp12, medidas::esp16, medidas::esp12);
    l->addWidget(rotulo(titulo, "secundario", f));
    valor = rotulo(QStringLiteral("-"), "metrica", f);
    l->addWidget(valor);
    return f;
}

}  // namespace

TelaDiagnostico::TelaDiagnostico(AdaptadorDiagnostico* adaptador, QWidget* pai) : QWidget(pai), adaptador_(adaptador) {
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(medidas::esp32, medidas::esp24, medidas::esp32, medidas::esp24);
    l->setSpacing(medidas::esp16);

    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(medidas::esp4);
    titulos->addWidget(rotulo(QStringLiteral("Diagnóstico"), "titulo", this));
    titulos->addWidget(rotulo(QStringLiteral("Confere o catálogo do app contra as tabelas que existem nesta base"), "secundario", this));
    cabeca->addLayout(titulos, 1);
    verificarBotao = botao(QStringLiteral("Verificar de novo"), nullptr, this);
    // There may be no theme, hence the fixed grey. The colour is read once, while the page is
    // being built.
    verificarBotao->setIcon(icone(Icone::atualizar, temaAtual() ? temaAtual()->tokens().tx1 : QColor("#cccccc")));
    cabeca->addWidget(verificarBotao, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    falha = new QFrame(this);
    falha->setProperty("papel", "alerta");
    auto* lf = new QVBoxLayout(falha);
    lf->setContentsMargins(medidas::esp16, medidas::esp12, medidas::esp16, medidas::esp12);
    lf->addWidget(rotulo(QStringLiteral("<b>Não foi possível diagnosticar.</b>"), nullptr, falha));
    falhaTexto = rotulo(qtexto(std::string(mensagemSemDiagnostico)), nullptr, falha);
    falhaTexto->setWordWrap(true);
    lf->addWidget(falhaTexto);
    falhaDetalhe = rotulo(QString(), "secundario", falha);
    // The detail is text received with the error, so it is shown literally; as rich text, a tag
    // inside it would be interpreted instead of displayed.
    falhaDetalhe->setTextFormat(Qt::PlainText);
    falhaDetalhe->setWordWrap(true);
    falhaDetalhe->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lf->addWidget(falhaDetalhe);
    falha->hide();
    l->addWidget(falha);

    auto* metricas = new QHBoxLayout;
    metricas->setSpacing(medidas::esp12);
    metricas->addWidget(metrica(this, QStringLiteral("Em ordem"), emOrdem));
    metricas->addWidget(metrica(this, QStringLiteral("Com pendência"), comPendencia));
    metricas->addWidget(metrica(this, QStringLiteral("Destinos"), destinos));
    l->addLayout(metricas);

    auto* painel = new QFrame(this);
    painel->setProperty("papel", "cartao");
    auto* lp = new QVBoxLayout(painel);
    lp->setContentsMargins(medidas::esp16, medidas::esp12, medidas::esp16, medidas::esp16);
    lp->setSpacing(medidas::esp12);
    auto* barra = new QHBoxLayout;
    tituloLista = rotulo(QStringLiteral("Pendências"), "secao", painel);
    barra->addWidget(tituloLista);
    barra->addStretch(1);
    soPendencias_ = botao(QStringLiteral("Só pendências"), "segmento", painel);
    todos_ = botao(QStringLiteral("Todos"), "segmento", painel);
    // The two buttons have no group to make them exclusive. A click on the one already checked
    // would uncheck it, and definirModo, called by both clicks, puts the pair right again.
    for (auto* b : {soPendencias_, todos_}) {
        b->setCheckable(true);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 48);
        barra->addWidget(b);
    }
    barra->setSpacing(0);
    barra->addSpacing(12);
    filtro = new QLineEdit(painel);
    filtro->setPlaceholderText(QStringLiteral("Filtrar por destino ou tabela"));
    filtro->setAccessibleName(QStringLiteral("Filtrar por destino ou tabela"));
    filtro->setFixedWidth(260);
    barra->addWidget(filtro);
    lp->addLayout(barra);

    tabela = new QTableWidget(0, 4, painel);
    tabela->setHorizontalHeaderLabels({QStringLiteral("Destino"), QStringLiteral("Tabela"), QStringLiteral("Situação"),
                                       QStringLiteral("O que está fora do lugar")});
    tabela->verticalHeader()->hide();
    // The first three columns take 200 + 180 + 150 = 530 pixels; the phrases in the last one get
    // whatever width is left.
    tabela->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    tabela->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tabela->setColumnWidth(0, 200);
    tabela->setColumnWidth(1, 180);
    tabela->setColumnWidth(2, 150);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionMode(QAbstractItemView::NoSelection);
    tabela->setWordWrap(true);
    tabela->setShowGrid(false);
    lp->addWidget(tabela, 1);

    vazio = new QWidget(painel);
    auto* lv = new QVBoxLayout(vazio);
    lv->setContentsMargins(0, medidas::esp32, 0, medidas::esp32);
    vazioTitulo = rotulo(QString(), "secao", vazio);
    vazioTexto = rotulo(QString(), "secundario", vazio);
    vazioTitulo->setAlignment(Qt::AlignHCenter);
    vazioTexto->setAlignment(Qt::AlignHCenter);
    lv->addWidget(vazioTitulo);
    lv->addWidget(vazioTexto);
    vazio->hide();
    lp->addWidget(vazio);
    l->addWidget(painel, 1);

    auto* nota = rotulo(QStringLiteral("\"Tabela ausente\" quase sempre significa que o módulo não foi instalado neste ambiente  "
                                       "o destino some da lista de importação. Campo fora da tabela é mais sério: ele aparece "
                                       "no mapeamento e não chega ao banco."),
                        "secundario", this);
    nota->setWordWrap(true);
    l->addWidget(nota);

    connect(verificarBotao, &QPushButton::clicked, this, &TelaDiagnostico::verificar);
    connect(soPendencias_, &QPushButton::clicked, this, [this] { definirModo(ModoDiagnostico::soPendencias); });
    connect(todos_, &QPushButton::clicked, this, [this] { definirModo(ModoDiagnostico::todos); });
    // Each change of the text filters again over the data already in memory.
    connect(filtro, &QLineEdit::textChanged, this, &TelaDiagnostico::mostrar);
    // Has to come last: it sets the buttons and the title and then calls mostrar, which touches
    // the metrics, the table, the filter and the empty notice, so all of them must exist by now.
    definirModo(ModoDiagnostico::soPendencias);
}

void TelaDiagnostico::definirModo(ModoDiagnostico modo) {
    modo_ = modo;
    soPendencias_->setChecked(modo == ModoDiagnostico::soPendencias);
    todos_->setChecked(modo == ModoDiagnostico::todos);
    tituloLista->setText(modo == ModoDiagnostico::soPendencias ? QStringLiteral("Pendências") : QStringLiteral("Todos os destinos"));
    mostrar();
}

// The button's enabled state doubles as the "request in progress" flag: a call made while a reply
// is pending returns at once, so requests do not overlap. The callback enables it again on success
// and on failure alike.
void TelaDiagnostico::verificar() {
    if (!verificarBotao->isEnabled()) return;
    verificarBotao->setEnabled(false);
    verificarBotao->setText(QStringLiteral("Verificando…"));
    adaptador_->buscar(this, [this](Resultado<Diagnostico> r) {
        verificarBotao->setEnabled(true);
        verificarBotao->setText(QStringLiteral("Verificar de novo"));
        if (r) {
            // Only a success replaces the data. After a failure the earlier result stays, and
            // mostrar draws it again under the failure panel.
            dados_ = std::move(*r);
            falha->hide();
        } else {
            // A frase é sempre a mesma; o texto do transporte vai abaixo, como detalhe.
            const std::string& detalhe = r.error().mensagem;
            // When the error carries the same fixed phrase already shown above, the detail is left
            // blank and hidden, so the phrase does not appear twice.
            falhaDetalhe->setText(detalhe == mensagemSemDiagnostico ? QString() : qtexto(detalhe));
            falhaDetalhe->setVisible(!falhaDetalhe->text().isEmpty());
            falha->show();
        }
        mostrar();
        // Emitted after a failure too, so a listener can take it as "the check ended", not as "the
        // data is new".
        emit atualizado();
    });
}

void TelaDiagnostico::mostrar() {
    const Tokens& t = temaAtual() ? temaAtual()->tokens() : tokensEscuro();
    if (dados_) {
        // The totals come from the whole diagnosis; neither the mode nor the filter changes them.
        emOrdem->setText(QString::number(dados_->emOrdem));
        comPendencia->setText(QString::number(dados_->comProblema));
        destinos->setText(QString::number(dados_->total));
        emOrdem->setStyleSheet(QStringLiteral("color: %1;").arg(t.okCor.name()));
        // The empty style matters when the count drops, say from 3 to 0: without it the label
        // would keep the alert colour of the earlier result.
        comPendencia->setStyleSheet(dados_->comProblema > 0 ? QStringLiteral("color: %1;").arg(t.alertaCor.name()) : QString());
    }
    // Starts from zero rows, which also discards the old items and the tag widgets placed in the
    // cells.
    tabela->setRowCount(0);
    std::string f = filtro->text().toStdString();
    int n = 0;
    if (dados_) {
        for (const auto& d : dados_->destinos) {
            // Skipped destinations do not advance n, so it is both the next row to insert and, at
            // the end, the number of rows shown.
            if (!listarNoDiagnostico(d, modo_, f)) continue;
            tabela->insertRow(n);
            tabela->setItem(n, 0, new QTableWidgetItem(qtexto(d.chave)));
            tabela->setItem(n, 1, new QTableWidgetItem(qtexto(d.tabela)));
            // "ok" gets the ok tone and "tabela ausente" the error tone; every other situation
            // falls into the alert tone.
            auto* tag = rotulo(qtexto(d.situacao), papelTag(d.situacao == "ok"               ? TomStatus::ok
                                                            : d.situacao == "tabela ausente" ? TomStatus::erro
                                                                                              : TomStatus::alerta));
            // A cell widget is stretched to fill its cell. The wrapper takes that stretch, and the
            // tag keeps its own width at the left. The table becomes the owner of the wrapper.
            auto* caixa = new QWidget;
            auto* lc = new QHBoxLayout(caixa);
            lc->setContentsMargins(medidas::esp8, medidas::esp4, medidas::esp8, medidas::esp4);
            lc->addWidget(tag);
            lc->addStretch(1);
            tabela->setCellWidget(n, 2, caixa);
            tabela->setItem(n, 3, new QTableWidgetItem(qtexto(foraDoLugar(d))));
            ++n;
        }
    }
    // Must run after the rows are filled, because the wrapped phrases decide the height of each
    // row.
    tabela->resizeRowsToContents();
    // Without data the empty table stays visible: before the first successful check, zero rows do
    // not mean zero problems, so the notice must not appear.
    bool semLinhas = n == 0 && dados_;
    tabela->setVisible(!semLinhas);
    vazio->setVisible(semLinhas);
    if (modo_ == ModoDiagnostico::soPendencias) {
        vazioTitulo->setText(QStringLiteral("Nenhuma pendência"));
        vazioTexto->setText(QStringLiteral("Todos os campos do catálogo existem nas tabelas desta base."));
    } else {
        vazioTitulo->setText(QStringLiteral("Nada encontrado com esse filtro"));
        vazioTexto->setText(QStringLiteral("Ajuste o texto da busca."));
    }
}
