// dvdconvert: turns video files into a DVD-Video folder through the conversion driver.
//
//   dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] -o OUTDIR [--] FILE...
//
// Every file becomes one title (its own title set) with all its streams; the parts of a
// split film (name.avi.001, name.avi.002, ... or name.001.avi, name.002.avi, ...) make
// one title, whichever of them is named. Every input is opened and checked before the
// output folder is made. Everything else keeps the driver's defaults. The driver runs on its worker thread; its start and
// finish events run directly on the worker (no main-thread queue here), the main thread
// waits for the finish event. Ctrl-C or SIGTERM aborts the run and removes its files.
// Exit code 0 when the folder was written, 1 when the conversion failed (also when
// another run holds the folder), 2 on bad arguments, 130 after an interruption.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/U_Format.h"
#include "engine/U_av_convert_50.h"
#include "engine/U_av_inputs.h"
#include "engine/U_av_inputs_Check.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_RealVideo_decoder.h"
#include "engine/ffmpeg/U_wmv3_decoder.h"
#include "engine/subtitles/U_SttFileFormats.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct TArguments {
    e_video_standard Standard = vs_automatic;
    e_tv_screen Screen = tvs_automatic;
    double TargetMb = 0;  // 0: the driver's default
    int Threads = 0;      // decoder and encoder threads; 0: one per processor
    std::string OutDir;
    std::vector<std::string> Files;
    std::vector<std::vector<std::string>> Subtitles;  // per file: its subtitle files
    bool Help = false;
};

constexpr const char* Usage =
    "usage: dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] [--threads N] -o OUTDIR [--] FILE [--sub SUBFILE]...\n"
    "  --pal, --ntsc    force the video standard (default: from the source frame rate)\n"
    "  --wide, --full   force 16:9 or 4:3 (default: from the source aspect)\n"
    "  --target-mb N    size of the disc to fill in MiB, fractions allowed (default 4300)\n"
    "  --threads N      decoder and encoder threads (default: one per processor)\n"
    "  --sub SUBFILE    an SRT, SSA or IDX subtitle file for the title of the FILE before it\n"
    "  -o OUTDIR        writes OUTDIR/VIDEO_TS and OUTDIR/AUDIO_TS; one title per FILE\n"
    "  --               ends the options: every argument after it is a FILE\n"
    "  A FILE that is a part of a split film (name.avi.001, name.001.avi, ...) brings all its parts.\n";

std::nullopt_t Refuse(const std::string& Why) {
    std::cerr << "dvdconvert: " << Why << "\n";
    return std::nullopt;
}

