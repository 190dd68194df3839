/*
 * Builds the start page once, then refreshes its two changing panels, interrupted imports and
 * recent templates, from callbacks. The constructor lays out the fixed texts and leaves both
 * panels hidden; carregar() asks the two adapters, and each callback rebuilds its own panel and
 * shows it if it has content. Jobs live in the table model and templates in a member vector, with
 * buttons made afresh for each reply. Clicks and Enter do no work here: they leave as signals,
 * some carrying a job id or a template, for the receiver to act on.
 */
#include "telas/tela_inicio.hpp"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>

#include "comum/numero_texto.hpp"
#include <QPushButton>

#include "catalogo/consulta.hpp"
#include "comum/formatacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {


}  // namespace

// As interrompidas: Destino, Arquivo, Linhas, Iniciada em e a coluna do botão.
class ModeloInterrompidos : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<JobHistorico> jobs;
    // Swaps the whole list inside a model reset, so the view drops its old indexes together with
    // the buttons placed on them. That is why carregar() has to install the row buttons again
    // after each call.
    void definir(std::vector<JobHistorico> j) {
        beginResetModel();
        jobs = std::move(j);
        endResetModel();
    }
    // A valid parent is a cell, and cells of a flat table have no children, hence 0.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(jobs.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 5; }
    // Tooltip and alignment are answered before the general role filter, which would otherwise
    // turn them away.
    QVariant data(const QModelIndex& i, int papel) const override {
        if (i.row() < 0 || i.row() >= rowCount()) return {};
        const JobHistorico& j = jobs[static_cast<std::size_t>(i.row())];
        // The view may elide this column in the middle, so the tooltip gives the full name. A job
        // without a name shows "-" and has no tooltip.
        if (papel == Qt::ToolTipRole && i.column() == 1 && j.arquivoNome) return qtexto(*j.arquivoNome);
        if (papel == Qt::TextAlignmentRole && i.column() == 2) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (papel != Qt::DisplayRole && papel != Qt::AccessibleTextRole) return {};
        switch (i.column()) {
            case 0: return qtexto(j.nomeDestino());
            case 1: return j.arquivoNome ? qtexto(*j.arquivoNome) : QStringLiteral("-");
            case 2: return qtexto(formatarInteiroBr(j.totalLinhas));
            case 3:
                // An absent or empty start time falls back to the creation time, so the cell still
                // has a date to format.
                return qtexto(formatarDataCurta(j.iniciadoEm && !j.iniciadoEm->empty() ? *j.iniciadoEm : j.criadoEm));
            // Column 4 has no text of its own: carregar() covers it with the button.
            default: return {};
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int papel) const override {
        if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
        static const char* const t[] = {"Destino", "Arquivo", "Linhas", "Iniciada em", ""};
        return s >= 0 && s < 5 ? QString::fromUtf8(t[s]) : QVariant();
    }
};

