#pragma once
// Desenho de um QR Code (ISO/IEC 18004, libqrencode): correção de erros M,
// um módulo de zona de silêncio, módulos escuros "#0f172a" sobre "#ffffff",
// `largura` pixels lógicos na escala `escala` da tela. Imagem nula quando o
// texto não cabe num QR Code.
#include <QImage>
#include <QString>

QImage desenharQr(const QString& texto, int largura, qreal escala = 1.0);
