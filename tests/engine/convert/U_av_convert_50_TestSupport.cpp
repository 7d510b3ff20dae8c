/*
 * Makes the test clips with the ffmpeg tool into a cache folder shared per user, wires an
 * AvConverter's callbacks into a TRecorder, and reads back what ffprobe and ffmpeg report about
 * the VOB files written. Clip makes each clip under a process-wide mutex and an exclusive file
 * lock, writing to a temporary name and renaming it into place so no program sees a half-written
 * clip. Every callback MakeConverter installs captures the recorder by reference, so the recorder
 * must outlive the converter. The probe helpers run external tools and parse their text output
 * line by line.
 */
#include "tests/engine/convert/U_av_convert_50_TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/AvTestSupport.h"

namespace orv::convtest {

namespace fs = std::filesystem;

namespace {

// Part of the cache folder's name: changing it sends every test program to a fresh folder where
// all clips are made anew.
constexpr const char* ClipVersion = "v2";

// Adds options that read nothing from standard input, print only errors and overwrite the output;
// the tool's output is dropped, and on a non-zero exit the last argument, the output path in every
// call from Make, names the failure.
void Ffmpeg(std::vector<std::string> Args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::string ignored;
    if (test::RunTool(argv, &ignored) != 0) throw std::runtime_error("ffmpeg failed making a clip: " + Args.back());
}

// Two generated inputs: video is input 0 and audio is input 1, which fixes the stream order in the
// clip.
std::vector<std::string> Src(const std::string& Video, const std::string& Audio) {
    return {"-f", "lavfi", "-i", Video, "-f", "lavfi", "-i", Audio};
}

// Each known name maps to one command; any other name throws before anything is written.
void Make(const std::string& Name, const fs::path& Out) {
    const std::string o = Out.string();
    // Takes the vector by value and appends, so each branch builds its own argument list.
    auto with = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string pal = "testsrc=size=352x288:rate=25:duration=";
    const std::string sine = "sine=frequency=440:sample_rate=";
    // Durations are appended to the filter strings: pal + "2.4" gives a 2.4 s source, 60 frames at
    // 25 fps. For gap.ts, video frames from number 25 on (1 s at 25 fps) and audio from 1 s on get
    // 31 s added to their time stamps.
    if (Name == "pal.mkv")
        Ffmpeg(with(Src(pal + "2.4", sine + "44100:duration=2.4"), {"-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2", o}));
    else if (Name == "long.mkv")
        Ffmpeg(with(Src(pal + "8", sine + "44100:duration=8"), {"-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2", o}));
    else if (Name == "film.mkv")
        Ffmpeg(with(Src("testsrc=size=320x240:rate=24000/1001:duration=2", sine + "48000:duration=2"),
                    {"-c:v", "mpeg4", "-c:a", "mp2", o}));
    else if (Name == "ac3.mkv")
        Ffmpeg(with(Src(pal + "2", sine + "48000:duration=2"),
                    {"-c:v", "mpeg4", "-c:a", "ac3", "-ac", "2", "-b:a", "192k", o}));
    else if (Name == "ac3big.mkv")
        Ffmpeg(with(Src(pal + "2", sine + "48000:duration=2"),
                    {"-c:v", "mpeg4", "-c:a", "ac3", "-ac", "6", "-b:a", "640k", o}));
    else if (Name == "surround8.mkv")
        Ffmpeg(with(Src(pal + "2", sine + "48000:duration=2"),
                    {"-af", "pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0", "-c:v", "mpeg4", "-c:a", "flac",
                     o}));
    else if (Name == "wide.mkv")
        Ffmpeg(with(Src("testsrc=size=720x576:rate=25:duration=2", sine + "48000:duration=2"),
                    {"-vf", "setsar=64/45", "-c:v", "mpeg4", "-c:a", "mp2", o}));
    else if (Name == "gap.ts")
        Ffmpeg(with(Src("testsrc=size=176x144:rate=25:duration=2", sine + "48000:duration=2"),
                    {"-vf", "setpts='if(gte(N,25),PTS+31/TB,PTS)'", "-af", "asetpts='if(gte(T,1),PTS+31/TB,PTS)'",
                     "-vsync", "passthrough", "-c:v", "mpeg2video", "-c:a", "mp2", o}));
    else
        throw std::runtime_error("no such clip: " + Name);
}

// ORV_TEST_TMP overrides the root; otherwise the folder name carries the user id so users do not
// share clips. The folder is created on each call, and creating an existing one is not an error.
fs::path ClipDir() {
    const char* base = std::getenv("ORV_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
    fs::path dir = root / (std::string("conv-clips-") + ClipVersion);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

std::string Clip(const std::string& Name) {
    static std::mutex M;
    // The mutex orders callers within this program; the file lock below orders separate programs.
    std::lock_guard<std::mutex> G(M);
    const fs::path dir = ClipDir();
    const fs::path file = dir / Name;
    // Test programs running side by side share the clips: one makes each, under a lock.
    const int lock = open((dir / "clips.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0) throw std::runtime_error("cannot create the clip lock");
    flock(lock, LOCK_EX);
    try {
        // Checked only while holding the lock, so a clip another program made while this one
        // waited is reused rather than made again.
        if (!fs::exists(file)) {
            // The temporary name keeps the clip's extension, e.g. "pal.mkv.tmp123.mkv", so ffmpeg
            // picks the container from it; the process id keeps programs from writing the same
            // temporary file.
            const fs::path tmp = dir / (Name + ".tmp" + std::to_string(getpid()) + fs::path(Name).extension().string());
            Make(Name, tmp);
            fs::rename(tmp, file);
        }
    } catch (...) {
        flock(lock, LOCK_UN);
        close(lock);
        throw;
    }
    flock(lock, LOCK_UN);
    close(lock);
    return file.string();
}

bool TRecorder::Has(const std::string& Text) const { return Count(Text) > 0; }

// Counts lines that contain the text, not occurrences: a line holding it twice counts once. The
// const_cast lets const methods lock the recorder's mutex.
int TRecorder::Count(const std::string& Text) const {
    std::lock_guard<std::mutex> G(const_cast<std::mutex&>(M));
    int n = 0;
    for (const auto& l : Log)
        if (l.find(Text) != std::string::npos) ++n;
    return n;
}

bool TRecorder::HasErrorOrWarning(const std::string& Text) const {
    std::lock_guard<std::mutex> G(const_cast<std::mutex&>(M));
    for (const auto& l : Log)
        if ((l[0] == 'E' || l[0] == 'W') && l.find(Text) != std::string::npos) return true;
    return false;
}

std::string TRecorder::All() const {
    std::lock_guard<std::mutex> G(const_cast<std::mutex&>(M));
    std::string s;
    for (const auto& l : Log) s += l + "\n";
    return s;
}

std::unique_ptr<AvConverter> MakeConverter(const std::string& Dir, TRecorder& R) {
    // Throws rather than returning null, so callers need no check.
    if (!test::EnsureAvLoaded()) throw std::runtime_error("the decoding libraries do not load");
    auto C = std::make_unique<AvConverter>();
    C->OutputFiles.SetPath(Dir + "VIDEO_TS/");
    // Menus are encoded only where a test asks for them.
    C->IfoParameters.MenuPresent = false;
    fs::create_directories(Dir + "VIDEO_TS");
    // Runs each function at once on the calling thread and counts it; OnStart and OnFinish
    // therefore run on the worker, which is why FinishThread differs from the test's thread.
    C->SetMainThreadExecutor([&R](const std::function<void()>& F) {
        ++R.MainCalls;
        F();
    });
    C->OnLog = [&R](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        std::lock_guard<std::mutex> G(R.M);
        // Each line becomes e.g. "E " followed by the formatted message, the form
        // HasErrorOrWarning and the tests look for.
        R.Log.push_back(std::string(S == EVT_ERROR ? "E " : S == EVT_WARNING ? "W " : "I ") + Format(Fmt, Args));
    };
    C->OnStart = [&R](TObject*) { ++R.Starts; };
    C->OnFinish = [&R](TObject*) {
        R.FinishThread = std::this_thread::get_id();
        ++R.Finishes;
    };
    C->OnTitleset = [&R](TObject*, int N) {
        std::lock_guard<std::mutex> G(R.M);
        R.Titlesets.push_back(N);
    };
    C->OnVideoFormat = [&R](TObject*, int W, int H, int N, int D, int Rate) {
        std::lock_guard<std::mutex> G(R.M);
        R.Formats.push_back({W, H, N, D, Rate});
    };
    C->OnProgress = [&R](TObject*, std::int64_t Done, std::int64_t Size, std::int64_t Total) {
        std::lock_guard<std::mutex> G(R.M);
        R.Progress.push_back({Done, Size, Total});
    };
    C->OnStatusText = [&R](TObject*, const std::string& Text) {
        {
            std::lock_guard<std::mutex> G(R.M);
            R.Status.push_back(Text);
        }
        // The counter is atomic, so it is bumped after the lock is released.
        ++R.Frames;
    };
    return C;
}

std::vector<std::string> VideoTsFiles(const std::string& Dir) {
    std::vector<std::string> Names;
    // Directory order is unspecified, so callers must not rely on the order of the names.
    for (const auto& E : fs::directory_iterator(Dir + "VIDEO_TS")) Names.push_back(E.path().filename());
    return Names;
}

// Throws when the input does not open. Start times are scanned and the input rewound before the
// run, and every stream is kept by clearing its Discard flag.
Tav_titleset* AddClip(AvConverter& C, const std::string& File, const std::string& Name) {
    Tav_titleset* Ts = C.AddTitleset(Name);
    TFileCluster Files;
    test::MakeCluster(Files, File);
    TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
    if (!In) throw std::runtime_error("the clip does not open: " + File);
    In->ScanStartTimes();
    In->Seek(0);
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    return Ts;
}

bool RunOnWorker(AvConverter& C) {
    C.StartThread();
    C.WaitForWorker();
    // Read only after WaitForWorker returns, so it holds the finished run's result.
    return C.Succeeded.load();
}

std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& File) {
    std::string out;
    if (test::RunTool({"ffprobe", "-v", "error", "-of", "flat", "-show_entries",
                       "stream=index,codec_type,codec_name,width,height,r_frame_rate,avg_frame_rate,sample_rate,channels,bit_rate,"
                       "sample_aspect_ratio,display_aspect_ratio",
                       File},
                      &out) != 0)
        throw std::runtime_error("ffprobe failed on " + File);
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // streams.stream.N.key="value"
        const std::string prefix = "streams.stream.";
        // Lines look like streams.stream.0.codec_name="mpeg2video"; rfind at position 0 is a
        // starts-with test.
        if (line.rfind(prefix, 0) != 0) continue;
        const size_t dot = line.find('.', prefix.size());
        const size_t eq = line.find('=');
        if (dot == std::string::npos || eq == std::string::npos) continue;
        // The stream number sits between the prefix and the next dot; resizing fills any skipped
        // numbers with empty maps.
        const size_t n = std::stoul(line.substr(prefix.size(), dot - prefix.size()));
        if (streams.size() <= n) streams.resize(n + 1);
        std::string v = line.substr(eq + 1);
        // Strips the surrounding quotes; unquoted values such as numbers stay as they are.
        if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
        streams[n][line.substr(dot + 1, eq - dot - 1)] = v;
    }
    // The navigation packs show as a data stream; only the media streams count.
    std::vector<std::map<std::string, std::string>> media;
    for (auto& s : streams)
        if (s["codec_type"] != "data") media.push_back(std::move(s));
    return media;
}

std::string StreamsText(const std::vector<std::map<std::string, std::string>>& Streams) {
    std::string t;
    for (size_t i = 0; i < Streams.size(); ++i) {
        t += "#" + std::to_string(i) + ":";
        // Keys come out sorted, e.g. "#0: codec_name=mpeg2video height=576 ...".
        for (const auto& [k, v] : Streams[i]) t += " " + k + "=" + v;
        t += "\n";
    }
    return t;
}

TFrameTimes ProbeVideoFrames(const std::string& File) {
    std::string out;
    if (test::RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-of", "csv=p=0", "-show_entries",
                       "frame=best_effort_timestamp,repeat_pict", File},
                      &out) != 0)
        throw std::runtime_error("ffprobe failed on " + File);
    TFrameTimes t;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // "pts,repeat" per frame; side data adds lines of its own.
        const size_t c = line.find(',');
        // Lines with no comma, or with an empty first field, carry no frame.
        if (c == std::string::npos || c == 0) continue;
        const std::string p = line.substr(0, c);
        // Keeps only "N/A" or a signed integer as the time stamp; other text is side data.
        if (p != "N/A" && p.find_first_not_of("-0123456789") != std::string::npos) continue;
        // A repeat value that does not parse drops the whole line, so Pts and Repeat always stay
        // the same length.
        try {
            const int r = std::stoi(line.substr(c + 1));
            t.Pts.push_back(p == "N/A" ? TFrameTimes::Unknown : std::stoll(p));
            t.Repeat.push_back(r);
        } catch (...) {
        }
    }
    return t;
}

double DecodedSeconds(const std::string& File, const std::string& Kind) {
    std::string out;
    if (test::RunTool({"ffprobe", "-v", "error", "-select_streams", Kind + ":0", "-of", "csv=p=0", "-show_entries",
                       "frame=best_effort_timestamp_time,pkt_duration_time", File},
                      &out) != 0)
        return -1;
    double first = -1, last = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t c = line.find(',');
        if (c == std::string::npos) continue;
        try {
            const double t = std::stod(line.substr(0, c));
            const double d = std::stod(line.substr(c + 1));
            if (first < 0) first = t;
            // The span runs from the first frame's start to the end of the last one: 60 frames
            // from 0.00 s, each 0.04 s long, end at 2.36 + 0.04, giving 2.4.
            last = t + d;
        } catch (...) {
        }
    }
    return first < 0 ? 0 : last - first;
}

std::string DecodeErrors(const std::string& File) {
    // Standard error is what ffmpeg complains on; route it through a file.
    const std::string log = File + ".decode.log";
    // The paths go in as the shell's $1 and $2, so names with spaces need no extra quoting. The
    // exit status is ignored; only the text on standard error counts.
    std::vector<std::string> sh = {"sh", "-c", "ffmpeg -nostdin -v error -i \"$1\" -f null - 2>\"$2\"", "sh", File, log};
    test::RunTool(sh, nullptr);
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    std::error_code ec;
    // The log is removed whatever happens, and a failed removal is ignored; a log that was never
    // written reads as an empty string.
    fs::remove(log, ec);
    return s.str();
}

}  // namespace orv::convtest
