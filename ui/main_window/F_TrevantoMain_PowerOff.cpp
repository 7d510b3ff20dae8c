/*
 * Asks logind on the system bus to switch the machine off, blocking for up to TimeoutMs_
 * milliseconds for the reply. Any failure comes back as false, with text in Error.
 */
#include "ui/main_window/F_TrevantoMain_PowerOff.h"

#include <QDBusError>
#include <QDBusMessage>

namespace orv {

TLogindPowerOff::TLogindPowerOff() : TLogindPowerOff(QDBusConnection::systemBus()) {}

TLogindPowerOff::TLogindPowerOff(QDBusConnection SystemBus, int TimeoutMs)
    : Bus_(std::move(SystemBus)), TimeoutMs_(TimeoutMs) {}

bool TLogindPowerOff::PowerOff(std::string& Error) {
    Error.clear();
    if (!Bus_.isConnected()) {
        // Without a connection, the bus's last error message is used when there is one.
        Error = Bus_.lastError().isValid() ? Bus_.lastError().message().toStdString() : "no system bus";
        return false;
    }
    QDBusMessage M = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                    QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PowerOff"));
    // The false argument is logind's "interactive" flag, so no authentication prompt is shown.
    M << false;
    const QDBusMessage Reply = Bus_.call(M, QDBus::Block, TimeoutMs_);
    // Any other reply type, including a timeout error, counts as a failure.
    if (Reply.type() == QDBusMessage::ReplyMessage) return true;
    Error = (Reply.errorName() + QStringLiteral(": ") + Reply.errorMessage()).toStdString();
    return false;
}

}  // namespace orv
