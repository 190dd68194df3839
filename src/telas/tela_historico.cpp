/*
 * Shows the recorded jobs in a table and leads to their details and removal. Loading is
 * asynchronous: abrir and the other triggers ask the model to reload, and the handler of its
 * carregou signal chooses between table and empty notice, restores a current row and opens a job
 * handed over earlier. The execution adapter tells which job this window is running, and that job
 * cannot be removed. The details dialog and the confirmation are created on first use and then
 * reused.
 */
#include "telas/tela_historico.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <utility>

#include "telas/adaptador_execucao.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/dialogo_job.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/tema.hpp"

namespace {

// A coluna "Destino" com a tag (ambiente fora de produção ou área de
// conciliação) desenhada depois do nome, no tom de alerta.
class DelegadoDestino : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows without a tag take the default path. For the others, the name is shortened first, the
    // base class paints the cell with it, and the tag is drawn on top, right after the name.
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& i) const override {
        const QString tag = i.data(kPapelTag).toString();
        if (tag.isEmpty()) return QStyledItemDelegate::paint(p, opcao, i);
        QStyleOptionViewItem o = opcao;
        initStyleOption(&o, i);
        const QFontMetrics fm(o.font);
        // Cabendo os dois, inteiros; senão o nome fica com até metade da
        // célula (o que precisar) e a tag com o resto, cortada com reticências.
        const int util = std::max(0, o.rect.width() - 3 * medidas::esp8);
        const int nomeInteiro = fm.horizontalAdvance(o.text);
        const int tagInteira = fm.horizontalAdvance(tag) + 2 * medidas::esp8;
        int larguraNome = nomeInteiro;
        // With 200 available, a name of 180 and a tag of 90 do not fit: the name gets max(200 -
        // 90, 100) = 110 and the tag its full 90. With a name of 60 and a tag of 180, the name
        // stays at 60 and the tag is cut to 140.
        if (nomeInteiro + tagInteira > util) larguraNome = std::min(nomeInteiro, std::max(util - tagInteira, util / 2));
        const int larguraTag = std::min(tagInteira, std::max(0, util - larguraNome));
        // The tag's width includes the padding on both sides, so the text has to fit in what
        // remains.
        const QString textoTag = fm.elidedText(tag, Qt::ElideRight, std::max(0, larguraTag - 2 * medidas::esp8));
        o.text = fm.elidedText(o.text, Qt::ElideRight, larguraNome);
        // The empty index is deliberate: the base class fills the option from the index it
        // receives, and the real one would bring back the full name over the shortened one.
        QStyledItemDelegate::paint(p, o, QModelIndex());
        p->save();
        const Tokens& t = tokensAtuais();
        // Measured on the shortened name, so the tag follows the text actually drawn.
        const int x = o.rect.left() + medidas::esp4 + fm.horizontalAdvance(o.text) + medidas::esp8;
        QRect r(x, o.rect.center().y() - fm.height() / 2 - 1, larguraTag, fm.height() + 2);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(t.alertaSuave);
        p->drawRoundedRect(r, medidas::raio5, medidas::raio5);
        p->setPen(t.alertaCor);
        p->drawText(r, Qt::AlignCenter, textoTag);
        p->restore();
    }
};

}  // namespace

