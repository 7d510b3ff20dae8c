// The conversion driver: title sets, the run over them on the worker thread, pause,
// abort and priority, the events, and the decoding library's log route.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/files/U_OutputFolder.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/convert/U_av_convert_50_RunThreads.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_DVDMux_50_Format.h"
#include "engine/dvd/U_Menu_50.h"
#include "engine/ffmpeg/U_IFODemux.h"

namespace orv {

namespace {

int CurrentTid() { return static_cast<int>(::syscall(SYS_gettid)); }

// Priorities are nice values relative to the process's own, so a program started
// with a lower priority keeps it for "normal". 0, or the system's error number.
int SetThreadNice(int Tid, int Base, int Offset) {
    const int Nice = std::clamp(Base + Offset, -20, 19);
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), Nice) == 0 ? 0 : errno;
}

// The driver that receives the library's messages (the library has one log callback).
std::atomic<AvConverter*> LoggingDriver{nullptr};
constexpr int EngineMessageLimit = 16384;

}  // namespace

int NiceValueOf(TThreadPriority P) {
    switch (P) {
        case TThreadPriority::Idle: return 19;
        case TThreadPriority::Lowest: return 15;
        case TThreadPriority::Lower: return 10;
        case TThreadPriority::Normal: return 0;
        case TThreadPriority::Higher: return -5;
        case TThreadPriority::Highest: return -10;
        case TThreadPriority::TimeCritical: return -20;
    }
    return 0;
}

TThreadPriority CallingThreadPriorityFor(TThreadPriority Worker) {
    switch (Worker) {
        case TThreadPriority::Higher: return TThreadPriority::Higher;
        case TThreadPriority::Highest: return TThreadPriority::Highest;
        case TThreadPriority::TimeCritical: return TThreadPriority::TimeCritical;
        default: return TThreadPriority::Normal;
    }
}

// ---- the worker ----

TAv_Conv_thread::TAv_Conv_thread(AvConverter& Owner) : Owner_(Owner) {}

TAv_Conv_thread::~TAv_Conv_thread() { Join(); }

void TAv_Conv_thread::Start() { Thread_ = std::thread([this] { Execute(); }); }

void TAv_Conv_thread::Join() {
    if (Thread_.joinable() && Thread_.get_id() != std::this_thread::get_id()) Thread_.join();
}

void TAv_Conv_thread::Execute() {
    Owner_.WorkerTid_ = CurrentTid();
    // Every thread the run starts takes this name (and the priority) from the worker.
    NameCallingThread(RunThreadName(Owner_.WorkerTid_.load()));
    Owner_.ApplyPriority();
    try {
        Owner_.Run();
    } catch (const std::exception& E) {
        Owner_.AbortCleanup();
        Owner_.LogFmt(EVT_ERROR, "Exception raised in conversion Thread with message \"%s\"", std::string(E.what()));
        Owner_.FireFinish();
    } catch (...) {
        Owner_.AbortCleanup();
        Owner_.LogFmt(EVT_ERROR, "Exception raised in conversion Thread with message \"%s\"", std::string("unknown"));
        Owner_.FireFinish();
    }
    Owner_.ThreadEnded();
}

// ---- the driver ----

AvConverter::AvConverter() {
    errno = 0;
    const int Nice = ::getpriority(PRIO_PROCESS, 0);
    BaseNice_ = errno == 0 ? Nice : 0;
    RegisterDvdMux();
    RegisterIfoDemux();
    ResetOptions();
    Menus = std::make_unique<TDVD_Menu_collection>(true);
    // Inside the output folder the run holds (when it holds one).
    StructureBuilder = [this](const std::string& Folder, const std::vector<const TVobuCollection*>& Titlesets,
                              const std::vector<const TVobuCollection*>& Menus, const TIfoParametersContext* Parameters,
                              std::string& Error) {
        return BuildDvdStructure(Folder, Titlesets, Menus, Parameters, &Error, OutputFiles.Folder().get());
    };
}

AvConverter::~AvConverter() {
    Abort();
    WaitForWorker();
    Worker_.reset();
    if (LoggingDriver.load() == this) SetEngineLogging(false);
    AbortCleanup();
}

void AvConverter::Reset() {
    ResetOptions();
    OutputStreams.clear();
    CurrentTitleset = nullptr;
    Titlesets.Clear();
    TitleNames.clear();
    MenuVobus.reset();
    Menus->Clear();
}

Tav_titleset* AvConverter::AddTitleset(const std::string& Name) {
    auto Ts = std::make_unique<Tav_titleset>();
    Ts->OnLog = OnLog;
    Ts->ThreadCount = std::clamp(DecoderThreads, 1, 64);
    Tav_titleset* Added = Titlesets.Add(std::move(Ts));
    TitleNames.push_back(Name);
    CurrentTitleset = Added;
    return Added;
}

