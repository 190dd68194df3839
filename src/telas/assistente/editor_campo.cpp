/*
 * Edits how one destination field gets its value: the origin, an ordered chain of treatments and a
 * preview of the outcome. abrirCampo must run first, because it copies the field's mapping from
 * the assistant into m_ and builds the controls from that copy. Handlers change m_ and then call
 * gravar, which hands the whole mapping back to the assistant and redraws the preview from the
 * assistant's state. When a change alters the number or order of rows, the affected section is
 * torn down and rebuilt from m_, so the widgets hold no state of their own that must survive.
 */
#include "telas/assistente/editor_campo.hpp"

#include <QCheckBox>

#include <algorithm>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QTimer>

#include "telas/tema.hpp"
#include "valores/condicao.hpp"
#include "valores/expressao.hpp"
#include "valores/tratativas.hpp"

namespace {

// A ordem do seletor "Tipo de origem".
constexpr TipoOrigem kTipos[] = {TipoOrigem::coluna, TipoOrigem::constante, TipoOrigem::concat, TipoOrigem::fatia,
                                 TipoOrigem::expressao, TipoOrigem::condicional, TipoOrigem::vazio};
// Os operadores que o seletor de uma regra nova oferece (um template pode trazer os dez).
constexpr std::string_view kOperadoresEditor[] = {"igual", "diferente", "contem", "comeca_com", "vazio", "preenchido"};

// Builds a titled frame and hands its layout back through corpo, which the caller then fills.
// rotuloTitulo is for titles that change later: the treatments panel starts with an empty one and
// montarCadeia writes the count into it. Widgets created with another parent move under this frame
// once they are added to corpo.
QWidget* painelEditor(const QString& titulo, QWidget* pai, QVBoxLayout*& corpo, QLabel** rotuloTitulo = nullptr) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", "painel");
    corpo = new QVBoxLayout(f);
    corpo->setContentsMargins(esp16, esp12, esp16, esp12);
    corpo->setSpacing(esp8);
    auto* t = rotulo(titulo, "subtitulo", f);
    if (rotuloTitulo) *rotuloTitulo = t;
    corpo->addWidget(t);
    return f;
}

// Empties a container so that a new layout can be installed on it. Qt refuses a second layout on a
// widget, hence the explicit delete of the old one. The children go through deleteLater, since the
// call may come while one of them still has events pending, and are hidden first so that they
// don't show beside their replacements until they are destroyed.
void limparFilhos(QWidget* w) {
    for (auto* filho : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        filho->hide();
        filho->deleteLater();
    }
    delete w->layout();
}

