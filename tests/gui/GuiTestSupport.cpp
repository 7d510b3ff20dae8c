/*
 * Keeps the flag the watchdog reads before closing a modal window, gives the text a failure
 * message shows for such a window, and runs the event loop until a condition holds or time runs
 * out.
 */
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>

namespace orv::test {

namespace {
bool ModalExpected_ = false;
}

void SetModalExpected(bool Expected) { ModalExpected_ = Expected; }
bool ModalExpected() { return ModalExpected_; }

std::string ModalText(QWidget* Modal) {
    if (auto* Box = qobject_cast<QMessageBox*>(Modal)) return Box->text().toStdString();
    return Modal ? Modal->windowTitle().toStdString() : std::string();
}

bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer T;
    T.start();
    while (!Condition()) {
        // Checking once more after the limit means a condition met during the final pass still
        // counts as success.
        if (T.elapsed() > TimeoutMs) return Condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace orv::test