TelaHistorico::TelaHistorico(AdaptadorHistorico* adaptador, AdaptadorExecucao* execucao, const Catalogo& catalogo,
                             std::function<DialogosArquivo*()> dialogos, QWidget* pai)
    : QWidget(pai), adaptador_(adaptador), execucao_(execucao), catalogo_(catalogo), dialogos_(std::move(dialogos)) {
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(medidas::esp32, medidas::esp24, medidas::esp32, medidas::esp24);
    l->setSpacing(medidas::esp16);
    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(4);
    titulos->addWidget(rotulo(QStringLiteral("Histórico"), "titulo", this));
    titulos->addWidget(rotulo(QStringLiteral("Execuções feitas neste computador"), "secundario", this));
    cabeca->addLayout(titulos, 1);
    atualizar = botao(QStringLiteral("Atualizar"), "secundario", this);
    atualizar->setAccessibleName(QStringLiteral("Atualizar"));
    cabeca->addWidget(atualizar, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    modelo = new ModeloHistorico(adaptador_, this);
    tabela = new QTableView(this);
    tabela->setModel(modelo);
    tabela->setAccessibleName(QStringLiteral("Importações"));
    tabela->setItemDelegateForColumn(ModeloHistorico::destino, new DelegadoDestino(tabela));
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tabela->horizontalHeader()->setSectionResizeMode(ModeloHistorico::arquivo, QHeaderView::Stretch);
    tabela->setColumnWidth(ModeloHistorico::id, 60);
    tabela->setColumnWidth(ModeloHistorico::destino, 280);
    tabela->setColumnWidth(ModeloHistorico::modo, 90);
    tabela->setColumnWidth(ModeloHistorico::status, 110);
    tabela->setColumnWidth(ModeloHistorico::linhas, 90);
    tabela->setColumnWidth(ModeloHistorico::quando, 140);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setShowGrid(false);
    tabela->setTextElideMode(Qt::ElideRight);
    tabela->setWordWrap(false);
    // Lets eventFilter take Enter and Delete before the table handles them.
    tabela->installEventFilter(this);
    l->addWidget(tabela, 1);

    vazio = new QWidget(this);
    auto* lv = new QVBoxLayout(vazio);
    lv->setContentsMargins(0, medidas::esp40, 0, medidas::esp40);
    auto* vt = rotulo(QStringLiteral("Nenhuma importação registrada"), "secao", vazio);
    auto* vx = rotulo(QStringLiteral("As execuções aparecem aqui assim que a primeira for feita."), "secundario", vazio);
    vt->setAlignment(Qt::AlignHCenter);
    vx->setAlignment(Qt::AlignHCenter);
    lv->addWidget(vt);
    lv->addWidget(vx);
    lv->addStretch(1);
    vazio->hide();
    l->addWidget(vazio, 1);

    auto* acoes = new QHBoxLayout;
    acoes->addStretch(1);
    detalhes = botao(QStringLiteral("Detalhes"), "secundario", this);
    removerBotao = botao(QStringLiteral("Remover"), "perigo", this);
    removerBotao->setAccessibleName(QStringLiteral("Remover o registro local"));
    acoes->addWidget(detalhes);
    acoes->addWidget(removerBotao);
    l->addLayout(acoes);

    // Called without an id, so it just reloads; a job handed over and still waiting is not
    // dropped.
    connect(atualizar, &QPushButton::clicked, this, [this] { abrir(); });
    connect(detalhes, &QPushButton::clicked, this, [this] {
        if (auto id = selecionado()) abrirDetalhes(*id);
    });
    connect(removerBotao, &QPushButton::clicked, this, [this] {
        if (auto id = selecionado()) remover(*id);
    });
    connect(tabela, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (const JobHistorico* j = modelo->job(i.row())) abrirDetalhes(j->id);
    });
    // The selection model belongs to the model set above. Calling setModel after this point would
    // replace it, and the buttons would stop following the current row.
    connect(tabela->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TelaHistorico::atualizarAcoes);
    connect(modelo, &ModeloHistorico::falhou, this, [this](const QString& m) { emit avisar(m, TipoAviso::error); });
    connect(modelo, &ModeloHistorico::carregou, this, [this] {
        const bool nada = modelo->rowCount() == 0;
        vazio->setVisible(nada);
        tabela->setVisible(!nada);
        // A valid current row is kept; otherwise the first one is chosen, so the buttons have a
        // job to act on.
        if (!tabela->currentIndex().isValid() && !nada) tabela->setCurrentIndex(modelo->index(0, 0));
        // O job entregue pela tela inicial: abre quando a lista o tem, e a entrega se consome.
        if (entregue_ && modelo->linhaDo(*entregue_) >= 0) {
            // Copied and cleared before the dialog opens, so a later reload does not open it
            // again. If the list does not have the job yet, this block is skipped and the request
            // waits for the next load.
            const auto id = *entregue_;
            entregue_.reset();
            tabela->setCurrentIndex(modelo->index(modelo->linhaDo(id), 0));
            // The exchange reads the "continue sending" request and resets it in one step, so it
            // does not leak into the next job opened.
            abrirDetalhes(id, std::exchange(continuarEntregue_, false));
        }
        atualizarAcoes();
    });
    // O job que a janela começa ou termina de rodar muda de status na lista.
    connect(execucao_, &AdaptadorExecucao::mudou, this, [this] {
        // The signal also arrives when the running job is still the same. Going from none to 7, or
        // from 7 to none, reloads the list; 7 followed by 7 stops here and avoids a reload on each
        // notice.
        if (execucao_->jobEmCurso() == emCursoVisto_) return;
        emCursoVisto_ = execucao_->jobEmCurso();
        // The model learns the running job before it reloads, so the new rows are built with the
        // current information.
        modelo->definirEmCursoAqui(emCursoVisto_);
        atualizarAcoes();
        modelo->recarregar();
    });
    atualizarAcoes();
}

