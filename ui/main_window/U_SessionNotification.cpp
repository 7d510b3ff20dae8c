/*
 * Turns D-Bus signals from logind and the screen saver into lock and unlock reports. Registering
 * connects PrepareForSleep on the system bus and, when that works, asks logind without waiting for
 * this process's session, then follows that session's Lock and Unlock. On the session bus,
 * ActiveChanged is connected under both screen-saver paths. Each slot records Locked() before it
 * changes its flag, and Update reports only when the combined value flips. Disconnect undoes every
 * connection, clears all flags and raises Generation_ so that a late session reply is ignored.
 */
#include "ui/main_window/U_SessionNotification.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace orv {

namespace {
const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString Login1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString ScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
// The screen saver's object under its usual paths; a report on either counts.
const QString ScreenSaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};
}  // namespace

TSessionNotification::TSessionNotification(QObject* Parent)
    : TSessionNotification(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), Parent) {}

// SessionId is read from the environment here. When it is empty, FindSession asks logind by
// process id instead.
TSessionNotification::TSessionNotification(QDBusConnection SystemBus, QDBusConnection SessionBus, QObject* Parent)
    : QObject(Parent),
      SessionId(qEnvironmentVariable("XDG_SESSION_ID")),
      System_(std::move(SystemBus)),
      Session_(std::move(SessionBus)) {}

TSessionNotification::~TSessionNotification() { Disconnect(); }

bool TSessionNotification::RegisterSessionNotification(TSessionChangeEvent OnChange) {
    // Registering again first drops the earlier connections and resets the lock flags.
    if (Registered_) Disconnect();
    OnChange_ = std::move(OnChange);
    if (System_.isConnected()) {
        SystemConnected_ = System_.connect(Login1, Login1Path, Login1Manager, QStringLiteral("PrepareForSleep"), this,
                                           SLOT(OnPrepareForSleep(bool)));
        // The session is looked up only when the PrepareForSleep connection succeeded.
        if (SystemConnected_) FindSession();
    }
    if (Session_.isConnected()) {
        // Both paths are tried, and a connection on either one counts.
        for (const QString& Path : ScreenSaverPaths)
            if (Session_.connect(ScreenSaver, Path, ScreenSaver, QStringLiteral("ActiveChanged"), this,
                                 SLOT(OnScreenSaverActive(bool))))
                SessionConnected_ = true;
    }
    Registered_ = SystemConnected_ || SessionConnected_;
    // When nothing connected, the handler is dropped too, so a failed registration keeps no
    // callback.
    if (!Registered_) OnChange_ = nullptr;
    return Registered_;
}

bool TSessionNotification::UnregisterSessionNotification() {
    const bool Was = Registered_;
    Disconnect();
    return Was;
}

void TSessionNotification::FindSession() {
    const bool ByProcess = SessionId.isEmpty();
    const QString Method = ByProcess ? QStringLiteral("GetSessionByPID") : QStringLiteral("GetSession");
    QDBusMessage M = QDBusMessage::createMethodCall(Login1, Login1Path, Login1Manager, Method);
    if (ByProcess)
        M << static_cast<uint>(::getpid());
    else
        M << SessionId;
    // Turning off auto-start means this call never starts logind just to answer it.
    M.setAutoStartService(false);
    // Asked without waiting, so a slow or missing logind never holds the window up.
    auto* Watcher = new QDBusPendingCallWatcher(System_.asyncCall(M, 5000), this);
    // The reply is tied to the current registration. For example, FindSession runs at generation
    // 0, then Disconnect raises it to 1, and the reply carrying 0 is dropped.
    const unsigned Generation = Generation_;
    connect(Watcher, &QDBusPendingCallWatcher::finished, this, [this, Watcher, Generation] {
        // deleteLater runs before the early return, so the watcher is freed on every path.
        Watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> Reply = *Watcher;
        if (Generation != Generation_ || !Registered_ || Reply.isError()) return;
        FollowSession(Reply.value().path());
    });
}

void TSessionNotification::FollowSession(const QString& Path) {
    if (Path.isEmpty()) return;
    const bool Lock = System_.connect(Login1, Path, Login1Session, QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
    const bool Unlock =
        System_.connect(Login1, Path, Login1Session, QStringLiteral("Unlock"), this, SLOT(OnSessionUnlock()));
    // The session path is kept only when both signals are connected; a half connection is undone
    // below, so SessionFollowed never reports a session that is only half followed.
    if (Lock && Unlock) {
        SessionPath_ = Path;
        return;
    }
    if (Lock) System_.disconnect(Login1, Path, Login1Session, QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
    if (Unlock)
        System_.disconnect(Login1, Path, Login1Session, QStringLiteral("Unlock"), this, SLOT(OnSessionUnlock()));
}

void TSessionNotification::Disconnect() {
    // This is raised first so that any session lookup still in flight is ignored when it answers.
    ++Generation_;
    if (!SessionPath_.isEmpty()) {
        System_.disconnect(Login1, SessionPath_, Login1Session, QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
        System_.disconnect(Login1, SessionPath_, Login1Session, QStringLiteral("Unlock"), this,
                           SLOT(OnSessionUnlock()));
        SessionPath_.clear();
    }
    if (SystemConnected_)
        System_.disconnect(Login1, Login1Path, Login1Manager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(OnPrepareForSleep(bool)));
    if (SessionConnected_)
        for (const QString& Path : ScreenSaverPaths)
            Session_.disconnect(ScreenSaver, Path, ScreenSaver, QStringLiteral("ActiveChanged"), this,
                                SLOT(OnScreenSaverActive(bool)));
    SystemConnected_ = SessionConnected_ = false;
    Registered_ = false;
    OnChange_ = nullptr;
    // The flags are cleared without a report, so the next registration starts out unlocked.
    SessionLocked_ = ScreenSaverActive_ = Sleeping_ = false;
}

void TSessionNotification::OnSessionLock() {
    const bool Was = Locked();
    SessionLocked_ = true;
    Update(Was);
}

void TSessionNotification::OnSessionUnlock() {
    const bool Was = Locked();
    SessionLocked_ = false;
    Update(Was);
}

void TSessionNotification::OnPrepareForSleep(bool Start) {
    const bool Was = Locked();
    Sleeping_ = Start;
    Update(Was);
}

void TSessionNotification::OnScreenSaverActive(bool Active) {
    const bool Was = Locked();
    ScreenSaverActive_ = Active;
    Update(Was);
}

void TSessionNotification::Update(bool WasLocked) {
    const bool Now = Locked();
    // Only a flip is reported. If the screen saver starts while the session is already locked,
    // Locked() stays true and nothing is sent.
    if (Now == WasLocked || !OnChange_) return;
    // A copy: the handler may unregister.
    TSessionChangeEvent Handler = OnChange_;
    Handler(Now ? SessionLockChange : SessionUnlockChange);
}

}  // namespace orv
