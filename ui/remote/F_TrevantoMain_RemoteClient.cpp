/*
 * Builds method calls to one instance's bus service and sends them blocking, reporting whether the
 * instance answered and whether it took the call. SendRemoteCommand packs the target index into
 * wParam and goes through SendRemoteMessage. HandOver makes the arguments absolute once, then
 * offers the same list to instances 0 up to MaxInstances - 1 in turn, stopping at the first that
 * answers true.
 */
#include "ui/remote/F_TrevantoMain_RemoteClient.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace orv {

namespace {

QDBusMessage Call(int Instance, const char* Method) {
    QDBusMessage M = QDBusMessage::createMethodCall(QString::fromStdString(RemoteServiceName(Instance)),
                                                    QString::fromLatin1(RemoteObjectPath),
                                                    QString::fromLatin1(RemoteInterface), QString::fromLatin1(Method));
    // An instance that does not run is not started by the bus.
    M.setAutoStartService(false);
    return M;
}

TRemoteSendResult Send(const QDBusConnection& Bus, const QDBusMessage& Message, int TimeoutMs) {
    TRemoteSendResult R;
    if (!Bus.isConnected()) {
        // Without a connection no call is made; Reached stays false and Error carries the bus's
        // own error when it has one.
        R.Error = Bus.lastError().isValid() ? Bus.lastError().message().toStdString() : "no session bus";
        return R;
    }
    const QDBusMessage Reply = Bus.call(Message, QDBus::Block, TimeoutMs);
    // An error reply or a timeout both land here, leaving Reached false with the error name and
    // message.
    if (Reply.type() != QDBusMessage::ReplyMessage) {
        R.Error = (Reply.errorName() + QStringLiteral(": ") + Reply.errorMessage()).toStdString();
        return R;
    }
    R.Reached = true;
    // Taken needs a first reply argument that converts to true, so an empty reply counts as
    // reached but not taken.
    R.Taken = !Reply.arguments().isEmpty() && Reply.arguments().front().toBool();
    return R;
}

}  // namespace

TRemoteSendResult SendRemoteMessage(const QDBusConnection& Bus, int Instance, std::int32_t WParam,
                                    std::int32_t LParam, int TimeoutMs) {
    QDBusMessage M = Call(Instance, RemoteCommandMethod);
    M << static_cast<int>(WParam) << static_cast<int>(LParam);
    return Send(Bus, M, TimeoutMs);
}

TRemoteSendResult SendRemoteCommand(const QDBusConnection& Bus, int Instance, int Command, int TimeoutMs) {
    // Example: instance 2, command 8 gives wParam 2 x 256 + 1 = 513 and lParam 8.
    return SendRemoteMessage(Bus, Instance, RemoteWParam(Instance, RemoteCommandCode), Command, TimeoutMs);
}

int HandOver(const QDBusConnection& Bus, const std::vector<std::string>& Args, const std::string& Cwd,
             int TimeoutMs) {
    QStringList List;
    for (const std::string& A : AbsoluteHandOverArgs(Args, Cwd)) List << QString::fromStdString(A);
    // The list goes to one instance only, the first in index order that takes it: two
    // instances converting the same files would write the same output folder.
    for (int I = 0; I < MaxInstances; ++I) {
        QDBusMessage M = Call(I, RemoteHandOverMethod);
        M << List;
        // An instance that is not running fails like one that refuses, so the loop goes on to the
        // next index.
        if (Send(Bus, M, TimeoutMs).Taken) return 1;
    }
    return 0;
}

int HandOver(const std::vector<std::string>& Args) {
    std::error_code Ec;
    const std::string Cwd = std::filesystem::current_path(Ec).string();
    // When the current folder cannot be read, Cwd is empty and relative items are handed over
    // unchanged.
    return HandOver(QDBusConnection::sessionBus(), Args, Ec ? std::string() : Cwd);
}

}  // namespace orv
