/*
 * Encodes a text as a QR Code and paints it module by module into a square image of `largura`
 * times `escala` device pixels.
 */
#include "telas/qr_codigo.hpp"

#include <qrencode.h>

#include <QPainter>

#include <memory>

QImage desenharQr(const QString& texto, int largura, qreal escala) {
    QByteArray utf8 = texto.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!qr) return {};
    const int modulos = qr->width + 2;  // um módulo de zona de silêncio de cada lado
    const int lado = static_cast<int>(largura * escala);
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(QColor("#ffffff"));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#0f172a"));
    // With 21 modules and 200 pixels the step is 200 / 23 = 8.69: module 0 covers pixels 8 to 17
    // and module 1 starts at exactly 17.
    const double passo = static_cast<double>(lado) / modulos;
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1) {
                // Bordas arredondadas para pixels inteiros: sem frestas entre módulos.
                int x0 = static_cast<int>((x + 1) * passo), x1 = static_cast<int>((x + 2) * passo);
                int y0 = static_cast<int>((y + 1) * passo), y1 = static_cast<int>((y + 2) * passo);
                p.drawRect(x0, y0, x1 - x0, y1 - y0);
            }
    p.end();
    // Set after painting, so the coordinates above stay in device pixels.
    img.setDevicePixelRatio(escala);
    return img;
}
