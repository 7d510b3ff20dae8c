// Burning in the window: the engine front made at start-up (its events queued to the main
// thread), the source-file copier made with the window, the action "Burn existing DVD", and the
// seams' defaults (media check shown modally, a folder dialog, logind's power-off).
#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMetaObject>

#include <cstdlib>
#include <filesystem>

#include "ui/widgets/C_BrowseFolder.h"
#include "ui/dialogs/F_CheckMedia_Unattended.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_PowerOff.h"

namespace orv {

namespace {

// The engine library installed with the running program.
std::string DefaultEngineLibrary() {
    std::error_code Ec;
    const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
    return EngineLibraryOfProgram(Ec ? std::string() : Exe.string());
}

}  // namespace

void TFrm_TrevantoMain::CreateBurn() {
    Burn_ = decltype(Burn_)(new TMainBurn, [](TMainBurn* B) { delete B; });
    TMainBurn& B = *Burn_;
    if (const char* Home = std::getenv("HOME")) B.HomeFolder = Home;
    // Shown modally, except in an unattended run, which decides by the medium without a click.
    B.RunCheckMedia = [this](TFrm_CheckMedia& Dialog, TCheckMediaEngine& Engine, char Letter,
                             std::uint32_t MinSectors, const std::string& Speed) {
        if (UnattendedRun())
            return RunUnattendedMediaCheck(Dialog, Engine, Letter, MinSectors, Speed, Burn_->CheckRefusal);
        return Dialog.Execute(&Engine, Letter, MinSectors, Speed);
    };
    // The folder browser: its OK only on a folder that holds a DVD.
    B.BrowseFolder = [this](const std::string& Title, const std::string& Start) {
        TBrowseFolder Browser(this);
        Browser.Title = Title;
        Browser.SetPath(Start);
        Browser.OnEnableOk = [](TBrowseFolder& Sender, bool& EnableOk) { EnableOk = BFFEnableOk(Sender.Path()); };
        return Browser.Execute() ? Browser.Path() : std::string();
    };
    // The window's power-off and its remote notifications (F_TrevantoMain_WireRemote.cpp).
    B.PowerOff = [this](std::string& Error) { return PowerOffHandler().PowerOff(Error); };
    B.Notify = [this](int Code, std::int32_t LParam) { RemoteNotify(Code, LParam); };

    // The copier's events come through the window's event queue; the tree checks that it still
    // lives before each, so none reaches it (or the window) after it is freed.
    B.Copier = std::make_unique<TBrowseTree>(
        [this](std::function<void()> Task) { QMetaObject::invokeMethod(this, std::move(Task), Qt::QueuedConnection); });
    B.Copier->OnCopyStarted = [this](TObject*) { CopyStarted(); };
    B.Copier->OnCopyProgress = [this](TObject*, std::uint32_t Position, const TFileEntry* Current) {
        CopyProgress(Position, Current);
    };
    B.Copier->OnCopyFinished = [this](TObject*) { CopyFinished(); };

    B.ActBurnDvd = new QAction(QString::fromStdString(Translate("Burn existing DVD")), this);
    B.ActBurnDvd->setObjectName("ActBurnDvd");
    connect(B.ActBurnDvd, &QAction::triggered, this, [this] { ActBurnDvdExecute(); });
    // Beside the convert action in its menu.
    for (QObject* O : ActConvert->associatedObjects())
        if (auto* Menu = qobject_cast<QMenu*>(O)) {
            const auto Actions = Menu->actions();
            const int At = static_cast<int>(Actions.indexOf(ActConvert));
            Menu->insertAction(At + 1 < Actions.size() ? Actions[At + 1] : nullptr, B.ActBurnDvd);
            break;
        }
    UpdateBurnActions();
}

void TFrm_TrevantoMain::DestroyBurn() {
    if (!Burn_) return;
    // The copier first (it cancels and waits for its worker), then the engine (it aborts a burn,
    // joins its work and calls back no more).
    Burn_->Copier.reset();
    if (Burn_->CheckMedia) delete Burn_->CheckMedia.data();
    Burn_->Front.reset();
    Burn_->Engine.reset();
    Burn_.reset();
}

void TFrm_TrevantoMain::CreateBurningEngine() {
    TMainBurn& B = *Burn_;
    if (B.Engine) return;
    SetEngineLibraryName(B.EngineLibrary.empty() ? DefaultEngineLibrary() : B.EngineLibrary);
    // The engine calls back on its own threads: every event is queued to the main thread.
    B.Engine = std::make_unique<TBurningEngine>(
        "", 0, [this](std::function<void()> Task) {
            QMetaObject::invokeMethod(this, std::move(Task), Qt::QueuedConnection);
        });
    B.Engine->OnEngineLog = Log_->FmtReceiver();
    B.Engine->SetOnEngineEvent([this](TObject*, std::int32_t Code, std::int32_t Value) { BurnEngineEvent(Code, Value); });
    B.Front = std::make_unique<TCheckMediaFront>(*B.Engine);
    if (!B.Engine->Active()) Log_->Warning("The burning engine is not available: DVD folders cannot be burned");
}

void TFrm_TrevantoMain::UpdateBurnActions() {
    if (Burn_ && Burn_->ActBurnDvd)
        Burn_->ActBurnDvd->setEnabled(!Converting_ && !Burning_ && !Copying_ && !Burn_->BurnPending);
}

void TFrm_TrevantoMain::BurnConversionStarted() {
    if (Burn_ && Burn_->Engine) Burn_->Engine->SetEnablePolling(false);
}

}  // namespace orv
