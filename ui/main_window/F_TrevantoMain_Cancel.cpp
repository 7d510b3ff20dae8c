// Ending the work under way without asking: what a close request of an unattended run, the
// remote "terminate" and the termination signals do. The conversion is aborted and waited for
// (its finish removes the partial files and writes the status), a copy is cancelled, a burn
// aborted; the log is written when the window goes, at the end of the program. Work that ended
// complete before the cancel could reach it (a disc written before the abort was seen) is not
// called cancelled: the exit code, the status and the standard error tell the same end.
#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "components/C_BrowseTree.h"
#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"

namespace orv {

bool TFrm_TrevantoMain::UnattendedRun() const { return QtPrompts_ && QtPrompts_->Unattended(); }

bool TFrm_TrevantoMain::CancelWithoutAsking(const std::string& Why) {
    // Preparing counts: the output folder is made then, and the preparing steps process
    // events (where a signal is handled); cancelled, they stop and remove it.
    const bool Converting =
        Converting_ || (Pieces_ && (Pieces_->ConversionRunning() || Pieces_->ConversionPreparing()));
    // The copy counts from its start (its started event comes later), the burn from its media
    // check (which waits for the medium with events going on).
    const bool CopyingOrBurning =
        Copying_ || Burning_ ||
        (Burn_ && (Burn_->BurnPending || Burn_->CheckingMedia || (Burn_->Copier && Burn_->Copier->Busy())));
    // An automatic job that is still to come (its files being added, a handed-over list
    // waiting) is work under way too: it will not run.
    const bool JobWaiting = StartOptions_.AutoConvert && Pieces_ &&
                            (AutoConvertPending_ || HandOverJob_ || Pieces_->AddBusy());
    if (!(Converting || CopyingOrBurning || JobWaiting) || InCloseQuery_) return false;
    CancelWithoutAsking_ = true;
    AutoConvertPending_ = false;
    HandOverJob_ = false;
    // Whatever ends now ends the job as failed (the finish reports it so); the program closes,
    // not the box of a job's end.
    if (CopyingOrBurning) {
        CloseWhileCopyingOrBurning();
        // The burn's own result may not arrive before the program ends.
        WriteJobStatus("failed");
    }
    if (Converting) {
        AbortConversionAndWait();
        // The abort came after the conversion had written its disc, and nothing of the job was
        // left to do: the job ended complete, nothing was cancelled.
        if (!CopyingOrBurning && JobEnded_ && JobResult_.Succeeded()) return false;
    } else if (!CopyingOrBurning) {
        WriteJobStatus("failed");
    }
    Log_->Warning(Why);
    // An unattended run's warnings reach the standard error through the log already.
    if (!UnattendedRun()) std::fprintf(stderr, "Orvandel: %s\n", Why.c_str());
    if (StartOptions_.AutoConvert) ExitCode_ = 1;
    return true;
}

void TFrm_TrevantoMain::CancelAndClose(const std::string& Why) {
    CancelWithoutAsking(Why);
    close();
}

void TFrm_TrevantoMain::CancelAndExit(const std::string& Why, int Code) {
    const bool Cancelled = CancelWithoutAsking(Why);
    // A cancelled run is no success, whatever the caller's code.
    QCoreApplication::exit(Code == 0 && Cancelled ? 1 : Code);
}

std::string TFrm_TrevantoMain::SignalAfterWorkText(int Signal) const {
    const std::string Came = Format("Signal %d (%s) came ", {Signal, std::string(::strsignal(Signal))});
    if (JobEnded_)
        return Came + Format("after the job had ended (%s): nothing was cancelled",
                             {std::string(JobResult_.Succeeded() ? "ok" : "failed")});
    return Came + "as the program was ending: nothing was cancelled";
}

void TFrm_TrevantoMain::SaySignalAfterWork(int Signal) {
    const std::string Text = SignalAfterWorkText(Signal);
    Log_->Warning(Text);
    // An unattended run's warnings reach the standard error through the log already.
    if (!UnattendedRun()) std::fprintf(stderr, "Orvandel: %s\n", Text.c_str());
}

int TFrm_TrevantoMain::EndBySignal(int Signal) {
    const std::string Ended = Format("Ended by signal %d (%s)", {Signal, std::string(::strsignal(Signal))});
    if (CancelWithoutAsking(Ended + ": the work under way is cancelled")) return 128 + Signal;
    // Nothing was cancelled. An automatic run's exit code tells its job: one that had ended
    // (also while the signal waited for the conversion's end) keeps its code and its status.
    std::string Text;
    int Code = 128 + Signal;
    if (JobEnded_) {
        const std::string After = Format("after the job had ended (%s): nothing was cancelled",
                                         {std::string(JobResult_.Succeeded() ? "ok" : "failed")});
        if (StartOptions_.AutoConvert) {
            Text = Format("Signal %d (%s) came ", {Signal, std::string(::strsignal(Signal))}) + After;
            Code = ExitCode_;
        } else {
            Text = Ended + " " + After;
        }
    } else {
        Text = Ended + ": no work was under way";
    }
    Log_->Warning(Text);
    // An unattended run's warnings reach the standard error through the log already.
    if (!UnattendedRun()) std::fprintf(stderr, "Orvandel: %s\n", Text.c_str());
    return Code;
}

}  // namespace orv
