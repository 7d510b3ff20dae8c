// Helpers of the convert action's tests.
#include "tests/ui/main_window/F_TrevantoMain_Convert_TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/support/RunTool.h"

namespace orv::test {

namespace fs = std::filesystem;

bool ConvertEngineLoaded(std::string* Why) {
    // The static mutex serialises tests that load the libraries at the same moment; once they are
    // loaded, LoadAvLibraries is skipped and Msg stays empty.
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    std::string Msg;
    const bool Ok = AvLibrariesLoaded() || LoadAvLibraries(Msg);
    if (Why) *Why = Msg;
    return Ok;
}

std::string ConvertClip(const std::string& Name, double Seconds, std::string* Why) {
    static std::mutex M;
    // Clips lives for the whole test program, so each Name is made once and every later call
    // reuses that file; the mutex stops two callers from writing the same clip together.
    static TempDir Clips;
    std::lock_guard<std::mutex> G(M);
    const std::string File = Clips.file(Name);
    // An existing file is returned as it is, so a second call with the same Name but a different
    // Seconds gets the first clip.
    if (fs::exists(File)) return File;
    // The same length goes to both generated sources (2.0 becomes "2.00"), and -shortest cuts the
    // output to the shorter of the two.
    const std::string Length = Format("%.2f", {Seconds});
    const TToolRun R = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=size=320x240:rate=25:duration=" + Length, "-f", "lavfi", "-i",
                                   "sine=frequency=1000:sample_rate=48000:duration=" + Length, "-c:v", "mpeg4",
                                   "-q:v", "4", "-c:a", "mp2", "-b:a", "128k", "-shortest", File});
    // A tool that did not exit normally counts as failed just like a nonzero exit code; the empty
    // return value is what callers test for.
    if (!R.Exited || R.ExitCode != 0) {
        if (Why) *Why = "ffmpeg failed: " + R.Err;
        return {};
    }
    return File;
}

TVideoSegmentstorage& AddTitleByHand(TVideo_segments_collection& Project, const std::string& File) {
    TFileCluster Files;
    Files.OpenFromFile(File);
    TAv_input_file In;
    In.SetFiles(Files);
    if (!In.Open()) throw std::runtime_error("cannot open " + File);
    // A failed start-time scan does not stop the title; its result is only recorded as Sync_Ok.
    const bool Scanned = In.ScanStartTimes();

    TVideoSegmentstorage& Title = Project.Add();
    TAvFileCluster& C = Title.FileSet().Add();
    CopyFileCluster(In.Files, C.Cluster());
    C.file_type = In.FormatName();
    C.frame_rate = In.FrameRate();
    C.duration_from_file = In.Duration;
    C.duration_from_user = In.GetDuration();
    C.Sync_Ok = Scanned;
    C.start_Pts = In.FirstPtsBase;
    C.start_Dts = In.FirstDtsBase;
    C.real_frame_rate = In.FrameRateNum;
    C.real_frame_rate_base = In.FrameRateDen;
    // The title has a single file cluster, so every stream row points at file 0 and takes that
    // stream's first time stamps as its offsets.
    for (int i = 0; i < In.StreamCount(); ++i) {
        Tsegment_stream& S = Title.Streams().AddFromInput(In.FormatContext->streams[i], "");
        S.file_index = 0;
        S.Pts_Offset = In.GetFirstPts(i);
        S.Dts_Offset = In.GetFirstDts(i);
    }
    Title.friendly_name = UniExtractFileNameNoExt(File);
    return Title;
}

// ---- main loop ----

TMainLoop::TMainLoop() : Main_(std::this_thread::get_id()) {}

void TMainLoop::Post(std::function<void()> Call) {
    std::unique_lock<std::mutex> L(M_);
    Queue_.push_back(std::move(Call));
    // Thanks to the short-circuit, only posts from other threads are counted, and only while a
    // hold is armed. After HoldAtPost(5), the fifth such post blocks its sender; its call is
    // already queued, so the main loop can still run it.
    if (!OnMain() && HoldAt_ > 0 && ++Posts_ == HoldAt_) {
        Held_ = true;
        Cv_.notify_all();
        Cv_.wait(L, [this] { return Released_; });
        return;
    }
    Cv_.notify_all();
}

