// The progress bar widget: properties and painting with QPainter.
#include "ui/widgets/G32_ProgressBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace orv {

namespace {

// Keeps only the 0x00RRGGBB part of the QRgb, so the colour's alpha is dropped and a
// half-transparent colour is painted opaque.
TBarColor ToBar(const QColor& C) { return static_cast<TBarColor>(C.rgb() & 0xFFFFFF); }

// Splits 0x00RRGGBB into channels, for example 0x3399FF into red 0x33, green 0x99 and blue 0xFF.
// Alpha carries a line's blend strength.
QColor ToQt(TBarColor C, std::uint8_t Alpha = 255) {
    return QColor(static_cast<int>((C >> 16) & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>(C & 0xFF),
                  Alpha);
}

// Lines include both ends, so a line of zero length covers a single pixel and is drawn as a point.
void DrawLine(QPainter& P, const TBarLine& L) {
    P.setPen(QPen(ToQt(L.Color, L.Alpha), 1));
    if (L.X1 == L.X2 && L.Y1 == L.Y2)
        P.drawPoint(L.X1, L.Y1);
    else
        P.drawLine(L.X1, L.Y1, L.X2, L.Y2);
}

}  // namespace

// The default colours are copied from the palette once, so later palette changes do not reach
// them.
TG32_ProgressBar::TG32_ProgressBar(QWidget* Parent) : QWidget(Parent) {
    BackColor_ = palette().color(QPalette::Dark);
    Color_ = palette().color(QPalette::Highlight);
    resize(150, 16);
}

// Every setter that changes something shown ends here: the counter feeds UpdatesRequested, and
// update() schedules a paint that Qt may merge with others still pending.
void TG32_ProgressBar::Changed() {
    ++Updates_;
    update();
}

// Position is not clamped again here, so it may lie outside the new range; the layout draws a
// position past Max as a full bar.
void TG32_ProgressBar::SetMin(int Value) {
    Min_ = Value;
    Changed();
}

void TG32_ProgressBar::SetMax(int Value) {
    Max_ = Value;
    Changed();
}

void TG32_ProgressBar::SetPosition(int Value) {
    // When Min exceeds Max the value is stored as given, and no bar is drawn. With Min 0 and Max
    // 100, a value of 150 is stored as 100.
    if (Min_ <= Max_) Value = std::clamp(Value, Min_, Max_);
    // The check comes after clamping, so 150 and then 200 (with Max 100) count as a single change.
    if (Value == Position_) return;
    Position_ = Value;
    Changed();
}

void TG32_ProgressBar::SetBackColor(const QColor& Value) {
    BackColor_ = Value;
    Changed();
}

void TG32_ProgressBar::SetColor(const QColor& Value) {
    Color_ = Value;
    Changed();
}

void TG32_ProgressBar::SetContrast(int Value) {
    Contrast_ = Value;
    Changed();
}

void TG32_ProgressBar::SetFramed(bool Value) {
    Framed_ = Value;
    Changed();
}

void TG32_ProgressBar::SetCaption(const QString& Value) {
    if (Value == Caption_) return;
    Caption_ = Value;
    Changed();
}

TProgressBarLook TG32_ProgressBar::Look() const {
    TProgressBarLook L;
    L.Min = Min_;
    L.Max = Max_;
    L.Position = Position_;
    L.Contrast = Contrast_;
    L.Framed = Framed_;
    L.Color = ToBar(Color_);
    L.BackColor = ToBar(BackColor_);
    // The frame colour is read from the palette's Shadow role on each call, not stored.
    L.FrameColor = ToBar(palette().color(QPalette::Shadow));
    return L;
}

void TG32_ProgressBar::paintEvent(QPaintEvent*) {
    const TProgressBarLook Look = this->Look();
    const TProgressBarLayout L = ProgressBarLayout(width(), height(), Look);
    QPainter P(this);
    // A 1-pixel pen makes drawRect cover one more pixel than the size it is given, so a 150×16
    // frame is drawn as drawRect(0, 0, 149, 15), covering columns 0..149.
    if (L.Framed && !L.Frame.Empty()) {
        P.setPen(QPen(ToQt(Look.FrameColor), 1));
        P.setBrush(Qt::NoBrush);
        P.drawRect(L.Frame.Left, L.Frame.Top, L.Frame.Width() - 1, L.Frame.Height() - 1);
    }
    // The painting order matters: background, then its shading, then the bar rows and the bar's
    // lines, with the caption on top of all.
    if (!L.Background.Empty())
        P.fillRect(L.Background.Left, L.Background.Top, L.Background.Width(), L.Background.Height(),
                   ToQt(Look.BackColor));
    for (const TBarLine& Line : L.Shading) DrawLine(P, Line);
    if (!L.Bar.Empty()) {
        // Each row of the bar is a separate 1-pixel-high fill, which produces the vertical
        // shading.
        for (int i = 0; i < static_cast<int>(L.RowColors.size()); ++i)
            P.fillRect(L.Bar.Left, L.Bar.Top + i, L.Bar.Width(), 1, ToQt(L.RowColors[static_cast<std::size_t>(i)]));
        for (const TBarLine& Line : L.Edge) DrawLine(P, Line);
        for (const TBarLine& Line : L.BarEnd) DrawLine(P, Line);
    }
    if (!Caption_.isEmpty()) {
        P.setPen(palette().color(QPalette::WindowText));
        P.setFont(font());
        P.drawText(rect(), Qt::AlignCenter, Caption_);
    }
}

}  // namespace orv
