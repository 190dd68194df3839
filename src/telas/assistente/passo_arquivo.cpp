/*
 * Lets the user choose a file, adjust how it is read and see a preview. Data goes in a circle: a
 * control sends a ConfigOrigem to the adapter, the adapter signals origemMudou or mudou, and
 * atualizar rewrites the controls from the adapter's state. The widgets are therefore a view of
 * that state, and atualizar must write to them without setting off another change. Most edits send
 * a ConfigOrigem with one field set, to be merged; clearing a field needs the whole configuration
 * sent again. AreaSoltar, also defined here, is the button that takes clicks, keys and dropped
 * files.
 */
#include "telas/assistente/passo_arquivo.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "origem/formato.hpp"
#include "telas/assistente/passo_destino.hpp"
#include "telas/assistente/textos_assistente.hpp"
#include "telas/tema.hpp"

namespace {


QFrame* painel(QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setProperty("papel", "painel");
    return f;
}

// Separadores: rótulo e valor, na ordem do seletor.
const std::pair<const char*, const char*> kSeparadores[] = {
    {"Detectar", "auto"}, {"Ponto e vírgula ( ; )", ";"}, {"Vírgula ( , )", ","}, {"Tabulação", "\t"},
    {"Barra vertical ( | )", "|"}};

// Used by atualizar when it writes to a control: a spin box emits valueChanged for setValue too,
// which would send the state back to the adapter as if the user had edited it. The earlier
// blocking state is restored, not just switched off, so nested use works.
void semSinais(QWidget* w, const std::function<void()>& f) {
    const bool antes = w->blockSignals(true);
    f();
    w->blockSignals(antes);
}

}  // namespace

// Being a push button gives it focus, clicks and the button role for screen readers. Its texts are
// painted by hand and the button's own text stays empty, so name and description have to be set
// here.
AreaSoltar::AreaSoltar(QWidget* pai) : QPushButton(pai) {
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Escolher arquivo"));
    setAccessibleDescription(QStringLiteral("Arquivos grandes são lidos por partes, sem carregar tudo na memória"));
    setToolTip(QStringLiteral("Escolher arquivo"));
    setMinimumHeight(medidas::alturaAreaSoltar);
    setProperty("tipo", "soltar");
}

QSize AreaSoltar::sizeHint() const { return {480, 170}; }

void AreaSoltar::dragEnterEvent(QDragEnterEvent* e) {
    // A drag that is not accepted here never becomes a drop. At this point it is enough that there
    // are URLs; whether the file is local is checked in dropEvent.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void AreaSoltar::dropEvent(QDropEvent* e) {
    const auto urls = e->mimeData()->urls();
    // The first URL alone counts: when several files are dropped the others are ignored, and if
    // the first is not local nothing is emitted.
    if (!urls.isEmpty() && urls.front().isLocalFile()) emit arquivoSolto(urls.front().toLocalFile());
}