void TMainLoop::RunAndWait(const std::function<void()>& Call) {
    // On the main thread the call runs inline: queueing it and then waiting would block the only
    // thread that drains the queue.
    if (OnMain()) {
        Call();
        return;
    }
    std::mutex DoneM;
    std::condition_variable DoneCv;
    bool Done = false;
    // The locals may be captured by reference because this thread does not return until the
    // wrapper has set Done.
    Post([&] {
        Call();
        std::lock_guard<std::mutex> G(DoneM);
        Done = true;
        DoneCv.notify_all();
    });
    std::unique_lock<std::mutex> L(DoneM);
    DoneCv.wait(L, [&] { return Done; });
}

bool TMainLoop::RunUntil(const std::function<bool()>& Done, std::chrono::seconds Limit) {
    const auto End = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        if (Done()) return true;
        std::function<void()> Call;
        {
            // Done may turn true without a call (a halted worker): it is looked at again often.
            std::unique_lock<std::mutex> L(M_);
            // Waiting at most 10 ms per turn makes Done be checked again even when nothing is
            // posted. With a Limit of 0 the loop runs whatever is already queued and then returns
            // Done().
            const auto Until = std::min(End, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
            if (!Cv_.wait_until(L, Until, [this] { return !Queue_.empty(); })) {
                if (std::chrono::steady_clock::now() >= End) return Done();
                continue;
            }
            Call = std::move(Queue_.front());
            Queue_.pop_front();
        }
        // Both BeforeCall and Call run outside M_, so they may post or abort without deadlocking
        // the loop.
        if (BeforeCall) BeforeCall();
        Call();
    }
}

void TMainLoop::HoldAtPost(int N) {
    std::lock_guard<std::mutex> G(M_);
    // The post count restarts and Released_ is cleared, so a Release from an earlier hold cannot
    // let the new one pass.
    HoldAt_ = N;
    Posts_ = 0;
    Held_ = Released_ = false;
}

bool TMainLoop::Held() const {
    std::lock_guard<std::mutex> G(M_);
    return Held_;
}

void TMainLoop::Release() {
    std::lock_guard<std::mutex> G(M_);
    // Released_ stays true until the next HoldAtPost, so a Release that comes before the post
    // reaches its count lets that post pass without blocking.
    Released_ = true;
    Cv_.notify_all();
}

// ---- listener ----

void TRecordingListener::Add(const std::string& Event) {
    std::lock_guard<std::mutex> G(M_);
    Events_.push_back(Event);
    // A rig built without the loop passes a null Loop_, so such listener calls are never flagged
    // as off the main thread.
    if (Loop_ && !Loop_->OnMain()) OffMain_ = true;
}

void TRecordingListener::ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint) {
    Add("progress");
    {
        std::lock_guard<std::mutex> G(M_);
        Progress_.push_back(Value);
        LastCaption = Caption;
        LastTrayHint = TrayHint;
    }
    // OnProgress runs after the lock is released, so it may call the getters without deadlocking.
    if (OnProgress) OnProgress(Value);
}

void TRecordingListener::StatusText(const std::string& Text) {
    Add("status");
    std::lock_guard<std::mutex> G(M_);
    Statuses_.push_back(Text);
}

void TRecordingListener::ConversionFinished(const TJobResult& Result) {
    Add(Result.Outcome == TJobOutcome::Ok          ? "finished ok"
        : Result.Outcome == TJobOutcome::Cancelled ? "finished cancelled"
                                                   : "finished failed");
    std::lock_guard<std::mutex> G(M_);
    Finished_ = true;
    Success_ = Result.Succeeded();
    Outcome_ = Result.Outcome;
    Folder_ = Result.DvdFolder;
}

TJobOutcome TRecordingListener::Outcome() const {
    // Before any finish has arrived, this returns Failed.
    std::lock_guard<std::mutex> G(M_);
    return Outcome_;
}

