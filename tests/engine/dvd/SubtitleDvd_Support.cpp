/*
 * Builds test inputs with outside tools (ffmpeg, spumux, mkvextract) into a per-user folder shared
 * by all test programs, and marks each finished file with a ".done" sibling so later calls reuse
 * it instead of rebuilding. TSubConversion drives one AvConverter run into a temporary VIDEO_TS
 * folder and collects its log under a mutex, while RunShared wraps setup and run for a suite and
 * turns exceptions into an error text. The judges read the resulting VOB back through ffprobe and
 * ffmpeg, listing its subtitle streams, decoding display spans, and rendering every picture at
 * half size in grey twice, plain and with the sub-picture overlaid. SpanMismatches then compares
 * the pixels each picture changed with the spans it is expected to show.
 */
#include "tests/engine/dvd/SubtitleDvd_Support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"

namespace orv::subdvd {

namespace fs = std::filesystem;

namespace {

// Pixels whose grey value moved by more than this count as changed by the sub-picture.
constexpr int ChangedLevel = 6;
// A picture with more changed pixels than this shows the sub-picture.
constexpr int ShownPixels = 20;

// Output is discarded; a nonzero exit becomes an exception naming the program (Args[0]) with its
// error stream, which RunShared stores as a suite's Error.
void RunOrThrow(const std::vector<std::string>& Args) {
    const muxtest::TRunResult R = muxtest::Run(Args);
    if (R.Code != 0) throw std::runtime_error(Args[0] + " failed: " + R.Err);
}

// Same failure rule as RunOrThrow, but the standard output is returned for the probing helpers to
// parse.
std::string Output(const std::vector<std::string>& Args) {
    const muxtest::TRunResult R = muxtest::Run(Args);
    if (R.Code != 0) throw std::runtime_error(Args[0] + " failed: " + R.Err);
    return R.Out;
}

// std::getline yields no empty piece after a trailing separator, so "a,b\n" split by '\n' gives
// the single line "a,b", and an empty Text gives no parts at all.
std::vector<std::string> Split(const std::string& Text, char By) {
    std::vector<std::string> Parts;
    std::string Part;
    std::istringstream In(Text);
    while (std::getline(In, Part, By)) Parts.push_back(Part);
    return Parts;
}

// Text files of this test program.
const test::TempDir& TextDir() {
    // A function-local static, made on first use and kept until the program ends; every name
    // passed to WriteFixture lands here, so a repeated name overwrites the earlier text.
    static const test::TempDir D;
    return D;
}

// The files made by the outside tools, kept for every test program and run of this build
// (a name's ".done" mark tells that it was made whole).
std::string ToolDir() {
    // ORV_TEST_TMP, when set, replaces the system temporary folder; otherwise the user id in the
    // folder name keeps each user's fixtures apart.
    const char* Base = std::getenv("ORV_TEST_TMP");
    const fs::path Root = Base ? fs::path(Base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
    const fs::path Dir = Root / "subdvd-fixtures-v1";
    // create_directories does nothing when the folder exists, so every call may run it; the
    // returned path ends in '/' so callers append file names directly.
    fs::create_directories(Dir);
    return Dir.string() + "/";
}

// Holds the lock of the tool-made files against other test programs; taken once per
// process, however deep fixtures are made from fixtures.
class TToolDirLock {
public:
    TToolDirLock() {
        // Only the outermost holder in the process opens and locks the file: flock on a second
        // descriptor of the same file would wait on the lock this process already holds.
        if (Depth_++ > 0) return;
        Fd_ = open((ToolDir() + "fixtures.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        // A throwing constructor runs no destructor, so the descriptor is closed and the depth
        // restored here before throwing.
        if (Fd_ < 0 || flock(Fd_, LOCK_EX) != 0) {
            if (Fd_ >= 0) close(Fd_);
            --Depth_;
            throw std::runtime_error("cannot lock the fixture folder");
        }
    }
    ~TToolDirLock() {
        // Inner holders only lower the count; the outermost one is the only holder with a
        // descriptor, and it releases the lock and closes the file.
        if (--Depth_ > 0 || Fd_ < 0) return;
        flock(Fd_, LOCK_UN);
        close(Fd_);
    }
    TToolDirLock(const TToolDirLock&) = delete;
    TToolDirLock& operator=(const TToolDirLock&) = delete;

private:
    // Shared by all holders in the process and not atomic; it is changed only inside Fixture,
    // while its mutex is held.
    static inline int Depth_ = 0;
    int Fd_ = -1;
};

// The VobSub units by spumux: its program stream over a black picture; the units' times
// come out 0.54 s later than written (the start of ffmpeg's DVD stream).
std::string SpumuxStream() {
    const std::string Dir = ToolDir();
    const std::string Png = Dir + "box.png", In = Dir + "black.mpg", Out = Dir + "spumux.mpg", Xml = Dir + "spumux.xml";
    // 1 inside the rectangle 4 <= X < 236, 4 <= Y < 36 and 0 elsewhere, so the opaque 240x40 image
    // is white in a 232x32 box surrounded by a black border 4 pixels wide.
    const std::string Inside = "gte(X,4)*lt(X,236)*gte(Y,4)*lt(Y,36)";
    RunOrThrow({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "color=c=black@0:s=240x40,format=rgba,geq=r='255*" + Inside + "':g='255*" + Inside + "':b='255*" +
                    Inside + "':a='255'",
                "-frames:v", "1", Png});
    // A 4-second black 720x576 MPEG-2 program stream, which spumux multiplexes the units into.
    RunOrThrow({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=720x576:r=25:d=4",
                "-c:v", "mpeg2video", "-f", "dvd", In});
    test::WriteFile(Xml, "<subpictures><stream>\n"
                         "<spu start=\"00:00:00.30\" end=\"00:00:01.00\" image=\"" + Png +
                             "\" xoffset=\"200\" yoffset=\"400\"/>\n"
                             "<spu start=\"00:00:01.50\" end=\"00:00:02.00\" image=\"" + Png +
                             "\" xoffset=\"240\" yoffset=\"360\"/>\n"
                             "</stream></subpictures>\n");
    // spumux reads the stream on stdin and writes to stdout; the file names go in as $1 to $3,
    // with "sh" as $0, so they are never spliced into the command text.
    RunOrThrow({"sh", "-c", "spumux -m dvd -s 0 \"$1\" <\"$2\" >\"$3\"", "sh", Xml, In, Out});
    return Out;
}

// Path already lies in the tool folder; an unknown name throws before Fixture writes a ".done"
// mark.
void Make(const std::string& Name, const std::string& Path) {
    if (Name == "pal.mkv" || Name == "ntsc.mkv" || Name == "long.mkv") {
        const std::string Rate = Name == "ntsc.mkv" ? "30000/1001" : "25";
        const std::string Seconds = Name == "long.mkv" ? "5.2" : "3.2";
        RunOrThrow({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "color=c=0x808080:s=176x144:r=" + Rate + ":d=" + Seconds, "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=" + Seconds, "-c:v", "mpeg4", "-c:a", "mp2", Path});
    } else if (Name == "box.idx" || Name == "box480.idx") {
        const std::string Size = Name == "box.idx" ? "720x576" : "720x480";
        const std::string Mkv = Path + ".mkv";
        RunOrThrow({"ffmpeg", "-nostdin", "-v", "error", "-y", "-copyts", "-i", Fixture("spumux.mpg"), "-map", "0:s",
                    "-c:s", "dvdsub", "-s:s", Size, "-metadata:s:s:0", "language=ger", Mkv});
        // For "box.idx" the path minus its last four characters gives "box.sub", the name handed
        // to mkvextract.
        const std::string Sub = Path.substr(0, Path.size() - 4) + ".sub";
        RunOrThrow({"mkvextract", "tracks", Mkv, "0:" + Sub});
    } else if (Name == "dvdsub.mkv") {
        // Asks for pal.mkv and spumux.mpg while Fixture already holds both locks; the recursive
        // mutex and the depth count let these nested calls through.
        RunOrThrow({"ffmpeg", "-nostdin", "-v", "error", "-y", "-copyts", "-i", Fixture("pal.mkv"), "-i",
                    Fixture("spumux.mpg"), "-map", "0:v", "-map", "0:a", "-map", "1:s", "-c:v", "copy", "-c:a", "copy",
                    "-c:s", "dvdsub", "-s:s", "720x576", Path});
    } else if (Name == "spumux.mpg") {
        SpumuxStream();
    } else {
        throw std::runtime_error("no such fixture: " + Name);
    }
}

// Any field stoll cannot read, the empty one included, becomes 0; ProbedSpans then skips a line
// whose picture count reads as 0.
std::int64_t ToInt(const std::string& S) {
    try {
        return std::stoll(S);
    } catch (...) {
        return 0;
    }
}

}  // namespace

// The mutex is taken before the file lock, which serialises both the threads of this process and
// other test programs; ".done" is written only after Make returns, so a file left half made by a
// failed build is made again on the next call.
std::string Fixture(const std::string& Name) {
    // Fixtures are made from other fixtures: both locks are taken again on the way.
    static std::recursive_mutex M;
    std::lock_guard<std::recursive_mutex> G(M);
    TToolDirLock L;
    const std::string Path = ToolDir() + Name;
    if (!fs::exists(Path + ".done")) {
        Make(Name, Path);
        test::WriteFile(Path + ".done", "");
    }
    return Path;
}

std::string WriteFixture(const std::string& Name, const std::string& Bytes) {
    const std::string Path = TextDir().file(Name);
    test::WriteFile(Path, Bytes);
    return Path;
}

// pts comes in microseconds and the display times in milliseconds: a line "840000,0,700,1" gives
// the span 840 to 1540 ms.
std::vector<TSpan> ProbedSpans(const std::string& File) {
    const std::string Out = Output({"ffprobe", "-v", "error", "-select_streams", "s:0", "-show_entries",
                                    "subtitle=pts,start_display_time,end_display_time,num_rects", "-of", "csv=p=0",
                                    File});
    std::vector<TSpan> Spans;
    for (const auto& Line : Split(Out, '\n')) {
        const auto F = Split(Line, ',');
        if (F.size() < 4 || ToInt(F[3]) <= 0) continue;  // the decoder's clearing events carry no picture
        const double Pts = static_cast<double>(ToInt(F[0])) / 1000.0;  // AV_TIME_BASE units
        Spans.push_back({Pts + static_cast<double>(ToInt(F[1])), Pts + static_cast<double>(ToInt(F[2]))});
    }
    return Spans;
}

// ---- conversion ----

TSubConversion::TSubConversion() {
    std::string Msg;
    // The decoding libraries are loaded before the converter is made; if they cannot load,
    // construction throws, and RunShared reports that message.
    if (!LoadAvLibraries(Msg)) throw std::runtime_error("the decoding libraries do not load: " + Msg);
    Conv_ = std::make_unique<AvConverter>();
    Conv_->OutputFiles.SetPath(Dir_.str() + "VIDEO_TS/");
    Conv_->IfoParameters.MenuPresent = false;
    fs::create_directories(Dir_.str() + "VIDEO_TS");
    // The executor calls each function at once on the calling thread rather than queuing it.
    Conv_->SetMainThreadExecutor([](const std::function<void()>& F) { F(); });
    // The worker thread logs while a test may read Log(), hence the lock; each line is prefixed "E
    // ", "W " or "I ", which the tests search for.
    Conv_->OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        std::lock_guard<std::mutex> G(M_);
        Log_ += std::string(S == EVT_ERROR ? "E " : S == EVT_WARNING ? "W " : "I ") + Format(Fmt, Args) + "\n";
    };
}

TSubConversion::~TSubConversion() = default;

Tav_titleset* TSubConversion::AddTitle(const std::string& File) {
    Tav_titleset* Ts = Conv_->AddTitleset("title");
    TFileCluster Files;
    Files.AddFile(File, -1);
    // A null result throws rather than returning, so AddTitle never returns a title set without
    // its input.
    TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
    if (!In) throw std::runtime_error("the clip does not open: " + File);
    In->ScanStartTimes();
    In->Seek(0);
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    return Ts;
}

TAbstractSubtitleFile* TSubConversion::AddSubtitle(E_SubtitleFileFormat Format, const std::string& File,
                                                   const std::string& Language) {
    Tav_titleset* Ts = Conv_->CurrentTitleset;
    // Returns nullptr when no title set exists yet; the tests' setups treat null as a refused
    // file.
    if (!Ts) return nullptr;
    // As the project does: the styles an SSA file declares join the title's styles.
    if (Format == SFF_SSA) {
        auto Probe = OpenSubtitleFile(File);
        if (auto* Ssa = dynamic_cast<TSSaSubtitleFile*>(Probe.get())) Ts->TypeSettings.Merge(Ssa->TypeSettings());
    }
    return Ts->AddSubtitleFile(Format, [&](TAbstractSubtitleFile& R) {
        R.SetFiles(File);
        R.SetLanguage(0, Language);
    });
}

bool TSubConversion::Run() {
    Conv_->StartThread();
    // WaitForWorker blocks until the worker thread ends, so Succeeded is read only after the
    // conversion has finished.
    Conv_->WaitForWorker();
    return Conv_->Succeeded.load();
}

std::string TSubConversion::Vob(int Titleset) const {
    // Titleset 2 gives ".../VIDEO_TS/VTS_02_1.VOB", the first VOB of that title set.
    return Dir_.str() + Format("VIDEO_TS/VTS_%.2d_1.VOB", {Titleset});
}

std::string TSubConversion::Log() const {
    std::lock_guard<std::mutex> G(M_);
    return Log_;
}

// Ok stays false when Setup refuses or anything throws, and Error says why; when Run itself fails,
// Error stays empty and Why returns the log.
std::unique_ptr<TSharedRun> RunShared(const std::function<bool(TSubConversion&)>& Setup) {
    auto R = std::make_unique<TSharedRun>();
    try {
        R->Conv = std::make_unique<TSubConversion>();
        if (Setup(*R->Conv))
            R->Ok = R->Conv->Run();
        else
            R->Error = "a title or subtitle file was refused:\n" + R->Conv->Log();
    } catch (const std::exception& E) {
        R->Error = E.what();
    }
    return R;
}

// ---- judges ----

std::vector<TProbedStream> SubpictureStreams(const std::string& Vob) {
    const std::string Out =
        Output({"ffprobe", "-v", "error", "-show_entries", "stream=id,codec_type,codec_name", "-of", "csv=p=0", Vob});
    std::vector<TProbedStream> Streams;
    for (const auto& Line : Split(Out, '\n')) {
        // codec_name,codec_type,id
        const auto F = Split(Line, ',');
        // Only subtitle streams are kept, with Id from the third field and Codec from the first.
        if (F.size() >= 3 && F[1] == "subtitle") Streams.push_back({F[2], F[0]});
    }
    return Streams;
}

// An index past either list counts as 0 pixels changed; a pixel counts when its grey value differs
// by more than ChangedLevel (6).
int TOverlay::Changed(std::size_t N) const {
    if (N >= Plain.size() || N >= Over.size()) return 0;
    int Count = 0;
    for (std::size_t i = 0; i < Plain[N].size(); ++i)
        if (std::abs(int(Plain[N][i]) - int(Over[N][i])) > ChangedLevel) ++Count;
    return Count;
}

// Each row is scanned only up to its first changed pixel; rows without a change between First and
// Last are not reported.
std::pair<int, int> TOverlay::ChangedRows(std::size_t N) const {
    int First = -1, Last = -1;
    if (N >= Plain.size() || N >= Over.size()) return {First, Last};
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const std::size_t I = static_cast<std::size_t>(Y) * Width + X;
            if (std::abs(int(Plain[N][I]) - int(Over[N][I])) > ChangedLevel) {
                if (First < 0) First = Y;
                Last = Y;
                break;
            }
        }
    return {First, Last};
}

// Same scan as ChangedRows with the axes swapped, stopping in each column at its first changed
// pixel.
std::pair<int, int> TOverlay::ChangedColumns(std::size_t N) const {
    int First = -1, Last = -1;
    if (N >= Plain.size() || N >= Over.size()) return {First, Last};
    for (int X = 0; X < Width; ++X)
        for (int Y = 0; Y < Height; ++Y) {
            const std::size_t I = static_cast<std::size_t>(Y) * Width + X;
            if (std::abs(int(Plain[N][I]) - int(Over[N][I])) > ChangedLevel) {
                if (First < 0) First = X;
                Last = X;
                break;
            }
        }
    return {First, Last};
}

TOverlay Overlay(const std::string& Vob, int SubStream) {
    const auto Size = Split(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=width,height", "-of", "csv=p=0", Vob}),
                            ',');
    if (Size.size() < 2) throw std::runtime_error("ffprobe finds no video in " + Vob);
    TOverlay O;
    // Halving matches the ffmpeg scale below: 720x576 gives 360x288, so each grey picture is
    // 103680 bytes.
    O.Width = static_cast<int>(ToInt(Size[0])) / 2;
    O.Height = static_cast<int>(ToInt(Size[1])) / 2;
    const std::string Plain = Vob + ".plain.raw", Over = Vob + ".over.raw";
    const std::string Half = "scale=iw/2:ih/2:flags=area,format=gray";
    // The sub-pictures take their colours from the title set's IFO, as a player's would.
    const std::string Ifo = Vob.substr(0, Vob.size() - 5) + "0.IFO";
    std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    if (fs::exists(Ifo)) Args.insert(Args.end(), {"-ifo_palette", Ifo});
    // The video is split so both outputs pass the same area scaling to grey; passthrough writes
    // one picture per decoded picture, so index N means the same picture in Plain and Over.
    Args.insert(Args.end(), {"-i", Vob, "-filter_complex",
                "[0:v]split[p][q];[q][0:s:" + std::to_string(SubStream) + "]overlay[o];[p]" + Half + "[a];[o]" +
                    Half + "[b]",
                "-map", "[a]", "-fps_mode", "passthrough", "-f", "rawvideo", Plain, "-map", "[b]", "-fps_mode",
                "passthrough", "-f", "rawvideo", Over});
    RunOrThrow(Args);
    const std::size_t Bytes = static_cast<std::size_t>(O.Width) * O.Height;
    auto Pictures = [&](const std::string& File) {
        const std::string Data = test::ReadFile(File);
        fs::remove(File);
        std::vector<std::vector<std::uint8_t>> P;
        // Trailing bytes short of a whole picture are dropped, and a zero Bytes reads no pictures.
        for (std::size_t At = 0; Bytes > 0 && At + Bytes <= Data.size(); At += Bytes)
            P.emplace_back(Data.begin() + static_cast<std::ptrdiff_t>(At),
                           Data.begin() + static_cast<std::ptrdiff_t>(At + Bytes));
        return P;
    };
    O.Plain = Pictures(Plain);
    O.Over = Pictures(Over);
    return O;
}

std::string SpanMismatches(const TOverlay& O, double FrameMs, const std::vector<TSpan>& Spans) {
    std::ostringstream Out;
    // A count mismatch is reported, but the comparison still goes on over the plain pictures.
    if (O.Plain.empty() || O.Plain.size() != O.Over.size())
        Out << "ffmpeg gave " << O.Plain.size() << " plain and " << O.Over.size() << " overlaid pictures\n";
    std::vector<int> Inside(Spans.size(), 0);
    for (std::size_t N = 0; N < O.Plain.size(); ++N) {
        // At 40 ms and a span of 500 to 1000 ms, pictures 12, 13, 24, 25 and 26 lie within one
        // frame of an edge and are skipped, while pictures 14 to 23 must show the sub-picture.
        const double T = static_cast<double>(N) * FrameMs;
        bool Edge = false, Expected = false;
        for (std::size_t S = 0; S < Spans.size(); ++S) {
            if (std::fabs(T - Spans[S].Start) < FrameMs || std::fabs(T - Spans[S].End) < FrameMs) Edge = true;
            if (T >= Spans[S].Start && T < Spans[S].End) {
                Expected = true;
                // Counted before the edge check, so edge pictures count too: 500 to 1000 ms covers
                // pictures 13 to 24, twelve in all.
                ++Inside[S];
            }
        }
        if (Edge) continue;
        const int Changed = O.Changed(N);
        const bool Shown = Changed > ShownPixels;
        if (Shown != Expected)
            Out << "picture " << N << " (" << T << " ms): " << (Shown ? "shown" : "not shown") << " (" << Changed
                << " pixels changed), expected " << (Expected ? "shown" : "not shown") << "\n";
    }
    for (std::size_t S = 0; S < Spans.size(); ++S)
        if (Inside[S] < 3)
            Out << "span " << Spans[S].Start << "-" << Spans[S].End << " ms covers " << Inside[S] << " pictures\n";
    return Out.str();
}

}  // namespace orv::subdvd
