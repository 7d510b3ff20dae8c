/*
 * Puts a running instance on the session bus under a name built from its index, so that another
 * process of the same user can send it commands and lists of files. TRemoteBusObject receives
 * these calls and passes them on, together with the sender's bus name, to TRemoteControl.
 * TRemoteControl checks the sender's user id against its own, answers at once and queues the
 * allowed action, which later runs on the event loop against the window. Start must succeed before
 * Notify sends anything; Stop, which the destructor also runs, releases the name and the object
 * path.
 */
#include "ui/remote/F_TrevantoMain_Remote.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <unistd.h>

#include "ui/remote/F_TrevantoMain_Remote_Bus.h"

namespace orv {

// A refusal becomes an error reply named RemoteAccessDenied; the bool returned here is then not
// sent as the reply.
bool TRemoteBusObject::Command(int WParam, int LParam) {
    QString Refusal;
    // message().service() is the caller's unique bus name, which CallerUid uses to look up the
    // caller's user.
    const bool Taken = Owner_.CommandCall(message().service(), WParam, LParam, &Refusal);
    if (!Refusal.isEmpty()) sendErrorReply(RemoteAccessDenied, Refusal);
    return Taken;
}

bool TRemoteBusObject::HandOver(const QStringList& Paths) {
    QString Refusal;
    const bool Taken = Owner_.HandOverCall(message().service(), Paths, &Refusal);
    if (!Refusal.isEmpty()) sendErrorReply(RemoteAccessDenied, Refusal);
    return Taken;
}

// OwnUid is the real user id of this process; every caller is compared against it.
TRemoteControl::TRemoteControl(TRemoteCommands& Window, int InstanceIndex, QDBusConnection Bus, TLogFmtEvent Log,
                               QObject* Parent)
    : QObject(Parent),
      OwnUid(static_cast<std::uint32_t>(::getuid())),
      Window_(Window),
      Index_(InstanceIndex),
      Bus_(std::move(Bus)),
      Log_(std::move(Log)) {
    // The default lookup asks the bus daemon which user owns the sender's connection. No daemon,
    // an empty sender or a failed reply give no uid. CallerUid is a public member, so a different
    // lookup can be put in its place.
    CallerUid = [this](const QString& Sender) -> std::optional<std::uint32_t> {
        QDBusConnectionInterface* Daemon = Bus_.interface();
        if (!Daemon || Sender.isEmpty()) return std::nullopt;
        const QDBusReply<uint> Uid = Daemon->serviceUid(Sender);
        if (!Uid.isValid()) return std::nullopt;
        return static_cast<std::uint32_t>(Uid.value());
    };
}

TRemoteControl::~TRemoteControl() { Stop(); }

void TRemoteControl::LogFmt(TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args) {
    if (Log_) Log_(nullptr, Severity, Fmt, Args);
}

// Does nothing when already active. Each failure logs a warning and undoes what it had set up, so
// a failed Start leaves nothing registered and can be tried again.
bool TRemoteControl::Start() {
    if (Active_) return true;
    // Only indexes 0 to MaxInstances-1 have a service name.
    if (Index_ < 0 || Index_ >= MaxInstances) {
        LogFmt(EVT_WARNING, "Remote control is off (instance %d has no service)", {TFmtArg(Index_)});
        return false;
    }
    if (!Bus_.isConnected() || !Bus_.interface()) {
        const QString Why = Bus_.lastError().isValid() ? Bus_.lastError().message() : QStringLiteral("no session bus");
        LogFmt(EVT_WARNING, "Remote control is off (%s)", {TFmtArg(Why.toStdString())});
        return false;
    }
    // The object path is registered first; if the name cannot be had afterwards, the path is
    // unregistered again below.
    BusObject_ = std::make_unique<TRemoteBusObject>(*this);
    const QString Path = QString::fromLatin1(RemoteObjectPath);
    if (!Bus_.registerObject(Path, BusObject_.get(),
                             QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        LogFmt(EVT_WARNING, "Remote control is off (%s)", {TFmtArg(std::string("the object path is in use"))});
        BusObject_.reset();
        return false;
    }
    // The name is never queued for: a name that comes free later would carry another
    // instance's commands to this one.
    const QString Name = QString::fromStdString(RemoteServiceName(Index_));
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> R = Bus_.interface()->registerService(
        Name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // Only ServiceRegistered counts. With DontQueueService, a name held by another connection
    // gives a valid reply with a different value instead of a place in a queue.
    if (!R.isValid() || R.value() != QDBusConnectionInterface::ServiceRegistered) {
        const std::string Why = R.isValid() ? "the name " + Name.toStdString() + " is held by another program"
                                            : R.error().message().toStdString();
        LogFmt(EVT_WARNING, "Remote control is off (%s)", {TFmtArg(Why)});
        Bus_.unregisterObject(Path);
        BusObject_.reset();
        return false;
    }
    Active_ = true;
    return true;
}

// Returns at once when no object is set up, so a second Stop, or the destructor after a Stop, does
// nothing. The name is released only while this instance holds it and the bus is still there.
void TRemoteControl::Stop() {
    if (!BusObject_) return;
    if (Active_ && Bus_.isConnected() && Bus_.interface())
        Bus_.interface()->unregisterService(QString::fromStdString(RemoteServiceName(Index_)));
    Bus_.unregisterObject(QString::fromLatin1(RemoteObjectPath));
    BusObject_.reset();
    Active_ = false;
}

// Sends nothing while inactive or for codes IsRemoteNotification rejects. The instance index goes
// first, so a listener of several instances can tell them apart. The result says whether the bus
// took the message, not whether anyone received it.
bool TRemoteControl::Notify(int Code, std::int32_t LParam) {
    if (!Active_ || !IsRemoteNotification(Code)) return false;
    QDBusMessage Signal = QDBusMessage::createSignal(QString::fromLatin1(RemoteObjectPath),
                                                     QString::fromLatin1(RemoteInterface),
                                                     QString::fromLatin1(RemoteNotificationSignal));
    Signal << Index_ << Code << static_cast<int>(LParam);
    return Bus_.send(Signal);
}

// Uid is nullopt when CallerUid is empty or the lookup fails, and RemoteCallerAllowed decides from
// it. On a refusal, Refusal gets the text the caller sees, and the attempt is logged with the uid
// or "unknown".
bool TRemoteControl::CallerAllowed(const QString& Sender, QString* Refusal) {
    const std::optional<std::uint32_t> Uid = CallerUid ? CallerUid(Sender) : std::nullopt;
    if (RemoteCallerAllowed(Uid, OwnUid)) return true;
    *Refusal = QStringLiteral("Only the user running this instance may control it");
    LogFmt(EVT_WARNING, "Remote control: a call from %s (user %s) was refused",
           {TFmtArg(Sender.toStdString()), TFmtArg(Uid ? std::to_string(*Uid) : std::string("unknown"))});
    return false;
}

// CommandOfMessage gives a negative number for a message it does not know; that case returns false
// without setting a refusal, so the caller simply gets false.
bool TRemoteControl::CommandCall(const QString& Sender, std::int64_t WParam, std::int64_t LParam, QString* Refusal) {
    if (!CallerAllowed(Sender, Refusal)) return false;
    const int Command = CommandOfMessage(Index_, WParam, LParam);
    if (Command < 0) return false;
    // Carried out after the reply, between other events, like a posted message.
    QMetaObject::invokeMethod(this, [this, Command] { Execute(Command); }, Qt::QueuedConnection);
    return true;
}

bool TRemoteControl::HandOverCall(const QString& Sender, const QStringList& Paths, QString* Refusal) {
    if (!CallerAllowed(Sender, Refusal)) return false;
    // When the window takes no hand-overs, the call returns false without an error and the list is
    // dropped.
    if (!Window_.TakesHandOvers()) return false;
    std::vector<std::string> List;
    List.reserve(static_cast<std::size_t>(Paths.size()));
    for (const QString& P : Paths)
        if (!P.isEmpty()) List.push_back(P.toStdString());
    // An empty list is nothing this instance took.
    if (List.empty()) return false;
    // Lists wait in HandOvers_, so several calls that arrive before a delivery runs are all handed
    // over, in their order.
    HandOvers_.push_back(std::move(List));
    QMetaObject::invokeMethod(this, [this] { DeliverHandOvers(); }, Qt::QueuedConnection);
    return true;
}

// Stops while HoldsHandOvers is true and leaves the rest queued; they go out on a later
// DeliverHandOvers, such as the one each HandOverCall queues.
void TRemoteControl::DeliverHandOvers() {
    // Each list is taken off the queue before the window sees it, so a list that arrives
    // while the window adds (its adder lets events through) keeps its place.
    while (!HandOvers_.empty() && !Window_.HoldsHandOvers()) {
        std::vector<std::string> List = std::move(HandOvers_.front());
        HandOvers_.pop_front();
        Window_.AppInstancesCmdLineReceived(List);
    }
}

void TRemoteControl::FlushAnswers() {
    // The answer to the call went out before this command ran, but the connection writes on a
    // thread of its own: one round trip to the bus, whose message follows the answer on the
    // same connection, makes sure the bus has the answer before the process may end.
    if (!Active_) return;
    const QDBusMessage Ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks for at most 1000 ms. The reply itself is not examined, because only its arrival
    // matters.
    Bus_.call(Ping, QDBus::Block, 1000);
}

// Runs from the queued call, after the reply has gone out. Codes not listed here are ignored.
void TRemoteControl::Execute(int Command) {
    switch (Command) {
        case RC_SHOW_PREVIEW: Window_.ShowPreviewPanel(true); break;
        case RC_HIDE_PREVIEW: Window_.ShowPreviewPanel(false); break;
        case RC_SHOW_INFO: Window_.ShowInfoPanel(true); break;
        case RC_HIDE_INFO: Window_.ShowInfoPanel(false); break;
        case RC_SHOW_LOG: Window_.ShowLogPanel(true); break;
        case RC_HIDE_LOG: Window_.ShowLogPanel(false); break;
        // A pause is passed on only while a conversion runs; a resume is passed on in every case.
        case RC_PAUSE:
            if (Window_.IsConverting()) Window_.PauseConversion(true);
            break;
        case RC_RESUME: Window_.PauseConversion(false); break;
        // Both ending commands flush first, so the caller still gets its answer when the process
        // ends straight afterwards.
        case RC_CLOSE:
            FlushAnswers();
            Window_.CloseMainWindow();
            break;
        case RC_TERMINATE:
            FlushAnswers();
            Window_.TerminateAtOnce();
            break;
        case RC_SHUTDOWN_ON: Window_.CheckShutdownWhenFinished(true); break;
        case RC_SHUTDOWN_OFF: Window_.CheckShutdownWhenFinished(false); break;
        case RC_CLOSE_ON_TERMINATE_ON: Window_.CheckCloseOnTerminate(true); break;
        case RC_CLOSE_ON_TERMINATE_OFF: Window_.CheckCloseOnTerminate(false); break;
        case RC_INVISIBLE: Window_.RunInvisible(); break;
        case RC_TRAY_ON: Window_.CheckTrayAction(true); break;
        case RC_TRAY_OFF: Window_.CheckTrayAction(false); break;
        default: break;
    }
}

}  // namespace orv
