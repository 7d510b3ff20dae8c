// Puts a top-level window by the place of its frame, the corner of its title bar, the place
// the window's stored left and top are (QWidget::x(), y()).
//
// Qt knows the frame only once the window manager has framed the window. A move made before
// takes the place for the inner window's, and the frame lands a title bar higher and a border
// to the left: each start would open the window higher than it was closed, until its title bar
// left the screen. So a place given before the frame is known is given again, exactly, when the
// window system first shows the window (a window manager shows a window once it has framed it),
// and a window to be maximized is maximized only then, so that it goes back to that place when
// it is restored. Every request is one for the inner window, computed from what Qt knows of the
// frame, so a window manager never has to tell a frame's place from an inner window's.
#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QWidget;

namespace orv {

class TFramePlacement : public QObject {
public:
    explicit TFramePlacement(QWidget& Window);

    // Puts the frame's top-left corner at Frame; Maximize: then maximizes the window, which
    // goes back there when it is restored.
    void Place(QPoint Frame, bool Maximize = false);
    // The frame's top-left corner: the place given while the window waits to be shown framed,
    // else the window's own (QWidget::pos()).
    QPoint FramePos() const;
    // The window is maximized, or waits to be.
    bool Maximized() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPlace {
        QPoint Frame;
        bool Maximize = false;
    };
    void Settle(TPlace Place);
    void MaximizeWindow();
    QWidget& Window_;
    std::optional<TPlace> Pending_;
};

}  // namespace orv