QLabel* ajudaPequena(const QString& texto, QWidget* pai) {
    auto* l = rotulo(texto, "apagado", pai);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// Takes the font by value, so size and weight of the widget's own font are kept and just the
// family changes. The style hint makes Qt look for another fixed-width font when no family called
// "monospace" exists.
QFont fonteFixa(QFont f) {
    f.setFamily(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

}  // namespace

// Builds the frame that lasts as long as the dialog. controlesOrigem, cadeia and previa are left
// as empty containers here; abrirCampo fills them, and later rebuilds replace their contents
// without touching the rest.
EditorCampo::EditorCampo(AdaptadorAssistente* assistente, QWidget* janela)
    : Sobreposicao(janela, 760), assistente_(assistente) {
    using namespace medidas;
    auto* c = corpo();
    c->setSpacing(esp12);
    auto* cabeca = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    titulo = rotulo(QString(), "subtitulo", painel());
    titulo->setTextFormat(Qt::PlainText);
    subtitulo = rotulo(QString(), "apagado", painel());
    subtitulo->setTextFormat(Qt::PlainText);
    subtitulo->setWordWrap(true);
    textos->addWidget(titulo);
    textos->addWidget(subtitulo);
    cabeca->addLayout(textos, 1);
    botaoFechar = botao(QString(), "fantasma", painel());
    botaoFechar->setIcon(icone(Icone::fechar, tokensAtuais().tx2));
    botaoFechar->setAccessibleName(QStringLiteral("Fechar"));
    botaoFechar->setToolTip(QStringLiteral("Fechar"));
    cabeca->addWidget(botaoFechar, 0, Qt::AlignTop);
    c->addLayout(cabeca);

    rolagem = new QScrollArea(painel());
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* miolo = new QWidget(rolagem);
    miolo->setProperty("papel", "pagina");
    auto* lm = new QVBoxLayout(miolo);
    lm->setContentsMargins(0, 0, esp8, 0);
    lm->setSpacing(esp12);
    rolagem->setWidget(miolo);
    c->addWidget(rolagem, 1);

    // --- De onde vem o valor
    QVBoxLayout* lo = nullptr;
    lm->addWidget(painelEditor(QStringLiteral("De onde vem o valor"), miolo, lo));
    auto* rt = rotulo(QStringLiteral("Tipo de origem"), "rotulo", miolo);
    lo->addWidget(rt);
    tipoOrigem = new QComboBox(miolo);
    tipoOrigem->setAccessibleName(QStringLiteral("Tipo de origem"));
    // The enum value travels as item data, so the order in kTipos can change without affecting how
    // a choice is read back or how montarOrigem finds the current type.
    for (auto t : kTipos) tipoOrigem->addItem(qvista(rotuloTipoOrigem(t)), static_cast<int>(t));
    rt->setBuddy(tipoOrigem);
    lo->addWidget(tipoOrigem);
    controlesOrigem = new QWidget(miolo);
    lo->addWidget(controlesOrigem);

    // --- Tratativas
    QVBoxLayout* lt = nullptr;
    auto* pt = painelEditor(QString(), miolo, lt, &tituloTratativas);
    lm->addWidget(pt);
    adicionar = botao(QStringLiteral(" Adicionar"), nullptr, pt);
    adicionar->setIcon(icone(Icone::novo, tokensAtuais().tx2));
    adicionar->setAccessibleName(QStringLiteral("Adicionar tratativa"));
    lt->addWidget(adicionar, 0, Qt::AlignLeft);
    seletor = new QWidget(pt);
    auto* ls = new QVBoxLayout(seletor);
    ls->setContentsMargins(0, 0, 0, 0);
    auto* lg = new QHBoxLayout;
    lg->setSpacing(esp4);
    const auto& nomesGrupos = gruposTratativas();
    // A button's position in grupos equals its group's index in gruposTratativas(), and
    // mostrarGrupo relies on that match. g is captured by value because the loop variable is gone
    // when the click arrives.
    for (std::size_t g = 0; g < nomesGrupos.size(); ++g) {
        auto* b = botao(qtexto(nomesGrupos[g]), "fantasma", seletor);
        b->setAccessibleName(QStringLiteral("Grupo %1").arg(qtexto(nomesGrupos[g])));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, g] { mostrarGrupo(static_cast<int>(g)); });
        grupos.push_back(b);
        lg->addWidget(b);
    }
    lg->addStretch(1);
    ls->addLayout(lg);
    modeloEntradas = new QStandardItemModel(this);
    entradas = new QListView(seletor);
    entradas->setAccessibleName(QStringLiteral("Tratativas do grupo"));
    entradas->setModel(modeloEntradas);
    entradas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entradas->setWordWrap(true);
    entradas->setMinimumHeight(180);
    ls->addWidget(entradas);
    seletor->hide();
    lt->addWidget(seletor);
    cadeia = new QWidget(pt);
    lt->addWidget(cadeia);

    // --- Prévia
    QVBoxLayout* lp = nullptr;
    lm->addWidget(painelEditor(QStringLiteral("Prévia com os dados reais"), miolo, lp));
    previa = new QWidget(miolo);
    lp->addWidget(previa);
    lm->addStretch(1);

    auto* pe = new QHBoxLayout;
    pe->addStretch(1);
    concluir = botao(QStringLiteral("Concluir"), "primario", painel());
    concluir->setAccessibleName(QStringLiteral("Concluir"));
    pe->addWidget(concluir);
    c->addLayout(pe);

    // Both buttons simply close the dialog. There is nothing left to commit, as each edit has
    // already gone through gravar, and closing does not undo any of them.
    connect(botaoFechar, &QPushButton::clicked, this, &Sobreposicao::fechar);
    connect(concluir, &QPushButton::clicked, this, &Sobreposicao::fechar);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so montarOrigem
    // can set the current item without coming back here. This combo sits outside controlesOrigem,
    // which is why the rebuild can run directly instead of being queued.
    connect(tipoOrigem, &QComboBox::activated, this, [this](int i) {
        const auto t = static_cast<TipoOrigem>(tipoOrigem->itemData(i).toInt());
        // Picking the type that is already set must leave its settings alone; without this return
        // the origin would be reset.
        if (t == m_.origem.tipo) return;
        // The origin is replaced whole, so going from column 3 to a fixed value and back does not
        // bring column 3 back. The confidence belonged to the earlier origin and is dropped, and
        // the mapping becomes active; the treatments in m_ stay as they are.
        m_.origem = OrigemValor::padraoDoEditor(t);
        m_.confianca.reset();
        m_.ativo = true;
        montarOrigem();
        gravar();
        ajustarAltura();
    });
    // The list is filled when the selector opens, with the group shown last, since grupo_ is kept
    // until abrirCampo sets it to 0. The height is recomputed both on opening and on closing
    // because the list changes the content's size.
    connect(adicionar, &QPushButton::clicked, this, [this] {
        seletor->setVisible(!seletor->isVisible());
        if (seletor->isVisible()) mostrarGrupo(grupo_);
        ajustarAltura();
    });
    connect(entradas, &QListView::activated, this, &EditorCampo::adicionarTratativa);
    connect(entradas, &QListView::clicked, this, &EditorCampo::adicionarTratativa);
}

