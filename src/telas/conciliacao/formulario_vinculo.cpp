/*
 * Builds a form that links a key field of one load to a key field of another and names the field
 * that will receive the id. The combos form a chain: the dependent load decides its key fields,
 * the destination fields and which loads may be the reference, and the reference load decides the
 * reference key. Loads are identified by jobId in the item data and looked up again in cargas_,
 * the form's own copy. On save, vinculo either gathers a complete NovoVinculo or yields nothing,
 * and the matching signal is emitted.
 */
#include "telas/conciliacao/formulario_vinculo.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "catalogo/consulta.hpp"
#include "telas/componentes.hpp"
#include "telas/conciliacao/regras_conciliacao.hpp"
#include "telas/tema.hpp"

namespace {

// First entry of each combo. It has no item data, so an invalid currentData, or index 0, means
// that nothing was chosen.
const QString kSelecione = QStringLiteral("Selecione…");

// Refills a combo with field names, each used as both label and data. Adding the first item to an
// emptied combo selects it, so the choice goes back to the placeholder.
void opcoes(QComboBox* c, const std::vector<std::string>& nomes) {
    c->clear();
    c->addItem(kSelecione);
    for (const auto& n : nomes) c->addItem(qtexto(n), qtexto(n));
}

}  // namespace

FormularioVinculo::FormularioVinculo(const Catalogo& catalogo, QWidget* pai)
    : QFrame(pai), catalogo_(catalogo) {
    using namespace medidas;
    setProperty("papel", "painel");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp16, esp12, esp16, esp12);
    l->setSpacing(esp8);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(esp16);
    g->setVerticalSpacing(esp4);
    // Each field takes two grid rows, the label above its widget: linha 2 uses rows 4 and 5.
    auto campo = [&](const QString& titulo, QWidget* w, int linha, int coluna) {
        auto* r = rotulo(titulo, "rotulo", this);
        r->setBuddy(w);
        w->setAccessibleName(titulo);
        g->addWidget(r, linha * 2, coluna);
        g->addWidget(w, linha * 2 + 1, coluna);
    };
    nome = new QLineEdit(this);
    nome->setPlaceholderText(QStringLiteral("Ex.: Plano do formando"));
    dependente = new QComboBox(this);
    campoOrigem = new QComboBox(this);
    referencia = new QComboBox(this);
    campoReferencia = new QComboBox(this);
    campoDestino = new QComboBox(this);
    campo(QStringLiteral("Nome"), nome, 0, 0);
    campo(QStringLiteral("Carga dependente"), dependente, 1, 0);
    campo(QStringLiteral("Chave na dependente"), campoOrigem, 1, 1);
    campo(QStringLiteral("Carga de referência"), referencia, 2, 0);
    campo(QStringLiteral("Chave na referência"), campoReferencia, 2, 1);
    campo(QStringLiteral("Campo que receberá o ID"), campoDestino, 3, 0);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    l->addLayout(g);
    obrigatorio = new QCheckBox(
        QStringLiteral("Bloquear a importação quando não houver correspondência única"), this);
    obrigatorio->setAccessibleName(obrigatorio->text());
    obrigatorio->setChecked(true);
    l->addWidget(obrigatorio);
    auto* lb = new QHBoxLayout;
    lb->addStretch(1);
    cancelar = botao(QStringLiteral("Cancelar"), "secundario", this);
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    salvar = botao(QStringLiteral("Salvar e conferir"), "primario", this);
    salvar->setAccessibleName(QStringLiteral("Salvar e conferir"));
    lb->addWidget(cancelar);
    lb->addWidget(salvar);
    l->addLayout(lb);

    connect(dependente, &QComboBox::currentIndexChanged, this, &FormularioVinculo::dependenteMudou);
    connect(referencia, &QComboBox::currentIndexChanged, this, &FormularioVinculo::referenciaMudou);
    connect(cancelar, &QPushButton::clicked, this, &FormularioVinculo::cancelado);
    connect(salvar, &QPushButton::clicked, this, [this] {
        if (auto v = vinculo())
            emit salvarPedido(*v);
        else
            emit incompleto();
    });
    limpar();
}