// Nothing (after a message) when the arguments are not usable.
std::optional<TArguments> ParseArguments(int Argc, char** Argv) {
    TArguments A;
    bool StandardSet = false, ScreenSet = false, OptionsEnded = false;
    for (int i = 1; i < Argc; ++i) {
        const std::string Arg = Argv[i];
        if (OptionsEnded || Arg == "--") {
            if (OptionsEnded) {
                A.Files.push_back(Arg);
                A.Subtitles.emplace_back();
            }
            OptionsEnded = true;
            continue;
        }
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
            const double N = V ? std::strtod(V->c_str(), &End) : 0;
            if (!V || V->empty() || *End != '\0' || !(N > 0) || N > 1024 * 1024)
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
            std::error_code Ec;
            if (!fs::exists(*V, Ec)) return Refuse("subtitle file is missing: " + *V);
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

// Ctrl-C and SIGTERM abort the run, which removes its files; a second one ends the
// program at once (the folder is then no disc either: its IFO files went first).
void CatchInterrupts() {
    struct sigaction A {};
    A.sa_handler = OnInterrupt;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &A, nullptr);
    sigaction(SIGTERM, &A, nullptr);
}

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

// One title to make: the files of its input (the FILE named and the parts of its split
// film) and its subtitle files.
struct TTitleInput {
    std::string File;
    std::unique_ptr<TFileCluster> Parts;
    std::vector<std::string> Subtitles;
};

std::nullopt_t CannotOpen(const std::string& File, const std::string& Part, E_InputProblem Problem) {
    std::cerr << "dvdconvert: cannot open " << File;
    if (!Part.empty() && Part != File) std::cerr << ": part " << Part;
    std::cerr << ": " << InputProblemText(Problem) << "\n";
    return std::nullopt;
}

// Opens and checks every input before anything is written: each FILE must be a readable
// regular file (checked without opening it) whose format is recognised and which holds
// video, and each subtitle file must be a readable regular file. A FILE that is a part of
// an earlier FILE's split film adds nothing more (its subtitle files go to that title).
// Nothing, after a message naming the refused file, when one is refused.
std::optional<std::vector<TTitleInput>> CheckInputs(const TArguments& A) {
    std::vector<TTitleInput> Titles;
    for (std::size_t i = 0; i < A.Files.size(); ++i) {
        const std::string& File = A.Files[i];
        if (const E_InputProblem P = CheckInputFile(File); P != ipNone) return CannotOpen(File, "", P);
        for (const std::string& Sub : A.Subtitles[i])
            if (const E_InputProblem P = CheckInputFile(Sub); P != ipNone) {
                std::cerr << "dvdconvert: cannot open subtitle file " << Sub << ": " << InputProblemText(P) << "\n";
                return std::nullopt;
            }

        auto Holder = std::find_if(Titles.begin(), Titles.end(), [&](const TTitleInput& T) {
            std::error_code Same;
            for (int k = 0; k < T.Parts->Count(); ++k)
                if (fs::equivalent(T.Parts->GetItem(k).FileName, File, Same)) return true;
            return false;
        });
        if (Holder != Titles.end()) {
            std::cout << "warning: " << File << " is a part of " << Holder->File << ", which is already added\n";
            Holder->Subtitles.insert(Holder->Subtitles.end(), A.Subtitles[i].begin(), A.Subtitles[i].end());
            continue;
        }

        TTitleInput T;
        T.File = File;
        T.Parts = std::make_unique<TFileCluster>();
        T.Parts->OpenFromFile(File);
        T.Subtitles = A.Subtitles[i];
        // Opened without a log: the user gets one plain message, not the library's codes.
        TAv_input_file Probe;
        Probe.SetFiles(*T.Parts);
        if (!Probe.Open()) return CannotOpen(File, Probe.ProblemFile, Probe.Problem);
        if (!Probe.HasVideo) return CannotOpen(File, "", ipNoVideo);
        Titles.push_back(std::move(T));
    }
    return Titles;
}

// One title set with one input, all of its streams carried, its start times measured
// as the project does when a file is added.
bool AddFile(AvConverter& C, const TTitleInput& Input) {
    const TFileCluster& Files = *Input.Parts;
    Tav_titleset* Ts = C.AddTitleset(fs::path(Files.GetItem(0).FileName).stem().string());
    TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
    if (!In) {
        std::cerr << "dvdconvert: cannot open " << Input.File << "\n";
        return false;
    }
    // Measured on openings of their own, as the project does.
    In->TakeStartTimesFrom(Files);
    if (In->GetDuration() == AvTimeMissing || In->GetDuration() <= 0) {
        TAv_input_file Measure;
        Measure.SetFiles(Files);
        if (Measure.Open()) In->SetUserDuration(Measure.MeasureDuration());
    }
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    for (const std::string& Sub : Input.Subtitles) {
        // Read once now, as a project does when a file is added: a file that cannot be used
        // is refused with its reason before the conversion starts.
        const E_SubtitleFileFormat Format = SubtitleFormatOfFile(Sub);
        auto Probe = CreateSubtitleFileReader(Format);
        if (!Probe) {
            std::cerr << "dvdconvert: cannot use subtitle file " << Sub << ": "
                      << (fs::exists(Sub) ? "not an SRT, SSA or IDX subtitle file" : "the file is missing") << "\n";
            return false;
        }
        Probe->SetFiles(Sub);
        if (!Probe->Load() || !Probe->HasAnyFrame()) {
            const std::string Why = Probe->LoadError().empty() ? "it holds no subtitle" : Probe->LoadError();
            std::cerr << "dvdconvert: cannot use subtitle file " << Sub << ": " << Why << "\n";
            return false;
        }
        // The styles an SSA file declares join the title's styles, as in a project.
        if (auto* Ssa = dynamic_cast<TSSaSubtitleFile*>(Probe.get())) Ts->TypeSettings.Merge(Ssa->TypeSettings());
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
    // The added decoders, in the start-up order: Windows Media audio and video, then RealVideo.
    RegisterWMDecoders();
    RegisterRealVideoDecoders();

    const std::optional<std::vector<TTitleInput>> Inputs = CheckInputs(*Args);
    if (!Inputs) return 1;
    const fs::path Out(Args->OutDir);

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
    const int Threads =
        Args->Threads > 0 ? Args->Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    C.DecoderThreads = Threads;
    C.SetEncoderThreads(Threads);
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
    if (Args->TargetMb > 0) C.TargetSize = std::llround(Args->TargetMb * 1024 * 1024);
    C.OutputFiles.SetPath((Out / "VIDEO_TS").string() + "/");
    for (const TTitleInput& Input : *Inputs)
        if (!AddFile(C, Input)) return 1;

    std::error_code Ec;
    fs::create_directories(Out / "VIDEO_TS", Ec);
    if (!Ec) fs::create_directories(Out / "AUDIO_TS", Ec);
    if (Ec) {
        std::cerr << "dvdconvert: cannot create " << (Out / "VIDEO_TS").string() << ": " << Ec.message() << "\n";
        return 1;
    }

    CatchInterrupts();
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
    if (!Ok && Interrupted) {
        Print("interrupted");
        return 130;
    }
    Print(Ok ? "DVD-Video folder written: " + (Out / "VIDEO_TS").string() : std::string("Conversion failed"));
    return Ok ? 0 : 1;
}

}  // namespace
}  // namespace orv

int main(int Argc, char** Argv) { return orv::Main(Argc, Argv); }