std::int64_t AvConverter::GetAudioSize() const {
    std::int64_t Sum = 0;
    for (int i = 0; i < Titlesets.Count(); ++i) Sum += Titlesets[i].AudioSize();
    return Sum;
}

std::int64_t AvConverter::GetTotalDuration() const {
    std::int64_t Sum = 0;
    for (int i = 0; i < Titlesets.Count(); ++i) Sum += Titlesets[i].TotalDuration();
    return Sum;
}

std::int64_t AvConverter::GetSourceFilesSize() const {
    std::int64_t Sum = 0;
    for (int i = 0; i < Titlesets.Count(); ++i) Sum += Titlesets[i].TotalFileSize();
    return Sum;
}

std::int64_t AvConverter::GetVideoBudget() const {
    const std::int64_t Duration = GetTotalDuration();
    return VideoBytesLeft(VobSpace(TargetSize, GetSourceFilesSize(), IncludeSources, Titlesets.Count(), Duration),
                          GetAudioSize(), Duration);
}

// ---- events ----

void AvConverter::OnMain(const std::function<void()>& Call) {
    if (MainThread_ && WorkerActive_.load() && WorkerTid_.load() == CurrentTid())
        MainThread_(Call);
    else
        Call();
}

void AvConverter::FireStart() {
    Running = true;
    if (OnStart) OnMain([this] { OnStart(this); });
}

void AvConverter::FireFinish() {
    Running = false;
    if (OnFinish) OnMain([this] { OnFinish(this); });
}

// ---- run control ----

void AvConverter::StartThread() {
    if (Running.load() || WorkerActive_.load()) return;
    if (Worker_) {
        Worker_->Join();
        Worker_.reset();
    }
    WorkerActive_ = true;
    AbortRequested = 0;
    Worker_ = std::make_unique<TAv_Conv_thread>(*this);
    try {
        Worker_->Start();
    } catch (...) {
        WorkerActive_ = false;
        Worker_.reset();
        throw;
    }
}

void AvConverter::ThreadEnded() {
    WorkerTid_ = 0;
    WorkerActive_ = false;
}

void AvConverter::WaitForWorker() {
    if (Worker_) Worker_->Join();
}

void AvConverter::SetPaused(bool P) {
    {
        std::lock_guard<std::mutex> G(PauseMutex_);
        Paused = P;
    }
    PauseCv_.notify_all();
}

void AvConverter::Abort() {
    AbortRequested = 1;
    SetPaused(false);
}

void AvConverter::PausePoint() {
    if (!Paused.load() || Aborting()) return;
    // The pictures handed to the encoding thread are encoded first: a halted run holds nothing.
    SyncEncoding();
    std::unique_lock<std::mutex> L(PauseMutex_);
    Halted_ = true;
    PauseCv_.wait(L, [this] { return !Paused.load() || Aborting(); });
    Halted_ = false;
}

void AvConverter::SetPriority(TThreadPriority P) {
    Priority = P;
    NoteRefusedRaise(SetThreadNice(CurrentTid(), BaseNice_, NiceValueOf(CallingThreadPriorityFor(P))));
    if (WorkerActive_.load()) ApplyPriority();
}

void AvConverter::ApplyPriority() {
    const int Tid = WorkerTid_.load();
    if (Tid == 0) return;
    // The worker, its stage threads and every thread started from them, the codec
    // library's included (they carry the worker's name).
    std::vector<int> Run = ThreadsNamed(RunThreadName(Tid));
    for (const int Own : {Tid, ConvertingTid_.load(), EncodingTid_.load()})
        if (Own != 0 && std::find(Run.begin(), Run.end(), Own) == Run.end()) Run.push_back(Own);
    for (const int Thread : Run) {
        const int Err = SetThreadNice(Thread, BaseNice_, NiceValueOf(Priority));
        if (Err != ESRCH) NoteRefusedRaise(Err);
    }
}

void AvConverter::NoteRefusedRaise(int Err) {
    // Without the privilege to raise priorities (CAP_SYS_NICE, or RLIMIT_NICE) a thread can be
    // lowered but never raised again; the user learns it once, with the system's reason.
    if ((Err == EACCES || Err == EPERM) && !RaiseRefusedLogged_.exchange(true))
        LogFmt(EVT_WARNING,
               "The conversion priority cannot be raised: %s (raising it needs the CAP_SYS_NICE privilege or a "
               "higher RLIMIT_NICE); it stays lower",
               std::string(std::strerror(Err)));
}