// Loads the field into m_ and rebuilds the three sections before showing the dialog. Without a
// destination it returns with nothing changed and nothing opened. A field that has no mapping yet
// starts from a "do not import" origin, which exists just in m_ until the first edit calls gravar.
void EditorCampo::abrirCampo(const std::string& campo) {
    const auto& e = assistente_->estado();
    if (!e.destino) return;
    campo_ = campo;
    const CampoDestino* c = acharCampo(*e.destino, campo);
    const Mapeamento* m = acharMapeamento(e.mapeamentos, campo);
    m_ = m ? *m : Mapeamento{campo, OrigemValor::naoImportar(), {}, {}, {}, {}, {}, {}};
    // A field with no label, or one not found in the destination, shows its key as the title. The
    // subtitle joins key, type and, where there is one, the help text with a middle dot.
    titulo->setText(c && !c->rotulo.empty() ? qtexto(c->rotulo) : qtexto(campo));
    QString sub = qtexto(campo) + QStringLiteral(" · ") + (c ? qvista(chaveTipo(c->tipo)) : QString());
    if (c && c->ajuda) sub += QStringLiteral(" · ") + qtexto(*c->ajuda);
    subtitulo->setText(sub);
    grupo_ = 0;
    seletor->hide();
    montarOrigem();
    montarCadeia();
    atualizarPrevia();
    abrir();
    ajustarAltura();
    tipoOrigem->setFocus();
}

// Item data holds the column's position in the headers, the same number the mapping stores. An
// index outside them selects nothing: with 5 headers, 7 or -1 leaves the combo blank. The stored
// index is not changed by that; it is replaced once the user picks a column.
QComboBox* EditorCampo::seletorColuna(std::int64_t atual, QWidget* pai, const QString& nome) {
    auto* s = new QComboBox(pai);
    s->setAccessibleName(nome);
    const auto& cab = assistente_->estado().cabecalhos();
    for (std::size_t k = 0; k < cab.size(); ++k) s->addItem(qtexto(cab[k]), static_cast<qlonglong>(k));
    if (atual >= 0 && static_cast<std::size_t>(atual) < cab.size()) s->setCurrentIndex(static_cast<int>(atual));
    else s->setCurrentIndex(-1);
    return s;
}

