// The busy state (converting, burning, copying), the conversion's events as the window shows
// them, the time-remaining display and the end of a job.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QDockWidget>
#include <QSystemTrayIcon>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "engine/base/U_Format.h"
#include "engine/base/U_PrintableText.h"
#include "engine/base/Various_utils.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/U_MainIcons.h"

namespace orv {

void TFrm_TrevantoMain::SetConverting(bool V) {
    if (Converting_ != V) BusyStateChanged();
    Converting_ = V;
    UpdateBusyState();
}

void TFrm_TrevantoMain::SetBurning(bool V) {
    if (Burning_ != V || (V && Converting_)) BusyStateChanged();
    Burning_ = V;
    if (V) Converting_ = false;
    UpdateBusyState();
}

void TFrm_TrevantoMain::SetCopying(bool V) {
    if (Copying_ != V) BusyStateChanged();
    Copying_ = V;
    UpdateBusyState();
}

void TFrm_TrevantoMain::BusyStateChanged() {
    ++BusySerial_;
    // The work a cancel question asks about ended on its own: the question goes.
    if (CancelQuestionOpen_) Prompts_->CloseQuestion();
}

void TFrm_TrevantoMain::UpdateBusyState() {
    const bool Busy = Copying_ || Converting_ || Burning_;
    const bool Selected = Pieces_->CurrentTitle() >= 0;
    if (Copying_)
        BusyWord_ = Translate("Copying original files");
    else if (Converting_)
        BusyWord_ = Translate(ActPause->isChecked() ? "Paused" : "Converting");
    else if (Burning_)
        BusyWord_ = Translate("Burning");
    else
        BusyWord_.clear();

    ActAdd->setEnabled(!Converting_);
    ActOptions->setEnabled(!Converting_);
    Pieces_->SetConverting(Converting_);
    // The tree's own actions follow its selection; ours stand in only while it has none.
    if (!Pieces_->TreeAction("ActRemoveSegment"))
        for (QAction* A : {ActRemove, ActMoveUp, ActMoveDown}) A->setEnabled(!Converting_ && Selected);
    else if (Converting_)
        for (QAction* A : {ActRemove, ActMoveUp, ActMoveDown}) A->setEnabled(false);

    Pieces_->ProgressBar()->setVisible(Busy);
    LbStatus_->setVisible(Busy);
    BusyPicture_ = Busy;
    ActConvert->setText(QString::fromStdString(Translate(Busy ? "Cancel" : "Convert")));
    ActConvert->setIcon(MainIcon(Busy ? TMainIcon::Cancel : TMainIcon::Convert));
    PriorityMenu->setEnabled(Converting_);
    for (QAction* A : ActPriority) A->setEnabled(Converting_);
    ActPause->setEnabled(Converting_);
    if (!Converting_ && ActPause->isChecked()) {
        const QSignalBlocker B(ActPause);
        ActPause->setChecked(false);
    }
    if (!Busy) SetCaption("Orvandel");
    UpdateBurnActions();
    UpdateProjectActions();
}

void TFrm_TrevantoMain::SetCaption(const std::string& Caption) {
    const bool Paused = Converting_ && ActPause && ActPause->isChecked();
    setWindowTitle(QString::fromStdString(Paused ? Caption + " - " + Translate("Paused") : Caption));
}

int TFrm_TrevantoMain::ProgressPosition() const { return Pieces_->ProgressPosition(); }
void TFrm_TrevantoMain::SetProgressPosition(int Position) { Pieces_->SetProgressPosition(Position); }
QWidget* TFrm_TrevantoMain::ProgressWidget() const { return Pieces_->ProgressBar(); }

// --- Actions ---

void TFrm_TrevantoMain::ConvertExecute() {
    if (Copying_ || Burning_) {
        CancelCopyOrBurn();
        return;
    }
    if (Converting_ || Pieces_->ConversionRunning()) {
        if (!ConfirmCancel()) return;
        {
            const QSignalBlocker B(ActPause);
            ActPause->setChecked(false);
        }
        // The action logs the cancel and clears the status line.
        Pieces_->Abort();
        ActShutdown->setChecked(false);
        ActCloseOnTerminate->setChecked(false);
        return;
    }
    if (!Converter_) return;
    if (Project_.Count() == 0) {
        // An empty project: the add dialog first, whose adding then converts.
        AutoConvertPending_ = true;
        AddFilesDialog();
        return;
    }
    BeginJob();
    Pieces_->StartConversion(StartOptions_.Overwrite, StartOptions_.RequestedPriority, DkpPreview_->isVisible());
    // Lists handed over while preparing wait for the conversion's end, or go on when none started.
    DeliverHandOversLater();
}

void TFrm_TrevantoMain::PauseToggled(bool Paused) {
    if (!Converting_) return;
    Pieces_->SetPaused(Paused);
    // The status line and the title say "Paused" until the conversion goes on.
    UpdateBusyState();
    EtrDisplay();
    SetCaption(ProgressCaption_.empty() ? "Orvandel" : ProgressCaption_);
}

void TFrm_TrevantoMain::SetPriority(int Level) {
    if (!Converting_ || Level < 0 || Level > 6) return;
    Pieces_->SetPriority(static_cast<TThreadPriority>(Level));
}

// --- Conversion events ---

void TFrm_TrevantoMain::StartTimeEstimate() {
    Etr_.Stop();
    Etr_.SetMin(0);
    Etr_.SetMax(65535);
    Etr_.Start();
    EtrPoll_->start(Etr_.PollPeriod);
    EtrDisplay_->start(Etr_.DisplayPeriod);
}


void TFrm_TrevantoMain::ConversionStarted() {
    ProgressCaption_.clear();
    SetProgressPosition(0);
    StartTimeEstimate();
    const int Level = static_cast<int>(Pieces_->Priority());
    if (Level >= 0 && Level < 7) ActPriority[static_cast<size_t>(Level)]->setChecked(true);
    SetConverting(true);
    BurnConversionStarted();
    SetTrayHint(Translate("Building DVD..."));
    if (Params_) Params_->WriteString("Completion_Status", "converting");
    RemoteNotify(RN_CONVERSION_STARTED, 0);
    EtrDisplay();
}

void TFrm_TrevantoMain::ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint) {
    SetProgressPosition(Value);
    ProgressCaption_ =
        !Caption.empty() ? Caption : Format("%s - %2.1f%%", {std::string("Orvandel"), Value * 100.0 / 65536});
    SetCaption(ProgressCaption_);
    if (!TrayHint.empty()) SetTrayHint(TrayHint);
    RemoteNotify(RN_CONVERSION_PROGRESS, Value);
}

