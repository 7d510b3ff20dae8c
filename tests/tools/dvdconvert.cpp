// dvdconvert: turns video files into a DVD-Video folder through the conversion driver.
//
//   dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] [menu options] -o OUTDIR [--] FILE...
//   dvdconvert [menu options] --menu-preview OUT.png [--] FILE...
//
// Every file becomes one title (its own title set) with all its streams; the parts of a
// split film (name.avi.001, name.avi.002, ... or name.001.avi, name.002.avi, ...) make
// one title, whichever of them is named. Every input is opened and checked before the
// output folder is made. The disc gets a menu listing its titles (by file name) unless
// --no-menu; --menu-preview draws the menu's first page into a PNG file instead of
// converting. Everything else keeps the driver's defaults. The driver runs on its worker thread; its start and
// finish events run directly on the worker (no main-thread queue here), the main thread
// waits for the finish event. Ctrl-C, SIGTERM or SIGHUP aborts the run and removes its files.
// Exit code 0 when the folder was written, 1 when the conversion failed (also when
// another run holds the folder), 2 on bad arguments, 130 after an interruption. Output into
// a pipe whose reader quit (`| head`) or a closed output is lost; the run goes on.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/drawing/U_Bitmap32_File.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_PrintableText.h"
#include "engine/convert/U_av_convert_50.h"
#include "platform/MallocArenas.h"
#include "platform/StandardStreams.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/inputs/U_av_inputs_Check.h"
#include "engine/dvd/U_Menu_50.h"
#include "engine/dvd/U_IFO_Scanner.h"
#include "engine/files/U_MadeFolders.h"
#include "engine/files/U_OutputFolder.h"
#include "engine/ffmpeg/U_IFODemux.h"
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
    // The menu.
    bool Menu = true;
    bool AutoPlay = true, Loop = true, Sequential = true;
    std::optional<std::string> MenuTitle;
    int EntriesPerPage = 0;  // 0: the menu's default
    std::optional<std::string> Background;
    std::string MenuPreview;  // PNG file of page 1; nothing is converted
};

constexpr const char* Usage =
    "usage: dvdconvert [--pal|--ntsc] [--wide|--full] [--target-mb N] [--threads N] [menu options] -o OUTDIR [--] FILE [--sub SUBFILE]...\n"
    "       dvdconvert [--pal|--ntsc] [menu options] --menu-preview OUT.png [--] FILE...\n"
    "  --pal, --ntsc    force the video standard (default: from the source frame rate)\n"
    "  --wide, --full   force 16:9 or 4:3 (default: from the source aspect)\n"
    "  --target-mb N    size of the disc to fill in MiB, fractions allowed (default 4300)\n"
    "  --threads N      decoder and encoder threads (default: one per processor)\n"
    "  --sub SUBFILE    an SRT, SSA, ASS or IDX subtitle file for the title of the FILE before it\n"
    "  -o OUTDIR        writes OUTDIR/VIDEO_TS and OUTDIR/AUDIO_TS; one title per FILE\n"
    "  --               ends the options: every argument after it is a FILE\n"
    "  A FILE that is a part of a split film (name.avi.001, name.001.avi, ...) brings all its parts.\n"
    "  FILE may be a DVD-Video folder, its VIDEO_TS or an IFO: one title per title set\n"
    "menu (the disc gets a menu listing its titles by file name unless --no-menu):\n"
    "  --no-menu              no menu: the disc plays its titles one after another\n"
    "  --menu-title TEXT      the title drawn at the top of every menu page (default: none)\n"
    "  --entries-per-page N   titles on one menu page, 1 to 24 (default 4)\n"
    "  --background FILE      the menu's background picture (JPEG, PNG, BMP, ...; default: our own)\n"
    "  --no-autoplay          the disc opens on the menu instead of starting the first title\n"
    "  --no-sequential        after a title the menu comes back instead of the next title\n"
    "  --no-loop              after the last title the menu comes back instead of the first title\n"
    "  --menu-preview OUT.png draws menu page 1 (720x540, button 1 highlighted) into OUT.png and\n"
    "                         converts nothing (no -o needed)\n";

