// The convert action: the preparing steps up to the start of the driver's worker, and the
// controls of a running conversion (pause, abort, priority).
#include "ui/main_window/F_TrevantoMain_Convert.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "components/U_SizeText.h"
#include "engine/base/U_Format.h"
#include "engine/files/U_OutputFolder.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_Menu_50.h"
#include "engine/ffmpeg/U_AvUtils_50.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "ui/main_window/F_TrevantoMain_Convert_DefaultSubtitle.h"
#include "ui/main_window/F_TrevantoMain_Convert_Streams.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// Another run holds the folder (its lock file is locked).
bool FolderInUse(const std::string& Folder) {
    const std::string Lock = UniIncludeTrailingBackslash(Folder) + OutputFolderLockName;
    const int Fd = ::open(Lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) return false;
    const bool Busy = ::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(Fd);
    return Busy;
}

std::string FirstFileOf(const TVideoSegmentstorage& Title) {
    const TAvFileSet& Set = Title.FileSet();
    if (Set.Count() == 0 || Set.GetItem(0).Cluster().Count() == 0) return {};
    return Set.GetItem(0).Cluster().GetItem(0).FileName;
}

}  // namespace

TConvertAction::TConvertAction(AvConverter& Driver, TVideo_segments_collection& Project, TMenuStorage& Menu,
                               TTrevantoSettings& Settings, TParamHolder& Store, TConvertPrompts& Prompts,
                               TConvertListener& Listener, TLogFmtEvent Log, TTranslate Translate, TPost Post)
    : Driver_(Driver),
      Project_(Project),
      Menu_(Menu),
      Settings_(Settings),
      Store_(Store),
      Prompts_(Prompts),
      Listener_(Listener),
      Log_(std::move(Log)),
      Translate_(std::move(Translate)),
      Post_(std::move(Post)),
      Link_(std::make_shared<TLink>()) {
    Link_->Owner = this;
    if (const char* Home = std::getenv("HOME")) HomeFolder = Home;
    Wire();
}

TConvertAction::~TConvertAction() {
    {
        std::lock_guard<std::recursive_mutex> G(Link_->M);
        Link_->Owner = nullptr;
    }
    if (Active_.load()) Driver_.Abort();
}

void TConvertAction::LogText(TSeverity Severity, const std::string& Text) {
    if (Log_) Log_(this, Severity, "%s", TFmtArgs{TFmtArg(Text)});
}

void TConvertAction::LogCheck(const std::string& Caption, bool Checked) {
    LogText(EVT_INFO, (Checked ? "[X] " : "[ ] ") + T(Caption));
}

void TConvertAction::ResetDriver() {
    // The threads the program chose for the machine outlast the driver's reset.
    const int Threads = Driver_.Options().Threads;
    const bool SeparateEncoding = Driver_.Options().SeparateEncoding;
    Driver_.Reset();
    Driver_.SetEncoderThreads(Threads);
    Driver_.SetSeparateEncoding(SeparateEncoding);
    // The inputs the driver opened are gone with its title sets.
    for (int t = 0; t < Project_.Count(); ++t) {
        TAvFileSet& Set = Project_[t].FileSet();
        for (int c = 0; c < Set.Count(); ++c) Set[c].Input = nullptr;
    }
}

bool TConvertAction::Converting() const { return Active_.load(); }

void TConvertAction::SetPaused(bool Paused) {
    if (!Converting()) return;
    Driver_.SetPaused(Paused);
}

void TConvertAction::Abort() {
    if (Preparing_ && !Active_.load()) {
        if (PrepareCancel_) return;
        PrepareCancel_ = true;
        LogLine("User cancellation requested");
        return;
    }
    if (!Converting() || CancelRequested_) return;
    CancelRequested_ = true;
    Driver_.SetPaused(false);
    Driver_.Abort();
    Listener_.StatusText(std::string());
    LogLine("User cancellation requested");
}

void TConvertAction::SetPriority(TThreadPriority P) {
    Priority_ = P;
    Driver_.SetPriority(P);
}

// ---- preparing ----

