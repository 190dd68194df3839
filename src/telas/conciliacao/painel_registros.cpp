/*
 * Shows the rows of the load under review and emits editar with the whole row when one is to be
 * edited. The constructor leaves title and table empty; definir fills both for one load and can be
 * called again for another. Whether a row may be edited is asked of the model at the moment of the
 * click or Enter.
 */
#include "telas/conciliacao/painel_registros.hpp"

#include <QHBoxLayout>
#include <QHeaderView>

#include "telas/componentes.hpp"
#include "telas/tema.hpp"

PainelRegistros::PainelRegistros(QWidget* pai) : QFrame(pai) {
    using namespace medidas;
    setProperty("papel", "cartao");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp16, esp12, esp16, esp16);
    l->setSpacing(esp8);
    auto* cabeca = new QHBoxLayout;
    titulo = rotulo(QString(), "secao", this);
    // The title includes the destination name, which is data; plain text keeps any markup in it
    // from being interpreted.
    titulo->setTextFormat(Qt::PlainText);
    cabeca->addWidget(titulo);
    cabeca->addWidget(
        rotulo(QStringLiteral("erros aparecem primeiro · até 500 linhas"), "apagado", this));
    cabeca->addStretch(1);
    l->addLayout(cabeca);
    modelo = new ModeloRevisao(this);
    tabela = new TabelaConciliacao(QStringLiteral("Registros"), this);
    tabela->setModel(modelo);
    tabela->horizontalHeader()->setSectionResizeMode(ModeloRevisao::dados, QHeaderView::Stretch);
    tabela->setColumnWidth(ModeloRevisao::linha, 64);
    tabela->setColumnWidth(ModeloRevisao::situacao, 100);
    tabela->setColumnWidth(ModeloRevisao::problema, 260);
    tabela->setColumnWidth(ModeloRevisao::editar, 70);
    // Shared by a click on the edit column and by Enter anywhere in the row. The table checks the
    // cell's enabled flag only for action columns, so without the editavel test Enter on another
    // column would open a row that is locked.
    auto editarLinha = [this](int linha) {
        if (const LinhaRevisao* r = modelo->linhaEm(linha); r && modelo->editavel(linha))
            emit editar(*r);
    };
    tabela->definirAcoes(
        {ModeloRevisao::editar}, [editarLinha](const QModelIndex& i) { editarLinha(i.row()); },
        editarLinha);
    l->addWidget(tabela);
}

void PainelRegistros::definir(const QString& destino, std::vector<LinhaRevisao> linhas,
                              bool alteravel) {
    titulo->setText(QStringLiteral("Registros · ") + destino);
    modelo->definir(std::move(linhas), alteravel);
    tabela->ajustarAltura(10);
}