// Recreates the controls for the current origin type from m_.origem. It has to run again after any
// change that adds or removes rows, because the handlers below carry the row number they were
// built with.
void EditorCampo::montarOrigem() {
    using namespace medidas;
    limparFilhos(controlesOrigem);
    // Both pointed into the widgets just scheduled for deletion. Clearing them lets
    // validarExpressao return early for the types that have no expression field.
    erroExpressao = nullptr;
    expressao = nullptr;
    for (int i = 0; i < tipoOrigem->count(); ++i)
        if (tipoOrigem->itemData(i).toInt() == static_cast<int>(m_.origem.tipo)) tipoOrigem->setCurrentIndex(i);
    auto* l = new QVBoxLayout(controlesOrigem);
    l->setContentsMargins(0, esp4, 0, 0);
    l->setSpacing(esp8);
    auto& o = m_.origem;
    auto* w = controlesOrigem;
    // Captures locals by reference, so it may be used just while montarOrigem runs. The connected
    // handlers outlive this call and therefore capture this and reach the data through m_.origem.
    auto campoTexto = [&](const QString& nome, const std::string& valor, const QString& dica) {
        auto* r = rotulo(nome, "rotulo", w);
        l->addWidget(r);
        auto* e = new QLineEdit(qtexto(valor), w);
        e->setAccessibleName(nome);
        e->setPlaceholderText(dica);
        r->setBuddy(e);
        l->addWidget(e);
        return e;
    };
    switch (o.tipo) {
        case TipoOrigem::coluna: {
            auto* s = seletorColuna(o.indice, w, QStringLiteral("Coluna"));
            l->addWidget(s);
            connect(s, &QComboBox::activated, this, [this, s](int) {
                m_.origem.indice = s->currentData().toLongLong();
                gravar();
            });
            break;
        }
        case TipoOrigem::constante: {
            auto* e = new QLineEdit(qtexto(o.valor), w);
            e->setAccessibleName(QStringLiteral("Valor fixo"));
            e->setPlaceholderText(QStringLiteral("Valor aplicado a todas as linhas"));
            l->addWidget(e);
            // textEdited reports typing and not text set by code, so filling the field during a
            // rebuild does not write the mapping back.
            connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
                m_.origem.valor = t.toStdString();
                gravar();
            });
            break;
        }
        case TipoOrigem::concat: {
            auto* sep = campoTexto(QStringLiteral("Separador"), o.separador, QString());
            connect(sep, &QLineEdit::textEdited, this, [this](const QString& t) {
                m_.origem.separador = t.toStdString();
                gravar();
            });
            for (std::size_t k = 0; k < o.indices.size(); ++k) {
                auto* linha = new QHBoxLayout;
                auto* s = seletorColuna(o.indices[k], w, QStringLiteral("Coluna %1").arg(k + 1));
                linha->addWidget(s, 1);
                auto* tirar = botao(QString(), "fantasma", w);
                tirar->setIcon(icone(Icone::fechar, tokensAtuais().tx2));
                tirar->setAccessibleName(QStringLiteral("Remover coluna %1").arg(k + 1));
                linha->addWidget(tirar);
                l->addLayout(linha);
                connect(s, &QComboBox::activated, this, [this, s, k](int) {
                    // The check covers the time between a removal and the queued rebuild, when
                    // rows with old numbers still exist. With columns {2, 5, 7}, removing k = 1
                    // leaves {2, 7}; the third row still holds k = 2, which is no longer below the
                    // size, so it writes nothing.
                    if (k < m_.origem.indices.size()) m_.origem.indices[k] = s->currentData().toLongLong();
                    gravar();
                });
                connect(tirar, &QPushButton::clicked, this, [this, k] {
                    if (k < m_.origem.indices.size()) m_.origem.indices.erase(m_.origem.indices.begin() + static_cast<long>(k));
                    // The clicked button is itself one of the widgets the rebuild removes, so the
                    // rebuild waits for the event loop. gravar, although written after it, runs
                    // first and the new rows are built from the shortened list.
                    QTimer::singleShot(0, this, [this] { montarOrigem(); });
                    gravar();
                });
            }
            auto* mais = botao(QStringLiteral(" Adicionar coluna"), nullptr, w);
            mais->setIcon(icone(Icone::novo, tokensAtuais().tx2));
            mais->setAccessibleName(QStringLiteral("Adicionar coluna"));
            l->addWidget(mais, 0, Qt::AlignLeft);
            connect(mais, &QPushButton::clicked, this, [this] {
                // A new entry starts at index 0, the first column, and is saved at once. Nothing
                // stops the same column from appearing more than once, so it can be joined to
                // itself.
                m_.origem.indices.push_back(0);
                QTimer::singleShot(0, this, [this] { montarOrigem(); });
                gravar();
            });
            break;
        }
        case TipoOrigem::fatia: {
            auto* r = rotulo(QStringLiteral("Coluna"), "rotulo", w);
            l->addWidget(r);
            auto* s = seletorColuna(o.indice, w, QStringLiteral("Coluna"));
            r->setBuddy(s);
            l->addWidget(s);
            connect(s, &QComboBox::activated, this, [this, s](int) {
                m_.origem.indice = s->currentData().toLongLong();
                gravar();
            });
            auto* sep = campoTexto(QStringLiteral("Separador"), o.separador, QString());
            connect(sep, &QLineEdit::textEdited, this, [this](const QString& t) {
                m_.origem.separador = t.toStdString();
                gravar();
            });
            auto* rp = rotulo(QStringLiteral("Parte"), "rotulo", w);
            l->addWidget(rp);
            auto* parte = new QSpinBox(w);
            // The range must be set before the value: a spin box starts with 0 to 99 and would
            // turn a stored -1 into 0. The signal is connected after setValue because valueChanged
            // also fires for changes made by code, and opening the field would otherwise count as
            // an edit.
            parte->setRange(-99, 99);
            parte->setValue(static_cast<int>(o.parte));
            parte->setAccessibleName(QStringLiteral("Parte"));
            rp->setBuddy(parte);
            l->addWidget(parte, 0, Qt::AlignLeft);
            l->addWidget(ajudaPequena(QStringLiteral("0 = primeira, -1 = última"), w));
            connect(parte, &QSpinBox::valueChanged, this, [this](int v) {
                m_.origem.parte = v;
                gravar();
            });
            break;
        }
        case TipoOrigem::expressao: {
            expressao = campoTexto(QStringLiteral("Expressão"), o.expressao, QStringLiteral("{Quantidade} * {Preço}"));
            expressao->setFont(fonteFixa(expressao->font()));
            erroExpressao = rotulo(QString(), "erroPequeno", w);
            erroExpressao->setTextFormat(Qt::PlainText);
            erroExpressao->setWordWrap(true);
            l->addWidget(erroExpressao);
            QStringList funcoes;
            for (auto f : nomesFuncoesExpressao()) funcoes << qvista(f);
            l->addWidget(ajudaPequena(QStringLiteral("Use {Nome da coluna} para referenciar colunas. Funções: ") +
                                          funcoes.join(QStringLiteral(", ")),
                                      w));
            connect(expressao, &QLineEdit::textEdited, this, [this](const QString& t) {
                // Validation informs and does not block: an expression with an error is stored and
                // previewed like any other, with the message shown under the field.
                m_.origem.expressao = t.toStdString();
                validarExpressao();
                gravar();
            });
            // Checks the stored expression on building too, so that an error is visible before the
            // user types, and the empty message label is hidden when there is none.
            validarExpressao();
            break;
        }
        case TipoOrigem::condicional: {
            auto* grade = new QGridLayout;
            grade->setHorizontalSpacing(esp8);
            grade->setVerticalSpacing(esp8);
            for (std::size_t k = 0; k < o.regras.size(); ++k) {
                const auto& r = o.regras[k];
                const int y = static_cast<int>(k);
                const QString n = QStringLiteral(" da condição %1").arg(k + 1);
                grade->addWidget(rotulo(QStringLiteral("Se"), "rotulo", w), y, 0);
                auto* col = seletorColuna(r.indice, w, QStringLiteral("Coluna") + n);
                col->setFixedWidth(160);
                grade->addWidget(col, y, 1);
                auto* op = new QComboBox(w);
                op->setAccessibleName(QStringLiteral("Operador") + n);
                op->setFixedWidth(130);
                for (const auto& d : operadoresCondicao()) {
                    // Offers the six operators of the editor plus the one this rule already uses.
                    // A rule from a template with an operator outside the six thus gets a seventh
                    // entry; without it findData would return -1 and the combo would look unset.
                    const bool noEditor = std::find(std::begin(kOperadoresEditor), std::end(kOperadoresEditor), d.chave) !=
                                          std::end(kOperadoresEditor);
                    if (noEditor || d.chave == r.operador) op->addItem(qvista(d.rotulo), qvista(d.chave));
                }
                op->setCurrentIndex(op->findData(qtexto(r.operador)));
                grade->addWidget(op, y, 2);
                auto* valor = new QLineEdit(qtexto(r.valor), w);
                valor->setAccessibleName(QStringLiteral("Valor") + n);
                valor->setFixedWidth(120);
                grade->addWidget(valor, y, 3);
                grade->addWidget(rotulo(QStringLiteral("então"), "rotulo", w), y, 4);
                auto* entao = new QLineEdit(qtexto(r.entao), w);
                entao->setAccessibleName(QStringLiteral("Resultado") + n);
                entao->setFixedWidth(140);
                grade->addWidget(entao, y, 5);
                auto* tirar = botao(QString(), "fantasma", w);
                tirar->setIcon(icone(Icone::fechar, tokensAtuais().tx2));
                tirar->setAccessibleName(QStringLiteral("Remover condição %1").arg(k + 1));
                grade->addWidget(tirar, y, 6);
                // The handlers of a condition row find their rule by k at the time of the event
                // rather than keeping r, since adding or erasing rules can move the vector's
                // elements.
                connect(col, &QComboBox::activated, this, [this, col, k](int) {
                    if (k < m_.origem.regras.size()) m_.origem.regras[k].indice = col->currentData().toLongLong();
                    gravar();
                });
                connect(op, &QComboBox::activated, this, [this, op, k](int) {
                    if (k < m_.origem.regras.size()) m_.origem.regras[k].operador = op->currentData().toString().toStdString();
                    gravar();
                });
                connect(valor, &QLineEdit::textEdited, this, [this, k](const QString& t) {
                    if (k < m_.origem.regras.size()) m_.origem.regras[k].valor = t.toStdString();
                    gravar();
                });
                connect(entao, &QLineEdit::textEdited, this, [this, k](const QString& t) {
                    if (k < m_.origem.regras.size()) m_.origem.regras[k].entao = t.toStdString();
                    gravar();
                });
                connect(tirar, &QPushButton::clicked, this, [this, k] {
                    if (k < m_.origem.regras.size()) m_.origem.regras.erase(m_.origem.regras.begin() + static_cast<long>(k));
                    QTimer::singleShot(0, this, [this] { montarOrigem(); });
                    gravar();
                });
            }
            // Columns 0 to 6 hold the row's widgets. The empty column 7 takes the spare width,
            // which keeps the fixed-width fields together on the left.
            grade->setColumnStretch(7, 1);
            l->addLayout(grade);
            auto* mais = botao(QStringLiteral(" Adicionar condição"), nullptr, w);
            mais->setIcon(icone(Icone::novo, tokensAtuais().tx2));
            mais->setAccessibleName(QStringLiteral("Adicionar condição"));
            l->addWidget(mais, 0, Qt::AlignLeft);
            connect(mais, &QPushButton::clicked, this, [this] {
                m_.origem.regras.push_back(RegraCondicional{});
                QTimer::singleShot(0, this, [this] { montarOrigem(); });
                gravar();
            });
            // A missing fallback is shown as an empty field and stays missing until the user
            // types. After an edit senao holds a value, even if the text is then cleared to an
            // empty string.
            auto* senao = campoTexto(QStringLiteral("Caso nenhuma condição bata"), o.senao.value_or(""), QString());
            senao->setFixedWidth(260);
            connect(senao, &QLineEdit::textEdited, this, [this](const QString& t) {
                m_.origem.senao = t.toStdString();
                gravar();
            });
            break;
        }
        case TipoOrigem::vazio:
        case TipoOrigem::desconhecido: break;
    }
}

