/*
 * Paints the sink's current picture into this widget on a black ground, scaled into the rectangle
 * PreviewFitRect gives for the widget's size and the picture's display aspect. PictureRect and
 * paintEvent both read the sink through WithPicture, so the rectangle is computed from the same
 * picture that is painted, and the pixels are wrapped in a QImage only while the sink's lock is
 * held.
 */
#include "ui/preview/F_TrevantoMain_PreviewVideo.h"

#include <QImage>
#include <QPainter>

#include "ui/preview/F_TrevantoMain_Preview_Rules.h"

namespace orv {

namespace {

// An empty TRect32 maps to a null QRect, so the isEmpty test in paintEvent skips drawing.
QRect ToQRect(const TRect32& R) { return R.Empty() ? QRect() : QRect(R.Left, R.Top, R.Width(), R.Height()); }

}  // namespace

TPreviewVideoWindow::TPreviewVideoWindow(std::shared_ptr<TPreviewSink> Sink, QWidget* Parent)
    : QWidget(Parent), Sink_(std::move(Sink)) {
    setObjectName(QStringLiteral("DsVideoWindow"));
    // paintEvent fills the whole widget black itself, so Qt need not erase the background before
    // each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(32, 24);
}

QRect TPreviewVideoWindow::PictureRect() const {
    QRect R;
    Sink_->WithPicture([&](const TPreviewPicture& P) {
        // Uses the widget's current size, so the rectangle changes when the widget is resized.
        if (!P.Empty()) R = ToQRect(PreviewFitRect(width(), height(), P.Width, P.Height, P.AspectNum, P.AspectDen));
    });
    return R;
}

void TPreviewVideoWindow::paintEvent(QPaintEvent*) {
    // Counted before any early return, so paints with no picture count too.
    ++Paints_;
    QPainter Painter(this);
    Painter.fillRect(rect(), Qt::black);
    Sink_->WithPicture([&](const TPreviewPicture& P) {
        if (P.Empty()) return;
        const QRect Target = ToQRect(PreviewFitRect(width(), height(), P.Width, P.Height, P.AspectNum, P.AspectDen));
        if (Target.isEmpty()) return;
        // The sink's pixels as they are (no copy); painted while the sink's lock is held.
        const QImage Image(reinterpret_cast<const uchar*>(P.Pixels.data()), P.Width, P.Height, P.Width * 4,
                           QImage::Format_RGB32);
        // Smooth scaling from the picture's size to the fitted rectangle.
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(Target, Image);
    });
}

}  // namespace orv
