// The one-time start-up of the first activation, the engine's loading and the command line.
#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <thread>

#include "engine/base/U_Format.h"
#include "engine/base/U_PrintableText.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "engine/ffmpeg/U_RealVideo_decoder.h"
#include "engine/ffmpeg/U_wmv3_decoder.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_JobStatus.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"

namespace orv {

bool TFrm_TrevantoMain::Startup() {
    if (StartupDone_) return Converter_ != nullptr;
    StartupDone_ = true;
    StartupLanguage();
    // Remote control and the session lock (F_TrevantoMain_WireRemote.cpp).
    StartRemote();

    // The job status other programs read: the program's value and this instance's own.
    Params_ = std::make_unique<TJobStatusHolder>(Store_, LayoutRegKey, Setup_.InstanceIndex);
    Params_->WriteString("Completion_Status", "idle");

    Log_->LogSystemInfo();
    ActOpenLog->setStatusTip(QString::fromStdString(
        Format(Translate("Log file is located in \"%s\""), {Log_->LogFileName})));

    RestoreLayout();

    if (!LoadEngine()) {
        ExitCode_ = 1;
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    CreateBurningEngine();
    CreateConverter();
    FillMediaFilter(MediaFilter_, Translator());
    FillSubtitleFilter(SubtitleFilter_, Translator());
    Pieces_->EngineReady();
    StartupUpdate();
    Pieces_->ProjectReset();
    UpdateSummary();

    ReadCommandLine();
    StartupControlFile();
    // What loading the settings warned of (a value that fell back to its default, a line not
    // understood) came before the command line: an automatic run's caller learns it here.
    if (StartOptions_.AutoConvert)
        for (const std::string& Warning : SettingsWarnings_) WriteStderrLine("Orvandel: warning: " + Warning);
    if (StartOptions_.AutoConvert && (!SettingsUnread_.empty() || !SettingsRefusal_.empty())) {
        // Nobody would see what the default settings in their place do (another working
        // folder, burning on): an automatic job, with or without "close", is refused rather
        // than run with them, or with a store that cannot be trusted.
        const std::string Why =
            !SettingsUnread_.empty()
                ? Format(Translate("The settings cannot be read (%s): the unattended job is refused rather than run "
                                   "with the default settings"),
                         {SettingsUnread_})
                : Format(Translate("The settings store is damaged (%s): the unattended job is refused rather than "
                                   "run with default values in its place"),
                         {SettingsRefusal_});
        Log_->Error(Why);
        // An unattended run's errors reach the standard error through the log.
        // The reason quotes the store (a stored folder, a line of it): printable on the terminal.
        if (!UnattendedRun()) WriteStderrLine("Orvandel: " + Why);
        AutoConvertPending_ = false;
        JobFinished(TJobResult::Failed(Why));
    } else if (!StartOptions_.Files.empty())
        AddFiles(StartOptions_.Files);
    else if (StartOptions_.AutoConvert)
        AddFilesDialog();

    // The titles area keeps its least size from now on, against the window and the panels.
    TwSegments_->setMinimumSize(TitlesMinWidth, TitlesMinHeight);
    return true;
}

bool TFrm_TrevantoMain::LoadEngine() {
    std::string Msg;
    bool Loaded = false;
    // Libraries this window finds loaded (another user in the process) stay loaded after it.
    const bool AlreadyLoaded = AvLibrariesLoaded();
    try {
        Loaded = Setup_.LoadLibraries ? Setup_.LoadLibraries(Msg) : LoadAvLibraries(Msg);
    } catch (const std::exception& E) {
        Log_->Error("Exception when loading Engine");
        Log_->LogException(E);
        Msg = E.what();
        Loaded = false;
        Prompts_->Message("Orvandel", Format(Translate("Critical: Engine failed to load (%s)- cannot continue"), {Msg}),
                          TPromptIcon::Critical);
        return false;
    }
    if (!Loaded) {
        Log_->ErrorFmt("CODEC DLL failed to load - %s", {Msg});
        // The box names the library that failed, with the same text as the log line.
        Prompts_->Message("Orvandel", Format(Translate("Critical: Engine failed to load (%s)- cannot continue"), {Msg}),
                          TPromptIcon::Critical);
        return false;
    }
    LibrariesLoaded_ = !Setup_.LoadLibraries && !AlreadyLoaded;
    // The added decoders, then the title-set reader with its DTS parser.
    RegisterWMDecoders();
    RegisterRealVideoDecoders();
    RegisterIfoDemux();
    return true;
}

void TFrm_TrevantoMain::CreateConverter() {
    Converter_ = std::make_unique<AvConverter>();
    Converter_->OnLog = Log_->FmtReceiver();
    Converter_->OnTranslate = [this](TObject*, std::string& Text) { Text = Translate(Text); };
    // One decoder and encoder thread per processor: the pictures stay those of one thread.
    const int Threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Converter_->DecoderThreads = Threads;
    Converter_->SetEncoderThreads(Threads);
    Converter_->SetSeparateEncoding(Threads > 1);
    // Start and finish run on the main thread: a blocking queued call from the worker.
    Converter_->SetMainThreadExecutor([this](const std::function<void()>& Call) {
        if (QThread::currentThread() == thread())
            Call();
        else
            QMetaObject::invokeMethod(this, [&Call] { Call(); }, Qt::BlockingQueuedConnection);
    });
}

void TFrm_TrevantoMain::ReadCommandLine() {
    StartOptions_ = ReadStartOptions(*CmdLine_);
    if (StartOptions_.Shutdown) ActShutdown->setChecked(true);
    if (StartOptions_.Close) ActCloseOnTerminate->setChecked(true);
    AutoConvertPending_ = StartOptions_.AutoConvert;
    // An automatic conversion that closes the window at its end runs without boxes.
    if (StartOptions_.AutoConvert && (StartOptions_.Close || StartOptions_.Shutdown)) QtPrompts_->SetUnattended(true);
    // Each path that is not added is named with its reason, in the log and in one message.
    if (!StartOptions_.Refused.empty()) {
        std::string Text = Translate("These arguments of the command line are not added:");
        for (const std::string& R : StartOptions_.Refused) {
            Log_->WarningFmt(Translate("Command line: %s"), {R});
            Text += "\n" + R;
        }
        Prompts_->Message("Orvandel", Text, TPromptIcon::Warning);
    }
}

void TFrm_TrevantoMain::AddFiles(const std::vector<std::string>& Paths, int DropTitle) {
    if (Converting_) return;
    Pieces_->Add(Paths, DropTitle);
}

void TFrm_TrevantoMain::AddFilesDialog() {
    if (Converting_) return;
    // The documents folder, or where the dialog was last when the settings say so.
    const std::vector<std::string> Chosen = Prompts_->OpenFiles(
        Translate("Select a multimedia file"), BuildMediaFilter(MediaFilter_), DialogFolders_->AddFolder(*Settings_));
    if (!Chosen.empty()) DialogFolders_->AddChosen(Chosen.front());
    if (Chosen.empty()) {
        // Cancelling the dialog clears the automatic conversion.
        const bool WasAuto = AutoConvertPending_;
        AutoConvertPending_ = false;
        // An unattended run shows no dialog: it had nothing to convert.
        if (WasAuto && UnattendedRun()) Log_->Error(Translate("Nothing to convert: no file was given"));
        if (WasAuto) EndUnattendedRun();
        return;
    }
    AddFiles(Chosen);
}

void TFrm_TrevantoMain::BatchFinished() {
    if (!AutoConvertPending_ || Converting_) return;
    AutoConvertPending_ = false;
    if (Project_.Count() > 0)
        ConvertExecute();
    else
        Log_->Error(Translate("Nothing to convert: no title could be added"));
    EndUnattendedRun();
}

void TFrm_TrevantoMain::EndUnattendedRun() {
    // A run that was to convert and close by itself, but whose conversion never started
    // (nothing could be added, or the preparation failed), ends as a failed job.
    if (StartOptions_.AutoConvert && !Converting_ && !Pieces_->ConversionRunning() &&
        (ActCloseOnTerminate->isChecked() || ActShutdown->isChecked())) {
        JobFinished(TJobResult::Failed({}));
    }
}

}  // namespace orv
