/*
 * Turns SVG text into icons and a wordmark widget, redrawn at whatever size is asked for. For an
 * ordinary icon, a drawing fragment is wrapped in an svg root carrying the colour, and the bytes
 * go to an icon engine that parses and renders them on each paint. The application icon uses the
 * same engine but takes its SVG from the embedded resources, as the wordmark does, so
 * iniciarRecursosTelas has to run before either is built.
 */
#include "telas/icones.hpp"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

// Returns only the inner shapes, on a 24-unit grid; colour, stroke width and the absence of fill
// are inherited from the root that icone() adds. With no default label, a compiler that checks
// enum switches can point out an enumerator left without a case.
const char* tracos(Icone i) {
    switch (i) {
        case Icone::minimizar: return R"(<path d="M5 12h14"/>)";
        case Icone::maximizar: return R"(<rect x="5" y="5" width="14" height="14" rx="1"/>)";
        case Icone::restaurar: return R"(<path d="M8 8h11v11H8zM5 16V5h11"/>)";
        case Icone::fechar: return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
        case Icone::inicio: return R"(<path d="M3 11l9-7 9 7M5 10v10h5v-6h4v6h5V10"/>)";
        case Icone::importar: return R"(<path d="M12 15V4M7 9l5-5 5 5M4 20h16"/>)";
        case Icone::conciliacao:
            return R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>)";
        case Icone::historico: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>)";
        case Icone::diagnostico: return R"(<path d="M3 12h4l3-8 4 16 3-8h4"/>)";
        case Icone::buscar: return R"(<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/>)";
        case Icone::configuracoes:
            return R"(<circle cx="12" cy="12" r="3.5"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9L7 7M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)";
        case Icone::sair: return R"(<path d="M9 21H5V3h4M16 17l5-5-5-5M21 12H9"/>)";
        case Icone::email: return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>)";
        case Icone::sms: return R"(<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z"/>)";
        case Icone::whatsapp:
            return R"(<path d="M3 21l1.7-4.6A9 9 0 1 1 8 20z"/><path d="M9 9c0 3 3 6 6 6l1-1.5-2-1-1 .8c-1-.5-2-1.5-2.5-2.5l.8-1-1-2z"/>)";
        case Icone::olho: return R"(<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
        case Icone::olhoFechado:
            return R"(<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="M3 3l18 18"/>)";
        case Icone::alerta: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.5v.5"/>)";
        case Icone::atualizar: return R"(<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5"/>)";
        case Icone::voltar: return R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)";
        case Icone::novo: return R"(<path d="M12 5v14M5 12h14"/>)";
        case Icone::baixar: return R"(<path d="M12 4v11M7 10l5 5 5-5M4 20h16"/>)";
        case Icone::qr:
            return R"(<path d="M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2h-2zM18 18h2v2h-2zM14 19h2M19 14h1"/>)";
        case Icone::usuario: return R"(<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>)";
        case Icone::destino:
            return R"(<ellipse cx="12" cy="6" rx="8" ry="3"/><path d="M4 6v12c0 1.7 3.6 3 8 3s8-1.3 8-3V6M4 12c0 1.7 3.6 3 8 3s8-1.3 8-3"/>)";
        case Icone::ok: return R"(<path d="M5 12l5 5 9-11"/>)";
        case Icone::enviar: return R"(<path d="M12 16V5M7 10l5-5 5 5M4 20h16"/>)";
        case Icone::arquivo: return R"(<path d="M6 3h8l4 4v14H6zM14 3v4h4"/>)";
        case Icone::modelo: return R"(<rect x="4" y="4" width="16" height="16" rx="2"/><path d="M4 9h16M9 9v11"/>)";
        case Icone::editar: return R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/>)";
    }
    // Reached only by a value outside the enumerators; the icon then has an empty root and draws
    // nothing.
    return "";
}

