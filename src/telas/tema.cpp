/*
 * Turns the chosen appearance into colours for the whole application. GerenciadorTema loads the
 * saved choice, resolves it to one of two constant token sets and derives the palette and style
 * sheet from that set, then emits a signal. The custom style is installed once and reads the
 * current tokens each time it paints a check box, so it follows later changes by itself. Free
 * functions reach the active manager through a file-level pointer, which the constructor sets and
 * the destructor clears; without a manager they use the dark set.
 */
#include "telas/tema.hpp"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The manager constructed last, not owned here. It is null before the first one exists and after
// the registered one is destroyed.
GerenciadorTema* atual = nullptr;
// The settings entry holding the text from chaveAparencia(). Changing this name would make
// existing installations lose their saved choice.
constexpr const char* chaveGuardada = "velaro_rozidurevo_theme";

// Each field left unset here would be an invalid colour, so a new token needs a value in both this
// function and montarEscuro().
Tokens montarClaro() {
    Tokens t;
    t.sup0 = QColor("#f8f8f8"); t.sup1 = QColor("#ffffff"); t.sup2 = QColor("#f3f3f3"); t.sup3 = QColor("#e8e8e8");
    t.traco = QColor("#e5e5e5"); t.tracoForte = QColor("#cecece");
    t.tx1 = QColor("#1f1f1f"); t.tx2 = QColor("#525252"); t.tx3 = QColor("#8b8b8b");
    t.acento = QColor("#005fb8"); t.acentoForte = QColor("#0058a8"); t.acentoSuave = QColor("#e4edf7");
    t.okCor = QColor("#107c41"); t.okSuave = QColor("#e8f5ed");
    t.alertaCor = QColor("#9d5d00"); t.alertaSuave = QColor("#fdf3e3");
    t.erroCor = QColor("#c72e2e"); t.erroSuave = QColor("#fdeded");
    t.infoCor = QColor("#4b3fbb"); t.infoSuave = QColor("#eeecfb");
    t.textoSobreAcento = QColor("#ffffff");
    t.escuro = false;
    return t;
}

// The dark counterpart. `escuro` matters beyond the colours: coresDoTom(), paletaDe() and
// folhaDeEstilo() branch on it where swapping tokens is not enough.
Tokens montarEscuro() {
    Tokens t;
    t.sup0 = QColor("#1f1f1f"); t.sup1 = QColor("#181818"); t.sup2 = QColor("#202020"); t.sup3 = QColor("#2a2d2e");
    t.traco = QColor("#2b2b2b"); t.tracoForte = QColor("#3c3c3c");
    t.tx1 = QColor("#cccccc"); t.tx2 = QColor("#9d9d9d"); t.tx3 = QColor("#7a7a7a");
    t.acento = QColor("#0078d4"); t.acentoForte = QColor("#4daafc"); t.acentoSuave = QColor("#04395e");
    t.okCor = QColor("#4ec9b0"); t.okSuave = QColor("#12312b");
    t.alertaCor = QColor("#cca700"); t.alertaSuave = QColor("#332b06");
    t.erroCor = QColor("#f14c4c"); t.erroSuave = QColor("#3a1d1d");
    t.infoCor = QColor("#c586c0"); t.infoSuave = QColor("#2f2130");
    t.textoSobreAcento = QColor("#ffffff");
    t.escuro = true;
    return t;
}