std::nullopt_t Refuse(const std::string& Why) {
    std::cerr << "dvdconvert: " << Why << "\n";
    return std::nullopt;
}

// Nothing (after a message) when the arguments are not usable.
std::optional<TArguments> ParseArguments(int Argc, char** Argv) {
    TArguments A;
    bool StandardSet = false, ScreenSet = false, OptionsEnded = false;
    std::set<std::string> Seen;  // the options given so far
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
        // An option given twice would leave one of its values unused without a word; only
        // --sub belongs to each FILE and may come again.
        if (Arg.size() > 1 && Arg[0] == '-' && Arg != "--sub" && !Seen.insert(Arg).second)
            return Refuse(Arg + " is given more than once");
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
        } else if (Arg == "--no-menu") {
            A.Menu = false;
        } else if (Arg == "--no-autoplay") {
            A.AutoPlay = false;
        } else if (Arg == "--no-loop") {
            A.Loop = false;
        } else if (Arg == "--no-sequential") {
            A.Sequential = false;
        } else if (Arg == "--menu-title") {
            const auto V = Value();
            if (!V) return Refuse("--menu-title needs a text");
            A.MenuTitle = *V;
        } else if (Arg == "--entries-per-page") {
            const auto V = Value();
            char* End = nullptr;
            const long N = V ? std::strtol(V->c_str(), &End, 10) : 0;
            if (!V || V->empty() || *End != '\0' || N < 1 || N > MenuMaxEntriesPerPage)
                return Refuse("--entries-per-page needs a number from 1 to 24");
            A.EntriesPerPage = static_cast<int>(N);
        } else if (Arg == "--background") {
            const auto V = Value();
            if (!V || V->empty()) return Refuse("--background needs a picture file");
            if (const E_InputProblem P = CheckInputFile(*V); P != ipNone)
                return Refuse("cannot open background picture " + *V + ": " + InputProblemText(P));
            A.Background = *V;
        } else if (Arg == "--menu-preview") {
            const auto V = Value();
            if (!V || V->empty()) return Refuse("--menu-preview needs a PNG file to write");
            A.MenuPreview = *V;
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
    if (!A.MenuPreview.empty() && !A.Menu) return Refuse("--menu-preview and --no-menu exclude each other");
    if (A.OutDir.empty() && A.MenuPreview.empty()) return Refuse("no output folder (-o)");
    if (A.Files.empty()) return Refuse("no input file");
    return A;
}

std::atomic<bool> Interrupted{false};
void OnInterrupt(int) { Interrupted = true; }

// Ctrl-C, SIGTERM and SIGHUP (the terminal went away) abort the run, which removes its files;
// a second one ends the program at once (the folder is then no disc either: its IFO files
// went first).
void CatchInterrupts() {
    struct sigaction A {};
    A.sa_handler = OnInterrupt;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &A, nullptr);
    sigaction(SIGTERM, &A, nullptr);
    sigaction(SIGHUP, &A, nullptr);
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
    auto SubtitlesUsable = [](const std::vector<std::string>& Subtitles) {
        for (const std::string& Sub : Subtitles)
            if (const E_InputProblem P = CheckInputFile(Sub); P != ipNone) {
                std::cerr << "dvdconvert: cannot open subtitle file " << Sub << ": " << InputProblemText(P) << "\n";
                return false;
            }
        return true;
    };
    // Opened without a log: the user gets one plain message, not the library's codes.
    auto Usable = [](const std::string& File, const TFileCluster& Parts) -> bool {
        TAv_input_file Probe;
        Probe.SetFiles(Parts);
        if (!Probe.Open()) {
            CannotOpen(File, Probe.ProblemFile, Probe.Problem);
            return false;
        }
        if (!Probe.HasVideo) {
            CannotOpen(File, "", ipNoVideo);
            return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < A.Files.size(); ++i) {
        const std::string& File = A.Files[i];
        if (!SubtitlesUsable(A.Subtitles[i])) return std::nullopt;
        // A DVD folder (or its VIDEO_TS, or one IFO) gives one title per title set; its
        // subtitle files go with the first.
        if (std::vector<std::string> Ifos; DvdTitleSetFiles(File, Ifos)) {
            if (Ifos.empty()) {
                std::cerr << "dvdconvert: no title set in " << File << "\n";
                return std::nullopt;
            }
            for (std::size_t k = 0; k < Ifos.size(); ++k) {
                TTitleInput T;
                T.File = Ifos[k];
                T.Parts = std::make_unique<TFileCluster>();
                T.Parts->AddFile(Ifos[k], -1);
                if (k == 0) T.Subtitles = A.Subtitles[i];
                if (!Usable(Ifos[k], *T.Parts)) return std::nullopt;
                Titles.push_back(std::move(T));
            }
            continue;
        }
        if (const E_InputProblem P = CheckInputFile(File); P != ipNone) return CannotOpen(File, "", P);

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
        if (!Usable(File, *T.Parts)) return std::nullopt;
        Titles.push_back(std::move(T));
    }
    return Titles;
}

