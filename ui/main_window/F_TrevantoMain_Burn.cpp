// Burning a DVD folder: "Burn existing DVD", the media check before a burn, the engine's events
// as the window shows them, the write result, deleting the burned folder, and what the end of a
// job and closing do while burning.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_Convert_Rules.h"
#include "ui/main_window/F_TrevantoMain_Burn_Rules.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"

namespace orv {

namespace fs = std::filesystem;

// Every file of every cluster of every title, in project order.
std::vector<std::string> SourceFiles(const TVideo_segments_collection& Project) {
    std::vector<std::string> Files;
    for (int t = 0; t < Project.Count(); ++t) {
        const TVideoSegmentstorage& Title = Project[t];
        for (int c = 0; c < Title.FileSet().Count(); ++c) {
            const TFileCluster& Cluster = Title.FileSet()[c].Cluster();
            for (int i = 0; i < Cluster.Count(); ++i) Files.push_back(Cluster.GetItem(i).FileName);
        }
    }
    return Files;
}

namespace {

// The files a conversion job read: every file of every title, its subtitle files, the menu
// background. An image file never replaces one of them.
std::vector<std::string> JobInputFiles(const TVideo_segments_collection& Project, const TMenuStorage& Menu) {
    std::vector<std::string> Files = SourceFiles(Project);
    for (int t = 0; t < Project.Count(); ++t) {
        const TVideoSegmentstorage& Title = Project[t];
        for (int i = 0; i < Title.External_Subts().Count(); ++i) Files.push_back(Title.External_Subts()[i].filename);
    }
    if (Menu.present()) Files.push_back(Menu.background);
    return Files;
}

}  // namespace

bool TFrm_TrevantoMain::BFFEnableOk(const std::string& Folder) { return FolderHoldsDvdVideo(Folder); }

void TFrm_TrevantoMain::ActBurnDvdExecute() {
    if (Converting_ || Burning_ || Copying_ || Burn_->BurnPending) return;
    const std::string Title = Translate("Select a folder containing a video DVD:");
    const std::string Chosen = Burn_->BrowseFolder ? Burn_->BrowseFolder(Title, Settings_->Gen_Workingfolder) : "";
    if (Chosen.empty()) return;
    if (!BFFEnableOk(Chosen)) {
        // The browser cannot refuse a folder itself: say why nothing is burned.
        Prompts_->Message("Orvandel", Format(Translate("The folder \"%s\" holds no video DVD (VIDEO_TS.IFO)"), {Chosen}),
                          TPromptIcon::Warning);
        return;
    }
    DvdFolder_ = BurnFolderOf(Chosen);
    Burn_->OutputName = BurnOutputNameOf(Chosen);
    // The folder is the user's: the disc's own files and folders are all a delete after this
    // burn (asked for in the media check) may take, never the folder or anything else in it.
    Burn_->JobFiles.SetDvdFolder(DvdFolder_, false);
    Burn_->JobFiles.RecordFolder("VIDEO_TS", true, DiscFileNames(DvdFolder_ + "VIDEO_TS"));
    Burn_->JobFiles.RecordFolder("AUDIO_TS", true, std::vector<std::string>());
    if (Params_) Params_->WriteString(DvdFolderValue, DvdFolder_);
    BeginJob();
    StartBurn(true, GetVolumeName(false));
}

std::string TFrm_TrevantoMain::GetVolumeName(bool UseMenuTitle) const {
    return VolumeNameOf(DvdFolder_, UseMenuTitle ? Menu_.title : std::string());
}

bool TFrm_TrevantoMain::StartBurn(bool Manual, const std::string& VolumeName) {
    TMainBurn& B = *Burn_;
    if (B.BurnPending) return false;
    // Without an engine or a writer the dialog could only wait for a cancel: an automatic job
    // would never end. The burn is refused and the job ends as failed.
    if (!B.Engine || !B.Engine->Active() || B.Engine->GetDvdWritersCount() <= 0) {
        const std::string Why = Translate("No DVD writer is available: the DVD folder is not burned");
        Log_->Error(Why);
        statusBar()->showMessage(QString::fromStdString(Why));
        if (Manual) {
            Prompts_->Message("Orvandel", Why, TPromptIcon::Warning);
            return false;
        }
        if (B.Notify) B.Notify(10, 0);
        JobFinished(TJobResult::NotBurned(Translate("No DVD writer is available"), DvdFolder_));
        return false;
    }
    if (!B.CheckMedia) {
        B.CheckMedia = new TFrm_CheckMedia(this);
        Lang_->Localize(B.CheckMedia);
    }
    TFrm_CheckMedia& D = *B.CheckMedia;
    D.ck_DeleteFolder->setChecked(Manual ? false : Settings_->Burn_delete_files);
    D.Ck_DontEject->setChecked(Settings_->Burn_Dont_Eject_At_Completion);
    D.Ed_Volume_Name->setText(QString::fromStdString(VolumeName));
    LbStatus_->clear();

    // A window in the tray comes back for the dialog and returns there afterwards.
    const bool FromTray = ActTray->isChecked();
    if (FromTray) ActTray->setChecked(false);
    const auto MinSectors = static_cast<std::uint32_t>(FolderBytes(DvdFolder_) >> 11);
    D.SetJobFiles(Manual ? std::vector<std::string>() : JobInputFiles(Project_, Menu_), DvdFolder_);
    B.CheckRefusal.clear();
    // The check waits for the medium while events go on: a signal or a remote end may come.
    B.CheckingMedia = true;
    const bool Ok = B.RunCheckMedia && B.RunCheckMedia(D, *B.Front, static_cast<char>(Settings_->Burn_Writer),
                                                       MinSectors, Settings_->Burn_Speed);
    B.CheckingMedia = false;
    // Work ended from outside during the check: the burn does not start, the job is cancelled
    // (its status and words were given by the cancel).
    if (CancelWithoutAsking_ && !Manual) {
        if (FromTray) ActTray->setChecked(true);
        JobFinished(TJobResult::Cancelled());
        return false;
    }
    if (CancelWithoutAsking_) return false;
    // An unattended job whose medium cannot take the disc ends as failed, with the reason.
    if (!Ok && !Manual && UnattendedRun()) {
        if (FromTray) ActTray->setChecked(true);
        FailUnattendedBurn(B.CheckRefusal.empty() ? Translate("the media check did not start the burn")
                                                  : B.CheckRefusal);
        return false;
    }
    // The user cancelled the media check after a conversion: the job ends without its burn, so
    // its status is written now (the conversion left it to the burn).
    if (!Ok && !Manual) {
        if (FromTray) ActTray->setChecked(true);
        JobFinished(TJobResult::Cancelled());
        return false;
    }
    if (Ok) {
        const std::string Volume = D.Ed_Volume_Name->text().toStdString();
        B.DeleteAfterBurn = D.ck_DeleteFolder->isChecked();
        LbStatus_->setText(QString::fromStdString(Translate("Burn sequence started...")));
        B.Engine->SetOnEngineEvent(
            [this](TObject*, std::int32_t Code, std::int32_t Value) { BurnEngineEvent(Code, Value); });
        B.Engine->SetSendWebStats(Settings_->Burn_Send_Stats);
        B.Engine->SetDontAutoEject(D.Ck_DontEject->isChecked());
        B.Engine->SetPreferDVDRSao(Settings_->Burn_Prefer_SAO_Mode);
        Log_->InfoFmt(Translate("Burned folder: \"%s\""), {DvdFolder_});
        Log_->InfoFmt(Translate("Media name: \"%s\""), {Volume});
        B.BurnPending = true;
        B.CancelRequested = false;
        B.Results.clear();
        B.Codes.clear();
        UpdateBurnActions();
        B.Engine->StartWriting(DvdFolder_, Volume);
    }
    if (FromTray) ActTray->setChecked(true);
    return Ok;
}

void TFrm_TrevantoMain::FailUnattendedBurn(const std::string& Why) {
    const std::string Text = Format(Translate("The DVD folder is not burned: %s"), {Why});
    Log_->Error(Text);
    statusBar()->showMessage(QString::fromStdString(Text));
    if (Burn_->Notify) Burn_->Notify(10, 0);
    JobFinished(TJobResult::Failed(Text));
}

void TFrm_TrevantoMain::SetBurnStatus(const std::string& English) {
    const std::string Text = Translate(English);
    statusBar()->showMessage(QString::fromStdString(Text));
    SetTrayHint(Text);
}

void TFrm_TrevantoMain::BurnEngineEvent(std::int32_t Code, std::int32_t Value) {
    TMainBurn& B = *Burn_;
    B.Codes.push_back(Code);
    switch (Code) {
    case 0:
        SetBurning(true);
        Etr_.Stop();
        Etr_.SetMin(0);
        Etr_.SetMax(65535);
        SetProgressPosition(0);
        SetBurnStatus("Browsing files...");
        if (B.Notify) B.Notify(8, 0);
        if (Params_) Params_->WriteString(CompletionStatusValue, "burning");
        break;
    case 1: SetBurnStatus("Caching files..."); break;
    case 4: SetBurnStatus("Erasing..."); break;
    case 5:
        SetBurnStatus("Formatting...");
        SetProgressPosition(Value);
        break;
    case 7: {
        if (!EtrPoll_->isActive()) {
            Etr_.Start();
            EtrPoll_->start(Etr_.PollPeriod);
            EtrDisplay_->start(Etr_.DisplayPeriod);
        }
        SetBurnStatus("Writing...");
        SetProgressPosition(Value);
        const double Percent = BurnPercent(Value);
        SetCaption(Format("%s - %2.1f%%", {std::string("Orvandel"), Percent}));
        SetTrayHint(Format(Translate("Burning, %2.1f%% completed"), {Percent}));
        if (B.Notify) B.Notify(9, Value);
        break;
    }
    case 8:
        SetCaption("Orvandel");
        SetBurnStatus("Finalizing...");
        SetProgressPosition(Value);
        Etr_.Stop();
        EtrPoll_->stop();
        EtrDisplay_->stop();
        break;
    case 9:
        Etr_.Stop();
        EtrPoll_->stop();
        EtrDisplay_->stop();
        SetBurnStatus("Burn completed...");
        BurnFinished(Value);
        break;
    case 11: Log_->InfoFmt(Translate("Number of CD/DVD devices changed. Now %d"), {Value}); break;
    default: break;
    }
}

void TFrm_TrevantoMain::BurnFinished(std::int32_t Result) {
    TMainBurn& B = *Burn_;
    SetBurning(false);
    B.Results.push_back(Result);
    const std::string Text = Translate(WriteResultText(Result));
    statusBar()->showMessage(QString::fromStdString(Text));
    // The engine follows a failure of its own with 16: its reason stays in the log.
    if (Result >= 1 && Result <= BurnResultFailed) Log_->Error(Text);
    else if (Result == BurnResultOk) Log_->Info(Text);
    if (Result != BurnResultFailed && Result != BurnResultOk) return;
    // The end of a job only once, and only for a burn this window started; a burn ended from
    // outside (a signal, a remote end) ended its job as cancelled already.
    if (!B.BurnPending || CancelWithoutAsking_) return;
    B.BurnPending = false;
    const bool Ok = Result == BurnResultOk;
    if (B.Notify) B.Notify(10, Ok ? 1 : 0);
    SetTrayHint(Text);
    if (Ok && B.DeleteAfterBurn) DeleteBurnedFolder();
    UpdateBurnActions();
    std::error_code Ec;
    const std::string Left = fs::is_directory(DvdFolder_, Ec) ? DvdFolder_ : std::string();
    JobFinished(Ok                  ? TJobResult::Ok(Left)
                : B.CancelRequested ? TJobResult::Cancelled()
                                    : TJobResult::Failed({}));
}

void TFrm_TrevantoMain::DeleteBurnedFolder() {
    if (!BurnedFolderDeletable(DvdFolder_, Settings_->Gen_Workingfolder, Burn_->HomeFolder)) {
        Log_->WarningFmt(Translate("Folder %s is not removed: it is the root, the home or the working folder"),
                         {DvdFolder_});
        return;
    }
    // Only what this job wrote goes; the rest of the folder is the user's.
    const TJobFiles& Job = Burn_->JobFiles;
    if (Job.Empty() || UniIncludeTrailingBackslash(Job.DvdFolder()) != UniIncludeTrailingBackslash(DvdFolder_)) {
        Log_->InfoFmt(Translate("Folder %s is kept: %s"), {DvdFolder_, Translate("this job wrote nothing there")});
        return;
    }
    const TJobFiles::TRemoval R = Job.Remove();
    for (const auto& [Path, Why] : R.Failed) Log_->ErrorFmt(Translate("%s could not be removed: %s"), {Path, Why});
    if (R.FolderRemoved) {
        Log_->InfoFmt(Translate("Folder %s has been removed"), {DvdFolder_});
        return;
    }
    if (!R.Removed.empty()) Log_->InfoFmt(Translate("The files this job wrote were removed from %s"), {DvdFolder_});
    if (!R.KeptWhy.empty()) Log_->InfoFmt(Translate("Folder %s is kept: %s"), {DvdFolder_, Translate(R.KeptWhy)});
    if (!R.Kept.empty()) {
        // The first names tell the user enough; the count tells the rest.
        constexpr std::size_t Shown = 10;
        std::string Names;
        for (std::size_t i = 0; i < R.Kept.size() && i < Shown; ++i) Names += (i ? ", " : "") + R.Kept[i];
        if (R.Kept.size() > Shown) Names += Format(", ... (%d)", {static_cast<int>(R.Kept.size())});
        Log_->InfoFmt(Translate("Kept in %s, not written by this job: %s"), {DvdFolder_, Names});
    }
}

void TFrm_TrevantoMain::CancelCopyOrBurn() {
    if (!ConfirmCancel()) return;
    if (Copying_) {
        if (Burn_->Copier) Burn_->Copier->Cancel(false);
    } else if (Burning_ || Burn_->BurnPending) {
        statusBar()->showMessage(QString::fromStdString(Translate("Aborting burn sequence...")));
        Burn_->CancelRequested = true;
        if (Burn_->Engine) Burn_->Engine->AbortWrite();
    }
}

void TFrm_TrevantoMain::CloseWhileCopyingOrBurning() {
    if (Burn_->CheckingMedia && Burn_->CheckMedia) Burn_->CheckMedia->reject();
    if (Copying_ || (Burn_->Copier && Burn_->Copier->Busy())) {
        if (Burn_->Copier) Burn_->Copier->Cancel(false);
    } else if (Burning_ || Burn_->BurnPending) {
        // The window closes without waiting; destroying the engine joins its work.
        statusBar()->showMessage(QString::fromStdString(Translate("Aborting burn sequence...")));
        if (Burn_->Engine) Burn_->Engine->AbortWrite();
    }
}

void TFrm_TrevantoMain::PowerOffMachine() {
    std::string Error;
    const bool Ok = Burn_->PowerOff && Burn_->PowerOff(Error);
    if (!Ok) Log_->ErrorFmt(Translate("The computer could not be switched off: %s"), {Error});
}

}  // namespace orv
