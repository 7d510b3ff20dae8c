#include "ui/main_window/F_TrevantoMain_WireUpdate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "components/C_NetUpdater.h"
#include "engine/base/U_Format.h"
#include "ui/main_window/C_NetUpdater_Qt.h"
#include "ui/dialogs/F_AskForUpdatecheck.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"

namespace orv {

TMainUpdate::TMainUpdate(TFrm_TrevantoMain& Window) : W_(Window) {
    ActCheckUpdate = new QAction(QString::fromStdString(W_.Translate("Check update")), &W_);
    ActCheckUpdate->setObjectName("ActCheckUpdate");
    QObject::connect(ActCheckUpdate, &QAction::triggered, &W_, [this] { CheckNow(); });
    if (auto* Help = W_.findChild<QMenu*>("MnuHelp")) Help->addAction(ActCheckUpdate);
}

TMainUpdate::~TMainUpdate() { Destroy(); }

void TMainUpdate::Make() {
    if (Updater_) return;
    Updater_ = std::make_unique<TNetUpdater>(W_.Store(), QtOwnerExecutor(&W_));
    SetupMainWindowNetUpdater(*Updater_);
    // Adding files (the command line's among them) or a modal dialog keep the interface busy:
    // the update question never comes in their middle and never holds back a file.
    Updater_->WaitIdle = QtIdleWaiter(&W_, [this] {
        return W_.Pieces().AddBusy() || QApplication::activeModalWidget() != nullptr;
    });
    Updater_->ShowMessage = [this](const std::string& M) {
        W_.Prompts().Message("Orvandel", M, TPromptIcon::Information);
    };
    Updater_->ShowError = [this](const std::string& M) { W_.Prompts().Message("Orvandel", M, TPromptIcon::Error); };
    Updater_->AskYesNo = [this](const std::string& M) {
        return W_.Prompts().Question("Orvandel", M, TPromptIcon::Question);
    };
    // The download page goes to the window's desktop opener, which says a failure when the
    // opener ends; handing it over is all the checker is told.
    Updater_->ShellOpen = [this](const std::string& Address) {
        W_.OpenWithDesktop(Address);
        return true;
    };
    Updater_->OnUpdateCheckRequest = [this](TNetUpdater&, bool& Can) { AutoRequest(Can); };
    Updater_->OnUpdateCheckReport = [this](TNetUpdater&, bool Avail) { Report(Avail, false); };
    Updater_->OnUpdateCheckFailure = [this](TNetUpdater&, const std::string& Reason, std::int32_t) {
        Failure(Reason, false);
    };
    if (W_.Setup().ConfigureUpdater) W_.Setup().ConfigureUpdater(*Updater_);
}

void TMainUpdate::Start() {
    Make();
    // The reserved default address never answers: no question and no check while it is set.
    if (W_.Settings().Gen_CheckForUpdate && !Updater_->AddressReserved()) Updater_->CheckForUpdate(false);
}

void TMainUpdate::CheckNow() {
    Make();
    // From now on the answers are the manual ones.
    Updater_->OnUpdateCheckRequest = [](TNetUpdater&, bool& Can) { Can = true; };
    Updater_->OnUpdateCheckReport = [this](TNetUpdater&, bool Avail) { Report(Avail, true); };
    Updater_->OnUpdateCheckFailure = [this](TNetUpdater&, const std::string& Reason, std::int32_t) {
        Failure(Reason, true);
    };
    Updater_->CheckForUpdate(true);
}

void TMainUpdate::RewriteControlFile() {
    Make();
    Updater_->UpdateControlFile(W_.Setup().ProgramDataFolder);
}

void TMainUpdate::Destroy() {
    // The checker's destructor stops the worker (aborting a transfer) and joins it.
    Updater_.reset();
}

void TMainUpdate::AutoRequest(bool& CanUpdate) {
    TTrevantoSettings& S = W_.Settings();
    if (!S.Gen_CheckForUpdate) {
        CanUpdate = false;
        return;
    }
    if (S.Gen_BypassPromptForUpdateDialog) {
        CanUpdate = true;
        return;
    }
    // A run that converts and closes by itself never waits for the question.
    if (auto* Qt = dynamic_cast<TQtMainPrompts*>(&W_.Prompts()); Qt && Qt->Unattended()) {
        CanUpdate = false;
        return;
    }
    bool DontAsk = false;
    if (W_.Setup().AskUpdateQuestion) {
        CanUpdate = W_.Setup().AskUpdateQuestion(DontAsk);
    } else {
        TFrm_SearchUpdate Dialog(&W_);
        W_.Lang().Localize(&Dialog);
        CanUpdate = Dialog.Execute(DontAsk);
    }
    S.Gen_BypassPromptForUpdateDialog = DontAsk;
    // "No" and "Do not ask again": never check (not: check from now on without asking).
    if (DontAsk && !CanUpdate) S.Gen_CheckForUpdate = false;
    try {
        S.Save(*W_.Store());
    } catch (const std::exception& E) {
        W_.Log().Warning(E.what());
    }
}

void TMainUpdate::Report(bool UpdateAvail, bool Manual) {
    if (UpdateAvail) {
        W_.Log().Info(Format(W_.Translate("Newer version (%s) is available on internet"), {Updater_->LatestVersion()}));
        const std::string Ask =
            W_.Translate("Update is available.") + "\r\n" + W_.Translate("Do you want to open the update site.");
        // A page that is no web address is refused before anything is started.
        if (W_.Prompts().Question("Orvandel", Ask, TPromptIcon::Question) && !Updater_->OpenDownloadPage())
            W_.Log().Warning(Format(W_.Translate("\"%s\" could not be opened."), {Updater_->DownloadPage}));
        return;
    }
    if (Manual)
        W_.Prompts().Message("Orvandel", W_.Translate("Your version is up to date."), TPromptIcon::Information);
    else
        W_.Log().Info(W_.Translate("Version is up to date"));
}

void TMainUpdate::Failure(const std::string& Reason, bool Manual) {
    W_.Log().Warning(Format(W_.Translate("Unable to reach the Internet update site (%s)"), {Reason}));
    if (Manual)
        W_.Prompts().Message("Orvandel",
                             W_.Translate("Check for update failed, Internet access might be unavailable.") + "\r\n" +
                                 W_.Translate("See the log for more details."),
                             TPromptIcon::Warning);
}

void TFrm_TrevantoMain::CreateUpdate() {
    Update_ = decltype(Update_)(new TMainUpdate(*this), [](TMainUpdate* P) { delete P; });
}

void TFrm_TrevantoMain::StartupUpdate() { Update_->Start(); }

void TFrm_TrevantoMain::StartupControlFile() {
    if (StartOptions_.UpdateControlFile) Update_->RewriteControlFile();
}

void TFrm_TrevantoMain::DestroyUpdate() {
    if (Update_) Update_->Destroy();
}

}  // namespace orv