void AreaSoltar::keyPressEvent(QKeyEvent* e) {
    // A push button answers Space by itself, but Enter only as the default button of a dialog, so
    // plain Enter is turned into a click here. With a modifier the key goes to the base class; the
    // numeric keypad's Enter carries one.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

// Replaces the button's own drawing completely, so focus (thicker accent line) and hover (other
// background) must be shown here or they would not be visible at all.
void AreaSoltar::paintEvent(QPaintEvent*) {
    const Tokens& t = tokensAtuais();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen caneta(hasFocus() ? t.acento : t.tracoForte, hasFocus() ? 2 : 1, Qt::DashLine);
    p.setPen(caneta);
    p.setBrush(underMouse() ? t.sup2 : t.sup1);
    // The inset keeps the 2 px focus line inside the widget; drawn on the edge, half of it would
    // be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), medidas::raio10, medidas::raio10);
    const QPixmap pm = icone(Icone::enviar, t.acento).pixmap(QSize(28, 28), devicePixelRatioF());
    // Icon and two lines of text are placed as one block around the middle. At the hinted height
    // of 170, y0 is 85 - 44 = 41: the icon takes 41 to 69, the title starts at 77 and the sentence
    // at 103.
    const int y0 = height() / 2 - 44;
    p.drawPixmap(QRect(width() / 2 - 14, y0, 28, 28), pm);
    QFont f = font();
    f.setPixelSize(medidas::letra15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(t.tx1);
    p.drawText(QRect(0, y0 + 36, width(), 24), Qt::AlignCenter, QStringLiteral("Escolher arquivo"));
    p.setFont(font());
    p.setPen(t.tx2);
    p.drawText(QRect(0, y0 + 62, width(), 22), Qt::AlignCenter,
               QStringLiteral("Arquivos grandes são lidos por partes, sem carregar tudo na memória"));
}

// Wraps a control with its label and optional help, and returns the wrapper, which is what gets
// shown, hidden and moved in the grid. The wrapper is a child of opcoes, so that panel must exist
// before the first call.
QWidget* PassoArquivo::campo(const QString& rotuloTexto, QWidget* controle, const QString& ajuda) {
    auto* w = new QWidget(opcoes);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(medidas::esp4);
    auto* r = rotulo(rotuloTexto, "rotulo", w);
    // The buddy ties the label to the control, for the keyboard mnemonic and for assistive tools.
    r->setBuddy(controle);
    l->addWidget(r);
    // The controls are created without a parent; from here on the wrapper owns them and deletes
    // them.
    controle->setParent(w);
    controle->setAccessibleName(rotuloTexto);
    l->addWidget(controle);
    if (!ajuda.isEmpty()) {
        auto* a = rotulo(ajuda, "apagado", w);
        a->setWordWrap(true);
        controle->setAccessibleDescription(ajuda);
        l->addWidget(a);
    }
    // The spare height goes below, so a field without help keeps its label and control level with
    // a neighbour in the same row that has help.
    l->addStretch(1);
    return w;
}

// Builds the page from top to bottom once, with the pieces for both situations (no file, file
// chosen), then connects the signals and calls atualizar, which decides what is seen first.
PassoArquivo::PassoArquivo(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    auto [rolagem, conteudo, l] = paginaRolavel(this, esp12);

    auto* cabeca = new QHBoxLayout;
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(esp4);
    titulos->addWidget(rotulo(QStringLiteral("De onde vêm os dados"), "titulo", conteudo));
    titulos->addWidget(rotulo(QStringLiteral("CSV, TXT (delimitado ou posicional), Excel, ODS, JSON e JSONL"), "secundario", conteudo));
    cabeca->addLayout(titulos, 1);
    trocar = botao(QStringLiteral("Trocar arquivo"), nullptr, conteudo);
    trocar->setAccessibleName(QStringLiteral("Trocar arquivo"));
    cabeca->addWidget(trocar, 0, Qt::AlignTop);
    l->addLayout(cabeca);

    soltar = new AreaSoltar(conteudo);
    l->addWidget(soltar);

    oferta = new QFrame(conteudo);
    oferta->setProperty("papel", "aviso-caixa-info");
    auto* lo = new QHBoxLayout(oferta);
    lo->setContentsMargins(esp16, esp12, esp16, esp12);
    textoOferta = rotulo(QString(), nullptr, oferta);
    // The offer puts the name of the destination in bold, so it needs rich text; that is why
    // atualizar escapes the name before inserting it.
    textoOferta->setTextFormat(Qt::RichText);
    textoOferta->setWordWrap(true);
    lo->addWidget(textoOferta, 1);
    lo->addWidget(botaoBaixarModelo(assistente, oferta), 0, Qt::AlignVCenter);
    l->addWidget(oferta);

    linhaArquivo = painel(conteudo);
    auto* la = new QHBoxLayout(linhaArquivo);
    la->setContentsMargins(esp16, esp12, esp16, esp12);
    la->setSpacing(esp12);
    auto* iconeArquivo = new QLabel(linhaArquivo);
    iconeArquivo->setPixmap(icone(Icone::arquivo, tokensAtuais().acento).pixmap(medidas::icone24, medidas::icone24));
    la->addWidget(iconeArquivo);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(medidas::esp2);
    nomeArquivo = rotulo(QString(), "secao", linhaArquivo);
    // File names may contain characters that look like markup, and plain text shows them
    // literally.
    nomeArquivo->setTextFormat(Qt::PlainText);
    detalhesArquivo = rotulo(QString(), "secundario", linhaArquivo);
    detalhesArquivo->setTextFormat(Qt::PlainText);
    textos->addWidget(nomeArquivo);
    textos->addWidget(detalhesArquivo);
    la->addLayout(textos, 1);
    ocupado = new Carregando(18, linhaArquivo);
    la->addWidget(ocupado);
    l->addWidget(linhaArquivo);

    erro = new Alerta(conteudo);
    l->addWidget(erro);

    // A leitura parece errada: a dica propõe outro separador ou cabeçalho, num clique.
    dica = new QFrame(conteudo);
    dica->setProperty("papel", "aviso-caixa-info");
    auto* ld = new QHBoxLayout(dica);
    ld->setContentsMargins(esp16, esp12, esp16, esp12);
    textoDica = rotulo(QString(), nullptr, dica);
    textoDica->setTextFormat(Qt::PlainText);
    textoDica->setWordWrap(true);
    ld->addWidget(textoDica, 1);
    aceitarDica = botao(QStringLiteral("Ler assim"), nullptr, dica);
    aceitarDica->setAccessibleName(QStringLiteral("Ler assim"));
    ld->addWidget(aceitarDica, 0, Qt::AlignVCenter);
    dica->hide();
    l->addWidget(dica);

    // Como ler o arquivo.
    opcoes = painel(conteudo);
    auto* lp = new QVBoxLayout(opcoes);
    lp->setContentsMargins(esp16, esp12, esp16, esp16);
    lp->setSpacing(esp12);
    lp->addWidget(rotulo(QStringLiteral("Como ler o arquivo"), "secao", opcoes));
    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(esp16);
    grade->setVerticalSpacing(esp12);
    lp->addLayout(grade);
    formato = new QComboBox;
    // The visible label and the stored code are separate: the code travels to the adapter and is
    // what atualizar looks up with findData, so a label can be reworded freely.
    for (const auto& f : formatosOrigem()) formato->addItem(qvista(f.rotulo), qvista(f.formato));
    separador = new QComboBox;
    for (const auto& [r, v] : kSeparadores) separador->addItem(QString::fromUtf8(r), QString::fromUtf8(v));
    aba = new QComboBox;
    codificacao = new QComboBox;
    for (const auto& e : encodingsOferecidos()) codificacao->addItem(qvista(e.rotulo), qvista(e.valor));
    auto numero = [] {
        auto* s = new QSpinBox;
        s->setRange(0, 1000000);
        // Without keyboard tracking the value is reported when typing ends, not at each digit:
        // typing 120 would otherwise send 1, 12 and 120, each as a change of options.
        s->setKeyboardTracking(false);
        return s;
    };
    linhaCabecalho = numero();
    pularApos = numero();
    pularFim = numero();
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    intervalo = new QLineEdit;
    intervalo->setPlaceholderText(QStringLiteral("A1:AZ9999"));
    intervalo->setFont(mono);
    caminhoArray = new QLineEdit;
    caminhoArray->setPlaceholderText(QStringLiteral("dados.registros"));
    caminhoArray->setFont(mono);
    QWidget* cFormato = campo(QStringLiteral("Formato"), formato, {});
    QWidget* cSeparador = campo(QStringLiteral("Separador"), separador, {});
    QWidget* cAba = campo(QStringLiteral("Aba"), aba, {});
    QWidget* cCodificacao = campo(QStringLiteral("Codificação"), codificacao,
                                  QStringLiteral("Se os acentos aparecerem errados, troque para Windows-1252"));
    QWidget* cCabecalho = campo(QStringLiteral("Linha do cabeçalho"), linhaCabecalho, QStringLiteral("0 = arquivo sem cabeçalho"));
    QWidget* cApos = campo(QStringLiteral("Ignorar após o cabeçalho"), pularApos, {});
    QWidget* cFim = campo(QStringLiteral("Ignorar no fim"), pularFim, QStringLiteral("Linhas de totalização no rodapé"));
    QWidget* cIntervalo = campo(QStringLiteral("Intervalo"), intervalo, {});
    QWidget* cArray = campo(QStringLiteral("Caminho do array"), caminhoArray, QStringLiteral("Vazio = detecta o maior array"));
    // These groups hold the wrappers, not the bare controls, so hiding one takes its label and
    // help along.
    camposSeparador_ = {cSeparador};
    camposAba_ = {cAba};
    camposCodificacao_ = {cCodificacao};
    camposIntervalo_ = {cIntervalo};
    camposArray_ = {cArray};
    // This order decides the position in the grid, so a new field has to be added here as well, or
    // it will never be placed.
    camposEmOrdem_ = {cFormato, cSeparador, cAba, cCodificacao, cCabecalho, cApos, cFim, cIntervalo, cArray};
    grade_ = grade;
    // Three equal columns, matching the n / 3 and n % 3 used in atualizar; the numbers must change
    // together.
    for (int c = 0; c < 3; ++c) grade->setColumnStretch(c, 1);
    l->addWidget(opcoes);

    // Layout de largura fixa.
    layout = painel(conteudo);
    auto* ll = new QVBoxLayout(layout);
    ll->setContentsMargins(esp16, esp12, esp16, esp16);
    ll->setSpacing(esp8);
    auto* cabecaLayout = new QHBoxLayout;
    tituloLayout = rotulo(QString(), "secao", layout);
    cabecaLayout->addWidget(tituloLayout, 1);
    adicionarCampo = botao(QStringLiteral("Adicionar campo"), nullptr, layout);
    adicionarCampo->setIcon(icone(Icone::novo, tokensAtuais().tx2));
    adicionarCampo->setAccessibleName(QStringLiteral("Adicionar campo"));
    cabecaLayout->addWidget(adicionarCampo);
    ll->addLayout(cabecaLayout);
    tabelaLayout = new QTableView(layout);
    modeloLayout = new ModeloLayout(tabelaLayout);
    tabelaLayout->setModel(modeloLayout);
    tabelaLayout->setItemDelegate(new DelegadoLayout(tabelaLayout));
    tabelaLayout->setAccessibleName(QStringLiteral("Campos do layout posicional"));
    tabelaLayout->verticalHeader()->hide();
    // The resize mode belongs to an existing section, so it must come after setModel; before that
    // the header has no columns.
    tabelaLayout->horizontalHeader()->setSectionResizeMode(ModeloLayout::nome, QHeaderView::Stretch);
    // A single click or key press is enough to open a cell for editing, since the layout table is
    // there to be filled in.
    tabelaLayout->setEditTriggers(QAbstractItemView::AllEditTriggers);
    tabelaLayout->setMaximumHeight(medidas::alturaTabelaMax);
    ll->addWidget(tabelaLayout);
    l->addWidget(layout);

    // Prévia.
    previa = painel(conteudo);
    auto* lv = new QVBoxLayout(previa);
    lv->setContentsMargins(esp16, esp12, esp16, esp16);
    lv->setSpacing(esp8);
    tituloPrevia = rotulo(QString(), "secao", previa);
    lv->addWidget(tituloPrevia);
    tabelaPrevia = new QTableView(previa);
    modeloPrevia = new ModeloPrevia(tabelaPrevia);
    tabelaPrevia->setModel(modeloPrevia);
    tabelaPrevia->setAccessibleName(QStringLiteral("Prévia do arquivo"));
    tabelaPrevia->verticalHeader()->hide();
    tabelaPrevia->verticalHeader()->setDefaultSectionSize(26);
    tabelaPrevia->horizontalHeader()->setDefaultSectionSize(140);
    tabelaPrevia->setTextElideMode(Qt::ElideRight);
    tabelaPrevia->setWordWrap(false);
    // The preview only shows what was read, so no gesture opens an editor on it.
    tabelaPrevia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelaPrevia->setMaximumHeight(medidas::alturaTabelaMax);
    lv->addWidget(tabelaPrevia);
    l->addWidget(previa);
    l->addStretch(1);

    connect(soltar, &QPushButton::clicked, this, &PassoArquivo::escolherArquivo);
    connect(soltar, &AreaSoltar::arquivoSolto, assistente_, &AdaptadorAssistente::escolherArquivo);
    connect(trocar, &QPushButton::clicked, this, &PassoArquivo::escolherArquivo);
    connect(aceitarDica, &QPushButton::clicked, assistente_, &AdaptadorAssistente::aceitarDica);
    // activated fires for a choice made by the user and not for setCurrentIndex, so the updates
    // from atualizar do not come back through the combo boxes.
    connect(formato, &QComboBox::activated, this, [this](int i) {
        assistente_->formatoEscolhido(formato->itemData(i).toString().toStdString());
    });
    connect(separador, &QComboBox::activated, this, [this](int i) {
        ConfigOrigem m;
        // Only the delimiter is set; the fields left absent do not erase what is already
        // configured when the adapter merges this.
        m.delimitador = separador->itemData(i).toString().toStdString();
        assistente_->alterarOpcoes(m);
    });
    connect(aba, &QComboBox::activated, this, [this](int i) {
        ConfigOrigem m;
        // The sheet items have no data attached, so the visible text is the value itself.
        m.aba = aba->itemText(i).toStdString();
        assistente_->alterarOpcoes(m);
    });
    connect(codificacao, &QComboBox::activated, this, [this](int i) {
        // The order matters: the current configuration is copied first, then the stored one is
        // replaced by an empty one, then the copy is sent. Clearing before copying would lose the
        // file path along with the other options.
        ConfigOrigem c = assistente_->estado().configOrigem.value_or(ConfigOrigem{});
        const QString v = codificacao->itemData(i).toString();
        // An entry with empty data stands for no encoding in the configuration and becomes
        // nullopt, not an empty string.
        c.encoding = v.isEmpty() ? std::nullopt : std::optional(v.toStdString());
        // `encoding` ausente não apaga numa mescla: a troca vai inteira.
        assistente_->estado().setConfigOrigem(ConfigOrigem{});
        assistente_->alterarOpcoes(c);
    });
    // Receives the member to change and returns the slot for it, so the three spin boxes share one
    // body. The slot sends a configuration with that number alone; 0 is sent as a real value,
    // distinct from absent.
    auto numeroMudou = [this](std::optional<std::int64_t> ConfigOrigem::*membro) {
        return [this, membro](int v) {
            ConfigOrigem m;
            m.*membro = v;
            assistente_->alterarOpcoes(m);
        };
    };
    connect(linhaCabecalho, &QSpinBox::valueChanged, this, numeroMudou(&ConfigOrigem::linhaCabecalho));
    connect(pularApos, &QSpinBox::valueChanged, this, numeroMudou(&ConfigOrigem::pularApos));
    connect(pularFim, &QSpinBox::valueChanged, this, numeroMudou(&ConfigOrigem::pularFim));
    auto textoMudou = [this](std::optional<std::string> ConfigOrigem::*membro) {
        return [this, membro](const QString& t) {
            // Esvaziado = ausente: a troca vai inteira, como na codificação.
            ConfigOrigem c = assistente_->estado().configOrigem.value_or(ConfigOrigem{});
            // Spaces at the ends do not count: " A1:C9 " is sent as "A1:C9", and a field with
            // nothing but spaces counts as emptied.
            c.*membro = t.trimmed().isEmpty() ? std::nullopt : std::optional(t.trimmed().toStdString());
            assistente_->estado().setConfigOrigem(ConfigOrigem{});
            assistente_->alterarOpcoesAposPausa(c);
        };
    };
    // textEdited fires for typing and not for setText, so the text written by atualizar does not
    // return as an edit.
    connect(intervalo, &QLineEdit::textEdited, this, textoMudou(&ConfigOrigem::intervalo));
    connect(caminhoArray, &QLineEdit::textEdited, this, textoMudou(&ConfigOrigem::caminhoArray));
    connect(adicionarCampo, &QPushButton::clicked, this, [this] {
        auto campos = modeloLayout->campos();
        // The number in the name comes from the count before the insertion: with two fields, the
        // new one is "Campo 3". The name is not checked against the existing ones, so after a
        // removal it can repeat.
        campos.push_back({"Campo " + std::to_string(campos.size() + 1), 1, 10, true, std::nullopt});
        ConfigOrigem m;
        // The complete list is sent, not just the new field, and the table is refilled by
        // atualizar rather than here.
        m.colunasPosicionais = campos;
        assistente_->alterarOpcoes(m);
    });
    connect(modeloLayout, &ModeloLayout::editado, this, [this](const std::vector<ColunaPosicional>& campos) {
        ConfigOrigem m;
        m.colunasPosicionais = campos;
        assistente_->alterarOpcoesAposPausa(m);
    });
    // Both signals lead to the same full refresh, so atualizar may run several times for one
    // change and has to give the same result each time.
    connect(assistente_, &AdaptadorAssistente::origemMudou, this, &PassoArquivo::atualizar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoArquivo::atualizar);
    atualizar();
}

// isVisible also depends on the parents, so this must be called once the page is on screen;
// earlier it would be false for the drop area and the focus would go to trocar.
void PassoArquivo::mostrado() {
    if (soltar->isVisible()) soltar->setFocus();
    else trocar->setFocus();
}

void PassoArquivo::escolherArquivo() {
    const QString caminho = assistente_->dialogos().abrirArquivo(window(), QStringLiteral("Escolher arquivo"), filtroArquivosDados());
    // An empty path means the dialog was cancelled, and the current file stays as it is.
    if (!caminho.isEmpty()) assistente_->escolherArquivo(caminho);
}

// Rewrites the page from the adapter's state: first what depends on having a file, then the
// options, the positional layout and the preview.
void PassoArquivo::atualizar() {
    const auto& e = assistente_->estado();
    // A configuration without a path still counts as having no file, so reading options alone do
    // not open the rest of the page.
    const bool comOrigem = e.configOrigem.has_value() && e.configOrigem->caminho.has_value();
    trocar->setVisible(comOrigem);
    soltar->setVisible(!comOrigem);
    oferta->setVisible(!comOrigem && e.destino);
    if (e.destino)
        textoOferta->setText(QStringLiteral("Não tem o arquivo montado? Baixe o modelo de <b>%1</b>: vem com as colunas "
                                            "certas, uma linha de exemplo e as instruções de formato de cada campo.")
                                 .arg(qtexto(e.destino->nome).toHtmlEscaped()));
    linhaArquivo->setVisible(comOrigem);
    opcoes->setVisible(comOrigem);
    ocupado->setVisible(assistente_->abrindo());
    erro->mostrar(assistente_->erroOrigem());
    const auto& proposta = assistente_->dica();
    dica->setVisible(comOrigem && proposta.has_value());
    // The text is replaced only when there is a proposal; otherwise the frame is hidden and its
    // old text is not seen.
    if (proposta) textoDica->setText(qtexto(proposta->mensagem) + QStringLiteral("."));
    if (!comOrigem) {
        layout->hide();
        previa->hide();
        // Leaving here is what makes the dereference of configOrigem below valid, so code that
        // needs the configuration must stay after this point.
        return;
    }
    const ConfigOrigem& c = *e.configOrigem;
    nomeArquivo->setText(qtexto(c.nome.value_or(std::string())));
    // While a partial preview exists the line comes from linhaArquivoContando; after that it uses
    // the opened source's information, or null if there is none. The :: picks the free function,
    // because inside the class linhaArquivo is the frame.
    detalhesArquivo->setText(qtexto(e.previaOrigem ? linhaArquivoContando(c)
                                                   : ::linhaArquivo(c, e.origem ? &e.origem->info() : nullptr)));
    const std::string fmt = c.formato.value_or(std::string(kFormatoCsv));
    // findData returns -1 for an unknown code, and max turns that into 0, so the first entry is
    // selected rather than leaving the box blank. The separator and encoding boxes follow the same
    // rule.
    semSinais(formato, [&] { formato->setCurrentIndex(std::max(0, formato->findData(qtexto(fmt)))); });
    const bool delimitado = fmt == kFormatoCsv || fmt == kFormatoTxtDelimitado;
    for (auto* w : camposSeparador_) w->setVisible(delimitado);
    semSinais(separador, [&] {
        const std::string d = c.delimitador.value_or("auto");
        separador->setCurrentIndex(std::max(0, separador->findData(qtexto(d))));
    });
    const auto& abas = assistente_->abas();
    // With a single sheet there is nothing to choose, so the field appears for spreadsheets with
    // two or more.
    for (auto* w : camposAba_) w->setVisible(fmt == kFormatoPlanilha && abas.size() > 1);
    semSinais(aba, [&] {
        // The list is rebuilt on each update because the sheets depend on the file. If the
        // configured sheet is not among them, the first one is shown.
        aba->clear();
        for (const auto& a : abas) aba->addItem(qtexto(a));
        aba->setCurrentIndex(c.aba ? std::max(0, aba->findText(qtexto(*c.aba))) : 0);
    });
    for (auto* w : camposCodificacao_) w->setVisible(fmt != kFormatoJson && fmt != kFormatoJsonl);
    semSinais(codificacao, [&] { codificacao->setCurrentIndex(std::max(0, codificacao->findData(qtexto(c.encoding.value_or(""))))); });
    semSinais(linhaCabecalho, [&] { linhaCabecalho->setValue(static_cast<int>(c.linhaCabecalho.value_or(1))); });
    semSinais(pularApos, [&] { pularApos->setValue(static_cast<int>(c.pularApos.value_or(0))); });
    semSinais(pularFim, [&] { pularFim->setValue(static_cast<int>(c.pularFim.value_or(0))); });
    for (auto* w : camposIntervalo_) w->setVisible(fmt == kFormatoPlanilha);
    for (auto* w : camposArray_) w->setVisible(fmt == kFormatoJson);
    // While the user is typing the field is left alone: setText would move the cursor to the end
    // and replace the text with the trimmed version that was sent.
    if (!intervalo->hasFocus()) intervalo->setText(qtexto(c.intervalo.value_or("")));
    if (!caminhoArray->hasFocus()) caminhoArray->setText(qtexto(c.caminhoArray.value_or("")));
    // Os campos visíveis, três por linha, sem buracos dos escondidos.
    for (auto* w : camposEmOrdem_) grade_->removeWidget(w);
    int n = 0;
    for (auto* w : camposEmOrdem_)
        if (!w->isHidden()) {
            grade_->addWidget(w, n / 3, n % 3);
            ++n;
        }
    layout->setVisible(fmt == kFormatoTxtPosicional);
    if (fmt == kFormatoTxtPosicional) atualizarLayout();
    // As primeiras linhas de uma pasta ainda em leitura valem até a grade completa chegar.
    const PreviaOrigem* lendo = e.previaOrigem.get();
    // The partial reading decides alone while it exists, even if its sample is empty; the stored
    // sample is used once there is no partial one, and then needs an open source too.
    const bool comPrevia = lendo ? !lendo->amostra.linhas.empty() : e.origem && !e.amostra.empty();
    previa->setVisible(comPrevia);
    if (comPrevia) {
        const auto& cabecalhos = lendo ? lendo->cabecalhos : e.cabecalhos();
        tituloPrevia->setText(qtexto(::tituloPrevia(cabecalhos.size())));
        modeloPrevia->definir(cabecalhos, lendo ? lendo->amostra.linhas : e.amostra);
        tabelaPrevia->setColumnWidth(0, 48);
        // The table is made as tall as its content, from header, rows, both frame edges and 2 px
        // of slack, up to alturaTabelaMax; beyond that it scrolls inside. It has to come after
        // definir, which sets the rows being measured.
        int altura = tabelaPrevia->horizontalHeader()->height() + 2 * tabelaPrevia->frameWidth() + 2;
        for (int r = 0; r < modeloPrevia->rowCount(); ++r) altura += tabelaPrevia->rowHeight(r);
        tabelaPrevia->setFixedHeight(std::min(medidas::alturaTabelaMax, altura));
    }
}

// Refills the table of positional fields. It dereferences configOrigem without testing it, so it
// must be called with a configuration present, as atualizar does after its early return.
void PassoArquivo::atualizarLayout() {
    const auto& c = *assistente_->estado().configOrigem;
    std::vector<ColunaPosicional> campos = c.colunasPosicionais.value_or(std::vector<ColunaPosicional>{});
    // The title is updated before the focus test, so the count stays right even when the table is
    // left alone because someone is typing in it.
    tituloLayout->setText(qtexto(::tituloLayout(campos.size())));
    // Não tira o editor de quem está digitando no layout.
    if (QWidget* f = QApplication::focusWidget(); f && tabelaLayout->viewport()->isAncestorOf(f)) return;
    modeloLayout->definir(std::move(campos));
    for (int r = 0; r < modeloLayout->rowCount(); ++r) {
        const QModelIndex i = modeloLayout->index(r, ModeloLayout::remover);
        // A row that still has its button keeps it; creating another would replace the existing
        // widget for no gain.
        if (tabelaLayout->indexWidget(i)) continue;
        auto* b = botao(QStringLiteral("Remover"), "link", tabelaLayout);
        b->setAccessibleName(QStringLiteral("Remover"));
        connect(b, &QPushButton::clicked, this, [this, b] {
            // The row is searched for at the moment of the click instead of being stored with the
            // button, since a stored number could point at another field once rows have moved.
            for (int linha = 0; linha < modeloLayout->rowCount(); ++linha)
                if (tabelaLayout->indexWidget(modeloLayout->index(linha, ModeloLayout::remover)) == b) {
                    auto restantes = modeloLayout->campos();
                    // The removal is made on a copy of the list, and the table follows when the
                    // adapter announces the change. Returning right after the call also stops the
                    // loop from going on over rows that may have changed.
                    restantes.erase(restantes.begin() + linha);
                    ConfigOrigem m;
                    m.colunasPosicionais = restantes;
                    assistente_->alterarOpcoes(m);
                    return;
                }
        });
        // The view takes ownership of the button and deletes it when the widget for that cell is
        // replaced or dropped.
        tabelaLayout->setIndexWidget(i, b);
    }
    int altura = tabelaLayout->horizontalHeader()->height() + 2 * tabelaLayout->frameWidth() + 2;
    for (int r = 0; r < modeloLayout->rowCount(); ++r) altura += tabelaLayout->rowHeight(r);
    tabelaLayout->setFixedHeight(std::min(medidas::alturaTabelaMax, altura));
}