// Does not open the dialog itself: it stores the request, and the carregou handler fulfils it once
// the job is in the list. A second id given before that replaces the first.
void TelaHistorico::abrir(std::optional<std::int64_t> jobId, bool continuarEnvio) {
    if (jobId) {
        entregue_ = jobId;
        continuarEntregue_ = continuarEnvio;
    }
    modelo->recarregar();
}

// With no current row the index gives row -1, and this relies on the model answering with a null
// pointer for it.
std::optional<std::int64_t> TelaHistorico::selecionado() const {
    const JobHistorico* j = modelo->job(tabela->currentIndex().row());
    return j ? std::optional(j->id) : std::nullopt;
}

void TelaHistorico::atualizarAcoes() {
    const auto id = selecionado();
    detalhes->setEnabled(id.has_value());
    // A job counts as alive if either the model reports it in execution or this window is running
    // it. The button is then disabled, and the tooltip explains why.
    const bool vivo = id && (modelo->emExecucao(*id) || execucao_->jobEmCurso() == id);
    removerBotao->setEnabled(id && !vivo);
    removerBotao->setToolTip(vivo ? QStringLiteral("Em andamento neste computador: pause o envio antes de remover.")
                                  : QString());
}

// The connections are made together with the dialog, inside the same condition; repeated on each
// opening, they would deliver every notice several times.
void TelaHistorico::abrirDetalhes(std::int64_t id, bool continuarEnvio) {
    if (!dialogo) {
        dialogo = new DialogoJob(window(), adaptador_, execucao_, catalogo_, dialogos_);
        connect(dialogo, &DialogoJob::avisar, this, &TelaHistorico::avisar);
        connect(dialogo, &DialogoJob::irParaConciliacao, this, &TelaHistorico::irParaConciliacao);
        connect(dialogo, &DialogoJob::jobMudou, this, [this] { modelo->recarregar(); });
    }
    dialogo->abrirJob(id, continuarEnvio);
}

// Checks again whether the job is running, because the buttons may have been updated before it
// started. The id goes into a field since the confirmation is built once, and its handler must see
// the target of the latest request, not the first one.
void TelaHistorico::remover(std::int64_t id) {
    if (modelo->emExecucao(id) || execucao_->jobEmCurso() == id) return;
    aRemover_ = id;
    if (!confirmacao) {
        confirmacao = new Sobreposicao(window(), 440);
        confirmacao->painel()->setAccessibleName(QStringLiteral("Remover o registro local"));
        auto* t = rotulo(QString::fromUtf8(kConfirmacaoRemoverJob), nullptr, confirmacao->painel());
        t->setWordWrap(true);
        confirmacao->corpo()->addWidget(t);
        auto* lb = new QHBoxLayout;
        lb->addStretch(1);
        auto* cancelar = botao(QStringLiteral("Cancelar"), "secundario", confirmacao->painel());
        confirmarRemocao = botao(QStringLiteral("Remover"), "primario", confirmacao->painel());
        lb->addWidget(cancelar);
        lb->addWidget(confirmarRemocao);
        confirmacao->corpo()->addLayout(lb);
        connect(cancelar, &QPushButton::clicked, confirmacao, &Sobreposicao::fechar);
        connect(confirmarRemocao, &QPushButton::clicked, this, [this] {
            confirmacao->fechar();
            if (!aRemover_) return;
            const auto alvo = *aRemover_;
            // Cleared before the request, so another click on the same confirmation finds no
            // target and does nothing.
            aRemover_.reset();
            // The handler keeps its own copy of the id, as the field may already hold another job
            // when the reply comes.
            adaptador_->excluir(this, alvo, [this, alvo](Resultado<void> r) {
                if (!r) {
                    emit avisar(QString::fromStdString(r.error().mensagem), TipoAviso::error);
                    return;
                }
                // Closes the details only if they show the job just removed; another job stays
                // open.
                if (dialogo && dialogo->jobAberto() == alvo) dialogo->fechar();
                modelo->recarregar();
                emit avisar(QStringLiteral("Registro removido do histórico"), TipoAviso::success);
            });
        });
    }
    confirmacao->abrir();
    confirmarRemocao->setFocus();
}

// Both keys are consumed even when nothing happens, for instance Delete on a running job. Delete
// follows the button's enabled state, so keyboard and mouse obey the same rule.
bool TelaHistorico::eventFilter(QObject* o, QEvent* e) {
    if (o == tabela && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (auto id = selecionado()) abrirDetalhes(*id);
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            if (auto id = selecionado(); id && removerBotao->isEnabled()) remover(*id);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
