/*
 * Builds test clips with ffmpeg, runs the conversion engine or dvdconvert on them, and reads the
 * resulting disc back through libdvdread, libdvdnav, ffprobe and ffmpeg. Clips and shared folders
 * go in one per-user folder, and each is made once: a mutex covers threads, a file lock covers
 * test programs running side by side, and a temporary name is renamed into place so nothing
 * half-made is ever used. TConversion wraps one engine run in a temporary VIDEO_TS: call AddTitle,
 * then AddInput, then Run, or Start, WaitHeld, Release and WaitFinished to stop the worker at a
 * chosen frame. The measuring helpers pair flashes with beeps through per-frame lavfi measures
 * that address streams by their absolute index.
 */
#include "tests/engine/dvd/E2E_Support.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/FileLock.h"
#include "tests/support/MarkedMedia.h"

namespace orv::e2e {

namespace fs = std::filesystem;

namespace {

using test::Beep;
using test::FlashVideo;
using test::TFileLock;

// Bump when a clip changes, so that no stale clip of a shared folder is used.
constexpr const char* ClipVersion = "v1";
// No outside tool may hang a test: each gets this long.
constexpr const char* ToolTimeout = "120";

// Argv is taken by value, so putting the timeout command in front leaves the caller's vector as it
// was; a tool that overruns is stopped and returns a nonzero exit code.
test::TToolResult Tool(std::vector<std::string> Argv) {
    Argv.insert(Argv.begin(), {"timeout", ToolTimeout});
    return test::RunTool(Argv);
}

// Maps each fixed clip name to ffmpeg input and codec arguments without the output file, which
// MadeClip appends; an unknown name throws below.
std::vector<std::string> ClipArguments(const std::string& Name) {
    const std::vector<std::string> VideoCodec = {"-c:v", "mpeg4", "-q:v", "3"};
    const std::vector<std::string> AudioCodec = {"-c:a", "mp2", "-ac", "2", "-b:a", "192k"};
    // Joins the argument groups in the order given, which matters because ffmpeg options apply to
    // the input or output that follows them.
    auto Join = [](std::initializer_list<std::vector<std::string>> Parts) {
        std::vector<std::string> A;
        for (const auto& P : Parts) A.insert(A.end(), P.begin(), P.end());
        return A;
    };
    // Flash video and a 1000 Hz beep of the same duration, coded as MPEG-4 video and MP2 audio.
    auto Plain = [&](const std::string& Size, const std::string& Rate, const std::string& Duration) {
        return Join({{"-f", "lavfi", "-i", FlashVideo(Size, Rate, Duration), "-f", "lavfi", "-i", Beep(1000, Duration)},
                     VideoCodec,
                     AudioCodec});
    };
    // MadeClip keeps the name's extension on its temporary file, so ffmpeg picks the container
    // from it.
    if (Name == "pal.mkv") return Plain("320x240", "25", "3");
    if (Name == "ntsc.mkv") return Plain("320x240", "30000/1001", "3");
    if (Name == "film.mkv") return Plain("320x240", "24000/1001", "3");
    if (Name == "wide.mkv") return Plain("320x180", "25", "3");
    if (Name == "part2.mkv") return Plain("320x240", "25", "2");
    if (Name == "long.mkv") return Plain("320x240", "25", "6.5");
    // No audio input and no maps: the clip holds only the video stream.
    if (Name == "noaudio.mkv") return Join({{"-f", "lavfi", "-i", FlashVideo("320x240", "25", "3")}, VideoCodec});
    // Explicit maps are needed because ffmpeg's default selection takes only one audio stream;
    // -c:a:0 and -c:a:1 give each audio stream its own codec.
    if (Name == "twoaudio.mkv")
        return Join({{"-f", "lavfi", "-i", FlashVideo("320x240", "25", "3"), "-f", "lavfi", "-i", Beep(1000, "3"), "-f",
                      "lavfi", "-i", Beep(500, "3"), "-map", "0", "-map", "1", "-map", "2"},
                     VideoCodec,
                     {"-c:a:0", "mp2", "-c:a:1", "ac3", "-ac", "2", "-b:a", "192k"}});
    // -itsoffset applies to the next input, here the audio, shifting all of its timestamps by half
    // a second.
    if (Name == "late.mkv")
        // The audio begins 0.5 s after the video; its beep lands on the flash.
        return Join({{"-f", "lavfi", "-i", FlashVideo("320x240", "25", "3"), "-itsoffset", "0.5", "-f", "lavfi", "-i",
                      Beep(1000, "2.5", "0.5"), "-map", "0", "-map", "1"},
                     VideoCodec,
                     AudioCodec});
    // The offset comes before the video input this time; the audio lasts 3.04 s so that both
    // streams end together (0.04 + 3 = 3.04).
    if (Name == "startgap.mkv")
        // The video begins one frame (40 ms) after the audio, as AVI files often do; the
        // flash comes 40 ms after the beep. PCM sound: no encoder delay moves its start.
        return Join({{"-itsoffset", "0.04", "-f", "lavfi", "-i", FlashVideo("320x240", "25", "3"), "-f", "lavfi", "-i",
                      Beep(1000, "3.04"), "-map", "0", "-map", "1"},
                     VideoCodec,
                     {"-c:a", "pcm_s16le", "-ac", "2"}});
    // 3.68 s at 25 pictures per second gives 3.68 × 25 = 92 pictures.
    if (Name == "bframes.mkv")
        // H.264 with B pictures, 92 pictures (the last GOP at PAL holds one); the sound
        // ends before the pictures.
        return Join({{"-f", "lavfi", "-i", FlashVideo("320x240", "25", "3.68"), "-f", "lavfi", "-i", Beep(1000, "3.5")},
                     {"-c:v", "libx264", "-bf", "2", "-threads", "1"},
                     AudioCodec});
    throw std::runtime_error("no such clip: " + Name);
}

// ORV_TEST_TMP overrides the root; otherwise the user id keeps users apart. ClipVersion names the
// subfolder, and create_directories leaves an existing folder as it is.
fs::path ClipDir() {
    const char* Base = std::getenv("ORV_TEST_TMP");
    const fs::path Root = Base ? fs::path(Base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
    const fs::path Dir = Root / (std::string("e2e-clips-") + ClipVersion);
    fs::create_directories(Dir);
    return Dir;
}

// Empty lines are dropped, so a trailing newline adds no entry.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    std::istringstream In(Text);
    for (std::string L; std::getline(In, L);)
        if (!L.empty()) Out.push_back(L);
    return Out;
}

// The first two fields of a line of comma-separated values ("a,b,..." -> {a, b}).
std::pair<std::string, std::string> SplitComma(const std::string& Line) {
    // "3,audio,x" gives {"3", "audio"}; "3,audio" gives the same because the second field runs to
    // the end; "3" gives {"3", ""}.
    const std::size_t C = Line.find(',');
    if (C == std::string::npos) return {Line, ""};
    const std::size_t End = Line.find(',', C + 1);
    return {Line.substr(0, C), Line.substr(C + 1, End == std::string::npos ? std::string::npos : End - C - 1)};
}

// Returns Otherwise when no number starts the text (empty, "N/A") or when it parses as NaN; a
// number followed by other text, such as "1.5x", gives 1.5.
double ToDouble(const std::string& Text, double Otherwise) {
    char* End = nullptr;
    const double V = std::strtod(Text.c_str(), &End);
    return End == Text.c_str() || std::isnan(V) ? Otherwise : V;
}

// Absolute stream indexes by kind in ffprobe's csv list of index,codec_type lines.
std::vector<int> StreamIndexesIn(const std::string& List, const std::string& Kind) {
    std::vector<int> Out;
    for (const std::string& L : Lines(List)) {
        const auto [Index, Type] = SplitComma(L);
        // atoi turns an index that does not parse into 0.
        if (Type == Kind) Out.push_back(std::atoi(Index.c_str()));
    }
    return Out;
}

// Absolute stream indexes by kind, as ffprobe numbers them. A file's list is asked for once
// while its size and time stay the same (a test measures pictures and sound of one file).
std::vector<int> StreamIndexes(const std::string& File, const std::string& Kind) {
    // The file's size and modification time when its list was probed; a match means the cached
    // list still describes the file.
    struct TProbed {
        std::uintmax_t Size = 0;
        fs::file_time_type Time;
        std::string List;
    };
    // The cache lasts for the whole test process and is keyed by the path string as given.
    static std::map<std::string, TProbed> Probed;
    std::error_code SizeError, TimeError;
    const std::uintmax_t Size = fs::file_size(File, SizeError);
    const fs::file_time_type Time = fs::last_write_time(File, TimeError);
    // If size or time cannot be read, the file is always probed anew and any old entry is removed.
    const bool Stable = !SizeError && !TimeError;
    const auto Known = Probed.find(File);
    if (Stable && Known != Probed.end() && Known->second.Size == Size && Known->second.Time == Time)
        return StreamIndexesIn(Known->second.List, Kind);
    const test::TToolResult R =
        Tool({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_type", "-of", "csv=p=0", File});
    // Only a successful probe of a readable file is kept, so a failed probe is retried on the next
    // call.
    if (Stable && R.ExitCode == 0)
        Probed.insert_or_assign(File, TProbed{Size, Time, R.Out});
    else
        Probed.erase(File);
    return StreamIndexesIn(R.Out, Kind);
}

// Time, value pairs of a per-frame measure of one stream, through a movie source.
std::vector<std::pair<double, double>> FrameMeasures(const std::string& Source, const std::string& File, int Stream,
                                                     const std::string& Filters, const std::string& Tag) {
    // The movie and amovie sources pick a stream by absolute index through si, which is why
    // StreamIndexes returns ffprobe's absolute numbering rather than positions within a kind.
    const std::string Graph = Source + "=filename='" + File + "':si=" + std::to_string(Stream) + "," + Filters;
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph, "-show_entries",
                                      "frame=pts_time:frame_tags=" + Tag, "-of", "csv=p=0"});
    std::vector<std::pair<double, double>> Out;
    for (const std::string& L : Lines(R.Out)) {
        const auto [T, V] = SplitComma(L);
        // A field that does not parse becomes -1 for the time and -1000 for the value.
        Out.emplace_back(ToDouble(T, -1), ToDouble(V, -1000));
    }
    return Out;
}

// Packed BCD: 0x59 gives 5 × 10 + 9 = 59.
int BcdValue(std::uint8_t B) { return (B >> 4) * 10 + (B & 0x0F); }

// The top two bits of frame_u give the rate: 1 means 25, any other code is taken as 30000/1001.
// The low six bits hold the frame count in BCD. Example: minute 0x01, second 0x30, frame_u 0x52
// gives rate 25 and frames 0x12 = 12, so 60 + 30 + 12/25 = 90.48 s.
double DvdTimeSeconds(const dvd_time_t& T) {
    const int Rate = (T.frame_u >> 6) == 1 ? 25 : 30;
    const double Fps = Rate == 25 ? 25.0 : 30000.0 / 1001.0;
    return BcdValue(T.hour) * 3600.0 + BcdValue(T.minute) * 60.0 + BcdValue(T.second) +
           BcdValue(static_cast<std::uint8_t>(T.frame_u & 0x3F)) / Fps;
}

// Opens the folder with libdvdread for reading tables; closes on destruction.
class TIfoReader {
public:
    // Logger_ is declared before Dvd_, so it is built first and its address is valid when DVDOpen2
    // receives it; a failed open leaves Dvd_ null and every Ifo call returns null.
    explicit TIfoReader(const std::string& Root) : Dvd_(DVDOpen2(nullptr, &Logger_, Root.c_str())) {}
    // Every handle handed out is closed here, before the reader itself, so callers never close
    // them.
    ~TIfoReader() {
        for (ifo_handle_t* I : Open_) ifoClose(I);
        if (Dvd_) DVDClose(Dvd_);
    }
    TIfoReader(const TIfoReader&) = delete;
    TIfoReader& operator=(const TIfoReader&) = delete;
    // Each call opens a fresh handle, even for a title set already open; title set 0 is the video
    // manager.
    ifo_handle_t* Ifo(int TitleSet) {
        if (!Dvd_) return nullptr;
        ifo_handle_t* I = ifoOpen(Dvd_, TitleSet);
        if (I) Open_.push_back(I);
        return I;
    }

private:
    // Discards all libdvdread messages so that tests print only their own output.
    static void Quiet(void*, dvd_logger_level_t, const char*, va_list) {}
    dvd_logger_cb Logger_{Quiet};
    dvd_reader_t* Dvd_;
    std::vector<ifo_handle_t*> Open_;
};

// The program chain of a title set's first title.
pgc_t* FirstTitlePgc(ifo_handle_t* Vts, int Ptt, int* Program) {
    // Only the title set's first title is looked at; Ptt is zero-based while pgcn is one-based.
    // Any missing table or out-of-range number gives null and leaves Program untouched.
    if (!Vts || !Vts->vts_ptt_srpt || Vts->vts_ptt_srpt->nr_of_srpts < 1 || !Vts->vts_pgcit) return nullptr;
    const ttu_t& Title = Vts->vts_ptt_srpt->title[0];
    if (Ptt >= Title.nr_of_ptts) return nullptr;
    const ptt_info_t& P = Title.ptt[Ptt];
    if (P.pgcn < 1 || P.pgcn > Vts->vts_pgcit->nr_of_pgci_srp) return nullptr;
    if (Program) *Program = P.pgn;
    return Vts->vts_pgcit->pgci_srp[P.pgcn - 1].pgc;
}

}  // namespace

// ---- clips ----

std::string Clip(const std::string& Name) { return MadeClip(Name, ClipArguments(Name)); }

// A '/' in the rate becomes '_' in the file name: "30000/1001" gives "aac-30000_1001-1.mp4".
std::string AacClip(const std::string& Rate, int AudioStreams) {
    std::string Tag = Rate;
    std::replace(Tag.begin(), Tag.end(), '/', '_');
    // In 6 s the box is white from 1, 3 and 5 s for 20 ms each: gte(t,1) masks the first window of
    // mod(t,2).
    const std::string Flash = "testsrc2=size=320x240:rate=" + Rate +
                              ":duration=6,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
                              "enable='gte(t,1)*between(mod(t,2),1,1.02)'";
    // The beeps follow the same pattern, 40 ms long, so the clip holds three flash and beep pairs.
    auto Beep = [](int Frequency) {
        return "sine=frequency=" + std::to_string(Frequency) +
               ":sample_rate=48000:samples_per_frame=48:duration=6,volume='gte(t,1)*between(mod(t,2),1,1.04)':eval=frame";
    };
    std::vector<std::string> A = {"-f", "lavfi", "-i", Flash, "-f", "lavfi", "-i", Beep(1000)};
    // AudioStreams above 1 adds one 500 Hz stream; larger values add no more.
    if (AudioStreams > 1) A.insert(A.end(), {"-f", "lavfi", "-i", Beep(500)});
    A.insert(A.end(), {"-map", "0", "-map", "1"});
    if (AudioStreams > 1) A.insert(A.end(), {"-map", "2"});
    A.insert(A.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-threads", "1", "-c:a", "aac", "-ac",
                       "2", "-b:a", "128k"});
    return MadeClip("aac-" + Tag + "-" + std::to_string(AudioStreams) + ".mp4", A);
}

