// The remote-control layer of the main window: this instance's service on the session bus,
// the commands other programs send it, the notifications it sends, and the argument lists a
// further start hands over. The window implements TRemoteCommands and calls Notify; nothing
// here touches a widget.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace orv {

// What the window does for each command. Every call happens on the main thread, after the
// bus call that carried it has been answered.
class TRemoteCommands {
public:
    virtual ~TRemoteCommands() = default;
    virtual void ShowPreviewPanel(bool Show) = 0;         // 0, 1
    virtual void ShowInfoPanel(bool Show) = 0;            // 2, 3
    virtual void ShowLogPanel(bool Show) = 0;             // 4, 5
    virtual void PauseConversion(bool Pause) = 0;         // 6 (only while converting), 7
    virtual void CloseMainWindow() = 0;                   // 8: the normal closing path
    virtual void TerminateAtOnce() = 0;                   // 9: exit code 0, no question
    virtual void CheckShutdownWhenFinished(bool On) = 0;  // 10, 11
    virtual void CheckCloseOnTerminate(bool On) = 0;      // 12, 13
    virtual void RunInvisible() = 0;                      // 14
    virtual void CheckTrayAction(bool On) = 0;            // 15, 16: check or uncheck, then run it
    // A conversion runs: command 6 is taken only then, and handed-over lists wait until it
    // ends (the window calls TRemoteControl::DeliverHandOvers).
    virtual bool IsConverting() const = 0;
    // A list handed over by a further start, every item an absolute path; the window adds it
    // (its adder queues it behind a batch that is running).
    virtual void AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) = 0;
    // Handed-over lists wait while this holds (by default while converting); the window calls
    // TRemoteControl::DeliverHandOvers when it ends.
    virtual bool HoldsHandOvers() const { return IsConverting(); }
    // False when a handed-over list would be lost here (the instance is closing, or closes
    // after its job without converting more): the call answers "not taken".
    virtual bool TakesHandOvers() const { return true; }
};

class TRemoteBusObject;

class TRemoteControl : public QObject {
    Q_OBJECT
public:
    // The caller's user id, or none when the bus cannot tell.
    using TCallerUid = std::function<std::optional<std::uint32_t>(const QString& Sender)>;

    TRemoteControl(TRemoteCommands& Window, int InstanceIndex, QDBusConnection Bus, TLogFmtEvent Log,
                   QObject* Parent = nullptr);
    ~TRemoteControl() override;

    // Puts the object and this instance's service on the bus. False (and a warning in the log
    // that remote control is off) when there is no bus or the name is held by another program;
    // the program runs on without remote control.
    bool Start();
    // Takes the service and the object off the bus.
    void Stop();
    bool Active() const { return Active_; }
    int InstanceIndex() const { return Index_; }

    // Sends notification Code (2 to 10) with LParam to every listener; never waits. False for
    // another code or without a bus.
    bool Notify(int Code, std::int32_t LParam);

    // Hands the lists that arrived while converting to the window, oldest first, once it no
    // longer converts. The window calls it when a conversion ends.
    void DeliverHandOvers();
    std::size_t QueuedHandOvers() const { return HandOvers_.size(); }

    // Who is calling; by default the bus is asked (GetConnectionUnixUser). Tests replace it.
    TCallerUid CallerUid;
    // This process's user id; tests may change it.
    std::uint32_t OwnUid;

private:
    friend class TRemoteBusObject;
    // From the bus object: the checks have passed; the work is queued to the main thread.
    bool CommandCall(const QString& Sender, std::int64_t WParam, std::int64_t LParam, QString* Refusal);
    bool HandOverCall(const QString& Sender, const QStringList& Paths, QString* Refusal);
    bool CallerAllowed(const QString& Sender, QString* Refusal);
    void Execute(int Command);
    void FlushAnswers();
    void LogFmt(TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args);

    TRemoteCommands& Window_;
    int Index_;
    QDBusConnection Bus_;
    TLogFmtEvent Log_;
    std::unique_ptr<TRemoteBusObject> BusObject_;
    bool Active_ = false;
    std::deque<std::vector<std::string>> HandOvers_;
};

}  // namespace orv