bool TConvertAction::Start(bool Overwrite, int RequestedPriority, bool PreviewVisible) {
    // The window processes events while a title is prepared: a second start meanwhile is refused.
    if (Preparing_ || Active_.load() || Driver_.Running.load()) return false;
    Preparing_ = true;
    PrepareCancel_ = false;
    const bool Started = Prepare(Overwrite, RequestedPriority, PreviewVisible);
    Preparing_ = false;
    return Started;
}

bool TConvertAction::Prepare(bool Overwrite, int RequestedPriority, bool PreviewVisible) {
    if (Driver_.HasWorker()) {
        // The last run's worker is ending; it cannot be waited for from inside its own finish.
        if (InFinish_) return false;
        Driver_.WaitForWorker();
    }
    if (Project_.Count() == 0) return false;

    ResetDriver();
    if (!EnoughFreeSpace()) return false;

    CurrentTitleset_ = 0;
    Driver_.SetVideoStandard(Settings_.TvFmt_Video_Standard);
    Driver_.SetTVScreen(Settings_.TvFmt_TV_Screen);
    LogBurnSettings();
    PrepareMenu();
    PrepareEncoding();

    for (int t = 0; t < Project_.Count(); ++t) {
        TVideoSegmentstorage& Title = Project_[t];
        if (t == 0 && !PrepareOutputFolder(Title, Overwrite)) {
            ResetDriver();
            return false;
        }
        if (!PrepareTitle(Title)) {
            ResetDriver();
            RemoveEmptyOutput();
            return false;
        }
        if (PrepareCancelled()) return false;
    }

    PrepareTarget();
    // The originals go into the disc folder's ORIGINAL after the run: a link there is refused
    // now, like a linked VIDEO_TS, before anything is written.
    const std::string Linked =
        OriginalsIncluded_ ? LinkedOutputFolder(DvdFolder_, {OriginalsFolderName}) : std::string();
    if (!Linked.empty()) {
        const std::string Why = LinkedOutputFolderError(Linked);
        LogText(EVT_ERROR, Why);
        Prompts_.ErrorBox(Why);
        ResetDriver();
        RemoveEmptyOutput();
        return false;
    }
    Driver_.PreviewEnabled = PreviewVisible;
    Priority_ = ConversionPriority(RequestedPriority, Settings_.Enc_Conversion_priority);
    Driver_.SetPriority(Priority_);

    ++Run_;
    FinishText_.clear();
    CancelRequested_ = false;
    StartedAt_ = std::chrono::steady_clock::now();
    Active_ = true;
    try {
        Driver_.StartThread();
    } catch (const std::exception& E) {
        Active_ = false;
        LogText(EVT_ERROR, E.what());
        ResetDriver();
        RemoveEmptyOutput();
        return false;
    }
    return true;
}

bool TConvertAction::PrepareCancelled() {
    if (!PrepareCancel_) return false;
    ResetDriver();
    RemoveEmptyOutput();
    // The job the program was started for ended; other programs read it as failed.
    Store_.WriteString(CompletionStatusValue, "failed");
    Listener_.StatusText(T("Conversion cancelled"));
    LogLine("Conversion cancelled");
    return true;
}

std::string TConvertAction::SizeText(std::int64_t Bytes) const {
    return ByteSizeText(Bytes, Translate_, DecimalPoint ? DecimalPoint() : std::string("."));
}

bool TConvertAction::EnoughFreeSpace() {
    const std::int64_t Needed = static_cast<std::int64_t>(Settings_.Enc_target_size) * BytesPerMb;
    const std::int64_t Free = DiskFreeSpace(Settings_.Gen_Workingfolder);
    // A space that cannot be told is no reason to refuse; writing reports a full disk.
    if (Free < 0 || Free >= Needed) return true;
    Prompts_.ErrorBox(Format(T("There is not enough free space left on your drive %s"), {Settings_.Gen_Workingfolder}) +
                      "\r\n" + Format(T("Make sure this drive has at least %s Free."), {SizeText(Needed)}));
    return false;
}

