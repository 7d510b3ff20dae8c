/*
 * Makes a folder of test media with the ffmpeg tool, plus the tool's own decoded output of each
 * file, and gives helpers to open a stream with libavformat, collect its packets, capture the
 * library's log lines and flatten decoded pictures. Make lets test processes on one machine share
 * the folder. It takes an flock on a lock file, generates into a folder named by process id,
 * writes a "ready" marker in it, then renames it into place, so a folder without the marker is
 * never used. Media keeps the result per process in a function static, and DecoderMediaDir hands
 * it out. TAvLogCapture installs CaptureHook, which appends to a mutex-guarded global list.
 */
#include "tests/engine/ffmpeg/AddedDecoders_Support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/support/RunTool.h"

namespace orv::test {

namespace fs = std::filesystem;

namespace {

// LogLock guards LogLines, which the hook fills from whatever thread the library logs on and which
// Contains and All read.
std::mutex LogLock;
std::vector<std::string> LogLines;

// Higher levels are the more verbose ones (verbose, debug, trace), so only info and more severe
// messages are kept. Text past 1023 characters is cut by vsnprintf.
void CaptureHook(void*, int Level, const char* Fmt, va_list Args) {
    if (Level > AV_LOG_INFO || !Fmt) return;
    char buf[1024];
    va_list copy;
    // Formatting works on a copy, so the caller's va_list is left untouched.
    va_copy(copy, Args);
    std::vsnprintf(buf, sizeof buf, Fmt, copy);
    va_end(copy);
    std::lock_guard<std::mutex> g(LogLock);
    LogLines.emplace_back(buf);
}

// Bump when the media change, so that an older folder is not reused.
constexpr const char* MediaVersion = "v1";

struct TMedia {
    std::string Path;  // the folder with a trailing '/', empty when the media could not be made
    std::string Why;
};

// Args is taken by value, so putting the common flags in front does not change the caller's list.
// Why is set only on failure, with ffmpeg's stderr cut to 400 characters.
bool Ffmpeg(std::string& Why, std::vector<std::string> Args) {
    Args.insert(Args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    TToolRun r = RunProgram(Args);
    if (r.ExitCode != 0) Why = "ffmpeg failed: " + r.Err.substr(0, 400);
    return r.ExitCode == 0;
}

// The commands are joined with &&, so the first failure stops the rest and Why keeps that
// command's error.
bool Generate(const fs::path& D, std::string& Why) {
    auto f = [&](const char* n) { return (D / n).string(); };
    // Six half-second tones (300, 500, 700, 60, 1100, 1300 Hz) are joined into one 5.1 stream.
    // Each channel has its own frequency, so the channels can be told apart in decoded output.
    std::vector<std::string> six = {"-f", "lavfi", "-i", "sine=f=300:d=0.5:sample_rate=48000"};
    for (const char* hz : {"500", "700", "60", "1100", "1300"})
        six.insert(six.end(), {"-f", "lavfi", "-i", std::string("sine=f=") + hz + ":d=0.5:sample_rate=48000"});
    six.insert(six.end(), {"-filter_complex", "[0][1][2][3][4][5]join=inputs=6:channel_layout=5.1", "-c:a", "flac",
                           f("six.mkv")});
    // Each encoded file is made before the command that decodes it into its reference. "-fps_mode
    // passthrough" keeps ffmpeg from dropping or repeating pictures, so there is one reference
    // picture per coded one.
    return Ffmpeg(Why, {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=1", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=1:sample_rate=44100", "-c:v", "wmv2", "-c:a", "wmav2", "-ac", "2",
                        "-b:a", "64k", f("wm.asf")}) &&
           Ffmpeg(Why, {"-i", f("wm.asf"), "-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                        "bgr24", f("wm.bgr"), "-map", "0:a", "-f", "s16le", f("wm.s16")}) &&
           Ffmpeg(Why, six) && Ffmpeg(Why, {"-i", f("six.mkv"), "-f", "s16le", f("six.s16")}) &&
           Ffmpeg(Why, {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=1", "-c:v", "rv20", f("rv.rm")}) &&
           Ffmpeg(Why, {"-f", "lavfi", "-i", "testsrc=size=400x300:rate=25:duration=0.4", "-c:v", "rv20", f("rv400.rm")}) &&
           Ffmpeg(Why, {"-i", f("rv.rm"), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                        f("rv.yuv")});
}

// Made once for all test processes: the first makes the folder under a lock, the
// others find it ready.
TMedia Make() {
    TMedia m;
    if (!ProgramOnPath("ffmpeg")) {
        m.Why = "ffmpeg is not installed";
        return m;
    }
    // ORV_TEST_TMP picks the root when set. Otherwise the root holds the user id, so different
    // users never share a folder or a lock.
    const char* base = std::getenv("ORV_TEST_TMP");
    const fs::path root = base ? fs::path(base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
    fs::create_directories(root);
    const fs::path dir = root / (std::string("added-decoders-") + MediaVersion);
    // The lock file sits beside the media folder, so it can exist before the folder does.
    const int lock = open((root / "added-decoders.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0) {
        m.Why = "cannot create the media lock";
        return m;
    }
    // Blocks until another process that holds the lock has finished making the media.
    flock(lock, LOCK_EX);
    // The check is made under the lock, so only the first process to get here generates.
    if (!fs::exists(dir / "ready")) {
        // The process id keeps two processes' temporary folders apart, and remove_all clears any
        // leftover from an earlier run with the same id.
        const fs::path tmp = root / ("added-decoders-tmp-" + std::to_string(getpid()));
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        if (Generate(tmp, m.Why)) {
            std::ofstream(tmp / "ready") << "ok";
            // A folder without the marker, left by an earlier run, is removed so the rename can
            // put the new folder in its place.
            fs::remove_all(dir);
            fs::rename(tmp, dir);
        } else {
            fs::remove_all(tmp);
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    // Path is set only if the marker exists after the lock is released. If another process failed
    // to generate, Path stays empty and Why stays empty too.
    if (fs::exists(dir / "ready")) m.Path = dir.string() + "/";
    return m;
}

const TMedia& Media() {
    // Built on first call and shared by every later call in this process.
    static const TMedia m = Make();
    return m;
}

// Closes the input when it goes out of scope, including when Open throws after the file was
// opened.
struct TInput {
    AVFormatContext* C = nullptr;
    ~TInput() {
        if (C) AvFormat.avformat_close_input(&C);
    }
    int Open(const std::string& File, AVMediaType Type) {
        if (AvFormat.avformat_open_input(&C, File.c_str(), nullptr, nullptr) < 0)
            throw std::runtime_error("cannot open " + File);
        // The result of avformat_find_stream_info is ignored; the stream search runs anyway.
        AvFormat.avformat_find_stream_info(C, nullptr);
        // Returns the index of the first stream of the wanted type, or throws if there is none.
        for (unsigned i = 0; i < C->nb_streams; ++i)
            if (C->streams[i]->codecpar->codec_type == Type) return static_cast<int>(i);
        throw std::runtime_error("no stream of the type in " + File);
    }
};

}  // namespace

const std::string& DecoderMediaDir(std::string* Why) {
    if (Why) *Why = Media().Why;
    return Media().Path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TAvCodecContextPtr StreamContext(const std::string& File, AVMediaType Type) {
    TInput in;
    const int s = in.Open(File, Type);
    // avcodec_parameters_to_context copies the parameters, so the context stays usable after
    // TInput closes the file on return. The time base is not part of the parameters, so it is set
    // by hand.
    TAvCodecContextPtr c(AvCodec.avcodec_alloc_context3(nullptr));
    AvCodec.avcodec_parameters_to_context(c.get(), in.C->streams[s]->codecpar);
    c->pkt_timebase = in.C->streams[s]->time_base;
    return c;
}

std::vector<TAvPacketPtr> StreamPackets(const std::string& File, AVMediaType Type) {
    TInput in;
    const int s = in.Open(File, Type);
    std::vector<TAvPacketPtr> out;
    // Reads until av_read_frame fails (end of file or error). Each packet is new, and packets of
    // other streams are dropped.
    for (;;) {
        TAvPacketPtr p = MakeAvPacket();
        if (AvFormat.av_read_frame(in.C, p.get()) < 0) break;
        if (p->stream_index == s) out.push_back(std::move(p));
    }
    return out;
}

TAvLogCapture::TAvLogCapture() {
    // The state is global, so a new capture clears the lines of any earlier one, and only one
    // capture should be alive at a time.
    std::lock_guard<std::mutex> g(LogLock);
    LogLines.clear();
    AvUtil.av_log_set_level(AV_LOG_INFO);
    AvUtil.av_log_set_callback(&CaptureHook);
}

// The lines already captured stay in LogLines until the next capture's constructor clears them.
TAvLogCapture::~TAvLogCapture() { AvUtil.av_log_set_callback(nullptr); }

bool TAvLogCapture::Contains(const std::string& Text) const {
    std::lock_guard<std::mutex> g(LogLock);
    for (const auto& l : LogLines)
        if (l.find(Text) != std::string::npos) return true;
    return false;
}

std::string TAvLogCapture::All() const {
    std::lock_guard<std::mutex> g(LogLock);
    std::string s;
    for (const auto& l : LogLines) s += l + "\n";
    return s;
}

void AppendPicture(const AVFrame* F, std::vector<std::uint8_t>& Out) {
    // Any format other than BGR24 is read as YUV 4:2:0.
    const bool rgb = F->format == AV_PIX_FMT_BGR24;
    for (int p = 0; p < (rgb ? 1 : 3); ++p) {
        // BGR24 rows are width × 3 bytes. Chroma planes are half size rounded up: a 176x144
        // picture gives 88x72 U and V planes, and a width of 175 gives 88.
        const int w = rgb ? F->width * 3 : p == 0 ? F->width : (F->width + 1) / 2;
        const int h = rgb || p == 0 ? F->height : (F->height + 1) / 2;
        // Only w bytes of each row are copied, so linesize padding never reaches Out.
        for (int y = 0; y < h; ++y) Out.insert(Out.end(), F->data[p] + y * F->linesize[p], F->data[p] + y * F->linesize[p] + w);
    }
}

}  // namespace orv::test
