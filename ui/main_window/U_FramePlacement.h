// Puts a top-level window by the place of its frame, the corner of its title bar, the place
// the window's stored left and top are (QWidget::x(), y()).
//
// Qt knows the frame only once the window manager has framed the window. A move made before
// takes the place for the inner window's, and the frame lands a title bar higher and a border
// to the left: each start would open the window higher than it was closed, until its title bar
// left the screen. So a place given before the frame is known is given again, exactly, when the
// window system first shows the window (a window manager shows a window once it has framed it).
// Every request is one for the inner window, computed from what Qt knows of the frame, so a
// window manager never has to tell a frame's place from an inner window's.
#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QWidget;

namespace orv {

class TFramePlacement : public QObject {
public:
    explicit TFramePlacement(QWidget& Window);

    // Puts the frame's top-left corner at Frame.
    void Place(QPoint Frame);
    // The frame's top-left corner: the place given while the window waits to be shown framed,
    // else the window's own (QWidget::pos()).
    QPoint FramePos() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Settle(QPoint Frame);
    QWidget& Window_;
    std::optional<QPoint> Pending_;
};

}  // namespace orv