// ---- the library's log route ----

namespace {

void DriverLogHook(void* Context, int Level, const char* Fmt, va_list Args) {
    AvConverter* Driver = LoggingDriver.load();
    if (!Driver || !Fmt || Level > AvUtil.av_log_get_level()) return;
    // Nothing is formatted for a debug message that goes nowhere.
    if (Level >= AV_LOG_DEBUG && !DebugOutputActive()) return;
    char Buffer[EngineMessageLimit + 1];
    va_list Copy;
    va_copy(Copy, Args);
    int Prefix = 1;
    const int N = AvUtil.av_log_format_line2(Context, Level, Fmt, Copy, Buffer, sizeof Buffer, &Prefix);
    va_end(Copy);
    if (N <= 0 || !Buffer[0]) return;
    if (Level >= AV_LOG_DEBUG) {
        DebugOutput(Buffer);
        return;
    }
    Driver->EngineMessage(Buffer);
}

// For the length of a run with engine logging on, the driver's hook is the library's:
// inputs opened meanwhile (probes while an output is set up) leave it in place.
class TRunLogRoute {
public:
    explicit TRunLogRoute(const AvConverter* Driver) {
        if (!AvUtilLoaded() || LoggingDriver.load() != Driver) return;
        SetLibraryLogRoute(&DriverLogHook);
        AvUtil.av_log_set_callback(&DriverLogHook);
    }
    // Also when engine logging was switched on during the run.
    ~TRunLogRoute() {
        if (LibraryLogRoute() == &DriverLogHook) SetLibraryLogRoute(nullptr);
    }
    TRunLogRoute(const TRunLogRoute&) = delete;
    TRunLogRoute& operator=(const TRunLogRoute&) = delete;
};

}  // namespace

void AvConverter::EngineMessage(const char* Text) {
    if (!WorkerActive_.load()) return;
    std::string Line;
    for (const char* p = Text; *p; ++p)
        if (*p != '\n' && *p != '\r') Line += *p;
    LogFmt(EVT_INFO, "ENGINE: %s", Line);
}

void AvConverter::SetEngineLogging(bool On) {
    if (!AvUtilLoaded()) return;
    if (On) {
        LoggingDriver = this;
        AvUtil.av_log_set_callback(&DriverLogHook);
        if (Running.load()) SetLibraryLogRoute(&DriverLogHook);
    } else {
        AvConverter* Self = this;
        if (LoggingDriver.compare_exchange_strong(Self, nullptr)) {
            if (LibraryLogRoute() == &DriverLogHook) SetLibraryLogRoute(nullptr);
            AvUtil.av_log_set_callback(nullptr);
        }
    }
}

// ---- the run ----

void AvConverter::ReportSubtitleFilesUsed(Tav_titleset& Ts) {
    for (int i = 0; i < Ts.SubtitleFiles.Count(); ++i) {
        const TAbstractSubtitleFile* F = Ts.SubtitleFiles.GetItem(i);
        if (!F) continue;
        int Entries = 0;
        for (int s = 0; s < MaxSubtitleFileStreams; ++s) Entries += F->GetFrameCount(s);
        LogFmt(EVT_INFO, "Ext. Subtitle file %s has provided %d / %d entries", F->FirstFileName(), F->FramesBuilt(),
               Entries);
    }
}

void AvConverter::ReportTitlesLeftOut(int First) {
    std::string Names;
    for (int k = First; k <= Titlesets.Count(); ++k) {
        if (!Names.empty()) Names += ", ";
        const std::string Name =
            k - 1 < static_cast<int>(TitleNames.size()) ? TitleNames[static_cast<std::size_t>(k - 1)] : std::string();
        Names += Format("%d \"%s\"", {k, Name});
    }
    LogFmt(EVT_WARNING, "The target size is used up: %d title(s) left out of the disc: %s",
           Titlesets.Count() - First + 1, Names);
}

void AvConverter::ReportFolderSize() {
    // The budget leaves room for what the multiplexer and the IFO files add; what it
    // cannot help is an encoder that does not get down to the rate a small share allows.
    std::int64_t Size = IncludeSources ? SourceFilesSize : 0;
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(OutputFiles.Path(), Ec)) {
        const std::string Name = E.path().filename().string();
        if (E.is_regular_file(Ec) && (Name.rfind("VIDEO_TS.", 0) == 0 || Name.rfind("VTS_", 0) == 0))
            Size += static_cast<std::int64_t>(E.file_size(Ec));
    }
    if (!Ec && Size > TargetSize)
        LogFmt(EVT_WARNING,
               "The DVD takes %s, more than the target size of %s: the video could not be made small enough",
               FormatByteSize(Size), FormatByteSize(TargetSize));
}