void TFrm_TrevantoMain::ConversionStatusText(const std::string& Text) {
    statusBar()->showMessage(QString::fromStdString(Text));
}

void TFrm_TrevantoMain::ConversionTitleset(int N) {
    CurrentTitleset_ = N;
    Pieces_->SetCurrentTitleset(N);
}

void TFrm_TrevantoMain::ConversionFinished(const TJobResult& Result) {
    Etr_.Stop();
    EtrPoll_->stop();
    EtrDisplay_->stop();
    SetConverting(false);
    SetCaption("Orvandel");
    if (Result.Succeeded()) {
        DvdFolder_ = Result.DvdFolder;
        SetProgressPosition(65535);
    }
    // The action showed the failure or the cancel in the status line.
    RemoteConversionEnded(Result.Succeeded());
    UpdateSummary();
}

bool TFrm_TrevantoMain::WriteJobStatus(const std::string& Status) {
    if (!Params_ || Params_->WriteString(CompletionStatusValue, Status)) return true;
    // A store that cannot be read (it is never replaced), or that cannot be written (read-only,
    // full, or it would grow past what can be read again) cannot take it: said, so that no one
    // takes an earlier job's status for this one's.
    const std::string Why = !SettingsUnread_.empty() ? SettingsUnread_ : StoreWriteFailure_;
    const std::string Text = Format(Translate("The job status \"%s\" cannot be written to the settings store%s"),
                                    {Status, Why.empty() ? std::string() : " (" + Why + ")"});
    Log_->Error(Text);
    // An automatic run's caller reads the status: it is told on the standard error (an
    // unattended run's errors reach it through the log).
    if (StartOptions_.AutoConvert && !UnattendedRun()) WriteStderrLine("Orvandel: " + Text);
    return false;
}

void TFrm_TrevantoMain::BeginJob() {
    JobFirstError_.clear();
    JobResult_ = TJobResult::Failed({});
    JobEnded_ = false;
}

