/*
 * Builds the main window's icons and logo. MainIcon turns a kind into a theme name through
 * ThemeName and takes the desktop theme's icon when the theme has it; otherwise it paints the kind
 * with Drawn at four sizes into one QIcon. Drawn paints on a transparent square, with a margin and
 * a pen that both scale with the side. DrawDisc paints the disc that Drawn uses for Convert,
 * Program and Cancel, and that LogoPicture places above the program's name on a dark gradient.
 */
#include "ui/main_window/U_MainIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orv {

namespace {

// Convert, Cancel and Program fall to the default and get nullptr, so MainIcon always paints those
// three itself.
const char* ThemeName(TMainIcon Kind) {
    switch (Kind) {
        case TMainIcon::Add:
            return "list-add";
        case TMainIcon::Remove:
            return "list-remove";
        case TMainIcon::Up:
            return "go-up";
        case TMainIcon::Down:
            return "go-down";
        case TMainIcon::Options:
            return "preferences-system";
        case TMainIcon::Pause:
            return "media-playback-pause";
        case TMainIcon::Preview:
            return "video-display";
        case TMainIcon::Save:
            return "document-save";
        case TMainIcon::Load:
            return "document-open";
        default:
            return nullptr;
    }
}

// A disc: silver rings with a hole, the program's sign.
void DrawDisc(QPainter& P, const QRectF& R) {
    // A radius of half the width makes the gradient end at the rim of a round R.
    QRadialGradient G(R.center(), R.width() / 2);
    G.setColorAt(0.0, QColor(250, 250, 255));
    G.setColorAt(0.5, QColor(170, 190, 230));
    G.setColorAt(0.8, QColor(215, 200, 240));
    G.setColorAt(1.0, QColor(120, 130, 170));
    // The outline scales with the disc: 0.5 px on a 16 px disc, 1.5 px on a 48 px one.
    P.setPen(QPen(QColor(60, 70, 110), R.width() / 32));
    P.setBrush(G);
    P.drawEllipse(R);
    // The hole's radius is 0.16 of the width, so its diameter is about a third of the disc's.
    const double Hole = R.width() * 0.16;
    P.setBrush(QColor(245, 245, 245));
    P.drawEllipse(R.center(), Hole, Hole);
}

QPixmap Drawn(TMainIcon Kind, int S) {
    QPixmap Pm(S, S);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    const QColor Ink(40, 90, 170);
    // The margin and pen scale with the side. At S = 16, M is 2.88 and the pen is 2.24 wide, so
    // the plus runs from 2.88 to 13.12 on both axes.
    const double M = S * 0.18;
    QPen Pen(Ink, S * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (Kind) {
        case TMainIcon::Add:
            P.setPen(Pen);
            P.drawLine(QPointF(S / 2.0, M), QPointF(S / 2.0, S - M));
            P.drawLine(QPointF(M, S / 2.0), QPointF(S - M, S / 2.0));
            break;
        case TMainIcon::Remove:
            P.setPen(QPen(QColor(190, 50, 40), S * 0.14, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(M, S / 2.0), QPointF(S - M, S / 2.0));
            break;
        case TMainIcon::Up:
        case TMainIcon::Down: {
            P.setPen(Qt::NoPen);
            P.setBrush(Ink);
            QPainterPath A;
            const bool Up = Kind == TMainIcon::Up;
            // For Down, Tip and Base swap places, so the same path points the other way. The head
            // spans the width between the margins down to mid-height, and the shaft runs from 0.38
            // to 0.62 of the side.
            const double Tip = Up ? M : S - M, Base = Up ? S - M : M;
            A.moveTo(S / 2.0, Tip);
            A.lineTo(S - M, (Tip + Base) / 2);
            A.lineTo(S * 0.62, (Tip + Base) / 2);
            A.lineTo(S * 0.62, Base);
            A.lineTo(S * 0.38, Base);
            A.lineTo(S * 0.38, (Tip + Base) / 2);
            A.lineTo(M, (Tip + Base) / 2);
            A.closeSubpath();
            P.drawPath(A);
            break;
        }
        case TMainIcon::Options:
            P.setPen(Pen);
            for (int i = 0; i < 3; ++i) {
                // The three lines fall at M, S/2 and S - M.
                const double Y = M + i * (S - 2 * M) / 2;
                P.drawLine(QPointF(M, Y), QPointF(S - M, Y));
            }
            break;
        case TMainIcon::Pause:
            P.setPen(Qt::NoPen);
            P.setBrush(Ink);
            // The two bars are each 0.17 of the side wide, at 0.25 and 0.58, which leaves a gap of
            // 0.16 between them.
            P.drawRect(QRectF(S * 0.25, M, S * 0.17, S - 2 * M));
            P.drawRect(QRectF(S * 0.58, M, S * 0.17, S - 2 * M));
            break;
        case TMainIcon::Preview: {
            // A screen with a play sign.
            P.setPen(QPen(Ink, S * 0.08));
            P.setBrush(QColor(220, 230, 245));
            P.drawRoundedRect(QRectF(M * 0.6, M, S - 1.2 * M, S - 2.2 * M), S * 0.06, S * 0.06);
            P.setPen(Qt::NoPen);
            P.setBrush(Ink);
            QPainterPath Play;
            Play.moveTo(S * 0.42, S * 0.32);
            Play.lineTo(S * 0.64, S * 0.46);
            Play.lineTo(S * 0.42, S * 0.60);
            Play.closeSubpath();
            P.drawPath(Play);
            break;
        }
        case TMainIcon::Save:
        case TMainIcon::Load: {
            // A sheet with an arrow going in (save) or coming out (load).
            P.setPen(QPen(Ink, S * 0.08));
            P.setBrush(QColor(245, 245, 250));
            P.drawRect(QRectF(M, M, S - 2 * M, S - 2 * M));
            P.setPen(QPen(Ink, S * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const bool In = Kind == TMainIcon::Save;
            const double Top = S * 0.3, Bottom = S * 0.7, X = S / 2.0;
            P.drawLine(QPointF(X, Top), QPointF(X, Bottom));
            // The wings sit on the side of the tip that faces back along the shaft. Save has its
            // tip at the bottom with the wings above it, so the chevron points down into the
            // sheet; Load has its tip at the top, so the chevron points up and out.
            const double Tip = In ? Bottom : Top, Wing = In ? Tip - S * 0.15 : Tip + S * 0.15;
            P.drawLine(QPointF(X, Tip), QPointF(X - S * 0.15, Wing));
            P.drawLine(QPointF(X, Tip), QPointF(X + S * 0.15, Wing));
            break;
        }
        case TMainIcon::Convert:
        case TMainIcon::Program:
            // The disc is inset by one pixel on each side so that its outline stays inside the
            // pixmap.
            DrawDisc(P, QRectF(1, 1, S - 2, S - 2));
            break;
        case TMainIcon::Cancel:
            DrawDisc(P, QRectF(1, 1, S - 2, S - 2));
            P.setPen(QPen(QColor(200, 40, 30), S * 0.12, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(S * 0.28, S * 0.28), QPointF(S * 0.72, S * 0.72));
            P.drawLine(QPointF(S * 0.72, S * 0.28), QPointF(S * 0.28, S * 0.72));
            break;
    }
    return Pm;
}

}  // namespace

QIcon MainIcon(TMainIcon Kind) {
    // The themed icon is used only when ThemeName gives a name and the theme actually has that
    // icon.
    if (const char* Name = ThemeName(Kind); Name && QIcon::hasThemeIcon(Name)) return QIcon::fromTheme(Name);
    QIcon I;
    // Four drawn sizes let QIcon choose the one closest to the size it is asked for.
    for (int S : {16, 24, 32, 48}) I.addPixmap(Drawn(Kind, S));
    return I;
}

QPixmap LogoPicture(int Width, int Height) {
    // The pixmap is not cleared first, because fillRect below covers all of it.
    QPixmap Pm(Width, Height);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Bg(0, 0, 0, Height);
    Bg.setColorAt(0, QColor(24, 40, 78));
    Bg.setColorAt(1, QColor(8, 14, 30));
    P.fillRect(Pm.rect(), Bg);
    // The disc's diameter is 55% of the smaller side. At 400x300 it is 165, centred across the
    // width with its top at 36.
    const int D = std::min(Width, Height) * 55 / 100;
    DrawDisc(P, QRectF((Width - D) / 2.0, Height * 0.12, D, D));
    QFont F = P.font();
    // The font's pixel size is a ninth of the height, but never below 10.
    F.setPixelSize(std::max(10, Height / 9));
    F.setBold(true);
    P.setFont(F);
    P.setPen(QColor(230, 235, 250));
    // The name is centred in the band between the bottom of the disc and the bottom of the
    // picture.
    P.drawText(QRectF(0, Height * 0.12 + D, Width, Height - Height * 0.12 - D), Qt::AlignCenter, "Orvandel");
    return Pm;
}

}  // namespace orv
