// The logo the preview shows while nothing is selected: our own drawing (a disc on a dark
// blue ground with the program's name), painted by Qt straight into the 32-bit bitmap.
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "ui/preview/F_TrevantoMain_Preview.h"

namespace orv {

TBitmap32 MakePreviewLogo() {
    constexpr int Width = 540, Height = 444;
    TBitmap32 Logo(Width, Height);
    // The bitmap's rows are QImage's ARGB32 rows: paint into them without a copy.
    QImage Canvas(reinterpret_cast<uchar*>(Logo.Bits()), Width, Height, Logo.Stride(), QImage::Format_ARGB32);
    QPainter P(&Canvas);
    P.setRenderHint(QPainter::Antialiasing);

    QLinearGradient Ground(0, 0, 0, Height);
    Ground.setColorAt(0, QColor(12, 24, 64));
    Ground.setColorAt(1, QColor(2, 6, 20));
    P.fillRect(0, 0, Width, Height, Ground);

    // The disc: a silver ring with a rainbow sheen and a hole.
    const QPointF Centre(Width / 2.0, 180);
    QRadialGradient Sheen(Centre, 130);
    Sheen.setColorAt(0.0, QColor(235, 235, 245));
    Sheen.setColorAt(0.45, QColor(150, 200, 255));
    Sheen.setColorAt(0.7, QColor(230, 160, 255));
    Sheen.setColorAt(1.0, QColor(170, 175, 190));
    P.setPen(QPen(QColor(210, 215, 230), 3));
    P.setBrush(Sheen);
    P.drawEllipse(Centre, 130, 130);
    P.setBrush(QColor(12, 24, 64));
    P.setPen(QPen(QColor(200, 205, 220), 6));
    P.drawEllipse(Centre, 22, 22);

    QFont Font(QStringLiteral("Liberation Sans"));
    Font.setPixelSize(54);
    Font.setBold(true);
    P.setFont(Font);
    P.setPen(QColor(240, 240, 250));
    P.drawText(QRectF(0, 330, Width, 80), Qt::AlignCenter, QStringLiteral("Orvandel"));
    P.end();
    return Logo;
}

}  // namespace orv