// O corpo cresce com o conteúdo até 66 % da altura da janela; além disso, rola.
void EditorCampo::ajustarAltura() {
    // With a parent 900 high the limit is 900 * 66 / 100 = 594: content of 400 gets 400, content
    // of 700 gets 594 and scrolls. The fixed 600 applies when there is no parent.
    const int maximo = parentWidget() ? parentWidget()->height() * 66 / 100 : 600;
    QWidget* miolo = rolagem->widget();
    // Rows may have been replaced just before this call, so the layout is activated to make
    // sizeHint reflect the present content.
    if (miolo->layout()) miolo->layout()->activate();
    const int conteudo = miolo->sizeHint().height();
    rolagem->setFixedHeight(std::min(conteudo, maximo));
    painel()->adjustSize();
    // Must follow adjustSize, as it uses the panel's new size. The panel is centred across, and a
    // quarter of the free height goes above it, with at least 48: in an overlay 900 high, a panel
    // of 500 starts at 100, while one of 800 would give 25 and starts at 48.
    painel()->move((width() - painel()->width()) / 2, std::max(48, (height() - painel()->height()) / 4));
}

void EditorCampo::validarExpressao() {
    if (!erroExpressao) return;
    // The leading :: selects the free function; inside the class the plain name finds this member,
    // which takes no arguments.
    const auto msg = ::validarExpressao(m_.origem.expressao, assistente_->estado().cabecalhos());
    erroExpressao->setText(msg ? qtexto(*msg) : QString());
    erroExpressao->setVisible(msg.has_value());
}

