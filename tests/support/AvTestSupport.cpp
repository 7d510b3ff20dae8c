/*
 * Builds, once per folder version, a set of small media fixtures with the ffmpeg and split
 * command-line tools, and answers ffprobe queries about a file, for the decoding tests.
 * MakeFixtureDir holds an exclusive flock on a shared lock file, generates every file into a
 * per-process temporary folder, marks it with a "ready" file and renames it into place. Other
 * processes block on the lock and then find the marker. FixtureDir keeps the folder in a
 * function-local static, so each process does this work at most once, and Fixture joins names onto
 * it.
 */
#include "tests/support/AvTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/support/RunTool.h"

namespace orv::test {

namespace fs = std::filesystem;

bool EnsureAvLoaded(std::string* Message) {
    std::string msg;
    // The message is copied out whether loading succeeds or fails, so a caller always sees what
    // LoadAvLibraries reported.
    bool ok = LoadAvLibraries(msg);
    if (Message) *Message = msg;
    return ok;
}

int RunTool(const std::vector<std::string>& Args, std::string* Out) {
    // Passes TToolStream::Inherit as RunForOutput's stream setting and returns its exit code
    // unchanged.
    return RunForOutput(Args, Out, TToolStream::Inherit);
}

namespace {

// Bump when the fixtures change, so that an older folder is not reused.
constexpr const char* FixtureVersion = "v3";

void Ffmpeg(const fs::path& Dir, std::vector<std::string> Args) {
    // -nostdin keeps ffmpeg from reading the test's standard input, -v error keeps it quiet, and
    // -y overwrites an existing output.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::string ignored;
    if (RunTool(argv, &ignored) != 0) throw std::runtime_error("ffmpeg failed making a fixture in " + Dir.string());
}

void Generate(const fs::path& D) {
    // Joins a file name onto the target folder, e.g. p("multi.mkv") gives D/multi.mkv.
    auto p = [&](const char* n) { return (D / n).string(); };
    {
        std::ofstream s(p("subs.srt"));
        s << "1\n00:00:00,200 --> 00:00:00,900\nFirst line\n\n2\n00:00:01,000 --> 00:00:01,800\nSecond line\n";
        // The attachment is any bytes; only its presence and the mimetype tag set below matter.
        std::ofstream f(p("font.ttf"), std::ios::binary);
        f << "not really a font, only attached";
    }
    // Input 0 is video, 1 and 2 are the two tones and 3 is the SRT file. The -map options place
    // them in that order, and the per-stream options make the first audio stream stereo mp2 and
    // the second mono ac3.
    Ffmpeg(D, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=2:sample_rate=48000", "-f", "lavfi", "-i",
               "sine=frequency=880:duration=2:sample_rate=44100", "-i", p("subs.srt"), "-attach", p("font.ttf"),
               "-metadata:s:t:0", "mimetype=application/x-truetype-font", "-map", "0:v", "-map", "1:a", "-map",
               "2:a", "-map", "3:s", "-c:v", "mpeg4", "-c:a:0", "mp2", "-ac:a:0", "2", "-c:a:1", "ac3", "-ac:a:1",
               "1", "-c:s", "srt", p("multi.mkv")});
    Ffmpeg(D, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=2:sample_rate=48000", "-c:v", "mpeg4", "-c:a", "mp2", p("whole.avi")});
    // Three parts: split.avi, split.avi.001, split.avi.002.
    if (RunTool({"split", "-n", "3", "-d", "-a", "3", p("whole.avi"), p("split.avi.")}) != 0)
        throw std::runtime_error("split failed");
    // split numbers its parts from 000, so the first part is renamed to carry the plain name.
    fs::rename(p("split.avi.000"), p("split.avi"));
    // -itsoffset applies to the next input only, so the 1.5 s tone starts 0.4 s after the video.
    Ffmpeg(D, {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-itsoffset", "0.4", "-f", "lavfi",
               "-i", "sine=frequency=440:duration=1.5:sample_rate=48000", "-map", "0:v", "-map", "1:a", "-c:v",
               "mpeg2video", "-c:a", "mp2", p("delayed.ts")});
    Ffmpeg(D, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000", "-c:a", "mp2", p("tone.mp2")});
    Ffmpeg(D, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-f", "lavfi", "-i",
               "color=color=red:size=32x32:duration=0.04", "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame",
               "-c:v", "png", "-frames:v", "1", "-disposition:v:0", "attached_pic", "-id3v2_version", "3",
               p("cover.mp3")});
    // Order 0 writes the 352x288 stream first and order 1 the 720x576 stream first, giving two
    // files that differ only in stream order.
    for (int order = 0; order < 2; ++order) {
        const char* small = "testsrc=size=352x288:rate=25:duration=0.4";
        const char* large = "testsrc=size=720x576:rate=25:duration=0.4";
        Ffmpeg(D, {"-f", "lavfi", "-i", order == 0 ? small : large, "-f", "lavfi", "-i", order == 0 ? large : small,
                   "-map", "0:v", "-map", "1:v", "-c:v", "mpeg4",
                   p(order == 0 ? "two_small_first.mkv" : "two_large_first.mkv")});
    }
    Ffmpeg(D, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v", "png", "-pix_fmt", "rgb24",
               p("rgb.mkv")});
}

fs::path MakeFixtureDir() {
    const char* base = std::getenv("ORV_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path() / Format("orv-tests-%d", {static_cast<int>(getuid())});
    fs::create_directories(root);
    fs::path dir = root / (std::string("ffmpeg-fixtures-") + FixtureVersion);
    // One process makes the files; the others wait on the lock and find them ready.
    int lock = open((root / "ffmpeg-fixtures.lock").c_str(), O_CREAT | O_RDWR, 0644);
    // Nothing has been locked yet, so this throw leaves no lock to release.
    if (lock < 0) throw std::runtime_error("cannot create the fixture lock");
    flock(lock, LOCK_EX);
    try {
        // A folder without the marker may be half written by a process that failed, so it is
        // removed and built again.
        if (!fs::exists(dir / "ready")) {
            fs::remove_all(dir);
            fs::path tmp = root / (std::string("ffmpeg-fixtures-tmp-") + std::to_string(getpid()));
            // A leftover temporary folder of the same process id is cleared first.
            fs::remove_all(tmp);
            fs::create_directories(tmp);
            Generate(tmp);
            // The marker is written last, so it exists only once Generate has returned without
            // throwing.
            std::ofstream(tmp / "ready") << "ok";
            fs::rename(tmp, dir);
        }
    } catch (...) {
        flock(lock, LOCK_UN);
        close(lock);
        throw;
    }
    flock(lock, LOCK_UN);
    close(lock);
    return dir;
}

}  // namespace

const std::string& FixtureDir() {
    // Initialised on first call only; later calls return the same string without touching the
    // lock.
    static const std::string dir = MakeFixtureDir().string();
    return dir;
}

std::string Fixture(const std::string& Name) { return (fs::path(FixtureDir()) / Name).string(); }

TProbeMap FfProbe(const std::string& File, bool WithPackets) {
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-of", "flat", "-show_entries",
                                     "format=duration,start_time,nb_streams,format_name:stream=index,codec_type,"
                                     "codec_name,width,height,channels,sample_rate,start_time,time_base"};
    // The file is appended after this, so back() is still the -show_entries string and the packet
    // fields join it as a further section.
    if (WithPackets) {
        args.back() += ":packet=stream_index,pts,dts,duration,size";
    }
    args.push_back(File);
    std::string out;
    if (RunTool(args, &out) != 0) throw std::runtime_error("ffprobe failed on " + File);
    TProbeMap m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        // Lines without '=' are skipped; a repeated key keeps its last value.
        if (eq == std::string::npos) continue;
        std::string v = line.substr(eq + 1);
        // Strips one pair of surrounding quotes, e.g. streams.stream.0.codec_type="video" stores
        // the value video.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        m[line.substr(0, eq)] = v;
    }
    return m;
}

void MakeCluster(TFileCluster& Cluster, const std::string& File, bool Collect) {
    if (Collect) {
        // With Collect, opening is left to OpenFromFile; otherwise the cluster is cleared and File
        // alone is added, with -1 as the second argument.
        Cluster.OpenFromFile(File);
    } else {
        Cluster.Clear();
        Cluster.AddFile(File, -1);
    }
}

}  // namespace orv::test
