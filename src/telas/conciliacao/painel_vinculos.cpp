/*
 * Manages the links between loads: a toggle button opens the form, and the table lists the
 * existing links and asks for their removal through excluir. The button's checked state drives the
 * form's visibility, and fecharFormulario brings both back to closed. Each new state enters
 * through definir, which remembers the space and its load ids to decide whether an open form may
 * keep its choices.
 */
#include "telas/conciliacao/painel_vinculos.hpp"

#include <QHBoxLayout>
#include <QHeaderView>

#include "telas/componentes.hpp"
#include "telas/tema.hpp"

PainelVinculos::PainelVinculos(const Catalogo& catalogo, QWidget* pai) : QFrame(pai) {
    using namespace medidas;
    setProperty("papel", "cartao");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp16, esp12, esp16, esp16);
    l->setSpacing(esp8);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(rotulo(QStringLiteral("Vínculos entre cargas"), "secao", this));
    cabeca->addStretch(1);
    novo = botao(QStringLiteral("Novo vínculo"), "secundario", this);
    novo->setAccessibleName(QStringLiteral("Novo vínculo"));
    novo->setCheckable(true);
    cabeca->addWidget(novo);
    l->addLayout(cabeca);
    formulario = new FormularioVinculo(catalogo, this);
    formulario->hide();
    l->addWidget(formulario);
    vazio =
        rotulo(QStringLiteral("Crie vínculos quando uma tabela precisar do ID gerado por outra."),
               "secundario", this);
    vazio->setWordWrap(true);
    l->addWidget(vazio);
    modelo = new ModeloVinculosArea(this);
    tabela = new TabelaConciliacao(QStringLiteral("Vínculos entre cargas"), this);
    tabela->setModel(modelo);
    tabela->setWordWrap(true);
    // Gives each row room for two lines of wrapped text. ajustarAltura multiplies this same
    // default size, so the table height follows it.
    tabela->verticalHeader()->setDefaultSectionSize(2 * fontMetrics().height() + esp12);
    tabela->horizontalHeader()->setSectionResizeMode(ModeloVinculosArea::vinculo, QHeaderView::Stretch);
    tabela->setColumnWidth(ModeloVinculosArea::dependente, 170);
    tabela->setColumnWidth(ModeloVinculosArea::referencia, 220);
    tabela->setColumnWidth(ModeloVinculosArea::resultado, 140);
    tabela->setColumnWidth(ModeloVinculosArea::excluir, 80);
    tabela->definirAcoes({ModeloVinculosArea::excluir}, [this](const QModelIndex& i) {
        if (const Vinculo* v = modelo->vinculoEm(i.row())) emit excluir(v->id);
    });
    l->addWidget(tabela);
    // toggled also fires when code changes the button, not just on a click. The form is shown
    // before the focus is set because a hidden widget can't take it at once.
    connect(novo, &QPushButton::toggled, this, [this](bool aberto) {
        formulario->setVisible(aberto);
        if (aberto) formulario->nome->setFocus();
    });
    connect(formulario, &FormularioVinculo::cancelado, this, &PainelVinculos::fecharFormulario);
}

void PainelVinculos::definir(const EstadoArea& estado, bool novoPermitido, bool alteravel) {
    // Read before anything below changes the form. isVisible also depends on the parents, so a
    // state that arrives while the panel is off screen counts as closed and resets the form.
    const bool aberto = formulario->isVisible();
    // Com o formulário aberto, as escolhas ficam enquanto as cargas são as mesmas.
    std::vector<std::int64_t> ids;
    for (const auto& c : estado.cargas) ids.push_back(c.carga.jobId);
    // With the form open on loads 4 and 7, a new state with 4 and 7 keeps the choices, while 4, 7
    // and 9, or the same ids in another order, refills it. The space id is compared too, as two
    // spaces without loads have equal lists.
    if (!aberto || ids != idsCargas_ || estado.area.id != areaId_)
        formulario->definir(estado.area.id, estado.cargas);
    idsCargas_ = std::move(ids);
    areaId_ = estado.area.id;
    novo->setEnabled(novoPermitido);
    if (!novoPermitido || !aberto) fecharFormulario();
    modelo->definir(estado, alteravel);
    vazio->setVisible(estado.vinculos.empty());
    tabela->setVisible(!estado.vinculos.empty());
    tabela->ajustarAltura(6);
}

void PainelVinculos::fecharFormulario() {
    // Without the blocker, unchecking the button would run the toggled handler; here the form is
    // hidden and cleared directly.
    const QSignalBlocker b(novo);
    novo->setChecked(false);
    formulario->hide();
    formulario->limpar();
}