// The process-wide mutex serialises threads and the file lock serialises test programs, so each
// clip is made by one caller only.
std::string MadeClip(const std::string& Name, const std::vector<std::string>& Arguments) {
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    const fs::path Dir = ClipDir();
    const fs::path File = Dir / Name;
    // Test programs running side by side share the clips: one makes each, under a lock.
    TFileLock Lock(Dir / "clips.lock");
    // The arguments it was made with are kept beside it: a clip whose test now makes it
    // otherwise is made again, not used stale.
    std::string Made;
    // The record is the arguments joined with newlines; a clip without its record is made again.
    for (const std::string& A : Arguments) Made += A + '\n';
    const fs::path Record = Dir / (Name + ".args");
    std::string Recorded;
    if (fs::exists(File) && fs::exists(Record)) {
        std::ifstream In(Record, std::ios::binary);
        Recorded.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    if (!fs::exists(File) || Recorded != Made) {
        // The process id keeps temporary names apart, and renaming within one folder puts the
        // finished clip in place in one step.
        const fs::path Tmp = Dir / ("tmp" + std::to_string(getpid()) + "-" + Name);
        // -y overwrites a temporary file left behind, and -nostdin keeps ffmpeg from reading the
        // terminal.
        std::vector<std::string> Argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        const std::vector<std::string>& A = Arguments;
        Argv.insert(Argv.end(), A.begin(), A.end());
        Argv.push_back(Tmp.string());
        const test::TToolResult R = Tool(Argv);
        if (R.ExitCode != 0) throw std::runtime_error("ffmpeg failed making " + Name + ": " + R.Err);
        fs::rename(Tmp, File);
        // The record is written after the rename; if it is missing or differs, the next call
        // simply remakes the clip.
        std::ofstream(Record, std::ios::binary | std::ios::trunc) << Made;
    }
    return File.string();
}

// Empty when ORV_DVDCONVERT is not defined at build time; tests check for that and skip.
const std::string& DvdconvertPath() {
#ifdef ORV_DVDCONVERT
    static const std::string Path = ORV_DVDCONVERT;
#else
    static const std::string Path;
#endif
    return Path;
}

// The tool's own path goes after "timeout 120", giving it the same limit as Tool.
test::TToolResult RunDvdconvert(std::vector<std::string> Args) {
    Args.insert(Args.begin(), {"timeout", "120", DvdconvertPath()});
    return test::RunTool(Args);
}

std::vector<std::string> FolderEntries(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
    // Sorted, since directory order is unspecified and tests compare the lists.
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The key is the running executable's modification time and size, so a rebuilt test program gets
// its own folder; where they cannot be read the key falls back to zeros.
std::string SharedFolder(const std::string& Name, const std::function<void(const std::string& Folder)>& Make) {
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    // What a build of the program made: another build makes its own.
    std::error_code Ec;
    const fs::path Self = fs::read_symlink("/proc/self/exe", Ec);
    const auto Stamp = Ec ? 0 : fs::last_write_time(Self, Ec).time_since_epoch().count();
    const std::string Prefix = "shared-" + Name + "-";
    const std::string Key = std::to_string(Ec ? 0 : Stamp) + "-" + std::to_string(Ec ? 0 : fs::file_size(Self, Ec));
    const fs::path Dir = ClipDir();
    const fs::path Folder = Dir / (Prefix + Key);
    TFileLock Lock(Dir / (Prefix + "lock"));
    // A missing folder first clears every other folder with the same prefix, then is made under a
    // temporary name; it is renamed only after Make returns, so an existing folder is always
    // complete.
    if (!fs::exists(Folder)) {
        for (const auto& E : fs::directory_iterator(Dir)) {
            const std::string Other = E.path().filename().string();
            if (Other.rfind(Prefix, 0) == 0 && E.is_directory()) fs::remove_all(E.path());
        }
        const fs::path Tmp = Dir / ("tmp" + std::to_string(getpid()) + "-" + Prefix + Key);
        fs::remove_all(Tmp);
        fs::create_directories(Tmp);
        try {
            Make(Tmp.string());
        } catch (...) {
            fs::remove_all(Tmp);
            throw;
        }
        fs::rename(Tmp, Folder);
    }
    return Folder.string();
}

// The mutex keeps two threads from loading the libraries at once; Message is written even on
// success and may be empty.
bool EnsureEngine(std::string* Message) {
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    std::string Msg;
    const bool Ok = AvLibrariesLoaded() || LoadAvLibraries(Msg);
    if (Message) *Message = Msg;
    return Ok;
}

// ---- conversion ----

TConversion::TConversion() {
    // The constructor refuses to build a conversion when the libraries do not load, so every later
    // call can use the engine.
    std::string Msg;
    if (!EnsureEngine(&Msg)) throw std::runtime_error("the decoding libraries do not load: " + Msg);
    fs::create_directories(Dir_.path() / "VIDEO_TS");
    fs::create_directories(Dir_.path() / "AUDIO_TS");
    Driver_ = std::make_unique<AvConverter>();
    AvConverter& C = *Driver_;
    C.OutputFiles.SetPath(VideoTs());
    // Menus are encoded only where a test asks for them.
    C.IfoParameters.MenuPresent = false;
    // Calls meant for the main thread run at once on whichever thread asks, the worker included.
    C.SetMainThreadExecutor([](const std::function<void()>& Call) { Call(); });
    C.OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        std::lock_guard<std::mutex> G(M_);
        Log_.push_back(std::string(S == EVT_ERROR ? "E " : S == EVT_WARNING ? "W " : "I ") + Format(Fmt, Args));
    };
    // Each status callback counts as one frame. When the count reaches HoldAt_, the worker marks
    // itself held and blocks until Release; HoldAt_ of zero or below never holds.
    C.OnStatusText = [this](TObject*, const std::string&) {
        const int N = ++Frames_;
        if (HoldAt_ <= 0 || N != HoldAt_) return;
        std::unique_lock<std::mutex> L(M_);
        Held_ = true;
        Cv_.notify_all();
        Cv_.wait(L, [this] { return Released_; });
    };
    // Sets Finished_ under the lock and wakes both WaitHeld and WaitFinished.
    C.OnFinish = [this](TObject*) {
        ++Finishes_;
        std::lock_guard<std::mutex> G(M_);
        Finished_ = true;
        Cv_.notify_all();
    };
}

TConversion::~TConversion() {
    // Releasing first wakes a worker held in OnStatusText; otherwise WaitForWorker would wait on a
    // worker that waits for Release.
    Release();
    Driver_->Abort();
    Driver_->WaitForWorker();
}

Tav_titleset* TConversion::AddTitle(const std::string& Name) { return Driver_->AddTitleset(Name); }

// Opens one file as its own cluster, throws with the engine log when it does not open, and turns
// on every stream the title set took from this input.
TAv_input_file* TConversion::AddInput(Tav_titleset& Ts, const std::string& File, TAv_input_file* Predecessor) {
    TFileCluster Files;
    Files.AddFile(File, -1);
    TAv_input_file* In = Ts.AddInputFile(Files, 0, 0, Predecessor, AvTimeMissing);
    if (!In) throw std::runtime_error("the input does not open: " + File + "\n" + Log());
    In->TakeStartTimesFrom(Files);
    for (int i = 0; i < Ts.Streams.Count(); ++i)
        if (Ts.Streams[i].InputFile == In) Ts.Streams[i].Discard = false;
    return In;
}

// The flags are reset under the lock before the worker starts, so no state from an earlier run
// carries over.
void TConversion::Start(int HoldAtFrame) {
    {
        std::lock_guard<std::mutex> G(M_);
        HoldAt_ = HoldAtFrame;
        Held_ = Released_ = Finished_ = false;
    }
    Driver_->StartThread();
}

// Returns on Finished_ too, so a conversion that ends before the hold frame does not block the
// test.
void TConversion::WaitHeld() {
    std::unique_lock<std::mutex> L(M_);
    Cv_.wait(L, [this] { return Held_ || Finished_; });
}

void TConversion::Release() {
    std::lock_guard<std::mutex> G(M_);
    // Released_ stays true until the next Start, so a hold reached after this call does not block.
    Released_ = true;
    Cv_.notify_all();
}

// The lock is dropped before joining the worker, which takes M_ in its own callbacks.
void TConversion::WaitFinished() {
    {
        std::unique_lock<std::mutex> L(M_);
        Cv_.wait(L, [this] { return Finished_; });
    }
    Driver_->WaitForWorker();
}

// Runs to completion and reports the driver's Succeeded flag.
bool TConversion::Run() {
    Start();
    WaitFinished();
    return Driver_->Succeeded.load();
}

// %.2d pads the title set number, so 1 gives VTS_01_1.VOB.
std::string TConversion::Vob(int TitleSet) const { return VideoTs() + Format("VTS_%.2d_1.VOB", {TitleSet}); }

std::string TConversion::Log() const {
    std::lock_guard<std::mutex> G(M_);
    std::string S;
    for (const std::string& L : Log_) S += L + "\n";
    return S;
}

// Extension includes its dot, e.g. ".IFO"; names are sorted.
std::vector<std::string> TConversion::FilesIn(const std::string& Extension) const {
    std::vector<std::string> Out;
    for (const auto& E : fs::directory_iterator(VideoTs()))
        if (E.path().extension() == Extension) Out.push_back(E.path().filename().string());
    std::sort(Out.begin(), Out.end());
    return Out;
}

// ---- libdvdread ----

std::string DvdreadComplaints(const std::string& Root, int TitleSets, bool* AllOpen) {
    const structtest::TDvdreadView View(Root, TitleSets);
    if (AllOpen) *AllOpen = View.AllOpen();
    return View.Complaints();
}

// For each part of the title set's first title, the start is the sum of the playback times of the
// cells before its program's entry cell. Example: entry cell 3 after cells of 2.0 s and 1.5 s
// starts at 3.5 s. The list ends at the first part whose tables do not resolve.
std::vector<double> ChapterStarts(const std::string& Root, int TitleSet) {
    TIfoReader Reader(Root);
    ifo_handle_t* Vts = Reader.Ifo(TitleSet);
    std::vector<double> Starts;
    if (!Vts || !Vts->vts_ptt_srpt || Vts->vts_ptt_srpt->nr_of_srpts < 1) return Starts;
    for (int Ptt = 0; Ptt < Vts->vts_ptt_srpt->title[0].nr_of_ptts; ++Ptt) {
        int Program = 0;
        const pgc_t* Pgc = FirstTitlePgc(Vts, Ptt, &Program);
        if (!Pgc || Program < 1 || Program > Pgc->nr_of_programs || !Pgc->program_map || !Pgc->cell_playback) break;
        const int EntryCell = Pgc->program_map[Program - 1];
        double T = 0;
        for (int c = 1; c < EntryCell && c <= Pgc->nr_of_cells; ++c)
            T += DvdTimeSeconds(Pgc->cell_playback[c - 1].playback_time);
        Starts.push_back(T);
    }
    return Starts;
}

// Lists "T<t> C<c>" for each cell of each title's first program chain, in the same form
// PlayFromFirstPlay records; titles whose tables do not resolve are skipped.
std::vector<std::string> ExpectedCells(const std::string& Root, int Titles) {
    TIfoReader Reader(Root);
    ifo_handle_t* Vmg = Reader.Ifo(0);
    std::vector<std::string> Out;
    if (!Vmg || !Vmg->tt_srpt) return Out;
    for (int t = 1; t <= Titles && t <= Vmg->tt_srpt->nr_of_srpts; ++t) {
        const title_info_t& Info = Vmg->tt_srpt->title[t - 1];
        ifo_handle_t* Vts = Reader.Ifo(Info.title_set_nr);
        if (!Vts || !Vts->vts_ptt_srpt || Info.vts_ttn < 1 || Info.vts_ttn > Vts->vts_ptt_srpt->nr_of_srpts) continue;
        const ptt_info_t& First = Vts->vts_ptt_srpt->title[Info.vts_ttn - 1].ptt[0];
        const pgc_t* Pgc = Vts->vts_pgcit->pgci_srp[First.pgcn - 1].pgc;
        for (int c = 1; Pgc && c <= Pgc->nr_of_cells; ++c) Out.push_back(Format("T%d C%d", {t, c}));
    }
    return Out;
}

// ---- libdvdnav ----

TNavPlay PlayFromFirstPlay(const std::string& Root) {
    // Plays the disc from its first play and records each cell entered as "T<title> C<cell>" or
    // "MENU". It stops on the first repeated entry ("loop"), a stop event ("stop"), an error or
    // the step guard.
    TNavPlay P;
    const dvdnav_logger_cb Logger{structtest::CollectNavLog};
    dvdnav_t* Nav = nullptr;
    if (dvdnav_open2(&Nav, &P.Log, &Logger, Root.c_str()) != DVDNAV_STATUS_OK || !Nav) {
        P.Error = "dvdnav_open2 failed";
        if (Nav) dvdnav_close(Nav);
        return P;
    }
    std::vector<std::uint8_t> Block(DVD_VIDEO_LB_LEN);
    int Title = 0;
    for (int Guard = 0; Guard < 2000000; ++Guard) {
        int32_t Event = 0, Len = 0;
        if (dvdnav_get_next_block(Nav, Block.data(), &Event, &Len) != DVDNAV_STATUS_OK) {
            P.Error = dvdnav_err_to_string(Nav);
            break;
        }
        if (Event == DVDNAV_CELL_CHANGE) {
            const auto* Cell = reinterpret_cast<const dvdnav_cell_change_event_t*>(Block.data());
            int32_t Part = 0;
            Title = 0;
            // Title stays 0 outside the title domain, so menu cells become "MENU" and their
            // sectors are not counted.
            if (dvdnav_is_domain_vts(Nav)) dvdnav_current_title_info(Nav, &Title, &Part);
            const std::string Entry = Title > 0 ? Format("T%d C%d", {Title, Cell->cellN}) : std::string("MENU");
            if (std::find(P.Cells.begin(), P.Cells.end(), Entry) != P.Cells.end()) {
                P.End = "loop";
                break;
            }
            P.Cells.push_back(Entry);
            // The subpicture stream active at a title's first cell is kept; later cells leave it
            // as it was.
            if (Title > 0 && !P.StartSubpicture.count(Title))
                P.StartSubpicture[Title] = static_cast<std::uint8_t>(dvdnav_get_active_spu_stream(Nav));
        } else if (Event == DVDNAV_BLOCK_OK || Event == DVDNAV_NAV_PACKET) {
            // Data blocks and navigation packets both count as sectors of the current title.
            if (Title > 0) ++P.TitleSectors[Title];
        } else if (Event == DVDNAV_STILL_FRAME) {
            // Stills and waits are skipped so that playback never stalls waiting for a viewer.
            dvdnav_still_skip(Nav);
        } else if (Event == DVDNAV_WAIT) {
            dvdnav_wait_skip(Nav);
        } else if (Event == DVDNAV_STOP) {
            P.End = "stop";
            break;
        }
    }
    dvdnav_close(Nav);
    return P;
}

// Adds the sizes of parts 1 to 9 of the title set's VOBs that exist and returns whole 2048-byte
// sectors.
std::int64_t VobSectors(const std::string& VideoTs, int TitleSet) {
    std::int64_t Bytes = 0;
    for (int Part = 1; Part <= 9; ++Part) {
        const fs::path F = fs::path(VideoTs) / Format("VTS_%.2d_%d.VOB", {TitleSet, Part});
        std::error_code Ec;
        if (fs::exists(F, Ec)) Bytes += static_cast<std::int64_t>(fs::file_size(F));
    }
    return Bytes / DVD_VIDEO_LB_LEN;
}

// ---- ffprobe and ffmpeg ----

std::vector<TStream> ProbeStreams(const std::string& File) {
    // The flat format gives lines such as streams.stream.1.codec_type="audio", which become field
    // codec_type with value audio in entry 1.
    const test::TToolResult R =
        Tool({"ffprobe", "-v", "error", "-of", "flat", "-show_entries",
              "stream=index,codec_type,codec_name,width,height,r_frame_rate,avg_frame_rate,sample_rate,"
              "channels,display_aspect_ratio,start_time",
              File});
    std::vector<TStream> All;
    const std::string Prefix = "streams.stream.";
    for (const std::string& L : Lines(R.Out)) {
        if (L.rfind(Prefix, 0) != 0) continue;
        const std::size_t Dot = L.find('.', Prefix.size()), Eq = L.find('=');
        if (Dot == std::string::npos || Eq == std::string::npos) continue;
        const std::size_t N = std::stoul(L.substr(Prefix.size(), Dot - Prefix.size()));
        if (All.size() <= N) All.resize(N + 1);
        std::string V = L.substr(Eq + 1);
        // Surrounding quotes are stripped from string values.
        if (V.size() >= 2 && V.front() == '"') V = V.substr(1, V.size() - 2);
        All[N][L.substr(Dot + 1, Eq - Dot - 1)] = V;
    }
    std::vector<TStream> Media;
    // Data streams are dropped, so positions in the result can differ from ffprobe's absolute
    // indexes.
    for (TStream& S : All)
        if (S["codec_type"] != "data") Media.push_back(std::move(S));
    return Media;
}

// One line per stream, "#<position>: key=value ...", for failure messages.
std::string StreamsText(const std::vector<TStream>& Streams) {
    std::string T;
    for (std::size_t i = 0; i < Streams.size(); ++i) {
        T += "#" + std::to_string(i) + ":";
        for (const auto& [K, V] : Streams[i]) T += " " + K + "=" + V;
        T += "\n";
    }
    return T;
}

std::string DecodeErrors(const std::string& File) {
    // The null muxer gets 90 kHz stamps: in its default 1/frame-rate time base, pictures
    // with a repeated field would round onto the same stamp and it would complain about
    // its own input, not about the file.
    const test::TToolResult R = Tool({"ffmpeg", "-nostdin", "-v", "error", "-i", File, "-map", "0:v", "-map", "0:a?",
                                      "-enc_time_base:v", "1:90000", "-f", "null", "-"});
    // Returns ffmpeg's error output, empty for a clean decode; a nonzero exit code is put in front
    // of it.
    return R.ExitCode == 0 ? R.Err : Format("ffmpeg exit code %d\n", {R.ExitCode}) + R.Err;
}

// -count_frames decodes the first video stream; no output gives 0.
int DecodedFrames(const std::string& File) {
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", File});
    return std::atoi(R.Out.c_str());
}

std::vector<std::string> LsdvdTitles(const std::string& Root, std::string* Error) {
    return structtest::LsdvdTracks(structtest::LsdvdReport(Root, Error));
}

std::string LsdvdValue(const std::string& Title, const std::string& Key) { return structtest::LsdvdFirst(Title, Key); }

// Counts occurrences of "'Key' :" in one title's text; each search restarts one character past the
// last match.
int LsdvdCount(const std::string& Title, const std::string& Key) {
    int N = 0;
    const std::string K = "'" + Key + "' :";
    for (std::size_t At = Title.find(K); At != std::string::npos; At = Title.find(K, At + 1)) ++N;
    return N;
}

std::vector<TFlash> FindFlashes(const std::string& File) {
    std::vector<TFlash> Out;
    const std::vector<int> Video = StreamIndexes(File, "video");
    if (Video.empty()) return Out;
    // The mean luma jumps by more than 40 (testsrc2 averages about 120, white is 235,
    // and black bands keep a white picture with bands well above a plain one).
    double Last = 255;
    // Starting at 255 keeps the first picture from counting as a flash, since no mean luma can
    // exceed it.
    int Picture = 0;
    // Picture counts every measured frame in order, so it is the flash's frame number within the
    // stream.
    for (const auto& [T, Y] : FrameMeasures("movie", File, Video[0], "signalstats", "lavfi.signalstats.YAVG")) {
        if (Y - Last > 40) Out.push_back(TFlash{Picture, T});
        Last = Y;
        ++Picture;
    }
    return Out;
}

// AudioIndex is a position among the audio streams; out of range gives no beeps.
std::vector<double> FindBeeps(const std::string& File, int AudioIndex) {
    std::vector<double> Out;
    const std::vector<int> Audio = StreamIndexes(File, "audio");
    if (AudioIndex < 0 || AudioIndex >= static_cast<int>(Audio.size())) return Out;
    // A 1 ms window peaking above -30 dB after at least 100 ms below it.
    int Quiet = 100;
    for (const auto& [T, Db] :
         FrameMeasures("amovie", File, Audio[static_cast<std::size_t>(AudioIndex)],
                       PeakPerMillisecond, "lavfi.astats.Overall.Peak_level")) {
        if (Db > -30) {
            if (Quiet >= 100) Out.push_back(T);
            Quiet = 0;
        } else {
            ++Quiet;
        }
    }
    return Out;
}

std::vector<double> BeepOffsets(const std::string& File, int AudioIndex) {
    const std::vector<double> Beeps = FindBeeps(File, AudioIndex);
    std::vector<double> Out;
    for (const TFlash& F : FindFlashes(File)) {
        double Best = NAN;
        for (double B : Beeps)
            if (std::fabs(B - F.Time) < 0.5 && (std::isnan(Best) || std::fabs(B - F.Time) < std::fabs(Best)))
                Best = B - F.Time;
        Out.push_back(Best);
    }
    return Out;
}

// silencedetect logs each silence_end, the time sound resumes after at least 0.1 s below -30 dB.
// Its log goes to standard error at info level, so no -v error here; -copyts keeps the file's own
// timestamps.
std::vector<double> BeepStarts(const std::string& File) {
    std::vector<double> Out;
    const test::TToolResult R = Tool({"ffmpeg", "-nostdin", "-hide_banner", "-copyts", "-i", File, "-map", "0:a:0", "-af",
                                      "silencedetect=noise=-30dB:d=0.1", "-f", "null", "-"});
    const std::string Key = "silence_end: ";
    for (const std::string& L : Lines(R.Err)) {
        const std::size_t At = L.find(Key);
        if (At != std::string::npos) Out.push_back(std::atof(L.c_str() + At + Key.size()));
    }
    return Out;
}

int RepeatedFields(const std::string& File) {
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "frame=repeat_pict", "-of", "csv=p=0", File});
    int N = 0;
    // Counts pictures with any repeated field, not the number of fields repeated.
    for (const std::string& L : Lines(R.Out)) N += std::atoi(L.c_str()) > 0;
    return N;
}

