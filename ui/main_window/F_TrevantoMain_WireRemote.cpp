// Remote control in the window: this instance's service and its commands, the notifications
// of the conversion, the lists a further start hands over, the session lock, the power-off at
// the end of a job.
#include "ui/main_window/F_TrevantoMain_WireRemote.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDockWidget>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

namespace orv {

namespace {

// The power-off of the tests: a line on standard output, and success.
class TPrintedPowerOff : public TPowerOff {
public:
    bool PowerOff(std::string& Error) override {
        Error.clear();
        std::printf("Orvandel: power-off requested\n");
        std::fflush(stdout);
        return true;
    }
};

}  // namespace

std::unique_ptr<TPowerOff> ProgramPowerOff() {
    const char* Test = std::getenv(TestPowerOffVariable);
    if (Test && *Test) return std::make_unique<TPrintedPowerOff>();
    return std::make_unique<TLogindPowerOff>();
}

// --- The commands ---

void TWindowRemoteCommands::ShowPreviewPanel(bool Show) {
    QDockWidget* D = W_.DockPreview();
    if (Show == D->isHidden()) W_.TogglePreview();
}
void TWindowRemoteCommands::ShowInfoPanel(bool Show) { W_.DockInfo()->setVisible(Show); }
void TWindowRemoteCommands::ShowLogPanel(bool Show) { W_.DockLog()->setVisible(Show); }

void TWindowRemoteCommands::PauseConversion(bool Pause) {
    // The pause action's own path: its check mark, the driver and the preview follow it.
    if (W_.ActPause->isChecked() != Pause) W_.ActPause->setChecked(Pause);
}

void TWindowRemoteCommands::CloseMainWindow() {
    // An unattended run would answer its own question No and go on: the request cancels.
    if (W_.UnattendedRun())
        W_.CancelAndClose(W_.Translate("Closing requested by remote control: the work under way is cancelled"));
    else
        W_.close();
}

void TWindowRemoteCommands::TerminateAtOnce() {
    // No question and no layout saved; work under way is cancelled first (its partial files
    // removed, the status written) and the log is written as the program ends.
    W_.CancelAndExit(W_.Translate("Termination requested by remote control: the work under way is cancelled"), 0);
}

void TWindowRemoteCommands::CheckShutdownWhenFinished(bool On) { W_.ActShutdown->setChecked(On); }
void TWindowRemoteCommands::CheckCloseOnTerminate(bool On) { W_.ActCloseOnTerminate->setChecked(On); }
void TWindowRemoteCommands::RunInvisible() { W_.RunInvisible(); }
void TWindowRemoteCommands::CheckTrayAction(bool On) { W_.SetTrayAction(On); }
bool TWindowRemoteCommands::IsConverting() const { return W_.ConversionBusy(); }
bool TWindowRemoteCommands::HoldsHandOvers() const { return W_.JobBusy(); }
bool TWindowRemoteCommands::TakesHandOvers() const { return W_.TakesHandOvers(); }
void TWindowRemoteCommands::AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) {
    W_.AppInstancesCmdLineReceived(Paths);
}

// --- The window's side ---

bool TMainPieces::ConversionPreparing() const { return Impl->Convert && Impl->Convert->Preparing(); }

void TFrm_TrevantoMain::StartRemote() {
    TMainRemoteSetup& S = Setup_.Remote;
    if (!S.Enabled || Remote_) return;
    Remote_ = std::make_unique<TMainRemote>(*this);
    Remote_->SessionBus = S.SessionBus ? *S.SessionBus : QDBusConnection::sessionBus();
    Remote_->Remote = std::make_unique<TRemoteControl>(Remote_->Commands, Setup_.InstanceIndex, Remote_->SessionBus,
                                                       Log_->FmtReceiver());
    Remote_->Remote->Start();
    // The session lock: logind on the system bus, the screen saver on the session bus.
    Remote_->Session = std::make_unique<TSessionNotification>(
        S.SystemBus ? *S.SystemBus : QDBusConnection::systemBus(), Remote_->SessionBus);
    Remote_->Session->RegisterSessionNotification([this](int Change) { SessionChange(Change); });
}

