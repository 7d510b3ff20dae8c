// Tells the main window when the user's session is locked or unlocked: logind's Lock and
// Unlock of this session and its sleep announcement on the system bus, and the screen saver's
// ActiveChanged on the session bus. The session counts as locked while any of them says so;
// the window hears 7 when it becomes locked and 8 when it is unlocked again. Without either
// bus nothing is reported and registering says so.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace orv {

// The changes reported to the window.
inline constexpr int SessionLockChange = 7;
inline constexpr int SessionUnlockChange = 8;

class TSessionNotification : public QObject {
    Q_OBJECT
public:
    using TSessionChangeEvent = std::function<void(int Change)>;

    // The system bus carries logind, the session bus the screen saver.
    explicit TSessionNotification(QObject* Parent = nullptr);
    TSessionNotification(QDBusConnection SystemBus, QDBusConnection SessionBus, QObject* Parent = nullptr);
    ~TSessionNotification() override;

    // Starts listening and reports each change to OnChange on this object's thread. False when
    // neither bus is there: the window then simply gets no lock notifications.
    bool RegisterSessionNotification(TSessionChangeEvent OnChange);
    // Stops listening; false when nothing was registered.
    bool UnregisterSessionNotification();

    bool Registered() const { return Registered_; }
    bool Locked() const { return SessionLocked_ || ScreenSaverActive_ || Sleeping_; }
    // logind named this process's session and its Lock and Unlock are being followed.
    bool SessionFollowed() const { return !SessionPath_.isEmpty(); }

    // This process's session for logind: XDG_SESSION_ID when set, else asked by process id.
    // Tests may set it.
    QString SessionId;

private slots:
    void OnSessionLock();
    void OnSessionUnlock();
    void OnPrepareForSleep(bool Start);
    void OnScreenSaverActive(bool Active);

private:
    void FindSession();
    void FollowSession(const QString& Path);
    void Disconnect();
    void Update(bool WasLocked);

    QDBusConnection System_;
    QDBusConnection Session_;
    TSessionChangeEvent OnChange_;
    bool Registered_ = false;
    bool SystemConnected_ = false;
    bool SessionConnected_ = false;
    QString SessionPath_;
    unsigned Generation_ = 0;
    bool SessionLocked_ = false;
    bool ScreenSaverActive_ = false;
    bool Sleeping_ = false;
};

}  // namespace orv
