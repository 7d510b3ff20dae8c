// Ending the work under way without asking: what a close request of an unattended run, the
// remote "terminate" and the termination signals do. The conversion is aborted and waited for
// (its finish removes the partial files and writes the status), a copy is cancelled, a burn
// aborted; the log is written when the window goes, at the end of the program.
#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <cstdio>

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
    const bool CopyingOrBurning = Copying_ || Burning_ || (Burn_ && Burn_->BurnPending);
    if (!(Converting || CopyingOrBurning) || InCloseQuery_) return false;
    CancelWithoutAsking_ = true;
    Log_->Warning(Why);
    std::fprintf(stderr, "Orvandel: %s\n", Why.c_str());
    // Whatever ends now ends the job as failed (the finish reports it so); the program closes,
    // not the box of a job's end.
    if (CopyingOrBurning) {
        CloseWhileCopyingOrBurning();
        // The burn's own result may not arrive before the program ends.
        if (Params_) Params_->WriteString(CompletionStatusValue, "failed");
    }
    if (Converting) {
        AbortConversionAndWait();
    }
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

}  // namespace orv
