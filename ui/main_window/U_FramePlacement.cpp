#include "ui/main_window/U_FramePlacement.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace orv {

TFramePlacement::TFramePlacement(QWidget& Window) : Window_(Window) {}

void TFramePlacement::Place(QPoint Frame, bool Maximize) {
    Window_.move(Frame);
    QWindow* Handle = Window_.windowHandle();
    // Exact when the window is not made yet (Qt takes a place given then as the frame's), when
    // its frame is known, or when it is shown without one.
    if (!Handle || !Handle->handle() || !Handle->frameMargins().isNull() || Handle->isExposed()) {
        Pending_.reset();
        if (Maximize) MaximizeWindow();
        return;
    }
    Pending_ = TPlace{Frame, Maximize};
    Handle->installEventFilter(this);
}

QPoint TFramePlacement::FramePos() const { return Pending_ ? Pending_->Frame : Window_.pos(); }

bool TFramePlacement::Maximized() const { return Pending_ ? Pending_->Maximize : Window_.isMaximized(); }

bool TFramePlacement::eventFilter(QObject* Watched, QEvent* Event) {
    QWindow* Handle = Window_.windowHandle();
    if (Pending_ && Watched == Handle && Event->type() == QEvent::Expose && Handle->isExposed()) {
        const TPlace Place = *Pending_;
        Pending_.reset();
        // Once the window has taken in what the window system reported with it.
        QMetaObject::invokeMethod(this, [this, Place] { Settle(Place); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(Watched, Event);
}

void TFramePlacement::Settle(TPlace Place) {
    QWindow* Handle = Window_.windowHandle();
    // Without a frame the window stands where it was put.
    const bool Framed = Handle && !Handle->frameMargins().isNull();
    const bool Normal = !(Window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (Framed && Normal && Window_.pos() != Place.Frame) Window_.move(Place.Frame);
    if (Place.Maximize) MaximizeWindow();
}

void TFramePlacement::MaximizeWindow() { Window_.setWindowState(Window_.windowState() | Qt::WindowMaximized); }

}  // namespace orv
