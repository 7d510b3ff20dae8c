/*
 * Builds the project tree's icons. Look maps each ETreeIcon to a theme icon name, a fill colour
 * and a letter. Draw paints a 16-by-16 fallback from that entry. TreeIcon asks the desktop theme
 * first and passes the drawing as the fallback. The four title states share one film-strip
 * drawing, and every other icon is a rounded square with its letter.
 */
#include "ui/project_tree/U_ProjectTreeIcons.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace orv {

namespace {

struct TIconLook {
    const char* ThemeName;
    QColor Fill;
    char Glyph;  // drawn on the fill; 0 for a shape of its own
};

const TIconLook& Look(ETreeIcon Which) {
    // The table is indexed by the enum value, so its entries must stay in ETreeIcon order and
    // Which must be below TI_COUNT.
    static const std::array<TIconLook, TI_COUNT> Looks = {{
        {"view-list-details", QColor(70, 110, 190), 'M'},
        {"video-x-generic", QColor(90, 90, 90), 0},
        {"emblem-default", QColor(40, 150, 60), 0},
        {"media-playback-start", QColor(220, 140, 20), 0},
        {"appointment-soon", QColor(150, 150, 150), 0},
        {"audio-x-generic", QColor(120, 70, 170), 'A'},
        {"text-x-generic", QColor(30, 130, 150), 'S'},
        {"bookmark-new", QColor(180, 60, 60), 'C'},
        {"format-text-bold", QColor(70, 110, 190), 'T'},
        {"dialog-information", QColor(60, 100, 160), 'i'},
        {"image-x-generic", QColor(60, 140, 90), 'B'},
        {"preferences-desktop-font", QColor(110, 80, 50), 'F'},
    }};
    return Looks[static_cast<std::size_t>(Which)];
}

QPixmap Draw(ETreeIcon Which) {
    QPixmap P(16, 16);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    const TIconLook& L = Look(Which);
    switch (Which) {
        case TI_TITLE:
        case TI_TITLE_DONE:
        case TI_TITLE_CONVERTING:
        case TI_TITLE_WAITING: {
            // A strip of film; the state as a mark on it.
            G.setBrush(QColor(70, 70, 70));
            G.setPen(Qt::NoPen);
            G.drawRect(1, 2, 14, 12);
            G.setBrush(Qt::white);
            // Sprocket holes at x = 2, 5, 8, 11 and 14, along the top and bottom edges of the
            // strip.
            for (int x = 2; x < 15; x += 3) {
                G.drawRect(x, 3, 1, 1);
                G.drawRect(x, 12, 1, 1);
            }
            // The plain title has no mark; the done, converting and waiting states add a dot in
            // their own colour.
            if (Which != TI_TITLE) {
                G.setBrush(L.Fill);
                G.drawEllipse(QRectF(4.5, 5, 7, 6));
            }
            break;
        }
        default: {
            G.setBrush(L.Fill);
            G.setPen(L.Fill.darker(130));
            G.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
            QFont F = G.font();
            F.setPixelSize(11);
            F.setBold(true);
            G.setFont(F);
            G.setPen(Qt::white);
            G.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(L.Glyph)));
            break;
        }
    }
    return P;
}

}  // namespace

QIcon DrawnTreeIcon(ETreeIcon Which) { return QIcon(Draw(Which)); }

QIcon TreeIcon(ETreeIcon Which) {
    // The fallback is painted on every call, which is why callers keep the result.
    return QIcon::fromTheme(QString::fromLatin1(Look(Which).ThemeName), DrawnTreeIcon(Which));
}

}  // namespace orv
