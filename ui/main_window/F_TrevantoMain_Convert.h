// The convert action of the main window and the conversion driver's events: checks the
// free space, prepares the output folder, hands the settings, the menu and one title set
// per title to the driver and starts its worker; then turns the driver's events into
// calls of a listener on the main thread, logs the run and writes the job status.
// No widgets: the window supplies the prompts, the listener and the way to post a call
// to the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "components/C_ParamHolder.h"
#include "engine/base/U_DateTime.h"
#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Object.h"
#include "engine/project/U_VTHelper.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/files/U_MadeFolders.h"
#include "ui/main_window/F_TrevantoMain_Convert_Rules.h"
#include "ui/main_window/F_TrevantoMain_JobFiles.h"
#include "ui/main_window/F_TrevantoMain_JobResult.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv {

// The folder beside VIDEO_TS and AUDIO_TS that the source files are copied into.
inline constexpr const char* OriginalsFolderName = "ORIGINAL";

// The questions and boxes of the convert action (tests answer them).
class TConvertPrompts {
public:
    virtual ~TConvertPrompts() = default;
    virtual bool AskOverwrite(const std::string& Text) = 0;  // "The folder "%s" does already exist." ...
    virtual void ErrorBox(const std::string& Text) = 0;
    virtual void WarningBox(const std::string& Text) = 0;
    virtual void ProcessEvents() {}
};

// What the window shows; every call arrives on the main thread.
class TConvertListener {
public:
    virtual ~TConvertListener() = default;
    virtual void ConversionStarted() = 0;
    virtual void ConversionProgress(int Value /*0..65535*/, const std::string& Caption, const std::string& TrayHint) = 0;
    virtual void StatusText(const std::string& Text) = 0;
    virtual void TitlesetChanged(int N) = 0;
    // Ok with the DVD folder, Cancelled after the user's abort, else Failed (no reason: the
    // window knows the first error); then the job ends.
    virtual void ConversionFinished(const TJobResult& Result) = 0;
};

// The registry values the action writes.
inline constexpr const char* CompletionStatusValue = "Completion_Status";
inline constexpr const char* DvdFolderValue = "Dvd_Folder";

class TConvertAction : public TObject {
public:
    using TPost = std::function<void(std::function<void()>)>;  // runs a call later on the main thread

    TConvertAction(AvConverter& Driver, TVideo_segments_collection& Project, TMenuStorage& Menu,
                   TTrevantoSettings& Settings, TParamHolder& Store, TConvertPrompts& Prompts,
                   TConvertListener& Listener, TLogFmtEvent Log, TTranslate Translate, TPost Post);
    // Aborts a running conversion; its later events reach nobody.
    ~TConvertAction() override;
    TConvertAction(const TConvertAction&) = delete;
    TConvertAction& operator=(const TConvertAction&) = delete;

    // The preparing steps; true when the worker was started. Wires the driver's events itself
    // (OnStart/OnFinish through the driver's main-thread executor, which the window sets;
    // progress and status posted through Post).
    bool Start(bool Overwrite, int RequestedPriority, bool PreviewVisible);
    void SetPaused(bool Paused);
    bool Paused() const { return Driver_.Paused.load(); }
    // Asks the driver to stop (logged once per run); its finish event follows and ends the
    // run as cancelled. During the preparing steps (a signal handled while they process
    // events) the preparing stops instead: no worker starts and the folders made go.
    void Abort();
    // From the start of the worker until the driver's finish event.
    bool Converting() const;
    // The preparing steps run (the window may process events meanwhile).
    bool Preparing() const { return Preparing_; }
    // Either of the two: the output folder may hold files of this run that are not a disc.
    bool Busy() const { return Preparing_ || Converting(); }
    // The priority chosen from the priority menu while converting.
    void SetPriority(TThreadPriority P);
    // The priority of the current or last run (the window checks its priority action).
    TThreadPriority Priority() const { return Priority_; }

    // Logs the size of the built DVD folder against the target.
    void LogBuiltFolderSize();

    // The folder that holds VIDEO_TS and AUDIO_TS, with a trailing '/'.
    const std::string& DvdFolder() const { return DvdFolder_; }
    const std::string& OutputName() const { return OutputName_; }
    // The title set the driver announced last (0: the menus).
    int CurrentTitleset() const { return CurrentTitleset_.load(); }
    // The success or failure line of the last finish (the window's tray hint).
    const std::string& FinishText() const { return FinishText_; }
    // Whether the last run carried the originals (then the copy step follows a success).
    bool OriginalsIncluded() const { return OriginalsIncluded_; }
    // What the last successful run wrote in the DVD folder (the disc's files, the folders it
    // made), recorded when it finished.
    const TJobFiles& JobFiles() const { return JobFiles_; }

