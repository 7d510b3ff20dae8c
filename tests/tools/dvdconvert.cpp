// dvdconvert: turns video files into a DVD-Video folder through the conversion driver.
//
//   dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] -o OUTDIR FILE...
//
// Every file becomes one title (its own title set) with all its streams; everything
// else keeps the driver's defaults. The driver runs on its worker thread; its start and
// finish events run directly on the worker (no main-thread queue here), the main thread
// waits for the finish event. Ctrl-C aborts the run. Exit code 0 when the folder was
// written, 1 when the conversion failed, 2 on bad arguments.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/U_Format.h"
#include "engine/U_av_convert_50.h"
#include "engine/U_av_inputs.h"
#include "engine/dvd/U_IFO_Scanner.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/subtitles/U_SttFileFormats.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct TArguments {
    e_video_standard Standard = vs_automatic;
    e_tv_screen Screen = tvs_automatic;
    std::int64_t TargetMb = 0;  // 0: the driver's default
    int Threads = 0;            // decoder threads; 0: one per processor
    std::string OutDir;
    std::vector<std::string> Files;
    std::vector<std::vector<std::string>> Subtitles;  // per file: its subtitle files
    bool Help = false;
};

constexpr const char* Usage =
    "usage: dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] [--threads N] -o OUTDIR FILE [--sub SUBFILE]...\n"
    "  --pal, --ntsc    force the video standard (default: from the source frame rate)\n"
    "  --wide, --full   force 16:9 or 4:3 (default: from the source aspect)\n"
    "  --target-mb N    size of the disc to fill in MiB (default 4300)\n"
    "  --threads N      decoder threads (default: one per processor)\n"
    "  --sub SUBFILE    an SRT, SSA or IDX subtitle file for the title of the FILE before it\n"
    "  -o OUTDIR        writes OUTDIR/VIDEO_TS and OUTDIR/AUDIO_TS; one title per FILE\n"
    "  FILE may be a DVD-Video folder, its VIDEO_TS or an IFO: one title per title set\n";

std::nullopt_t Refuse(const std::string& Why) {
    std::cerr << "dvdconvert: " << Why << "\n";
    return std::nullopt;
}

// Nothing (after a message) when the arguments are not usable.
std::optional<TArguments> ParseArguments(int Argc, char** Argv) {
    TArguments A;
    bool StandardSet = false, ScreenSet = false;
    for (int i = 1; i < Argc; ++i) {
        const std::string Arg = Argv[i];
        auto Value = [&]() -> std::optional<std::string> {
            if (i + 1 >= Argc) return std::nullopt;
            return std::string(Argv[++i]);
        };
        if (Arg == "--pal" || Arg == "--ntsc") {
            if (StandardSet) return Refuse("--pal and --ntsc exclude each other");
            StandardSet = true;
            A.Standard = Arg == "--pal" ? vs_forcepal : vs_forcentsc;
        } else if (Arg == "--wide" || Arg == "--full") {
            if (ScreenSet) return Refuse("--wide and --full exclude each other");
            ScreenSet = true;
            A.Screen = Arg == "--wide" ? tvs_forcewide : tvs_forcefull;
        } else if (Arg == "--target-mb") {
            const auto V = Value();
            char* End = nullptr;
            const long long N = V ? std::strtoll(V->c_str(), &End, 10) : 0;
            if (!V || V->empty() || *End != '\0' || N <= 0 || N > 1024 * 1024)
                return Refuse("--target-mb needs a positive number of MiB");
            A.TargetMb = N;
        } else if (Arg == "--threads") {
            const auto V = Value();
            char* End = nullptr;
            const long N = V ? std::strtol(V->c_str(), &End, 10) : 0;
            if (!V || V->empty() || *End != '\0' || N <= 0 || N > 64)
                return Refuse("--threads needs a number from 1 to 64");
            A.Threads = static_cast<int>(N);
        } else if (Arg == "--sub") {
            const auto V = Value();
            if (!V || V->empty()) return Refuse("--sub needs a subtitle file");
            if (A.Files.empty()) return Refuse("--sub must follow the FILE it belongs to");
            if (SubtitleFormatOfFile(*V) == SFF_UNKNOWN) return Refuse("not an SRT, SSA or IDX subtitle file: " + *V);
            A.Subtitles.back().push_back(*V);
        } else if (Arg == "-o") {
            const auto V = Value();
            if (!V || V->empty()) return Refuse("-o needs a folder");
            A.OutDir = *V;
        } else if (Arg == "-h" || Arg == "--help") {
            A.Help = true;
            return A;
        } else if (Arg.size() > 1 && Arg[0] == '-') {
            return Refuse("unknown option " + Arg);
        } else {
            A.Files.push_back(Arg);
            A.Subtitles.emplace_back();
        }
    }
    if (A.OutDir.empty()) return Refuse("no output folder (-o)");
    if (A.Files.empty()) return Refuse("no input file");
    return A;
}

std::atomic<bool> Interrupted{false};
void OnInterrupt(int) { Interrupted = true; }

const char* SeverityWord(TSeverity S) {
    switch (S) {
        case EVT_ERROR:
        case EVT_CRITICAL:
            return "error";
        case EVT_WARNING:
            return "warning";
        default:
            return "info";
    }
}