namespace {

// Enter na tabela das interrompidas: " Retomar" da linha atual.
class EnterRetoma : public QObject {
public:
    // The table becomes the parent, so the filter is destroyed with it and the caller need not
    // keep the pointer.
    EnterRetoma(QTableView* t, std::function<void(int)> f) : QObject(t), f_(std::move(f)) { t->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // The cast holds because the filter is installed on nothing but the table it was
                // given. With no current cell the row is -1, which the callback has to reject.
                f_(static_cast<QTableView*>(o)->currentIndex().row());
                // Consumes the key, so the table does not handle the same press as well.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(int)> f_;
};

// Hands the inner layout back through `corpo`, with the title already in first place; whatever the
// caller adds lands below it. The "papel" property is what the style sheet matches to draw the
// card.
QFrame* painelInicio(const QString& titulo, QWidget* pai, QVBoxLayout*& corpo) {
    auto* p = new QFrame(pai);
    p->setProperty("papel", "cartao");
    corpo = new QVBoxLayout(p);
    corpo->setContentsMargins(medidas::esp16, medidas::esp12, medidas::esp16, medidas::esp12);
    corpo->setSpacing(medidas::esp8);
    corpo->addWidget(rotulo(titulo, "secao", p));
    p->setAccessibleName(titulo);
    return p;
}

}  // namespace

TelaInicio::TelaInicio(AdaptadorHistorico* historico, AdaptadorAssistente* assistente, const Catalogo& catalogo,
                       QWidget* pai)
    : QWidget(pai), historico_(historico), assistente_(assistente) {
    // The counts become label text here, so later calls to carregar() do not change them.
    const auto est = estatisticasCatalogo(catalogo);
    const auto n = [](std::size_t v) { return qtexto(formatarInteiroBr(static_cast<std::int64_t>(v))); };
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(medidas::esp32, medidas::esp24, medidas::esp32, medidas::esp24);
    l->setSpacing(medidas::esp20);
    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(4);
    titulos->addWidget(rotulo(QStringLiteral("Rozidurevo de dados"), "titulo", this));
    titulos->addWidget(rotulo(n(est.destinos) + QStringLiteral(" destinos em ") + n(est.modulos) +
                                  QStringLiteral(" módulos · CSV, TXT, Excel, ODS e JSON"),
                              "secundario", this));
    cabeca->addLayout(titulos, 1);
    auto* nova = botao(QStringLiteral(" Nova importação"), "primario", this);
    nova->setIcon(icone(Icone::novo, tokensAtuais().textoSobreAcento));
    nova->setAccessibleName(QStringLiteral("Nova importação"));
    connect(nova, &QPushButton::clicked, this, &TelaInicio::novaImportacao);
    cabeca->addWidget(nova, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    QVBoxLayout* ci = nullptr;
    painelInterrompidas = painelInicio(QStringLiteral("Importações interrompidas"), this, ci);
    modelo_ = new ModeloInterrompidos(this);
    interrompidas = new QTableView(painelInterrompidas);
    interrompidas->setModel(modelo_);
    interrompidas->setAccessibleName(QStringLiteral("Importações interrompidas"));
    interrompidas->verticalHeader()->hide();
    interrompidas->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The file name takes the width left over by the other columns, whose widths are set below.
    interrompidas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    interrompidas->setColumnWidth(0, 240);
    interrompidas->setColumnWidth(2, 90);
    interrompidas->setColumnWidth(3, 150);
    interrompidas->setColumnWidth(4, 120);
    interrompidas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    interrompidas->setSelectionBehavior(QAbstractItemView::SelectRows);
    interrompidas->setSelectionMode(QAbstractItemView::SingleSelection);
    interrompidas->setShowGrid(false);
    // Cutting the middle keeps both the start of a file name and its extension visible.
    interrompidas->setTextElideMode(Qt::ElideMiddle);
    // Emits the same signal and id as the button of that row. The range check covers the -1 that
    // comes when no row is current.
    new EnterRetoma(interrompidas, [this](int linha) {
        if (linha >= 0 && linha < modelo_->rowCount()) emit abrirHistorico(modelo_->jobs[static_cast<std::size_t>(linha)].id);
    });
    ci->addWidget(interrompidas);
    painelInterrompidas->hide();
    l->addWidget(painelInterrompidas);

    auto* cartoes = new QHBoxLayout;
    cartoes->setSpacing(medidas::esp16);
    // Makes one card and adds it to the row with equal stretch. It captures locals by reference,
    // so it must not outlive the constructor.
    auto cartao = [&](const QString& titulo, const QString& texto, std::function<void()> acao) {
        auto* c = new QPushButton(this);
        c->setProperty("tipo", "cartao-inicio");
        c->setMinimumHeight(120);
        auto* lc = new QVBoxLayout(c);
        lc->setContentsMargins(medidas::esp16, medidas::esp12, medidas::esp16, medidas::esp12);
        lc->addWidget(rotulo(titulo, "secao", c));
        auto* t = rotulo(texto, "secundario", c);
        t->setWordWrap(true);
        lc->addWidget(t);
        lc->addStretch(1);
        // An empty `acao` makes a purely informative card: it is still a button, for the common
        // look, but takes no focus and keeps the arrow cursor.
        if (!acao) {
            c->setFocusPolicy(Qt::NoFocus);
            c->setCursor(Qt::ArrowCursor);
        } else {
            connect(c, &QPushButton::clicked, this, std::move(acao));
        }
        c->setAccessibleName(titulo);
        cartoes->addWidget(c, 1);
    };
    cartao(QStringLiteral("Nova importação"),
           QStringLiteral("Escolha o destino, o arquivo e siga o passo a passo com simulação antes de gravar."),
           [this] { emit novaImportacao(); });
    cartao(QStringLiteral("Histórico"),
           QStringLiteral("Todas as execuções, com relatório de erros, reprocessamento e desfazer."),
           [this] { emit abrirHistoricoTodo(); });
    cartao(QStringLiteral("Cobertura"),
           n(est.destinos) + QStringLiteral(" destinos em ") + n(est.modulos) + QStringLiteral(" módulos, somando ") +
               n(est.campos) + QStringLiteral(" campos mapeáveis."),
           {});
    l->addLayout(cartoes);

    // The panel's layout goes straight into listaTemplates_, where mostrarTemplates() later
    // appends its buttons under the title.
    painelTemplates = painelInicio(QStringLiteral("Templates recentes"), this, listaTemplates_);
    painelTemplates->hide();
    l->addWidget(painelTemplates);
    l->addStretch(1);
}

void TelaInicio::carregar() {
    // Set before either request, so a callback that ran immediately would still count down from 2.
    // carregado() turns true at 0.
    pendentes_ = 2;
    historico_->interrompidos(this, [this](Resultado<std::vector<JobHistorico>> r) {
        --pendentes_;
        modelo_->definir(r ? std::move(*r) : std::vector<JobHistorico>{});
        for (int i = 0; i < modelo_->rowCount(); ++i) {
            // The id is copied into the click handler, so the button does not depend on its row
            // staying where it is.
            const auto id = modelo_->jobs[static_cast<std::size_t>(i)].id;
            auto* b = botao(QStringLiteral(" Retomar"), "link", interrompidas);
            b->setIcon(icone(Icone::historico, tokensAtuais().acento));
            b->setAccessibleName(QStringLiteral("Retomar a importação %1").arg(id));
            connect(b, &QPushButton::clicked, this, [this, id] { emit abrirHistorico(id); });
            // The view takes ownership of the button; the index must belong to the list just set,
            // so this follows definir().
            interrompidas->setIndexWidget(modelo_->index(i, 4), b);
        }
        // A tabela na altura das suas linhas, até o teto.
        const int altura = interrompidas->horizontalHeader()->sizeHint().height() +
                           interrompidas->verticalHeader()->length() + 2 * interrompidas->frameWidth();
        // Header, rows and both frame edges add up to the height. For example, a 30 px header,
        // three 30 px rows and a 1 px frame give 30 + 90 + 2 = 122, so no inner scrolling is
        // needed below the ceiling.
        interrompidas->setFixedHeight(std::min(altura, medidas::alturaTabelaMax));
        painelInterrompidas->setVisible(modelo_->rowCount() > 0);
    });
    assistente_->templatesRecentes(this, kTemplatesRecentes, [this](std::vector<TemplateGuardado> t) {
        --pendentes_;
        mostrarTemplates(std::move(t));
    });
}

void TelaInicio::mostrarTemplates(std::vector<TemplateGuardado> t) {
    // Deletion waits for the event loop, so a button whose click is still being delivered stays
    // valid until that ends.
    for (auto* b : botoesTemplates) b->deleteLater();
    botoesTemplates.clear();
    templates_ = std::move(t);
    for (std::size_t i = 0; i < templates_.size(); ++i) {
        const TemplateGuardado& m = templates_[i];
        auto* b = new QPushButton(painelTemplates);
        b->setProperty("tipo", "cartao-inicio");
        auto* lb = new QVBoxLayout(b);
        lb->setContentsMargins(medidas::esp12, medidas::esp8, medidas::esp12, medidas::esp8);
        lb->setSpacing(2);
        auto* cima = new QHBoxLayout;
        auto* nome = rotulo(qtexto(m.nome), "secao", b);
        // Names are user data: plain text keeps a name containing markup from being rendered as
        // rich text.
        nome->setTextFormat(Qt::PlainText);
        cima->addWidget(nome);
        if (m.favorito) cima->addWidget(rotulo(QStringLiteral("Favorito"), "tag-alerta", b));
        cima->addStretch(1);
        lb->addLayout(cima);
        // A missing or empty description is replaced by the destination, so the second line does
        // not begin blank.
        const std::string descricao = m.descricao && !m.descricao->empty() ? *m.descricao : m.destino;
        auto* linha = rotulo(qtexto(descricao) + QStringLiteral(" · usado ") + qtexto(formatarInteiroBr(m.usos)) + QStringLiteral("x"),
                             "secundario", b);
        linha->setTextFormat(Qt::PlainText);
        lb->addWidget(linha);
        // A push button computes its size hint from its own text and icon, not from a layout
        // inside it. Without this minimum the labels would be squeezed.
        b->setMinimumHeight(lb->sizeHint().height());
        b->setAccessibleName(QStringLiteral("Usar o template ") + qtexto(m.nome));
        // Captures the position rather than a reference, because templates_ is replaced on each
        // refresh; the bound is checked again at click time.
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (i < templates_.size()) emit usarTemplate(templates_[i]);
        });
        listaTemplates_->addWidget(b);
        botoesTemplates.push_back(b);
    }
    painelTemplates->setVisible(!templates_.empty());
}