std::vector<std::string> TRecordingListener::Events() const {
    std::lock_guard<std::mutex> G(M_);
    return Events_;
}
std::vector<int> TRecordingListener::Progress() const {
    std::lock_guard<std::mutex> G(M_);
    return Progress_;
}
std::vector<std::string> TRecordingListener::Statuses() const {
    std::lock_guard<std::mutex> G(M_);
    return Statuses_;
}
bool TRecordingListener::Finished() const {
    std::lock_guard<std::mutex> G(M_);
    return Finished_;
}
bool TRecordingListener::Success() const {
    std::lock_guard<std::mutex> G(M_);
    return Success_;
}
std::string TRecordingListener::FinishedFolder() const {
    std::lock_guard<std::mutex> G(M_);
    return Folder_;
}
bool TRecordingListener::OffMainCall() const {
    std::lock_guard<std::mutex> G(M_);
    return OffMain_;
}

// ---- rig ----

TConvertRig::TConvertRig(bool Queued)
    : Store(std::make_shared<TRegStore>(
          TRegStorePaths{Dir.file("KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")})),
      Holder(Store),
      Settings(Dir.str() + "program"),
      Listener(Queued ? &Loop : nullptr) {
    Holder.SetBaseKey("Software\\KVU\\Orvandel");
    Holder.SetActive(true);
    Settings.Gen_Workingfolder = Work();
    // 200 Mb is below 680, so the size line reads "Target size CD 200 Mb.".
    Settings.Enc_target_size = 200;
    // The action's run is the whole job: no burn follows it.
    Settings.Burn_On_Dvd = false;
    Menu.Setpresent(false);
    // When queued, every main-thread call from the worker blocks the worker until the test thread
    // has run it inside RunUntil.
    if (Queued)
        Driver.SetMainThreadExecutor([this](const std::function<void()>& Call) { Loop.RunAndWait(Call); });
    else
        Driver.SetMainThreadExecutor([](const std::function<void()>& Call) { Call(); });
    TLogFmtEvent Log = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        std::lock_guard<std::mutex> G(LogM_);
        // The E/W/I prefix lets tests match a line's severity; the lock is needed because the
        // worker logs alongside the test thread.
        Log_.push_back(std::string(S == EVT_ERROR ? "E " : S == EVT_WARNING ? "W " : "I ") + Format(Fmt, Args));
    };
    TConvertAction::TPost Post;
    if (Queued)
        Post = [this](std::function<void()> Call) { Loop.Post(std::move(Call)); };
    else
        Post = [](std::function<void()> Call) { Call(); };
    Action = std::make_unique<TConvertAction>(Driver, Project, Menu, Settings, Holder, Prompts, Listener, Log,
                                              nullptr, Post);
}

TConvertRig::~TConvertRig() {
    // A run a test left going is stopped before the folder goes.
    if (Action && Action->Converting()) {
        Action->Abort();
        Loop.Release();
        Loop.RunUntil([this] { return Listener.Finished(); }, std::chrono::seconds(60));
    }
    Driver.WaitForWorker();
    // The action is reset before the members it refers to, and the temporary folder, are
    // destroyed.
    Action.reset();
}

std::string TConvertRig::Value(const std::string& Name) const { return Holder.ReadString(Name, "<none>"); }

std::string TConvertRig::LogText() const {
    std::lock_guard<std::mutex> G(LogM_);
    std::string All;
    for (const std::string& L : Log_) All += L + "\n";
    return All;
}

bool TConvertRig::Logged(const std::string& Part) const { return LogText().find(Part) != std::string::npos; }

int TConvertRig::LogCount(const std::string& Part) const {
    const std::string All = LogText();
    int N = 0;
    // This counts non-overlapping occurrences in the whole text, not lines: "aa" in "aaaa" counts
    // 2.
    for (std::size_t At = All.find(Part); At != std::string::npos; At = All.find(Part, At + Part.size())) ++N;
    return N;
}

bool TConvertRig::WaitFinished() {
    const bool Done = Loop.RunUntil([this] { return Listener.Finished(); });
    // The worker is joined only after a finish, so a hang returns false without blocking again.
    if (Done) Driver.WaitForWorker();
    return Done;
}

}  // namespace orv::test
