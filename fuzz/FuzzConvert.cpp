// The whole conversion of a small media file: opened, measured and converted into a
// DVD-Video folder by the driver, as the command-line front does it. The run is aborted
// after a time limit so that a file claiming hours of pictures stays cheap.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/files/U_FileFog.h"
#include "engine/base/U_Format.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

namespace {

// How long the conversion of one fuzz input may run before it is aborted.
constexpr auto InputRunLimit = std::chrono::seconds(4);
// A small disc: the bit rates stay low and the output small.
constexpr std::int64_t TargetBytes = 64LL * 1024 * 1024;

// Loads the FFmpeg libraries once; without them nothing would be tested, so the process ends.
void RequireLibraries() {
    static const bool Loaded = [] {
        std::string Message;
        if (LoadAvLibraries(Message)) return true;
        std::fprintf(stderr, "the FFmpeg libraries do not load: %s\n", Message.c_str());
        return false;
    }();
    if (!Loaded) std::abort();
}

// Formats every message logged (the texts carry content of the file as arguments).
void FormatMessages(TLogFmtEvent& OnLog) {
    OnLog = [](TObject*, TSeverity, const std::string& Fmt, const TFmtArgs& Args) { (void)Format(Fmt, Args); };
}

// Aborts the driver's run when it is not over within Limit.
class TWatchdog {
public:
    TWatchdog(AvConverter& C, std::chrono::seconds Limit)
        : Thread_([this, &C, Limit] {
              std::unique_lock<std::mutex> L(M_);
              if (!Cv_.wait_for(L, Limit, [this] { return Done_; })) C.Abort();
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard<std::mutex> G(M_);
            Done_ = true;
        }
        Cv_.notify_all();
        Thread_.join();
    }

private:
    std::mutex M_;
    std::condition_variable Cv_;
    bool Done_ = false;
    std::thread Thread_;
};

}  // namespace

bool ConvertFile(const std::string& Input, const std::string& OutFolder, std::chrono::seconds Limit) {
    RequireLibraries();
    AvConverter C;
    FormatMessages(C.OnLog);
    C.DecoderThreads = 1;
    C.TargetSize = TargetBytes;
    C.SetMainThreadExecutor([](const std::function<void()>& Call) { Call(); });
    C.OutputFiles.SetPath(OutFolder + "VIDEO_TS/");

    Tav_titleset* Ts = C.AddTitleset("input");
    FormatMessages(Ts->OnLog);
    TFileCluster Files;
    Files.AddFile(Input, -1);
    TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
    if (!In) return false;
    In->TakeStartTimesFrom(Files);
    if (In->GetDuration() == AvTimeMissing || In->GetDuration() <= 0) {
        TAv_input_file Measure;
        FormatMessages(Measure.OnLog);
        Measure.SetFiles(Files);
        if (Measure.Open()) In->SetUserDuration(Measure.MeasureDuration());
    }
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;

    TWatchdog Watchdog(C, Limit);
    return C.Run() && C.Succeeded.load();
}

int Convert(const std::uint8_t* Data, std::size_t Size) {
    const std::string Input = WriteFuzzFile("input", Data, Size);
    const std::string Out = FreshFuzzFolder("out");
    FreshFuzzFolder("out/VIDEO_TS");
    ConvertFile(Input, Out, InputRunLimit);
    return 0;
}

}  // namespace orv::fuzz