void TConvertAction::LogBurnSettings() {
    LogLine("--------------Default burn settings begin--------------");
    LogCheck("Burn result to DVD", Settings_.Burn_On_Dvd);
    LogCheck("Include originals", Settings_.Burn_AddOriginalFilesToDvd);
    LogCheck("Prefer SAO for DVD-R", Settings_.Burn_Prefer_SAO_Mode);
    LogCheck("Don't eject after burn complete", Settings_.Burn_Dont_Eject_At_Completion);
    LogCheck("Delete files after burn complete", Settings_.Burn_delete_files);
    if (Settings_.Burn_Writer > 64)
        LogFmt(EVT_INFO, "Default speed selected: %s", Settings_.Burn_Speed);
    else
        LogLine("No default writer set");
    LogLine("--------------Default burn settings end--------------");
}

void TConvertAction::PrepareMenu() {
    LogLine("--------------Menu settings begin--------------");
    TIfoParametersContext& P = Driver_.IfoParameters;
    const TIfoParametersContext Defaults;
    P.AutoPlay = Defaults.AutoPlay;
    P.Loop = Defaults.Loop;
    P.Sequential = Defaults.Sequential;
    P.MenuPresent = Menu_.present();
    LogCheck("Menu", Menu_.present());
    if (Menu_.present()) {
        LogCheck("Auto start playback", Menu_.auto_play);
        LogCheck("Loop playback", Menu_.loop_playback);
        LogCheck("Sequential playback", Menu_.sequential_play);
        TDVD_Menu_collection& M = *Driver_.Menus;
        M.Title = Menu_.title;
        M.Background = Menu_.background;
        P.AutoPlay = Menu_.auto_play;
        P.Loop = Menu_.loop_playback;
        P.Sequential = Menu_.sequential_play;
        M.SetEntriesPerPage(Menu_.entries_per_pages());
        M.SetTitleFont(Menu_.Title_Font());
        M.SetItemsFont(Menu_.Items_Font());
    }
    LogLine("--------------Menu settings end--------------");
}

void TConvertAction::PrepareEncoding() {
    LogLine("--------------Encoding begin--------------");
    Driver_.SetVideoQMin(Settings_.Enc_video_qmin);
    Driver_.SetEngineLogging(Settings_.enc_Log_Engine_Messages);
    LogFmt(EVT_INFO, "Encoder quality: %d%%", 100 / std::max(1, Driver_.Options().QMin));
    LogCheck("Engine Log", Settings_.enc_Log_Engine_Messages);
    LogCheck("Don't fix audio gaps", Settings_.Aud_no_fix_gaps);
}