void AvConverter::AbortCleanup() {
    OutputStreams.clear();
    CloseOutput();
}

bool AvConverter::Run() {
    if (Running.load()) return false;
    const TRunLogRoute LogRoute(this);
    FireStart();
    Succeeded = false;
    // A worker's run had its abort flag cleared when it was started, so an abort
    // requested right after the start is not lost.
    if (!(WorkerActive_.load() && WorkerTid_.load() == CurrentTid())) AbortRequested = 0;
    bool Built = false;
    {
        // The run holds the folder until the end of this block, however it ends; a run
        // that makes no DVD leaves none of its files behind.
        TOutputFolder Folder;
        std::string Error;
        const std::string OwnInput = InputInOutputFolder(OutputFiles.Path(), InputFileNames());
        if (!OwnInput.empty()) {
            LogFmt(EVT_ERROR, "%s is an input of this conversion and lies in the output folder %s", OwnInput,
                   OutputFiles.Path());
        } else if (!Folder.Claim(OutputFiles.Path(), Error)) {
            LogFmt(EVT_ERROR, "%s", Error);
        } else {
            // Every file of the run is written into, and removed from, the folder opened
            // by the claim: a link put in its place meanwhile leads nothing elsewhere.
            OutputFiles.SetFolder(Folder.Held());
            try {
                Built = ConvertTitlesets();
            } catch (...) {
                AbortCleanup();
                DiscardOutput(Folder);
                OutputFiles.SetFolder(nullptr);
                throw;
            }
            if (!Built) DiscardOutput(Folder);
            OutputFiles.SetFolder(nullptr);
        }
    }
    // Only a folder with title sets and navigation files is a finished DVD.
    Succeeded = Built;
    FireFinish();
    return Succeeded.load();
}

std::vector<std::string> AvConverter::InputFileNames() const {
    std::vector<std::string> Names;
    for (int t = 0; t < Titlesets.Count(); ++t) {
        const Tav_titleset& Ts = Titlesets[t];
        for (int n = 0; n < Ts.InputFiles.Count(); ++n) {
            const TAv_input_file& In = Ts.InputFiles[n];
            for (int i = 0; i < In.Files.Count(); ++i) Names.push_back(In.Files.GetItem(i).FileName);
        }
        for (int f = 0; f < Ts.SubtitleFiles.Count(); ++f)
            for (const std::string& Name : Ts.SubtitleFiles.GetItem(f)->FileNames()) Names.push_back(Name);
    }
    return Names;
}

void AvConverter::DiscardOutput(TOutputFolder& Folder) {
    std::string Error;
    if (Folder.RemoveDiscFiles(Error))
        LogFmt(EVT_INFO, "The files of the unfinished DVD were removed from %s", Folder.Folder());
    else
        LogFmt(EVT_ERROR, "%s", Error);
}