// One title set with one input, all of its streams carried, its start times measured
// as the project does when a file is added.
bool AddFile(AvConverter& C, const std::string& File, const std::vector<std::string>& Subtitles) {
    Tav_titleset* Ts = C.AddTitleset(fs::path(File).stem().string());
    TFileCluster Files;
    Files.AddFile(File, -1);
    TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
    if (!In) return false;
    // Measured on openings of their own, as the project does.
    In->TakeStartTimesFrom(Files);
    if (In->GetDuration() == AvTimeMissing || In->GetDuration() <= 0) {
        TAv_input_file Measure;
        Measure.SetFiles(Files);
        if (Measure.Open()) In->SetUserDuration(Measure.MeasureDuration());
    }
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    for (const std::string& Sub : Subtitles) {
        const E_SubtitleFileFormat Format = SubtitleFormatOfFile(Sub);
        // The styles an SSA file declares join the title's styles, as in a project.
        if (Format == SFF_SSA) {
            auto Probe = OpenSubtitleFile(Sub);
            if (auto* Ssa = dynamic_cast<TSSaSubtitleFile*>(Probe.get())) Ts->TypeSettings.Merge(Ssa->TypeSettings());
        }
        if (!Ts->AddSubtitleFile(Format, [&](TAbstractSubtitleFile& R) { R.SetFiles(Sub); })) {
            std::cerr << "dvdconvert: cannot use subtitle file " << Sub << "\n";
            return false;
        }
    }
    return true;
}

int Main(int Argc, char** Argv) {
    const std::optional<TArguments> Args = ParseArguments(Argc, Argv);
    if (!Args) {
        std::cerr << Usage;
        return 2;
    }
    if (Args->Help) {
        std::cout << Usage;
        return 0;
    }
    std::string Msg;
    if (!LoadAvLibraries(Msg)) {
        std::cerr << "dvdconvert: the FFmpeg libraries do not load: " << Msg << "\n";
        return 1;
    }

    const fs::path Out(Args->OutDir);
    std::error_code Ec;
    fs::create_directories(Out / "VIDEO_TS", Ec);
    if (!Ec) fs::create_directories(Out / "AUDIO_TS", Ec);
    if (Ec) {
        std::cerr << "dvdconvert: cannot create " << (Out / "VIDEO_TS").string() << ": " << Ec.message() << "\n";
        return 1;
    }

    std::mutex PrintMutex;
    const bool Tty = isatty(STDOUT_FILENO) != 0;
    bool StatusShown = false;  // a status line waits to be overwritten (terminal only)
    auto Print = [&](const std::string& Line) {
        std::lock_guard<std::mutex> G(PrintMutex);
        if (StatusShown) std::fputs("\n", stdout);
        StatusShown = false;
        std::fputs((Line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };

    AvConverter C;
    C.DecoderThreads = Args->Threads > 0 ? Args->Threads
                                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    C.SetMainThreadExecutor([](const std::function<void()>& Call) { Call(); });
    C.OnLog = [&](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& A) {
        Print(std::string(SeverityWord(S)) + ": " + Format(Fmt, A));
    };
    C.OnTitleset = [&](TObject*, int N) { Print(Format("Title set %d", {N})); };
    C.OnVideoFormat = [&](TObject*, int W, int H, int Num, int Den, int Rate) {
        Print(Format("Video format %dx%d %d:%d %d fps", {W, H, Num, Den, Rate}));
    };
    int LastPercent = -1;
    C.OnProgress = [&](TObject*, std::int64_t Done, std::int64_t, std::int64_t Total) {
        const int Percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 0;
        if (Percent == LastPercent) return;
        LastPercent = Percent;
        Print(Format("Progress %d%%", {Percent}));
    };
    C.OnStatusText = [&](TObject*, const std::string& Text) {
        std::lock_guard<std::mutex> G(PrintMutex);
        if (Tty) {
            std::fprintf(stdout, "\r%s\x1b[K", Text.c_str());
            StatusShown = true;
        } else {
            std::fprintf(stdout, "%s\n", Text.c_str());
        }
        std::fflush(stdout);
    };
    std::mutex FinishMutex;
    std::condition_variable FinishCv;
    bool Finished = false;
    C.OnFinish = [&](TObject*) {
        {
            std::lock_guard<std::mutex> G(FinishMutex);
            Finished = true;
        }
        FinishCv.notify_all();
    };

    C.SetVideoStandard(Args->Standard);
    C.SetTVScreen(Args->Screen);
    if (Args->TargetMb > 0) C.TargetSize = Args->TargetMb * 1024 * 1024;
    C.OutputFiles.SetPath((Out / "VIDEO_TS").string() + "/");
    for (std::size_t i = 0; i < Args->Files.size(); ++i) {
        // A DVD folder (or its VIDEO_TS, or one IFO) gives one title per title set; its
        // subtitle files go with the first.
        std::vector<std::string> Inputs;
        if (!DvdTitleSetFiles(Args->Files[i], Inputs)) Inputs = {Args->Files[i]};
        if (Inputs.empty()) {
            std::cerr << "dvdconvert: no title set in " << Args->Files[i] << "\n";
            return 1;
        }
        for (std::size_t k = 0; k < Inputs.size(); ++k)
            if (!AddFile(C, Inputs[k], k == 0 ? Args->Subtitles[i] : std::vector<std::string>{})) {
                std::cerr << "dvdconvert: cannot open " << Inputs[k] << "\n";
                return 1;
            }
    }

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    C.StartThread();
    {
        std::unique_lock<std::mutex> L(FinishMutex);
        bool AbortSent = false;
        while (!FinishCv.wait_for(L, std::chrono::milliseconds(100), [&] { return Finished; }))
            if (Interrupted && !AbortSent) {
                AbortSent = true;
                L.unlock();
                Print("Aborting");
                C.Abort();
                L.lock();
            }
    }
    C.WaitForWorker();
    const bool Ok = C.Succeeded.load();
    Print(Ok ? "DVD-Video folder written: " + (Out / "VIDEO_TS").string() : std::string("Conversion failed"));
    return Ok ? 0 : 1;
}

}  // namespace
}  // namespace orv

int main(int Argc, char** Argv) { return orv::Main(Argc, Argv); }