bool TConvertAction::PrepareOutputFolder(const TVideoSegmentstorage& Title, bool Overwrite) {
    OutputName_ = ConvertOutputName(FirstFileOf(Title));
    const std::string Base = UniIncludeTrailingBackslash(Settings_.Gen_Workingfolder) + OutputName_;
    Driver_.OutputFiles.SetPath(Base + "/VIDEO_TS/");
    DvdFolder_ = Base + "/";

    // A disc folder that is a link would have the disc written, and an earlier one erased,
    // wherever it points: refused like a linked output file.
    const std::string Linked = LinkedOutputFolder(Base);
    if (!Linked.empty()) {
        const std::string Why = LinkedOutputFolderError(Linked);
        LogText(EVT_ERROR, Why);
        Prompts_.ErrorBox(Why);
        return false;
    }

    std::error_code Ec;
    Made_.Keep();
    JobFiles_.Clear();
    MadeDvdFolder_ = MadeVideoTs_ = MadeAudioTs_ = false;
    // A disc folder that was there before the run stays, also when the run fails.
    const bool DiscFolderExisted = fs::exists(fs::symlink_status(Base, Ec));
    const fs::path VideoTs = fs::path(DvdFolder_) / "VIDEO_TS";
    const bool Filled = fs::is_directory(VideoTs, Ec) && !fs::is_empty(VideoTs, Ec);
    if (Filled) {
        if (!Overwrite) {
            const std::string Text = Format(T("The folder \"%s\" does already exist."), {DvdFolder_}) + "\r\n" +
                                     T("All the content will be erased.") + "\r\n" +
                                     T("Are you sure you want to continue?");
            if (!Prompts_.AskOverwrite(Text)) return false;
        }
        // Whatever is not erased, the driver still removes an earlier disc's files from VIDEO_TS.
        const std::string Input = SourceFileIn(DvdFolder_);
        if (!SafeToEraseFolder(DvdFolder_, Settings_.Gen_Workingfolder, HomeFolder)) {
            LogFmt(EVT_WARNING, "The folder %s is not erased: it holds the working or the home folder", DvdFolder_);
        } else if (!Input.empty()) {
            LogFmt(EVT_WARNING, "The folder %s is not erased: it holds %s, a file of this project", DvdFolder_, Input);
        } else if (FolderInUse(VideoTs.string())) {
            LogFmt(EVT_WARNING, "The folder %s is not erased: another conversion writes into it", DvdFolder_);
        } else {
            fs::remove_all(DvdFolder_, Ec);
            if (Ec)
                LogFmt(EVT_WARNING, "The folder %s could not be erased: %s", DvdFolder_, Ec.message());
            else
                LogFmt(EVT_INFO, "The folder %s was erased with everything in it", DvdFolder_);
        }
    }
    // The working folder (a setting) and a disc folder erased on request are made again and
    // kept; the folders made below are removed again by a run that makes no disc.
    std::error_code Ignored;
    fs::create_directories(Settings_.Gen_Workingfolder, Ignored);
    if (DiscFolderExisted) fs::create_directory(Base, Ignored);
    for (const char* Sub : {"AUDIO_TS", "VIDEO_TS"}) {
        if (Made_.Make(DvdFolder_ + Sub, Ec)) continue;
        // Nothing can be written there (a read-only working folder): say why once and stop
        // before the driver would fail on the same folder.
        const std::string Why = Format(T("The folder %s could not be created: %s"), {DvdFolder_ + Sub, Ec.message()});
        LogText(EVT_ERROR, Why);
        Prompts_.ErrorBox(Why);
        RemoveEmptyOutput();
        return false;
    }
    // What the run made is known now, not guessed from names later.
    for (const std::string& Made : Made_.Made()) {
        if (Made == Base) MadeDvdFolder_ = true;
        if (Made == DvdFolder_ + "VIDEO_TS") MadeVideoTs_ = true;
        if (Made == DvdFolder_ + "AUDIO_TS") MadeAudioTs_ = true;
    }
    Store_.WriteString(DvdFolderValue, DvdFolder_);
    return true;
}

std::vector<std::string> TConvertAction::SourceFiles() const {
    std::vector<std::string> Files;
    if (!Project_.ProjectFile().empty()) Files.push_back(Project_.ProjectFile());
    if (GivenFiles)
        for (std::string& Given : GivenFiles()) Files.push_back(std::move(Given));
    for (int t = 0; t < Project_.Count(); ++t) {
        const TVideoSegmentstorage& Title = Project_[t];
        for (int c = 0; c < Title.FileSet().Count(); ++c) {
            const TFileCluster& Cluster = Title.FileSet()[c].Cluster();
            for (int i = 0; i < Cluster.Count(); ++i) Files.push_back(Cluster.GetItem(i).FileName);
        }
        for (int f = 0; f < Title.External_Subts().Count(); ++f) {
            const TExternal_Subt& Sub = Title.External_Subts()[f];
            Files.push_back(Sub.filename);
            // A reader may take files beside the one named (the SUB of an IDX).
            if (std::unique_ptr<TAbstractSubtitleFile> Reader = CreateSubtitleFileReader(Sub.Format)) {
                Reader->SetFiles(Sub.filename);
                for (const std::string& Name : Reader->FileNames()) Files.push_back(Name);
            }
        }
    }
    // The background is the project's also while its menu is off: the project file names it.
    if (!Menu_.background.empty()) Files.push_back(Menu_.background);
    return Files;
}