// A title's name on the disc and in its menu: the name of its first file without extension.
std::string TitleName(const TTitleInput& Input) { return fs::path(Input.Parts->GetItem(0).FileName).stem().string(); }

// The menu's background unless the user names one: the default picture drawn at build time.
std::string DefaultBackground() {
#ifdef ORV_MENU_BACKGROUND
    return ORV_MENU_BACKGROUND;
#else
    return std::string();
#endif
}

void SetUpMenu(TDVD_Menu_collection& M, const TArguments& A) {
    M.Background = A.Background ? *A.Background : DefaultBackground();
    if (A.MenuTitle) M.Title = *A.MenuTitle;
    if (A.EntriesPerPage > 0) M.SetEntriesPerPage(A.EntriesPerPage);
}

// Draws menu page 1 as the disc shows it once the background has faded in (the 4:3
// canvas the pages are encoded from), with what a player shows of its highlight,
// button 1 selected, and writes it as PNG. The exit code.
int WriteMenuPreview(const TArguments& A, const std::vector<TTitleInput>& Inputs) {
    TDVD_Menu_collection M(A.Standard != vs_forcentsc);
    M.OnLog = [](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        (S == EVT_ERROR || S == EVT_CRITICAL ? std::cerr : std::cout) << SeverityWord(S) << ": " << Format(Fmt, Args)
                                                                        << "\n";
    };
    SetUpMenu(M, A);
    std::vector<std::string> Names;
    for (const TTitleInput& Input : Inputs) Names.push_back(TitleName(Input));
    const int Pages = M.BuildPages(Names);
    TMenuPage& Page = M.GetPage(0);
    constexpr int Width = 720, Height = 540;
    Page.Render(Width, Height);
    TBitmap32 Picture;
    Page.DrawTo(Picture, 255, true, Width, Height);
    Page.BuildHighlight();
    DrawHighlightPreview(Page, Picture, 0);
    try {
        SavePng(Picture, A.MenuPreview);
    } catch (const std::exception& E) {
        std::cerr << "dvdconvert: cannot write the menu preview " << A.MenuPreview << ": " << E.what() << "\n";
        return 1;
    }
    std::cout << "Menu page 1 of " << Pages << " written: " << A.MenuPreview << "\n";
    return 0;
}