// Marks the group's button and refills the list with that group's catalogue entries. An index
// outside the groups leaves the list empty.
void EditorCampo::mostrarGrupo(int grupo) {
    grupo_ = grupo;
    for (std::size_t g = 0; g < grupos.size(); ++g) {
        // The buttons are checkable and not exclusive by themselves, so a click on the current one
        // would uncheck it; setting the state on each button restores it. They are connected to
        // clicked, which setChecked does not emit, so this does not call itself.
        grupos[g]->setChecked(static_cast<int>(g) == grupo);
        grupos[g]->setProperty("atual", static_cast<int>(g) == grupo);
        // A style sheet does not pick up a changed dynamic property by itself; the button has to
        // be polished again.
        repolir(grupos[g]);
    }
    modeloEntradas->clear();
    const auto& nomes = gruposTratativas();
    if (grupo < 0 || static_cast<std::size_t>(grupo) >= nomes.size()) return;
    for (const auto& d : catalogoTratativas()) {
        if (d.grupo != nomes[static_cast<std::size_t>(grupo)]) continue;
        const QString antes = d.exemplo.first.empty() ? QStringLiteral("(vazio)") : qtexto(d.exemplo.first);
        auto* item = new QStandardItem(qtexto(d.nome) + QStringLiteral("\n") + qtexto(d.descricao) + QStringLiteral("\n") +
                                       antes + QStringLiteral(" → ") + qtexto(d.exemplo.second));
        // The type key stored here is what adicionarTratativa uses to find the definition again.
        // The visible text, with name, description and a before → after example on three lines, is
        // for reading alone.
        item->setData(qtexto(d.tipo), Qt::UserRole);
        item->setData(qtexto(d.nome), Qt::AccessibleTextRole);
        modeloEntradas->appendRow(item);
    }
}

// Appends the chosen treatment to the end of the chain, since the order of m_.transformacoes is
// the order of the steps. The click comes from the list, not from a card in cadeia, so the chain
// can be rebuilt directly. The selector is hidden before the height is computed so that its space
// is given back.
void EditorCampo::adicionarTratativa(const QModelIndex& i) {
    if (!i.isValid()) return;
    const DefinicaoTratativa* d = acharTratativa(i.data(Qt::UserRole).toString().toStdString());
    if (!d) return;
    m_.transformacoes.push_back(novaTratativa(*d));
    seletor->hide();
    montarCadeia();
    gravar();
    ajustarAltura();
    adicionar->setFocus();
}