// Motor que renderiza o SVG no tamanho e na escala pedidos.
class MotorSvg : public QIconEngine {
public:
    explicit MotorSvg(QByteArray svg) : svg_(std::move(svg)) {}
    void paint(QPainter* p, const QRect& r, QIcon::Mode modo, QIcon::State) override {
        // Parsed on each call, so the engine keeps nothing but the bytes and clone() stays cheap.
        QSvgRenderer renderer(svg_);
        if (modo == QIcon::Disabled) p->setOpacity(0.45);
        renderer.render(p, r);
        p->setOpacity(1);
    }
    QPixmap pixmap(const QSize& tamanho, QIcon::Mode modo, QIcon::State estado) override {
        return scaledPixmap(tamanho, modo, estado, 1.0);
    }
    QPixmap scaledPixmap(const QSize& tamanho, QIcon::Mode modo, QIcon::State estado, qreal escala) override {
        // A 24×24 request at scale 2 gives a 48×48 pixel buffer. A new QPixmap has undefined
        // contents, hence the transparent fill before drawing.
        QPixmap pm(tamanho * escala);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            paint(&p, QRect(QPoint(0, 0), pm.size()), modo, estado);
        }
        // Set after painting: with the ratio already at 2, the painter would stretch the 48-pixel
        // rectangle to 96 and most of the drawing would fall outside.
        pm.setDevicePixelRatio(escala);
        return pm;
    }
    QIconEngine* clone() const override { return new MotorSvg(svg_); }

private:
    QByteArray svg_;
};

// A resource that can't be opened yields an empty array, which draws as nothing instead of raising
// an error.
QByteArray lerRecurso(const char* caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QIcon icone(Icone qual, const QColor& cor) {
    // QColor::name() gives #rrggbb, so any alpha in cor is dropped: half-transparent red still
    // becomes #ff0000.
    QByteArray svg = QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")") +
                     cor.name().toLatin1() +
                     R"(" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">)" + tracos(qual) +
                     "</svg>";
    return QIcon(new MotorSvg(svg));
}

Icone iconeCanal(const QString& tipo) {
    // The match is exact and case-sensitive: "SMS" would fall through to the e-mail icon.
    if (tipo == QLatin1String("sms")) return Icone::sms;
    if (tipo == QLatin1String("whatsapp")) return Icone::whatsapp;
    return Icone::email;
}

// altura_ is set before the body runs, as sizeHint() needs it; definirEscuro(true) then loads the
// SVG, so it is in place for the first paint.
MarcaNominativa::MarcaNominativa(int altura, QWidget* pai) : QWidget(pai), altura_(altura) {
    setAccessibleName(QStringLiteral("Velaro Rozidurevo"));
    setFixedSize(sizeHint());
    definirEscuro(true);
}

QSize MarcaNominativa::sizeHint() const {
    // Rounded to the nearest pixel: height 28 gives 65.072, so 65 wide.
    return QSize(static_cast<int>(std::lround(altura_ * 2.324)), altura_);
}

void MarcaNominativa::definirEscuro(bool escuro) {
    escuro_ = escuro;
    // Read again on each change because the replacements below use up the placeholders; the
    // previous svg_ already holds final colours and couldn't be switched to the other theme.
    svg_ = lerRecurso(":/rozidurevo/wordmark.svg");
    svg_.replace("#TEXTO", escuro ? "#cccccc" : "#1f1f1f");
    svg_.replace("#ACENTO", escuro ? "#4daafc" : "#005fb8");
    update();
}

void MarcaNominativa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QSvgRenderer(svg_).render(&p, QRectF(rect()));
}

QIcon iconeAplicativo() { return QIcon(new MotorSvg(lerRecurso(":/rozidurevo/icone.svg"))); }

// Os recursos vivem numa biblioteca estática: a referência explícita faz o
// ligador manter o objeto gerado do .qrc.
void iniciarRecursosTelas() { Q_INIT_RESOURCE(recursos); }