// Relative luminance from 0 for black to 1 for white. Each sRGB channel is first made linear,
// since the stored values are not proportional to light: a grey of 0.5 gives about 0.21, not 0.5.
// The three weights add up to 1, so a grey keeps the value of its channel.
double luminancia(const QColor& c) {
    auto canal = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

// Gives "#rrggbb", a form the style sheet accepts; any alpha is dropped.
QString n(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

// The inverse of aparenciaDeChave(). These strings are stored in the settings, so they must stay
// stable, and a new appearance needs an entry in both functions or it would be read back as dark.
QString chaveAparencia(Aparencia a) {
    switch (a) {
        case Aparencia::sistema: return QStringLiteral("system");
        case Aparencia::claro: return QStringLiteral("light");
        case Aparencia::escuro: break;
    }
    return QStringLiteral("dark");
}

// Anything unrecognised means dark. This includes the empty string read when nothing has been
// saved yet, so a first run starts dark.
Aparencia aparenciaDeChave(const QString& chave) {
    if (chave == QLatin1String("system")) return Aparencia::sistema;
    if (chave == QLatin1String("light")) return Aparencia::claro;
    return Aparencia::escuro;
}

// Built on the first call and kept until the program ends, which lets GerenciadorTema hold a plain
// pointer to it. A local static also avoids creating colours before main() starts.
const Tokens& tokensClaro() {
    static const Tokens t = montarClaro();
    return t;
}

const Tokens& tokensEscuro() {
    static const Tokens t = montarEscuro();
    return t;
}

// Contrast ratio from 1, for equal colours, to 21, for black against white: (1 + 0.05) / (0 +
// 0.05). The swap puts the lighter colour on top, so the argument order does not matter, and the
// 0.05 keeps black from causing a division by zero.
double contraste(const QColor& a, const QColor& b) {
    double la = luminancia(a), lb = luminancia(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Each result holds the colour for loose text, then the text and the background of a tag. Most
// tones use one colour for both texts; the neutral tone, and any value outside the enumeration,
// ends at the grey return after the switch.
CoresDoTom coresDoTom(const Tokens& t, TomStatus tom) {
    switch (tom) {
        case TomStatus::ok: return {t.okCor, t.okCor, t.okSuave};
        case TomStatus::alerta: return {t.alertaCor, t.alertaCor, t.alertaSuave};
        // No escuro o vermelho sobre o fundo vermelho apagado não se lê: a tag usa o texto principal.
        case TomStatus::erro: return {t.erroCor, t.escuro ? t.tx1 : t.erroCor, t.erroSuave};
        case TomStatus::info: return {t.infoCor, t.infoCor, t.infoSuave};
        case TomStatus::neutro: break;
    }
    return {t.tx2, t.tx2, t.sup3};
}

// Resolved at the time of the call. A widget that stores the result must ask again after a theme
// change, or it keeps the old colour.
QColor corDoTom(TomStatus tom) { return coresDoTom(tokensAtuais(), tom).texto; }

namespace {

// O Fusion desenha a borda da caixa de marcar com a cor da janela escurecida:
// no escuro ela some no fundo. Aqui a caixa vem dos tokens: borda no texto
// apagado (contraste de 3:1 com as superfícies), marcada no acento.
class EstiloDoTema : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style and forwards to it everything not overridden
    // here.
    EstiloDoTema() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Handles the stand-alone check box and the one inside item views, so both look alike; every
    // other primitive goes to Fusion unchanged.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        if (pe != PE_IndicatorCheckBox && pe != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(pe, o, p, w);
            return;
        }
        // Read at each paint instead of being stored, which is why one style object serves both
        // themes.
        const Tokens& t = tokensAtuais();
        const bool ativa = o->state & State_Enabled;
        const bool marcada = o->state & State_On;
        const bool parcial = o->state & State_NoChange;
        // Em pixels inteiros, com o traço de 1 px no meio deles: nítido.
        const int lado = std::min(o->rect.width(), o->rect.height());
        // Centres the largest square that fits. A 20 by 16 area gives a side of 16, moved (20 -
        // 16) / 2 = 2 px to the right and 0 down.
        const QRectF caixa(o->rect.x() + (o->rect.width() - lado) / 2, o->rect.y() + (o->rect.height() - lado) / 2,
                           lado, lado);
        // The painter is shared with whoever called, so the pen, brush and antialiasing set below
        // must be undone by restore().
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QColor cheia = ativa ? t.acento : t.tx3;
        // The order of the tests decides: a filled box takes the colour of its filling, then
        // disabled wins over hover and focus, and an idle box gets the faded text colour.
        const QColor borda = (marcada || parcial) ? cheia
                             : !ativa ? t.tracoForte
                             : (o->state & (State_MouseOver | State_HasFocus)) ? t.acento : t.tx3;
        p->setPen(QPen(borda, 1));
        p->setBrush(marcada || parcial ? cheia : (ativa ? t.sup1 : t.sup2));
        p->drawRoundedRect(caixa.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (marcada || parcial) {
            // The stroke grows with the box but never drops below 1.5 px: a side of 16 gives 2,
            // while a side of 10 would give 1.25 and is raised to 1.5.
            QPen traco(t.textoSobreAcento, std::max(1.5, lado / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p->setPen(traco);
            p->setBrush(Qt::NoBrush);
            // Maps fractions of the box to painter coordinates, so the mark scales with it. In a
            // 16 px box starting at x = 2, a fraction of 0.25 falls at 2 + 4 = 6.
            const auto ponto = [&](qreal x, qreal y) {
                return QPointF(caixa.x() + x * caixa.width(), caixa.y() + y * caixa.height());
            };
            // The partial state is tested first, so it shows a bar even if the checked flag is
            // also set.
            if (parcial) {
                p->drawLine(ponto(0.27, 0.5), ponto(0.73, 0.5));
            } else {
                // The tick goes from the left down to its lowest point, then up to the right.
                const QPointF marca[] = {ponto(0.25, 0.52), ponto(0.43, 0.70), ponto(0.76, 0.32)};
                p->drawPolyline(marca, 3);
            }
        }
        p->restore();
    }
};

}  // namespace

// Ownership passes to the caller; aplicar() hands the object to QApplication::setStyle(), which
// takes it over.
QStyle* criarEstiloDoTema() { return new EstiloDoTema; }

// Covers what is painted from the palette rather than from the style sheet. All three groups get
// the same colours first, so a window does not change tint when it loses focus, and the disabled
// texts are adjusted at the end.
QPalette paletaDe(const Tokens& t) {
    QPalette p;
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(grupo, QPalette::Window, t.sup0);
        p.setColor(grupo, QPalette::WindowText, t.tx1);
        p.setColor(grupo, QPalette::Base, t.sup1);
        p.setColor(grupo, QPalette::AlternateBase, t.sup2);
        p.setColor(grupo, QPalette::Text, t.tx1);
        p.setColor(grupo, QPalette::Button, t.sup2);
        p.setColor(grupo, QPalette::ButtonText, t.tx1);
        p.setColor(grupo, QPalette::ToolTipBase, t.sup3);
        p.setColor(grupo, QPalette::ToolTipText, t.tx1);
        p.setColor(grupo, QPalette::PlaceholderText, t.tx3);
        p.setColor(grupo, QPalette::Highlight, t.acento);
        p.setColor(grupo, QPalette::HighlightedText, t.textoSobreAcento);
        p.setColor(grupo, QPalette::Link, t.acentoForte);
        p.setColor(grupo, QPalette::Mid, t.tracoForte);
        p.setColor(grupo, QPalette::Midlight, t.traco);
        p.setColor(grupo, QPalette::Dark, t.tracoForte);
        p.setColor(grupo, QPalette::Light, t.sup1);
        // Dark surfaces are already close to black, so the shadow goes fully black there; the
        // light theme uses its strong line colour.
        p.setColor(grupo, QPalette::Shadow, t.escuro ? QColor("#000000") : t.tracoForte);
    }
    // Must come after the loop, which has just given the disabled group the normal text colour.
    p.setColor(QPalette::Disabled, QPalette::Text, t.tx3);
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.tx3);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, t.tx3);
    return p;
}

// Produces the complete style sheet for one token set by filling in a template. Names starting
// with % stand for colours, radii and sizes from medidas; the tag rules are generated and inserted
// first, then all names are replaced in one pass over a table. A new name in the template needs an
// entry in that table, or it stays in the text and spoils its rule.
QString folhaDeEstilo(const Tokens& t) {
    using namespace medidas;
    // Selectors in brackets match dynamic properties such as "papel" and "tipo". Qt evaluates them
    // when a widget is polished, so changing one later, for instance "atual" on a step button,
    // needs a new polish to show. Where focus thickens the border from 1 to 2 px, several rules
    // cut the padding by 1 px: vertically 1 + 7 and 2 + 6 are both 8, so the text does not jump.
    QString s = QStringLiteral(R"(
* { font-size: %13px; }
QWidget { color: %tx1; }
QWidget#fundo, QStackedWidget#paginas, QWidget[papel="pagina"] { background: %sup0; }
QFrame[papel="barra"] { background: %sup1; border-bottom: 1px solid %traco; }
QFrame[papel="cartao"] { background: %sup1; border: 1px solid %traco; border-radius: %r10px; }
QFrame[papel="painel"] { background: %sup2; border: 1px solid %traco; border-radius: %r7px; }
QFrame[papel="separador"] { background: %tracoForte; }
QLabel { background: transparent; }
QLabel[papel="titulo"] { font-size: %25px; font-weight: 600; }
QLabel[papel="subtitulo"] { font-size: %19px; font-weight: 600; }
QLabel[papel="secao"] { font-size: %15px; font-weight: 600; }
QLabel[papel="secundario"] { color: %tx2; }
QLabel[papel="apagado"] { color: %tx3; font-size: %12px; }
QLabel[papel="rotulo"] { color: %tx2; font-size: %12px; font-weight: 600; }
QLabel[papel="grupo"] { color: %tx2; font-size: %11px; font-weight: 600; padding: %4px %8px 2px %8px; }
QLabel[papel="metrica"] { font-size: %25px; font-weight: 600; }
QLabel[papel="ok"] { color: %okCor; }
QLabel[papel="metrica"][tom="ok"] { color: %okCor; }
QLabel[papel="metrica"][tom="erro"] { color: %erroTexto; }
QLabel[papel="alertaTexto"] { color: %alertaCor; }
%tags
QLabel[papel="selo"] { color: %textoAcento; background: %acento; border-radius: 8px; padding: 0px 5px; font-size: %11px; font-weight: 700; }
QLabel[papel="tecla"] { color: %tx2; background: %sup3; border: 1px solid %tracoForte; border-radius: %r5px; padding: 0px %4px; font-size: %11px; }
QFrame[papel="alerta"] { background: %erroSuave; border: 1px solid %erroCor; border-radius: %r7px; }
QFrame[papel="alerta"] QLabel { color: %tx1; }
QLineEdit, QPlainTextEdit, QTextEdit {
  background: %sup1; border: 1px solid %tracoForte; border-radius: %r7px; padding: 7px %12px;
  selection-background-color: %acento; selection-color: %textoAcento;
}
QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %acento; padding: 6px 11px; }
QLineEdit#codigo { font-size: %19px; letter-spacing: 2px; }
QLineEdit:disabled { color: %tx3; background: %sup2; }
QComboBox:disabled, QAbstractSpinBox:disabled { color: %tx3; }
QPushButton {
  background: %sup2; border: 1px solid %tracoForte; border-radius: %r7px; padding: 7px %16px; color: %tx1;
}
QPushButton:hover { background: %sup3; }
QPushButton:focus { border: 2px solid %acento; padding: 6px 15px; }
QPushButton:disabled { color: %tx3; }
QPushButton[tipo="primario"] { background: %acento; border: 1px solid %acento; color: %textoAcento; font-weight: 600; }
QPushButton[tipo="primario"]:hover { background: %acentoForteFundo; }
QPushButton[tipo="primario"]:focus { border: 2px solid %tx1; }
QPushButton[tipo="primario"]:disabled { background: %acentoSuave; border-color: %acentoSuave; color: %tx2; }
QPushButton[tipo="perigo"] { color: %tagErro; }
QPushButton[tipo="fantasma"], QToolButton[tipo="fantasma"] { background: transparent; border: 1px solid transparent; }
QPushButton[tipo="fantasma"]:hover, QToolButton[tipo="fantasma"]:hover { background: %sup3; }
QPushButton[tipo="fantasma"]:focus, QToolButton[tipo="fantasma"]:focus { border: 2px solid %acento; }
QPushButton[tipo="link"] { background: transparent; border: none; color: %acentoForteTexto; padding: 2px %4px; }
QPushButton[tipo="link"]:focus { border: 1px solid %acento; }
QPushButton[tipo="link"]:disabled { color: %tx3; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: %r5px; padding: %4px; }
QToolButton:hover { background: %sup3; }
QToolButton:focus { border: 2px solid %acento; }
QToolButton[tipo="fechar"]:hover { background: #c42b1c; }
QPushButton[tipo="secao"] { background: transparent; border: 1px solid transparent; color: %tx2; padding: 6px 6px; font-weight: 600; }
QPushButton[tipo="secao"]:hover { background: %sup3; color: %tx1; }
QPushButton[tipo="secao"]:checked { background: %acentoSuave; color: %tx1; }
QPushButton[tipo="secao"]:focus { border: 2px solid %acento; }
QPushButton[tipo="busca"] { background: %sup2; color: %tx2; text-align: left; padding: 6px %12px; }
QPushButton[tipo="aba"] { background: transparent; border: none; border-bottom: 2px solid transparent; border-radius: 0; color: %tx2; padding: %8px %12px; font-weight: 600; }
QPushButton[tipo="aba"]:checked { color: %tx1; border-bottom: 2px solid %acento; }
QPushButton[tipo="aba"]:focus { color: %tx1; background: %sup3; }
QPushButton[tipo="segmento"] { border-radius: 0; padding: 6px %12px; }
QPushButton[tipo="segmento"]:checked { background: %acentoSuave; border-color: %acento; font-weight: 600; }
QCheckBox { spacing: %8px; }
QCheckBox:focus { color: %acentoForteTexto; }
QListWidget, QTableWidget, QTreeWidget {
  background: %sup1; border: 1px solid %traco; border-radius: %r7px; outline: none;
  alternate-background-color: %sup2; gridline-color: %traco;
}
QListWidget::item { padding: %8px; border-radius: %r5px; }
QListWidget::item:selected, QTableWidget::item:selected { background: %acentoSuave; color: %tx1; }
QHeaderView { background: %sup2; border: none; }
QHeaderView::section { background: %sup2; color: %tx2; border: none; border-bottom: 1px solid %traco; padding: %8px; font-weight: 600; }
QProgressBar { background: %sup3; border: none; border-radius: %r5px; height: 8px; text-align: center; color: transparent; }
QProgressBar::chunk { background: %acento; border-radius: %r5px; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; }
QScrollBar::handle:vertical { background: %tracoForte; border-radius: 5px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QMenu { background: %sup1; border: 1px solid %tracoForte; border-radius: %r7px; padding: %4px; }
QMenu::item { padding: 6px %16px; border-radius: %r5px; }
QMenu::item:selected { background: %sup3; }
QToolTip { background: %sup3; color: %tx1; border: 1px solid %tracoForte; }
QFrame[papel="aviso-info"], QFrame[papel="aviso-success"], QFrame[papel="aviso-error"] {
  background: %sup1; border: 1px solid %tracoForte; border-radius: %r7px;
}
QFrame[papel="aviso-success"] { border-left: 4px solid %okCor; }
QFrame[papel="aviso-error"] { border-left: 4px solid %erroCor; }
QFrame[papel="aviso-info"] { border-left: 4px solid %acento; }
QFrame[papel="flutuante"] { background: %sup1; border: 1px solid %tracoForte; border-radius: %r10px; }
QFrame[papel="barra-passos"] { background: %sup1; border-bottom: 1px solid %traco; }
QFrame[papel="rodape"] { background: %sup1; border-top: 1px solid %traco; }
QPushButton[tipo="passo"] { background: transparent; border: 1px solid transparent; color: %tx2; padding: 5px %12px; font-weight: 600; }
QPushButton[tipo="passo"][feito="true"] { color: %okCor; }
QPushButton[tipo="passo"][atual="true"] { background: %acentoSuave; color: %tx1; }
QPushButton[tipo="passo"]:disabled { color: %tx3; }
QPushButton[tipo="passo"]:focus { border: 2px solid %acento; padding: 4px 11px; }
QPushButton[tipo="soltar"] { background: transparent; border: none; }
QLabel[papel="erroTexto"] { color: %erroTexto; font-weight: 600; }
QFrame[papel="aviso-alerta"] { background: %alertaSuave; border: 1px solid %alertaCor; border-radius: %r7px; }
QFrame[papel="aviso-caixa-info"] { background: %infoSuave; border: 1px solid %infoCor; border-radius: %r7px; }
QFrame[papel="aviso-caixa-erro"] { background: %erroSuave; border: 1px solid %erroCor; border-radius: %r7px; }
QFrame[papel="aviso-caixa-ok"] { background: %okSuave; border: 1px solid %okCor; border-radius: %r7px; }
QLabel[papel="erroPequeno"] { color: %erroTexto; font-size: %12px; }
QListView, QTableView {
  background: %sup1; border: 1px solid %traco; border-radius: %r7px; outline: none;
  alternate-background-color: %sup2; gridline-color: %traco;
}
QTableView::item:selected { background: %acentoSuave; color: %tx1; }
QTableView[papel="acoes"]::item:focus { border: 2px solid %acento; border-radius: %r5px; }
QTableView QLineEdit { padding: 0px %4px; border-radius: 0; }
QComboBox QAbstractItemView { background: %sup1; border: 1px solid %tracoForte; selection-background-color: %acentoSuave; selection-color: %tx1; }
QPushButton[tipo="cartao-inicio"] { background: %sup1; border: 1px solid %traco; border-radius: %r10px; text-align: left; }
QPushButton[tipo="cartao-inicio"]:hover, QPushButton[tipo="cartao-inicio"]:focus { border: 2px solid %acento; }
QPushButton[tipo="item-menu"] { background: transparent; border: 1px solid transparent; text-align: left; padding: 7px %12px; }
QPushButton[tipo="item-menu"]:hover, QPushButton[tipo="item-menu"]:focus { background: %sup3; border-color: %sup3; }
)");
    // One rule per tone, taken from coresDoTom(), so tags in the style sheet and colours asked for
    // in code come from the same choice. A new tone has to be added to this list too.
    QString tags;
    for (TomStatus tom : {TomStatus::ok, TomStatus::alerta, TomStatus::erro, TomStatus::info, TomStatus::neutro}) {
        const CoresDoTom c = coresDoTom(t, tom);
        // The three values go in with a single arg() call, which fills the three lowest markers,
        // %1 to %3. The higher ones, %8 and %12, are left alone and are resolved with the rest of
        // the sheet.
        tags += QStringLiteral("QLabel[papel=\"%1\"] { color: %2; background: %3; border-radius: %r5px; "
                               "padding: 2px %8px; font-size: %12px; font-weight: 600; }\n")
                    .arg(QLatin1String(papelTag(tom)), n(c.textoTag), n(c.fundoTag));
    }
    // Has to run before the table is applied, because the inserted rules still contain names such
    // as %r5 and %8. The line break is part of the match since each rule already ends with its
    // own.
    s.replace(QLatin1String("%tags\n"), tags);
    // Substitui os nomes mais longos antes dos que são prefixo deles.
    const std::pair<const char*, QString> trocas[] = {
        {"%acentoForteFundo", n(t.escuro ? t.acento.lighter(115) : t.acentoForte)},
        {"%acentoForteTexto", n(t.escuro ? t.acentoForte : t.acento)},
        {"%acentoSuave", n(t.acentoSuave)},
        {"%acento", n(t.acento)},
        {"%textoAcento", n(t.textoSobreAcento)},
        {"%tracoForte", n(t.tracoForte)},
        {"%traco", n(t.traco)},
        {"%tagErro", n(t.escuro ? t.tx1 : t.erroCor)},
        {"%okSuave", n(t.okSuave)}, {"%okCor", n(t.okCor)},
        {"%alertaSuave", n(t.alertaSuave)}, {"%alertaCor", n(t.alertaCor)},
        {"%erroSuave", n(t.erroSuave)}, {"%erroCor", n(t.erroCor)},
        {"%erroTexto", n(t.escuro ? t.erroCor.lighter(130) : t.erroCor)},
        {"%infoSuave", n(t.infoSuave)}, {"%infoCor", n(t.infoCor)},
        {"%sup0", n(t.sup0)}, {"%sup1", n(t.sup1)}, {"%sup2", n(t.sup2)}, {"%sup3", n(t.sup3)},
        {"%tx1", n(t.tx1)}, {"%tx2", n(t.tx2)}, {"%tx3", n(t.tx3)},
        {"%r10", QString::number(raio10)}, {"%r7", QString::number(raio7)}, {"%r5", QString::number(raio5)},
        {"%11", QString::number(letra11)}, {"%12", QString::number(letra12)}, {"%13", QString::number(letra13)},
        {"%15", QString::number(letra15)}, {"%19", QString::number(letra19)}, {"%25", QString::number(letra25)},
        {"%4", QString::number(esp4)}, {"%8", QString::number(esp8)}, {"%12", QString::number(esp12)},
        {"%16", QString::number(esp16)},
    };
    // The order of the table is binding. In the light theme, replacing %acento first would turn
    // %acentoSuave into "#005fb8Suave", which is not a colour. The inserted values contain no %,
    // so a later step cannot change an earlier result.
    for (const auto& [de, para] : trocas) s.replace(QLatin1String(de), para);
    return s;
}

// Registers itself before applying, so that whatever reads tokensAtuais() while the style is being
// installed reaches this manager. `esquema` may be null: system changes are then not followed. The
// first aplicado() is emitted in here, before the creator can connect to it, so initial colours
// must be read directly.
GerenciadorTema::GerenciadorTema(EsquemaSistema* esquema, QObject* dono) : QObject(dono), esquema_(esquema) {
    atual = this;
    escolhida_ = aparenciaDeChave(QSettings().value(chaveGuardada).toString());
    if (esquema_)
        connect(esquema_, &EsquemaSistema::mudou, this, [this] {
            // A fixed choice of light or dark ignores changes of the system scheme.
            if (escolhida_ == Aparencia::sistema) aplicar();
        });
    aplicar();
}

GerenciadorTema::~GerenciadorTema() {
    // If a newer manager has registered in the meantime, its registration must survive the end of
    // this one.
    if (atual == this) atual = nullptr;
}

// Saves the choice itself and not the resulting theme, so "system" still follows the system after
// a restart. A default QSettings depends on the organisation and application names being set
// beforehand.
void GerenciadorTema::escolher(Aparencia a) {
    escolhida_ = a;
    QSettings().setValue(chaveGuardada, chaveAparencia(a));
    aplicar();
}

// The single path for every change: start-up, user choice and system scheme. Tokens are switched
// first because the style and the listeners read them; style, palette and sheet follow, and the
// signal comes last.
void GerenciadorTema::aplicar() {
    // Dark when chosen outright, or when following a system that reports dark. Following the
    // system without a scheme object gives light.
    bool escuro = escolhida_ == Aparencia::escuro ||
                  (escolhida_ == Aparencia::sistema && esquema_ && esquema_->escuro());
    // Both sets are static, so switching moves a pointer and copies nothing.
    tokens_ = escuro ? &tokensEscuro() : &tokensClaro();
    // Without a QApplication, as in a program with no widgets, the cast gives null; the tokens
    // still change and the signal is still emitted.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The flag lives on the application, not in this object, so a second manager does not
        // install the style again.
        if (!app->property("estiloDoTema").toBool()) {
            // Comes before setPalette(), because changing the application style can reset the
            // palette to default colours.
            app->setStyle(criarEstiloDoTema());
            app->setProperty("estiloDoTema", true);
        }
        app->setPalette(paletaDe(*tokens_));
        // Setting the sheet restyles all existing widgets, which makes open windows change at once
        // but also makes this the costly step.
        app->setStyleSheet(folhaDeEstilo(*tokens_));
    }
    // Meant for what the sheet cannot reach, such as icons tinted with a token when they were
    // created; receivers already see the new tokens.
    emit aplicado();
}

GerenciadorTema* temaAtual() { return atual; }

// The dark fallback matches the default of aparenciaDeChave(). The reference stays valid after a
// theme change but then describes the previous theme, so it should be fetched again rather than
// kept.
const Tokens& tokensAtuais() { return atual ? atual->tokens() : tokensEscuro(); }