    // The elapsed time of the run for the finish lines (the window hands its estimator's);
    // without it the action measures the time since the start event itself.
    std::function<TDateTime()> ElapsedTime;
    // The language's decimal separator, for the sizes the action writes; "." when not set.
    std::function<std::string()> DecimalPoint;
    // The user's home folder, which is never erased (the environment's HOME unless set).
    std::string HomeFolder;
    // Files the job was made from that the project does not name (the lists of files of the
    // command line); like the project's own files they keep an earlier disc's folder from
    // being erased.
    std::function<std::vector<std::string>()> GivenFiles;

private:
    // What the driver's events and the posted calls reach: nobody once the action is gone.
    struct TLink {
        std::recursive_mutex M;
        TConvertAction* Owner = nullptr;
    };

    template <class... A>
    void LogFmt(TSeverity Severity, const std::string& Fmt, const A&... Args) {
        if (Log_) Log_(this, Severity, Tr(Translate_, Fmt), TFmtArgs{TFmtArg(Args)...});
    }
    void LogText(TSeverity Severity, const std::string& Text);
    void LogLine(const std::string& English) { LogText(EVT_INFO, Tr(Translate_, English)); }
    void LogCheck(const std::string& Caption, bool Checked);
    std::string T(const std::string& English) const { return Tr(Translate_, English); }
    // A byte size with the language's unit words and decimal separator.
    std::string SizeText(std::int64_t Bytes) const;

    void Wire();
    bool Prepare(bool Overwrite, int RequestedPriority, bool PreviewVisible);
    void ResetDriver();
    bool EnoughFreeSpace();
    void LogBurnSettings();
    void PrepareMenu();
    void PrepareEncoding();
    // The output folder of the first title; false when the user keeps an existing one or the
    // folder cannot be made.
    bool PrepareOutputFolder(const TVideoSegmentstorage& Title, bool Overwrite);
    bool PrepareTitle(TVideoSegmentstorage& Title);
    // Every file the job reads or was made from: the project file, the given files, the
    // titles' files, their subtitle files with the files each reader takes beside them, and
    // the menu background.
    std::vector<std::string> SourceFiles() const;
    // The first of SourceFiles that is on disk inside Folder; empty when none is.
    std::string SourceFileIn(const std::string& Folder) const;
    void PrepareTarget();
    // A cancel came while the preparing steps processed events: they stop, leaving nothing.
    bool PrepareCancelled();
    // Removes the folders of a failed run when they hold nothing.
    void RemoveEmptyOutput();

    // A call for the main thread and the way to post it.
    struct TPosting {
        TPost Post;
        std::function<void()> Call;
        void Send();
    };

    // Event handlers: started and finished on the main thread (the driver's executor);
    // title set, progress and status on the worker, which hand back what to post.
    void HandleStarted();
    TPosting HandleTitleset(int N);
    TPosting HandleProgress(std::int64_t Done, std::int64_t Total);
    TPosting HandleStatus(const std::string& Text);
    void HandleFinished(bool Success);
    // Call, made to run on the main thread for this run only.
    TPosting PostForRun(std::function<void()> Call);

    AvConverter& Driver_;
    TVideo_segments_collection& Project_;
    TMenuStorage& Menu_;
    TTrevantoSettings& Settings_;
    TParamHolder& Store_;
    TConvertPrompts& Prompts_;
    TConvertListener& Listener_;
    TLogFmtEvent Log_;
    TTranslate Translate_;
    TPost Post_;
    std::shared_ptr<TLink> Link_;

    std::atomic<bool> Active_{false};  // from the worker's start until the finish event
    std::atomic<bool> InFinish_{false};  // the finish handler runs
    std::atomic<bool> CancelRequested_{false};  // the user cancelled this run
    bool Preparing_ = false;
    bool PrepareCancel_ = false;  // Abort during the preparing steps
    std::atomic<std::uint32_t> Run_{0};
    std::atomic<int> CurrentTitleset_{0};
    TThreadPriority Priority_ = TThreadPriority::Normal;
    std::string DvdFolder_;
    TMadeFolders Made_;  // the output folders this run made
    // Which of the DVD folder, its VIDEO_TS and its AUDIO_TS this run made.
    bool MadeDvdFolder_ = false, MadeVideoTs_ = false, MadeAudioTs_ = false;
    TJobFiles JobFiles_;
    std::string OutputName_;
    std::string FinishText_;
    bool OriginalsIncluded_ = false;
    std::chrono::steady_clock::time_point StartedAt_{};
};

}  // namespace orv