// Draws one card per step from m_.transformacoes, with the first parameter values taken from the
// step itself or from the catalogue's default. Like montarOrigem, it bakes step numbers into the
// handlers and must run again when steps are added, moved or removed.
void EditorCampo::montarCadeia() {
    using namespace medidas;
    limparFilhos(cadeia);
    tituloTratativas->setText(QStringLiteral("Tratativas (%1)").arg(m_.transformacoes.size()));
    auto* l = new QVBoxLayout(cadeia);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(esp8);
    const CampoDestino* campo = assistente_->estado().destino ? acharCampo(*assistente_->estado().destino, campo_) : nullptr;
    if (m_.transformacoes.empty()) {
        auto* v = new QLabel(cadeia);
        v->setTextFormat(Qt::RichText);  // só texto do catálogo: o tipo do campo
        v->setWordWrap(true);
        v->setProperty("papel", "secundario");
        v->setText(QStringLiteral("Nenhuma tratativa. O valor ainda passa pela normalização automática do tipo <b>%1</b>.")
                       .arg(campo ? qvista(chaveTipo(campo->tipo)).toHtmlEscaped() : QString()));
        l->addWidget(v);
        return;
    }
    const std::size_t n = m_.transformacoes.size();
    for (std::size_t k = 0; k < n; ++k) {
        const auto& passo = m_.transformacoes[k];
        // A step whose type is not in the catalogue gives null. Its card then shows the raw type
        // and no description or parameters, but it can still be moved or removed.
        const DefinicaoTratativa* d = acharTratativa(passo.tipo);
        auto* cartao = new QFrame(cadeia);
        cartao->setProperty("papel", "cartao");
        auto* lc = new QVBoxLayout(cartao);
        lc->setContentsMargins(esp12, esp8, esp12, esp8);
        lc->setSpacing(esp4);
        auto* topo = new QHBoxLayout;
        auto* subir = botao(QStringLiteral("↑"), "fantasma", cartao);
        subir->setAccessibleName(QStringLiteral("Subir passo %1").arg(k + 1));
        subir->setEnabled(k > 0);
        auto* descer = botao(QStringLiteral("↓"), "fantasma", cartao);
        descer->setAccessibleName(QStringLiteral("Descer passo %1").arg(k + 1));
        descer->setEnabled(k + 1 < n);
        topo->addWidget(subir);
        topo->addWidget(descer);
        auto* t = rotulo(QStringLiteral("%1. %2").arg(k + 1).arg(qtexto(d ? d->nome : passo.tipo)), "rotulo", cartao);
        t->setTextFormat(Qt::PlainText);
        topo->addWidget(t, 1);
        auto* tirar = botao(QString(), "fantasma", cartao);
        tirar->setIcon(icone(Icone::fechar, tokensAtuais().tx2));
        tirar->setAccessibleName(QStringLiteral("Remover passo %1").arg(k + 1));
        topo->addWidget(tirar);
        lc->addLayout(topo);
        if (d) lc->addWidget(ajudaPequena(qtexto(d->descricao), cartao));
        // The conditional expression yields a temporary vector that lasts just for the loop.
        // Handlers must not keep p or atual, which is why nome is copied and guardar captures the
        // copy.
        for (const auto& p : d ? d->params : std::vector<ParametroTratativa>{}) {
            const std::string nome = p.nome;
            // A stored value wins over the default, and with neither the control starts blank,
            // unchecked or at 0. A default shown here is not written into the step; params changes
            // when the user edits the control.
            const Json* atual = passo.params.contains(nome) ? &passo.params.at(nome) : (p.padrao ? &*p.padrao : nullptr);
            auto* rp = rotulo(qtexto(p.rotulo), "rotulo", cartao);
            QWidget* controle = nullptr;
            auto guardar = [this, k, nome](Json v) {
                if (k < m_.transformacoes.size()) m_.transformacoes[k].params[nome] = std::move(v);
                gravar();
            };
            switch (p.tipo) {
                case TipoParametro::select: {
                    auto* s = new QComboBox(cartao);
                    for (const auto& op : p.opcoes) s->addItem(qtexto(op.rotulo), qtexto(op.valor));
                    // A value of another JSON type than the control expects counts as missing.
                    // Here that means no selection; the cases below fall back to unchecked, 0 or
                    // empty text in the same way.
                    s->setCurrentIndex(atual && atual->is_string() ? s->findData(qtexto(atual->get<std::string>())) : -1);
                    connect(s, &QComboBox::activated, this, [s, guardar](int) { guardar(s->currentData().toString().toStdString()); });
                    controle = s;
                    break;
                }
                case TipoParametro::booleano: {
                    auto* b = new QCheckBox(qtexto(p.rotulo), cartao);
                    b->setChecked(atual && atual->is_boolean() && atual->get<bool>());
                    // toggled also fires for setChecked, so it is connected after the initial
                    // state is set. The numeric field below follows the same order.
                    connect(b, &QCheckBox::toggled, this, [guardar](bool v) { guardar(v); });
                    controle = b;
                    break;
                }
                case TipoParametro::numero: {
                    auto* s = new QDoubleSpinBox(cartao);
                    // Range and decimals come before the value because setValue clamps and rounds
                    // at once: under the defaults of 0 to 99.99, a stored 250.125 would become
                    // 99.99 and stay so.
                    s->setRange(-1e9, 1e9);
                    s->setDecimals(4);
                    s->setValue(atual && atual->is_number() ? atual->get<double>() : 0);
                    connect(s, &QDoubleSpinBox::valueChanged, this, [guardar](double v) { guardar(v); });
                    controle = s;
                    break;
                }
                case TipoParametro::texto: {
                    auto* e = new QLineEdit(atual && atual->is_string() ? qtexto(atual->get<std::string>()) : QString(), cartao);
                    connect(e, &QLineEdit::textEdited, this, [guardar](const QString& v) { guardar(v.toStdString()); });
                    controle = e;
                    break;
                }
            }
            // Each parameter type has to create its control in the switch above, as controle
            // starts null and is used from here on without a check.
            controle->setAccessibleName(QStringLiteral("%1 do passo %2").arg(qtexto(p.rotulo)).arg(k + 1));
            if (p.tipo != TipoParametro::booleano) {
                rp->setBuddy(controle);
                lc->addWidget(rp);
            } else {
                // The checkbox carries the label as its own text, so the separate label is not put
                // in the layout and is discarded.
                rp->deleteLater();
            }
            lc->addWidget(controle);
            if (p.ajuda) lc->addWidget(ajudaPequena(qtexto(*p.ajuda), cartao));
        }
        l->addWidget(cartao);
        // Swaps two neighbouring steps, saves, and queues the rebuild, because the arrow clicked
        // belongs to a card being replaced. For k = 0, k - 1 wraps round to the largest size_t and
        // the bounds check rejects it, besides the up button being disabled there.
        auto trocar = [this](std::size_t a, std::size_t b) {
            if (a >= m_.transformacoes.size() || b >= m_.transformacoes.size()) return;
            std::swap(m_.transformacoes[a], m_.transformacoes[b]);
            QTimer::singleShot(0, this, [this] {
                montarCadeia();
                ajustarAltura();
            });
            gravar();
        };
        connect(subir, &QPushButton::clicked, this, [trocar, k] { trocar(k - 1, k); });
        connect(descer, &QPushButton::clicked, this, [trocar, k] { trocar(k, k + 1); });
        connect(tirar, &QPushButton::clicked, this, [this, k] {
            if (k < m_.transformacoes.size()) m_.transformacoes.erase(m_.transformacoes.begin() + static_cast<long>(k));
            QTimer::singleShot(0, this, [this] { montarCadeia(); });
            gravar();
        });
    }
}

