#include "ui/main_window/U_FramePlacement.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace orv {

TFramePlacement::TFramePlacement(QWidget& Window) : Window_(Window) {}

void TFramePlacement::Place(QPoint Frame) {
    Window_.move(Frame);
    QWindow* Handle = Window_.windowHandle();
    // Exact when the window is not made yet (Qt takes a place given then as the frame's), when
    // its frame is known, or when it is shown without one.
    if (!Handle || !Handle->handle() || !Handle->frameMargins().isNull() || Handle->isExposed()) {
        Pending_.reset();
        return;
    }
    Pending_ = Frame;
    Handle->installEventFilter(this);
}

QPoint TFramePlacement::FramePos() const { return Pending_ ? *Pending_ : Window_.pos(); }

bool TFramePlacement::eventFilter(QObject* Watched, QEvent* Event) {
    QWindow* Handle = Window_.windowHandle();
    if (Pending_ && Watched == Handle && Event->type() == QEvent::Expose && Handle->isExposed()) {
        const QPoint Frame = *Pending_;
        Pending_.reset();
        // Once the window has taken in what the window system reported with it.
        QMetaObject::invokeMethod(this, [this, Frame] { Settle(Frame); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(Watched, Event);
}

void TFramePlacement::Settle(QPoint Frame) {
    QWindow* Handle = Window_.windowHandle();
    // No frame: the window stands where it was put. A maximized window stays where the
    // window manager put it.
    if (!Handle || Handle->frameMargins().isNull()) return;
    if (Window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    if (Window_.pos() != Frame) Window_.move(Frame);
}

}  // namespace orv
