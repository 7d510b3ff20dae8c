// After a conversion: the copy of the source files into the DVD folder's "ORIGINAL/", the
// size of the built folder, then burning or the end of the job.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_Burn_Rules.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/widgets/U_QtText.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::int64_t FilesBytes(const std::vector<std::string>& Files) {
    std::int64_t Total = 0;
    for (const auto& F : Files) {
        std::error_code Ec;
        const auto Size = fs::file_size(F, Ec);
        if (!Ec) Total += static_cast<std::int64_t>(Size);
    }
    return Total;
}

}  // namespace

void TFrm_TrevantoMain::ConversionJobNext(const TJobResult& Result) {
    if (!Result.Succeeded()) {
        JobFinished(Result);
        return;
    }
    // Work ended from outside while the conversion wrote its last files: the disc is made, but
    // the copy or the burn that was to follow is not started, and the job is cancelled.
    if (CancelWithoutAsking_ && (Settings_->Burn_AddOriginalFilesToDvd || Settings_->Burn_On_Dvd)) {
        JobFinished(TJobResult::Cancelled());
        return;
    }
    if (Burn_->Engine) Burn_->Engine->SetEnablePolling(true);
    TConvertAction* Convert = Pieces_->Impl->Convert.get();
    TBrowseTree* Copier = Burn_->Copier.get();
    if (Convert)
        Burn_->JobFiles = Convert->JobFiles();
    else
        Burn_->JobFiles.Clear();
    if (Settings_->Burn_AddOriginalFilesToDvd && Convert && Convert->OriginalsIncluded() && Copier &&
        !Copier->Busy()) {
        Copier->Clear();
        Copier->ScanFolder(DvdFolder_ + "VIDEO_TS", false);
        const std::vector<std::string> Files = SourceFiles(Project_);
        const std::int64_t Target = static_cast<std::int64_t>(Settings_->Enc_target_size) * BytesPerMb;
        if (FilesBytes(Files) + static_cast<std::int64_t>(Copier->TotalSize()) < Target) {
            Copier->Clear();
            Copier->AddFileList(Files);
            Copier->OnLog = Log_->FmtReceiver();
            std::error_code Ec;
            Burn_->OriginalsFolderMade =
                !fs::exists(fs::symlink_status(DvdFolder_ + OriginalsFolderName, Ec));
            // The rest follows the copy's end (CopyFinished).
            if (Copier->Start(DvdFolder_ + OriginalsFolderName + "/")) return;
            // A copy that was asked for and cannot happen (a source gone before it) fails the
            // job, as one that fails midway does: the disc would lack the originals.
            const std::string Why = Translate("The copy of the original files could not start");
            Log_->Error(Why);
            Copier->Clear();
            LogBuiltFolderSize();
            JobFinished(TJobResult::Failed(Why));
            return;
        }
        Copier->Clear();
        LogBuiltFolderSize();
    }
    if (Settings_->Burn_On_Dvd) {
        StartBurn(false, GetVolumeName(true));
    } else {
        SetCaption("Orvandel");
        JobFinished(TJobResult::Ok(DvdFolder_));
    }
}

void TFrm_TrevantoMain::CopyStarted() {
    SetCopying(true);
    SetProgressPosition(0);
    StartTimeEstimate();
    if (Burn_->Notify) Burn_->Notify(5, 0);
    if (Params_) Params_->WriteString(CompletionStatusValue, "filecopy");
}

void TFrm_TrevantoMain::CopyProgress(std::uint32_t Position, const TFileEntry* Current) {
    const std::string Name = Current ? fs::path(Current->Name).filename().string() : std::string();
    statusBar()->showMessage(QString::fromStdString(Format(Translate("Please wait, copying \"%s\"..."), {Name})));
    SetProgressPosition(static_cast<int>(Position));
    if (Burn_->Notify) Burn_->Notify(6, static_cast<std::int32_t>(Position));
    const double Percent = BurnPercent(static_cast<std::int32_t>(Position));
    SetCaption(Format("%s - %2.1f%%", {std::string("Orvandel"), Percent}));
    SetTrayHint(Format(Translate("Copying original files, %2.1f%% completed"), {Percent}));
}

void TFrm_TrevantoMain::CopyFinished() {
    SetCaption("Orvandel");
    Etr_.Stop();
    EtrPoll_->stop();
    EtrDisplay_->stop();
    const std::string Text = Translate("File copying completed");
    statusBar()->showMessage(QString::fromStdString(Text));
    SetProgressPosition(65535);
    SetCopying(false);
    SetTrayHint(Text);
    if (Burn_->Notify) Burn_->Notify(7, 1);
    // The copies are the job's, each known by the identity it had when the copier made it.
    if (Burn_->Copier) {
        std::vector<TJobFiles::TFile> Copies;
        for (const TBrowseTree::TMadeFile& F : Burn_->Copier->MadeFiles()) Copies.push_back({F.Name, F.Device, F.Inode});
        Burn_->JobFiles.RecordFolder(OriginalsFolderName, Burn_->OriginalsFolderMade, Copies);
    }
    LogBuiltFolderSize();
    // A copy cancelled by closing the window, or ended from outside, goes no further.
    if (Closing_ || CancelWithoutAsking_) return;
    // Originals that did not reach the folder (a file that could not be read or written, a
    // linked or swapped ORIGINAL folder) make the job fail: the disc would lack them.
    if (Burn_->Copier && Burn_->Copier->LastResult() == TCopyResult::Failed) {
        JobFinished(TJobResult::Failed({}));
        return;
    }
    if (Settings_->Burn_On_Dvd) {
        StartBurn(false, GetVolumeName(true));
    } else {
        JobFinished(TJobResult::Ok(DvdFolder_));
    }
}

void TFrm_TrevantoMain::LogBuiltFolderSize() {
    if (DvdFolder_.empty()) return;
    // A copier of its own measures the folder with all its subfolders.
    TBrowseTree Measure(nullptr);
    Measure.ScanFolder(DvdFolder_, true);
    const TBuiltSizeLine L = BuiltFolderSizeLine(static_cast<std::int64_t>(Measure.TotalSize()),
                                                 Settings_->Enc_target_size, Translator(), DecimalPoint());
    Log_->Add(Log_.get(), L.Severity, L.Text);
}

}  // namespace orv