void TFrm_TrevantoMain::StopRemote() {
    if (!Remote_) return;
    if (Remote_->Session) Remote_->Session->UnregisterSessionNotification();
    // The connection writes on a thread of its own: one round trip makes sure the
    // notifications sent so far have left before the process may end.
    if (Remote_->Remote && Remote_->Remote->Active() && Remote_->SessionBus.interface())
        Remote_->SessionBus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

TRemoteControl* TFrm_TrevantoMain::RemoteControl() const { return Remote_ ? Remote_->Remote.get() : nullptr; }
TSessionNotification* TFrm_TrevantoMain::SessionNotification() const {
    return Remote_ ? Remote_->Session.get() : nullptr;
}

void TFrm_TrevantoMain::RemoteNotify(int Code, int LParam) {
    if (Remote_ && Remote_->Remote) Remote_->Remote->Notify(Code, LParam);
}

void TFrm_TrevantoMain::RemoteConversionEnded(bool Success) {
    RemoteNotify(RN_CONVERSION_ENDED, Success ? 1 : 0);
    DeliverHandOversLater();
}

void TFrm_TrevantoMain::DeliverHandOversLater() {
    // After the event that ended (or did not start) the conversion has run through.
    QTimer::singleShot(0, this, [this] {
        if (Remote_ && Remote_->Remote) Remote_->Remote->DeliverHandOvers();
    });
}

void TFrm_TrevantoMain::SessionChange(int Change) {
    if (Change != SessionLockChange && Change != SessionUnlockChange) return;
    const bool Locked = Change == SessionLockChange;
    if (Locked == SessionLocked_) return;
    SessionLocked_ = Locked;
    // The preview holds back its pictures while the session is locked.
    if (PreviewWire_ && PreviewWire_->Panel()) PreviewWire_->Panel()->SetSessionLocked(Locked);
    emit SessionLockChanged(Locked);
}

bool TFrm_TrevantoMain::ConversionBusy() const {
    return Converting_ || Pieces_->ConversionRunning() || Pieces_->ConversionPreparing();
}

void TFrm_TrevantoMain::AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) {
    // After a finished automatic job the list is a job of its own: a new project, converted.
    if (HandOverJob_) {
        HandOverJob_ = false;
        if (QAction* NewProject = Pieces_->TreeAction("ActNewProject")) NewProject->trigger();
        AutoConvertPending_ = true;
    }
    // Added at once; a batch already running takes them after its own.
    AddFiles(Paths);
}

bool TFrm_TrevantoMain::JobBusy() const {
    return ConversionBusy() || Copying_ || Burning_ || (Burn_ && Burn_->BurnPending);
}

bool TFrm_TrevantoMain::TakesHandOvers() const {
    if (Closing_ || CloseScheduled_ || CancelWithoutAsking_) return false;
    // An instance that closes after its job converts a handed-over list only when it converts
    // automatically; otherwise the list would be added and lost with the window.
    const bool ClosesAfterJob = ActCloseOnTerminate->isChecked() || ActShutdown->isChecked();
    return !(ClosesAfterJob && JobBusy() && !StartOptions_.AutoConvert);
}

bool TFrm_TrevantoMain::TakeHandedOverJob() {
    if (!Remote_ || !Remote_->Remote || Remote_->Remote->QueuedHandOvers() == 0) return false;
    if (StartOptions_.AutoConvert && !CancelWithoutAsking_) HandOverJob_ = true;
    DeliverHandOversLater();
    return HandOverJob_;
}

void TFrm_TrevantoMain::RunInvisible() {
    hide();
    if (Tray_) Tray_->hide();
}

void TFrm_TrevantoMain::SetTrayAction(bool On) {
    {
        const QSignalBlocker B(ActTray);
        ActTray->setChecked(On);
    }
    if (Tray_)
        TrayToggled(On);
    else
        // Without a notification area the window is hidden or shown all the same.
        setVisible(!On);
}

void TFrm_TrevantoMain::SetPowerOff(std::unique_ptr<TPowerOff> PowerOff) { PowerOff_ = std::move(PowerOff); }

TPowerOff& TFrm_TrevantoMain::PowerOffHandler() {
    if (!PowerOff_)
        PowerOff_ = Setup_.Remote.PowerOff ? std::move(Setup_.Remote.PowerOff) : std::make_unique<TLogindPowerOff>();
    return *PowerOff_;
}

}  // namespace orv