void TFrm_TrevantoMain::JobFinished(TJobResult Result) {
    if (Result.Outcome == TJobOutcome::Failed && Result.Reason.empty()) Result.Reason = JobFirstError_;
    JobResult_ = Result;
    JobEnded_ = true;
    // The job's status is written when the whole job (copy and burn included) has ended: "ok"
    // only now, and "failed" for every job that did not end well, also one that never reached
    // a conversion (nothing could be added, the preparing failed), whose status would
    // otherwise still tell an earlier job.
    const bool StatusWritten = WriteJobStatus(Result.Succeeded() ? "ok" : "failed");
    // An automatic run reports its result as the program's exit code.
    // Every job counts: one that failed makes the run fail, also when a handed-over one follows.
    // A job whose status could not be recorded is no success either for a caller that reads it.
    if (StartOptions_.AutoConvert) ExitCode_ = Result.Succeeded() && StatusWritten && ExitCode_ == 0 ? 0 : 1;
    // Work ended without asking (a signal, a remote request): whoever ended it ends the program.
    if (CancelWithoutAsking_) return;
    // Closing the window cancelled the job: the window goes without a further box.
    if (InCloseQuery_ || Closing_) return;
    // Files handed over during an automatic job are converted before the window closes.
    if (TakeHandedOverJob()) return;
    if (ActShutdown->isChecked()) {
        CloseScheduled_ = true;
        PowerOffMachine();
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (ActCloseOnTerminate->isChecked()) {
        CloseScheduled_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    } else {
        const TJobBox Box = JobResultBox(Result, Translator());
        if (!Box.OffersFolder) {
            Prompts_->Message("Orvandel", Box.Text, Box.Icon);
        } else if (Prompts_->MessageWithButton("Orvandel", Box.Text, Box.Icon, Translate(OpenFolderCaption))) {
            OpenWithDesktop(Result.DvdFolder);
        }
    }
}

// --- Time remaining ---

void TFrm_TrevantoMain::EtrDisplay() {
    const std::string Remaining = Etr_.RemainingTimeText();
    if (BusyWord_.empty()) {
        LbStatus_->clear();
        return;
    }
    LbStatus_->setText(QString::fromStdString(
        Remaining.empty() ? BusyWord_ : Format(Translate("%s, %s remaining"), {BusyWord_, Remaining})));
}

// --- Closing ---

bool TFrm_TrevantoMain::ConfirmCancel() {
    std::string Text;
    if (Converting_)
        Text = "Conversion in progress, do you want to cancel it?";
    else if (Burning_)
        Text = "Burning in progress, do you want to cancel it?";
    else if (Copying_)
        Text = "Copying in progress, do you want to cancel it?";
    else
        return true;
    const int Serial = BusySerial_;
    CancelQuestionOpen_ = true;
    const bool Yes = Prompts_->Question("Orvandel", Translate(Text), TPromptIcon::Warning);
    CancelQuestionOpen_ = false;
    // The answer is about the work that ran when it was asked.
    return Yes && Serial == BusySerial_;
}

void TFrm_TrevantoMain::AbortConversionAndWait() {
    InCloseQuery_ = true;
    {
        const QSignalBlocker B(ActPause);
        ActPause->setChecked(false);
    }
    Pieces_->Abort();
    // The finish event comes through the main thread: keep it flowing until it came.
    while (Converting_ || (Converter_ && Converter_->HasWorker())) {
        QThread::msleep(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    InCloseQuery_ = false;
}

bool TFrm_TrevantoMain::FormCloseQuery() {
    if (InCloseQuery_) return false;
    // Work ended without asking (a close request of an unattended run) closes without a question.
    if (!CancelWithoutAsking_ && !ConfirmCancel()) return false;
    // Closed while a conversion is prepared (the preparing steps process events): they stop
    // and remove the folders they made instead of starting a run nobody waits for.
    if (Pieces_->ConversionPreparing()) Pieces_->Abort();
    if (Copying_ || Burning_) CloseWhileCopyingOrBurning();
    if (Converting_ || Pieces_->ConversionRunning()) {
        AbortConversionAndWait();
    }
    return true;
}

void TFrm_TrevantoMain::FormClose() {
    StopRemote();
    SaveLayout();
    Closing_ = true;
}

void TFrm_TrevantoMain::closeEvent(QCloseEvent* Event) {
    if (Closing_) {
        Event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    if (Tray_) Tray_->hide();
    Event->accept();
}

void TFrm_TrevantoMain::OpenLogFile() {
    // The log file is otherwise written at the end of the run: what the log panel holds now goes
    // to it first, so the file opened is this run's (also on the first run, when none exists).
    std::string Why;
    const std::string Path = Log_->SaveToFile(Log_->LogFileName, &Why);
    if (Path.empty()) {
        Log_->Warning(Format(Translate("The log file \"%s\" could not be written: %s"), {Log_->LogFileName, Why}));
        return;
    }
    OpenWithDesktop(Path);
}

}  // namespace orv