bool AvConverter::ConvertTitlesets() {
    SourceFilesSize = GetSourceFilesSize();
    DoneBytes = 0;
    DiscPal_.reset();
    MenuVobus.reset();
    std::vector<const TVobuCollection*> Finished;
    std::int64_t Remaining = GetTotalDuration();
    // The bytes the VOB files may take, and the audio of the title sets still to come:
    // each title set's video gets what is left once their audio and the multiplexer's
    // overhead are taken off, and takes off what it really wrote.
    std::int64_t VobLeft = VobSpace(TargetSize, SourceFilesSize, IncludeSources, Titlesets.Count(), Remaining);
    std::int64_t AudioLeft = GetAudioSize();

    // The menu is encoded first, in the standard the first title will give the disc, so
    // that the title sets share what it leaves of the target; a failed or aborted menu
    // makes no DVD.
    const bool WithMenu = IfoParameters.MenuPresent && Titlesets.Count() > 0;
    int MenuEntries = 0;
    if (WithMenu && !Aborting()) {
        const bool Pal = DecideDiscStandard(VideoStandard, Titlesets[0].FrameRate, std::nullopt).Pal;
        if (!EncodeMenus(Titlesets.Count(), Pal)) return false;
        MenuEntries = Titlesets.Count();
        const std::int64_t MenuBytes =
            MenuVobus->BytesWritten + MenuNavigationBytes(Menus->PageCount(), Titlesets.Count());
        VobLeft = std::max<std::int64_t>(VobLeft - MenuBytes, 0);
    }

    for (int n = 1; n <= Titlesets.Count(); ++n) {
        if (Aborting()) {
            Finished.clear();
            break;
        }
        Tav_titleset& Ts = Titlesets[n - 1];
        CurrentTitleset = &Ts;
        SetTitlesetBitRate(Ts, VideoBytesLeft(VobLeft, AudioLeft, Remaining), Remaining);
        if (OnTitleset) OnTitleset(this, n);
        TitlesetBytesRead = 0;
        TitlesetSize = Ts.TotalFileSize();
        Options_.PadTop = Options_.PadBottom = Options_.PadLeft = Options_.PadRight = 0;

        DecideFormat(Ts);

        OutputFiles.PrepareTitleSet(n);
        if (!OutputFiles.DeleteFiles())
            LogFmt(EVT_WARNING, "Old VOB files of title set %d could not be deleted; they are overwritten", n);

        if (!OpenOutput()) {
            CloseOutput();
            OutputStreams.clear();
            Finished.clear();
            break;
        }
        if (OnVideoFormat)
            OnVideoFormat(this, Options_.FrameWidth, Options_.FrameHeight, Ts.VobuCollection->Wide ? 16 : 4,
                          Ts.VobuCollection->Wide ? 9 : 3, Ts.VobuCollection->FrameRate());

        const int R = EncodeTitleset(n);
        if (R != ENC_OK || Aborting()) {
            Finished.clear();
            break;
        }

        TVobuCollection& V = *Ts.VobuCollection;
        if (FramesDuplicated_ > 0) LogFmt(EVT_WARNING, "%d frames duplicated", FramesDuplicated_);
        if (FramesDropped_ > 0) LogFmt(EVT_WARNING, "%d frames dropped", FramesDropped_);
        if (V.OverflowCount > 0)
            LogFmt(EVT_WARNING, "P-SDT buffer overflow %d times, %d bytes peak", V.OverflowCount, V.OverflowPeak);
        if (V.UnderflowCount > 0)
            LogFmt(EVT_WARNING, "P-SDT buffer Underflow %d times, %d bytes peak", V.UnderflowCount, V.UnderflowPeak);
        if (V.OutOfRangeStamps > 0)
            LogFmt(EVT_WARNING,
                   "Title set %d: %d time stamps lay outside the 33-bit range of the DVD clock and were written modulo 2^33",
                   n, V.OutOfRangeStamps);
        Finished.push_back(&V);

        ReportSubtitleFilesUsed(Ts);
        Ts.ClearSubtitles();

        DoneBytes += TitlesetSize;
        VobLeft -= V.BytesWritten;
        AudioLeft -= Ts.AudioSize();

        const std::int64_t Expected = Ts.ExpectedDuration();
        LogFmt(EVT_INFO, "Generated duration %.2f sec., expected %.2f sec.", static_cast<double>(Ts.Clock) / 1e6,
               static_cast<double>(Expected) / 1e6);
        const double Ratio = Expected > 0 ? static_cast<double>(Ts.Clock) / static_cast<double>(Expected) : 1.0;
        if (Ratio < 0.9 || Ratio > 1.1)
            LogFmt(EVT_WARNING,
                   "Estimated Duration of the video was inaccurate. Output size may greatly differ from target size.");

        Remaining -= Ts.TotalDuration();
        if (Remaining < 0) Remaining = 0;
        // The disc is made of the title sets done so far when nothing is left for the
        // video of the others; they are named, the run still succeeds.
        if (n < Titlesets.Count() && VideoBytesLeft(VobLeft, AudioLeft, Remaining) <= 0) {
            ReportTitlesLeftOut(n + 1);
            break;
        }
    }

    bool Built = false;
    // With a menu, its pages list the titles on the disc: titles left out for want of
    // space take their entries with them, so the menu is encoded again without them.
    std::vector<const TVobuCollection*> MenuList;
    if (!Finished.empty() && !Aborting() && WithMenu) {
        const int OnDisc = static_cast<int>(Finished.size());
        if ((MenuEntries == OnDisc && MenuVobus) || EncodeMenus(OnDisc, DiscIsPal()))
            MenuList.push_back(MenuVobus.get());
        else
            Finished.clear();
    }
    if (!Finished.empty() && !Aborting()) {
        std::string Error;
        try {
            Built = StructureBuilder && StructureBuilder(OutputFiles.Path(), Finished, MenuList, &IfoParameters, Error);
        } catch (const std::exception& E) {
            Error = E.what();
            Built = false;
        }
        if (!Built)
            LogFmt(EVT_ERROR, "The DVD structure (IFO and BUP files) could not be written: %s",
                   Error.empty() ? std::string("unknown reason") : Error);
        else
            ReportFolderSize();
    }
    return Built;
}

}  // namespace orv