std::string TConvertAction::SourceFileIn(const std::string& Folder) const {
    for (const std::string& Name : SourceFiles()) {
        // A name with nothing behind it loses nothing to the erase.
        std::error_code Ec;
        if (!fs::exists(fs::symlink_status(Name, Ec))) continue;
        if (PathInsideFolder(Name, Folder)) return Name;
    }
    return {};
}

bool TConvertAction::PrepareTitle(TVideoSegmentstorage& Title) {
    Tav_titleset* Ts = Driver_.AddTitleset(Title.friendly_name);
    const std::string FirstFile = FirstFileOf(Title);
    Listener_.StatusText(Format(T("Preparing \"%s\" for conversion ... "), {UniExtractFileName(FirstFile)}));
    Prompts_.ProcessEvents();

    // Only the first cluster of a title is converted.
    TAvFileCluster* Cluster = Title.FileSet().Count() > 0 ? &Title.FileSet()[0] : nullptr;
    TAv_input_file* In = nullptr;
    if (Ts && Cluster && Cluster->Cluster().Count() > 0) {
        // A duration of 0 is one nobody measured: the file's own then counts.
        const std::int64_t UserDuration = Cluster->duration_from_user > 0 ? Cluster->duration_from_user : AvTimeMissing;
        In = Ts->AddInputFile(Cluster->Cluster(), Cluster->real_frame_rate, Cluster->real_frame_rate_base,
                              Cluster->PreviousPartInput(), UserDuration);
    }
    if (!In) {
        LogFmt(EVT_ERROR, "File \"%s\" preparation failed. Can't continue", FirstFile);
        Prompts_.WarningBox(T("At least one file can't be converted.") + "\r\n" + T("See the log for more details."));
        return false;
    }
    Cluster->Input = In;
    In->FirstPtsBase = Cluster->start_Pts;
    In->FirstDtsBase = Cluster->start_Dts;

    // Each stream of the title to its own stream of the input (the input may leave some out).
    ApplyTitleStreams(Title, *Ts, *In);
    for (int c = 0; c < Title.Chapters().Count(); ++c) In->Chapters.AddDateTime(Title.Chapters()[c].StartAsDateTime());

    Ts->AssignTypeSettings(Title.External_Subts().type_setting_list());
    std::vector<TAbstractSubtitleFile*> Readers;
    for (int f = 0; f < Title.External_Subts().Count(); ++f) {
        const TExternal_Subt& File = Title.External_Subts()[f];
        Readers.push_back(
            Ts->AddSubtitleFile(File.Format, [&File](TAbstractSubtitleFile& Reader) { File.ApplyToReader(&Reader); }));
        if (!Readers.back()) LogFmt(EVT_WARNING, "Subtitle file \"%s\" can't be used", File.filename);
    }
    // The disc starts the title with its default subtitle shown.
    ApplyDefaultSubtitle(Title, *Ts, In, Readers);
    return true;
}

void TConvertAction::PrepareTarget() {
    Driver_.TargetSize = static_cast<std::int64_t>(Settings_.Enc_target_size) * BytesPerMb;
    Driver_.IncludeSources = Settings_.Burn_AddOriginalFilesToDvd;
    if (Driver_.IncludeSources && !OriginalsFit(Driver_.GetVideoBudget())) {
        LogFmt(EVT_WARNING, "Original files are too big (%s) to fit on the media.",
               SizeText(Driver_.GetSourceFilesSize()));
        Driver_.IncludeSources = false;
    }
    if (Driver_.IncludeSources)
        LogFmt(EVT_INFO, "Project size %s (%s audio - %s video - %s originals)", SizeText(Driver_.TargetSize),
               SizeText(Driver_.GetAudioSize()), SizeText(Driver_.GetVideoBudget()),
               SizeText(Driver_.GetSourceFilesSize()));
    else
        LogFmt(EVT_INFO, "Project size %s (%s audio - %s video)", SizeText(Driver_.TargetSize),
               SizeText(Driver_.GetAudioSize()), SizeText(Driver_.GetVideoBudget()));
    OriginalsIncluded_ = Driver_.IncludeSources;
}

}  // namespace orv