// Display times from the first picture's time, adding (2 + repeat_pict) fields per picture. At PAL
// a plain picture adds 0.04 s; at NTSC a repeat_pict of 1 adds 3 × 1.001/60 ≈ 0.05005 s.
std::vector<double> DisplayTimes(const std::string& File, bool Pal) {
    std::vector<double> Out;
    // -read_intervals %+#1 reads only the first picture for its time.
    const test::TToolResult First = Tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                                          "-show_entries", "frame=best_effort_timestamp_time", "-of", "csv=p=0", File});
    const std::vector<std::string> FirstLines = Lines(First.Out);
    if (FirstLines.empty()) return Out;
    const double Field = Pal ? 0.02 : 1.001 / 60;
    double T = std::atof(FirstLines[0].c_str());
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "frame=repeat_pict", "-of", "csv=p=0", File});
    for (const std::string& L : Lines(R.Out)) {
        Out.push_back(T);
        T += (2 + std::max(std::atoi(L.c_str()), 0)) * Field;
    }
    return Out;
}

// mpdecimate drops pictures too close to the one before, so the count is of pictures that differ.
int DistinctPictures(const std::string& File) {
    const std::vector<int> Video = StreamIndexes(File, "video");
    if (Video.empty()) return 0;
    const std::string Graph = "movie=filename='" + File + "':si=" + std::to_string(Video[0]) + ",mpdecimate";
    const test::TToolResult R =
        Tool({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph, "-show_entries", "frame=pts", "-of", "csv=p=0"});
    return static_cast<int>(Lines(R.Out).size());
}

// Decodes frame number Frame of the first video stream, keeps Rows rows from Top, and returns
// their mean coded luma, or -1 when ffmpeg fails or gives no data.
double BandLuma(const std::string& File, int Frame, int Top, int Rows) {
    const test::TToolResult R = Tool(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", File, "-map", "0:v:0", "-vf",
         "select=eq(n\\," + std::to_string(Frame) + "),crop=iw:" + std::to_string(Rows) + ":0:" + std::to_string(Top),
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    // The luma plane comes first: two thirds of the picture's bytes, values as coded.
    const std::size_t Luma = R.Out.size() * 2 / 3;
    if (R.ExitCode != 0 || Luma == 0) return -1;
    double Sum = 0;
    for (std::size_t i = 0; i < Luma; ++i) Sum += static_cast<unsigned char>(R.Out[i]);
    return Sum / static_cast<double>(Luma);
}

}  // namespace orv::e2e