void FormularioVinculo::definir(std::int64_t areaId, const std::vector<CargaDaArea>& cargas) {
    areaId_ = areaId;
    cargas_ = cargas;
    limpar();
}

void FormularioVinculo::limpar() {
    nome->clear();
    obrigatorio->setChecked(true);
    // Without the blocker, clearing and refilling would run dependenteMudou on a partly built
    // list. It is called once by hand when the list is complete.
    const QSignalBlocker b(dependente);
    dependente->clear();
    dependente->addItem(kSelecione);
    for (const auto& c : cargas_)
        dependente->addItem(qtexto(nomeDaCarga(c.carga)), QVariant::fromValue(c.carga.jobId));
    dependenteMudou();
}

// Finds the load behind the current choice, or null for the placeholder. The pointer refers into
// cargas_, so it must not be kept across a call to definir.
const CargaDaArea* FormularioVinculo::cargaDe(const QComboBox* c) const {
    const QVariant v = c->currentData();
    if (!v.isValid()) return nullptr;
    const auto id = v.value<std::int64_t>();
    for (const auto& k : cargas_)
        if (k.carga.jobId == id) return &k;
    return nullptr;
}

// Rebuilds everything that depends on the dependent load. With no load chosen, or a destination
// missing from the catalog, campoDestino holds only the placeholder and vinculo cannot succeed.
void FormularioVinculo::dependenteMudou() {
    const CargaDaArea* dep = cargaDe(dependente);
    opcoes(campoOrigem, dep ? dep->campos : std::vector<std::string>{});
    std::vector<std::string> destinos;
    if (dep)
        if (const Destino* d = acharDestino(catalogo_, dep->carga.destino))
            for (const auto& c : d->campos)
                if (!c.auxiliar) destinos.push_back(c.campo);
    opcoes(campoDestino, destinos);
    // A referência: as outras cargas; a escolhida fica se ainda for outra.
    const QVariant antes = referencia->currentData();
    {
        const QSignalBlocker b(referencia);
        referencia->clear();
        referencia->addItem(kSelecione);
        // Leaving out the dependent load prevents linking a load to itself. With loads 1, 2 and 3
        // and dependent 2, the list offers 1 and 3.
        for (const auto& c : cargas_)
            if (!dep || c.carga.jobId != dep->carga.jobId)
                referencia->addItem(qtexto(nomeDaCarga(c.carga)),
                                    QVariant::fromValue(c.carga.jobId));
        // findData gives -1 when the former reference has just become the dependent load; the
        // choice then falls back to the placeholder at index 0.
        const int i = antes.isValid() ? referencia->findData(antes) : -1;
        referencia->setCurrentIndex(i > 0 ? i : 0);
    }
    // The blocker above silenced the change signal, so the reference keys are reset by hand when
    // no reference is left. If the reference survived, its chosen key is left alone.
    if (referencia->currentIndex() <= 0) referenciaMudou();
}

void FormularioVinculo::referenciaMudou() {
    const CargaDaArea* ref = cargaDe(referencia);
    opcoes(campoReferencia, ref ? ref->campos : std::vector<std::string>{});
}

std::optional<NovoVinculo> FormularioVinculo::vinculo() const {
    const CargaDaArea* dep = cargaDe(dependente);
    const CargaDaArea* ref = cargaDe(referencia);
    const QString n = nome->text().trimmed();
    // An index of 0 is the placeholder and -1 an empty combo, so the comparison with zero rejects
    // both.
    if (n.isEmpty() || !dep || !ref || campoOrigem->currentIndex() <= 0 ||
        campoReferencia->currentIndex() <= 0 || campoDestino->currentIndex() <= 0)
        return std::nullopt;
    NovoVinculo v;
    v.conciliacaoId = areaId_;
    v.nome = n.toStdString();
    v.jobDependenteId = dep->carga.jobId;
    v.campoOrigem = campoOrigem->currentData().toString().toStdString();
    v.jobReferenciaId = ref->carga.jobId;
    v.campoReferencia = campoReferencia->currentData().toString().toStdString();
    v.campoDestino = campoDestino->currentData().toString().toStdString();
    v.obrigatorio = obrigatorio->isChecked();
    return v;
}