// The order matters: the preview is computed from the assistant's state, so the mapping has to be
// handed over first or the old result would be shown.
void EditorCampo::gravar() {
    assistente_->definirMapeamento(m_);
    atualizarPrevia();
}

// Lists source values and their results for the current field, one pair per row. It reads the
// assistant and not m_, so a change in m_ appears here after gravar has passed it on.
void EditorCampo::atualizarPrevia() {
    using namespace medidas;
    limparFilhos(previa);
    auto* l = new QVBoxLayout(previa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(esp4);
    const auto valores = assistente_->estado().previaDoCampo(campo_);
    if (valores.empty()) {
        l->addWidget(ajudaPequena(QStringLiteral("Nenhum valor preenchido nas primeiras linhas desta origem."), previa));
        return;
    }
    const Tokens& t = tokensAtuais();
    for (const auto& v : valores) {
        auto* linha = new QHBoxLayout;
        auto* antes = new QLabel(qtexto(v.origem), previa);
        // A label guesses the format by default, and a cell containing something like <b>x</b>
        // would be drawn as bold text. Plain text shows the data as it is in the source.
        antes->setTextFormat(Qt::PlainText);
        QFont fa = fonteFixa(antes->font());
        fa.setStrikeOut(true);
        antes->setFont(fa);
        antes->setStyleSheet(QStringLiteral("color: %1;").arg(t.tx3.name()));
        linha->addWidget(antes);
        linha->addWidget(rotulo(QStringLiteral("→"), "apagado", previa));
        auto* depois = new QLabel(v.resultado.empty() ? QStringLiteral("(vazio)") : qtexto(v.resultado), previa);
        depois->setTextFormat(Qt::PlainText);
        QFont fd = fonteFixa(depois->font());
        // An empty result is drawn as "(vazio)" in italics and in the faint colour, so that it can
        // be told apart from a result whose text really is "(vazio)", which appears semi-bold in
        // the success colour.
        if (v.resultado.empty()) fd.setItalic(true);
        else fd.setWeight(QFont::DemiBold);
        depois->setFont(fd);
        depois->setStyleSheet(QStringLiteral("color: %1;").arg((v.resultado.empty() ? t.tx3 : t.okCor).name()));
        linha->addWidget(depois);
        linha->addStretch(1);
        l->addLayout(linha);
    }
}
