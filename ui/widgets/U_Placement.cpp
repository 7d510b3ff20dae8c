#include "ui/widgets/U_Placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orv {

void CentreOnParent(QWidget& Window) {
    const QWidget* Parent = Window.parentWidget() ? Window.parentWidget()->window() : nullptr;
    QScreen* Screen = Parent ? Parent->screen() : Window.screen();
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    const QPoint Centre = Parent ? Parent->frameGeometry().center() : Area.center();
    // The frame is known once the window was shown under a window manager; before, the window alone.
    const QSize Size = Window.frameGeometry().size();
    QPoint TopLeft(Centre.x() - Size.width() / 2, Centre.y() - Size.height() / 2);
    TopLeft.setX(std::max(Area.left(), std::min(TopLeft.x(), Area.right() + 1 - Size.width())));
    TopLeft.setY(std::max(Area.top(), std::min(TopLeft.y(), Area.bottom() + 1 - Size.height())));
    Window.move(TopLeft);
}

}  // namespace orv
