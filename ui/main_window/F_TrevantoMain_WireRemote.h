// Remote control, the session lock and powering off as the main window uses them: what the
// window is made with (the buses, the power-off), the window's side of the remote commands,
// and the power-off of the program.
#pragma once

#include <QDBusConnection>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/main_window/F_TrevantoMain_PowerOff.h"
#include "ui/remote/F_TrevantoMain_Remote.h"
#include "ui/main_window/U_SessionNotification.h"

namespace orv {

class TFrm_TrevantoMain;

struct TMainRemoteSetup {
    // False: no remote control and no session notifications (tests of other things).
    bool Enabled = true;
    std::optional<QDBusConnection> SessionBus;  // none: the user's session bus
    std::optional<QDBusConnection> SystemBus;   // none: the system bus (logind)
    std::unique_ptr<TPowerOff> PowerOff;        // none: logind's power-off
};

// The commands of other programs, carried out by the window.
class TWindowRemoteCommands : public TRemoteCommands {
public:
    explicit TWindowRemoteCommands(TFrm_TrevantoMain& W) : W_(W) {}
    void ShowPreviewPanel(bool Show) override;
    void ShowInfoPanel(bool Show) override;
    void ShowLogPanel(bool Show) override;
    void PauseConversion(bool Pause) override;
    void CloseMainWindow() override;
    void TerminateAtOnce() override;
    void CheckShutdownWhenFinished(bool On) override;
    void CheckCloseOnTerminate(bool On) override;
    void RunInvisible() override;
    void CheckTrayAction(bool On) override;
    bool IsConverting() const override;
    void AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) override;
    bool HoldsHandOvers() const override;
    bool TakesHandOvers() const override;

private:
    TFrm_TrevantoMain& W_;
};

// What the window holds for remote control and the session lock.
struct TMainRemote {
    explicit TMainRemote(TFrm_TrevantoMain& W) : Commands(W) {}
    TWindowRemoteCommands Commands;
    QDBusConnection SessionBus{QString()};
    std::unique_ptr<TRemoteControl> Remote;
    std::unique_ptr<TSessionNotification> Session;
};

// The environment variable that gives the program a stand-in power-off (tests only): when it
// is set, powering off prints "Orvandel: power-off requested" on standard output instead.
inline constexpr const char* TestPowerOffVariable = "ORVANDEL_TEST_POWEROFF";

// The power-off of the program: logind's, or the stand-in of TestPowerOffVariable.
std::unique_ptr<TPowerOff> ProgramPowerOff();

}  // namespace orv
