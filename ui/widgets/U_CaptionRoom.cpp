#include "ui/widgets/U_CaptionRoom.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSpacerItem>
#include <QWidget>

namespace orv {

namespace {

constexpr int CaptionButtons = 4;  // the icon and three buttons
constexpr int CaptionMargin = 8;

// The strut's width follows the caption.
class TCaptionStrut : public QObject {
public:
    TCaptionStrut(QWidget& Window, QBoxLayout& Layout, QSpacerItem& Strut)
        : QObject(&Window), Window_(Window), Layout_(Layout), Strut_(Strut) {
        Window.installEventFilter(this);
        Update();
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
            case QEvent::WindowTitleChange:
            case QEvent::FontChange:
            case QEvent::ApplicationFontChange:
            case QEvent::StyleChange:
            case QEvent::Show:
                Update();
                break;
            default:
                break;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    void Update() {
        const int Width = CaptionWidth(Window_.windowTitle());
        if (Strut_.sizeHint().width() == Width) return;
        Strut_.changeSize(Width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        Layout_.invalidate();
    }

    QWidget& Window_;
    QBoxLayout& Layout_;
    QSpacerItem& Strut_;
};

}  // namespace

int CaptionWidth(const QString& Title) {
    QFont Bold = QGuiApplication::font();
    Bold.setBold(true);
    const QFontMetrics Fm(Bold);
    const int Bar = 2 * Fm.height();
    return Fm.horizontalAdvance(Title) + CaptionButtons * Bar + 2 * CaptionMargin;
}

void KeepCaptionWhole(QWidget& Window, QBoxLayout& Layout) {
    // A strut widens a vertical box without taking a place (or spacing) in it; it is the
    // layout's last item, a spacer whose size can change.
    Layout.addStrut(0);
    QSpacerItem* Strut = Layout.itemAt(Layout.count() - 1)->spacerItem();
    if (Strut) new TCaptionStrut(Window, Layout, *Strut);
}

}  // namespace orv
