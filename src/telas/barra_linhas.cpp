/*
 * Paints a rounded progress bar split between imported and failed rows. definir brings the counts
 * into range, stores them and requests a repaint; paintEvent relies on those ranges and only turns
 * them into widths.
 */
#include "telas/barra_linhas.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "comum/numero_texto.hpp"
#include "telas/tema.hpp"

BarraLinhas::BarraLinhas(QWidget* pai) : QWidget(pai) {
    setAccessibleName(QStringLiteral("Andamento"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BarraLinhas::sizeHint() const { return {200, medidas::esp8}; }

void BarraLinhas::definir(std::int64_t ok, std::int64_t erro, std::int64_t total) {
    total_ = std::max<std::int64_t>(0, total);
    ok_ = std::clamp<std::int64_t>(ok, 0, total_);
    // Limited to what ok leaves over, so the two parts never exceed the track; ok_ must be set
    // first. With ok 80, erro 30 and total 100, erro_ becomes 20.
    erro_ = std::clamp<std::int64_t>(erro, 0, total_ - ok_);
    setAccessibleDescription(QString::fromStdString(formatarInteiroBr(ok_) + " importadas, " + formatarInteiroBr(erro_) +
                                                    " com erro, de " + formatarInteiroBr(total_)));
    update();
}

void BarraLinhas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Tokens& t = tokensAtuais();
    const QRectF r = rect();
    QPainterPath trilho;
    trilho.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(trilho, t.sup3);
    if (total_ <= 0) return;
    // The parts are plain rectangles; the clip gives them the track's rounded ends.
    p.setClipPath(trilho);
    const double largura = r.width();
    const double xOk = largura * static_cast<double>(ok_) / static_cast<double>(total_);
    const double xErro = largura * static_cast<double>(erro_) / static_cast<double>(total_);
    p.fillRect(QRectF(r.left(), r.top(), xOk, r.height()), t.okCor);
    p.fillRect(QRectF(r.left() + xOk, r.top(), xErro, r.height()), t.erroCor);
}
