// The preview's video window ("DsVideoWindow"): paints the sink's picture on black, keeping
// the picture's display aspect (bars where the window's shape differs). It reads the sink
// only while painting and is told of new pictures only through queued calls.
#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

#include "ui/preview/U_PreviewSink.h"

namespace orv {

class TPreviewVideoWindow : public QWidget {
    Q_OBJECT
public:
    TPreviewVideoWindow(std::shared_ptr<TPreviewSink> Sink, QWidget* Parent = nullptr);

    // Where the current picture is painted (empty when none).
    QRect PictureRect() const;
    // Paints counted since creation (tests see that a queued repaint arrived).
    int PaintCount() const { return Paints_; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::shared_ptr<TPreviewSink> Sink_;
    int Paints_ = 0;
};

}  // namespace orv
