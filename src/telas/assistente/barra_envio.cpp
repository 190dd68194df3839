/*
 * Paints the sending progress as colored segments over a rounded track. definir stores the new
 * summary, rewrites the accessible description and schedules a repaint; paintEvent works only from
 * the stored summary.
 */
#include "telas/assistente/barra_envio.hpp"

#include <QPainter>
#include <QPainterPath>

#include "comum/numero_texto.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

BarraEnvio::BarraEnvio(QWidget* pai) : QWidget(pai) {
    setAccessibleName(QStringLiteral("Progresso do envio"));
    setMinimumHeight(medidas::esp12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BarraEnvio::sizeHint() const { return {320, medidas::esp12}; }

void BarraEnvio::definir(const ResumoJob& r) {
    // An unchanged summary causes no repaint and no new accessible text.
    if (r == resumo_) return;
    resumo_ = r;
    setAccessibleDescription(QStringLiteral("Importados: %1 · Duplicados: %2 · Erros: %3 · Total: %4")
                                 .arg(qtexto(formatarInteiroBr(r.ok)), qtexto(formatarInteiroBr(r.duplicado)),
                                      qtexto(formatarInteiroBr(r.erro)), qtexto(formatarInteiroBr(r.total))));
    update();
}

void BarraEnvio::paintEvent(QPaintEvent*) {
    const Tokens& t = tokensAtuais();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const qreal raio = area.height() / 2;
    QPainterPath fundo;
    fundo.addRoundedRect(area, raio, raio);
    p.fillPath(fundo, t.sup3);
    // With no total only the empty track is drawn, which also avoids dividing by zero below.
    if (resumo_.total <= 0) return;
    // The segments are plain rectangles; the clip cuts them to the track's rounded ends.
    p.setClipPath(fundo);
    qreal x = 0;
    const std::pair<std::int64_t, QColor> partes[] = {
        {resumo_.ok, t.okCor}, {resumo_.duplicado, t.alertaCor}, {resumo_.erro, t.erroCor}};
    for (const auto& [qtd, cor] : partes) {
        // At width 320 with total 200, 100 imported, 50 duplicated and 10 failed take 160, 80 and
        // 16 pixels, leaving 64 of bare track.
        const qreal w = area.width() * static_cast<qreal>(qtd) / static_cast<qreal>(resumo_.total);
        if (w <= 0) continue;
        p.fillRect(QRectF(x, 0, w, area.height()), cor);
        x += w;
    }
}
