/*
 * Builds the card that lists the loads of a space and turns clicks and Enter in its table into the
 * revisar, desfazer and retirar signals. Nothing is changed here: a signal carries just the jobId
 * and leaves the work to whoever listens. New content comes in through definir, which refreshes
 * the counter, the empty text and the table together so that they agree.
 */
#include "telas/conciliacao/painel_cargas.hpp"

#include <QHBoxLayout>
#include <QHeaderView>

#include "telas/componentes.hpp"
#include "telas/tema.hpp"

PainelCargas::PainelCargas(QWidget* pai) : QFrame(pai) {
    using namespace medidas;
    setProperty("papel", "cartao");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp16, esp12, esp16, esp16);
    l->setSpacing(esp8);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(rotulo(QStringLiteral("Cargas temporárias"), "secao", this));
    contagem = rotulo(QStringLiteral("0"), "tag-neutro", this);
    contagem->setAccessibleName(QStringLiteral("Número de cargas"));
    cabeca->addWidget(contagem);
    cabeca->addStretch(1);
    l->addLayout(cabeca);
    vazio = rotulo(
        QStringLiteral(
            "Nenhum dado foi adicionado. Use “Adicionar carga” e conclua a simulação do arquivo."),
        "secundario", this);
    vazio->setWordWrap(true);
    l->addWidget(vazio);
    modelo = new ModeloCargas(this);
    tabela = new TabelaConciliacao(QStringLiteral("Cargas temporárias"), this);
    tabela->setModel(modelo);
    auto* h = tabela->horizontalHeader();
    h->setSectionResizeMode(ModeloCargas::arquivo, QHeaderView::Stretch);
    tabela->setColumnWidth(ModeloCargas::ordem, 64);
    tabela->setColumnWidth(ModeloCargas::destino, 220);
    tabela->setColumnWidth(ModeloCargas::registros, 90);
    tabela->setColumnWidth(ModeloCargas::situacao, 110);
    tabela->setColumnWidth(ModeloCargas::revisar, 80);
    tabela->setColumnWidth(ModeloCargas::desfazer, 80);
    tabela->setColumnWidth(ModeloCargas::retirar, 80);
    // The first callback runs for the three listed columns, so the final else can only be retirar;
    // a new action column needs its own branch before it. The second runs on Enter in the other
    // columns and opens the review. Both look the load up by row at that moment and do nothing if
    // there is none.
    tabela->definirAcoes(
        {ModeloCargas::revisar, ModeloCargas::desfazer, ModeloCargas::retirar},
        [this](const QModelIndex& i) {
            const CargaDaArea* c = modelo->carga(i.row());
            if (!c) return;
            if (i.column() == ModeloCargas::revisar)
                emit revisar(c->carga.jobId);
            else if (i.column() == ModeloCargas::desfazer)
                emit desfazer(c->carga.jobId);
            else
                emit retirar(c->carga.jobId);
        },
        [this](int linha) {
            if (const CargaDaArea* c = modelo->carga(linha)) emit revisar(c->carga.jobId);
        });
    l->addWidget(tabela);
    // Puts the card in its empty state, with the text shown and the table hidden. It has to come
    // last, since definir uses the widgets and the model created above.
    definir({}, false);
}

void PainelCargas::definir(const std::vector<CargaDaArea>& cargas, bool alteravel) {
    modelo->definir(cargas, alteravel);
    contagem->setText(QString::number(cargas.size()));
    vazio->setVisible(cargas.empty());
    tabela->setVisible(!cargas.empty());
    // Must follow modelo->definir, because the height comes from the model's row count: 3 loads
    // give 3 rows, 20 give 8 and a scroll bar.
    tabela->ajustarAltura(8);
}