// One title set with one input, all of its streams carried, its start times measured
// as the project does when a file is added.
bool AddFile(AvConverter& C, const TTitleInput& Input) {
    const TFileCluster& Files = *Input.Parts;
    Tav_titleset* Ts = C.AddTitleset(TitleName(Input));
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
    // The title-set reader, so DVD folders are checked like any input before the driver exists.
    RegisterIfoDemux();

    const std::optional<std::vector<TTitleInput>> Inputs = CheckInputs(*Args);
    if (!Inputs) return 1;
    if (!Args->MenuPreview.empty()) return WriteMenuPreview(*Args, *Inputs);
    const fs::path Out(Args->OutDir);

    std::mutex PrintMutex;
    const bool Tty = isatty(STDOUT_FILENO) != 0;
    bool StatusShown = false;  // a status line waits to be overwritten (terminal only)
    // Errors go to the standard error, everything else to the standard output.
    auto Print = [&](const std::string& Line, bool Error = false) {
        std::lock_guard<std::mutex> G(PrintMutex);
        if (StatusShown) std::fputs("\n", stdout);
        StatusShown = false;
        std::fflush(stdout);
        std::fputs((PrintableText(Line) + "\n").c_str(), Error ? stderr : stdout);
        std::fflush(Error ? stderr : stdout);
    };

    AvConverter C;
    const int Threads =
        Args->Threads > 0 ? Args->Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    C.DecoderThreads = Threads;
    C.SetEncoderThreads(Threads);
    C.SetSeparateEncoding(Threads > 1);
    C.SetMainThreadExecutor([](const std::function<void()>& Call) { Call(); });
    C.OnLog = [&](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& A) {
        Print(std::string(SeverityWord(S)) + ": " + Format(Fmt, A), S == EVT_ERROR || S == EVT_CRITICAL);
    };
    C.OnTitleset = [&](TObject*, int N) { Print(N > 0 ? Format("Title set %d", {N}) : std::string("Menus")); };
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
            std::fprintf(stdout, "\r%s\x1b[K", PrintableText(Text).c_str());
            StatusShown = true;
        } else {
            std::fprintf(stdout, "%s\n", PrintableText(Text).c_str());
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
    C.IfoParameters.MenuPresent = Args->Menu;
    C.IfoParameters.AutoPlay = Args->AutoPlay;
    C.IfoParameters.Loop = Args->Loop;
    C.IfoParameters.Sequential = Args->Sequential;
    SetUpMenu(*C.Menus, *Args);
    C.OutputFiles.SetPath((Out / "VIDEO_TS").string() + "/");
    for (const TTitleInput& Input : *Inputs)
        if (!AddFile(C, Input)) return 1;

    // A linked output folder would carry the disc elsewhere: refused as linked files are.
    const std::string Linked = orv::LinkedOutputFolder(Out.string());
    if (!Linked.empty()) {
        std::cerr << "dvdconvert: " << orv::LinkedOutputFolderError(Linked) << "\n";
        return 1;
    }
    // Until here an interrupt ends the program at once (nothing is written yet); from the
    // folder on it is caught, so the folders made are removed again.
    CatchInterrupts();
    // A run that ends without a disc removes the folders it made (as far as they are empty),
    // never one that was there before.
    TMadeFolders Made;
    std::error_code Ec;
    for (const char* Sub : {"VIDEO_TS", "AUDIO_TS"})
        if (!Made.Make((Out / Sub).string(), Ec)) {
            std::cerr << "dvdconvert: cannot create " << (Out / Sub).string() << ": " << Ec.message() << "\n";
            Made.RemoveEmpty();
            return 1;
        }
    if (Interrupted) {
        Made.RemoveEmpty();
        Print("interrupted");
        return 130;
    }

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
    if (!Ok) Made.RemoveEmpty();
    if (!Ok && Interrupted) {
        Print("interrupted");
        return 130;
    }
    if (Ok)
        Print("DVD-Video folder written: " + (Out / "VIDEO_TS").string());
    else
        Print("Conversion failed", true);
    return Ok ? 0 : 1;
}

}  // namespace
}  // namespace orv

int main(int Argc, char** Argv) {
    // Output into a pipe whose reader quit (`| head`) loses words, never the run.
    orv::GuardStandardStreams();
    orv::LimitMallocArenas();
    // File names and messages of the inputs reach a terminal: whatever goes through the
    // standard streams is written as printable text.
    orv::TPrintableLineBuffer Out(stdout), Err(stderr);
    struct TRestore {
        std::streambuf* Out;
        std::streambuf* Err;
        ~TRestore() {
            std::cout.rdbuf(Out);
            std::cerr.rdbuf(Err);
        }
    } Restore{std::cout.rdbuf(&Out), std::cerr.rdbuf(&Err)};
    return orv::Main(Argc, Argv);
}
