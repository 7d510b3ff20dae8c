/*
 * Builds DVD-Video folders for the tests by chaining outside tools, each run under `timeout`.
 * EncodeProgram makes MPEG-2 program streams with ffmpeg, AddSubpictures pipes one through spumux,
 * WritePalette writes the colour file, and Author runs dvdauthor on an XML description. MakeDisc
 * picks that recipe by disc name. DvdSourceDisc serialises builders with a mutex inside the
 * process and a file lock across processes. It treats VIDEO_TS/VIDEO_TS.IFO as the sign of a
 * finished disc, builds missing discs in a scratch folder and renames them into the shared
 * versioned root.
 */
#include "tests/support/DvdSourceDiscs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "tests/support/FileLock.h"
#include "tests/support/MarkedMedia.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::test {

namespace fs = std::filesystem;

namespace {

// Bump when a disc changes, so that no stale disc of a shared folder is used.
constexpr const char* DiscVersion = "v1";
// Seconds passed to `timeout` before each tool command.
constexpr const char* ToolTimeout = "120";

// `timeout` is listed because Run prefixes every command with it.
const std::array<std::string, 4> Tools = {"ffmpeg", "spumux", "dvdauthor", "timeout"};

fs::path DiscRoot() {
    const char* Base = std::getenv("ORV_TEST_TMP");
    // Same root as the ffmpeg fixtures: ORV_TEST_TMP if set, else a per-user folder in the system
    // temporary directory.
    const fs::path Root = Base ? fs::path(Base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
    const fs::path Dir = Root / (std::string("dvd-sources-") + DiscVersion);
    fs::create_directories(Dir);
    return Dir;
}

void Run(std::vector<std::string> Argv, const TToolOptions& Options = {}) {
    Argv.insert(Argv.begin(), {"timeout", ToolTimeout});
    TToolOptions O = Options;
    // An inherited error stream is switched to Capture so its text can go into the exception
    // below.
    if (O.Err == TToolStream::Inherit) O.Err = TToolStream::Capture;
    const TToolRun R = RunProgram(Argv, O);
    // A command that ended without a normal exit, e.g. killed when the timeout ran out, fails the
    // same way as a nonzero exit code.
    if (!R.Exited || R.ExitCode != 0) {
        std::string Line;
        for (const std::string& A : Argv) Line += A + " ";
        throw std::runtime_error("failed: " + Line + "\n" + R.Err);
    }
}

struct TAudio {
    int Frequency;
    // Each "{}" is replaced by the stream's position among the audio streams.
    std::vector<std::string> Codec;  // ffmpeg options for this stream (index filled in)
};

// One MPEG-2 program stream for DVD from the picture and the audio streams.
void EncodeProgram(const fs::path& Out, const std::string& Size, const std::string& Rate, const std::string& Seconds,
                   const std::string& Aspect, int Gop, const std::vector<TAudio>& Audio) {
    // Input 0 is the picture; each audio stream then gets its own lavfi input in order.
    std::vector<std::string> A = {"ffmpeg", "-nostdin", "-v", "error", "-y",
                                  "-f", "lavfi", "-i", FlashVideo(Size, Rate, Seconds)};
    for (const TAudio& T : Audio) A.insert(A.end(), {"-f", "lavfi", "-i", Beep(T.Frequency, Seconds)});
    // The loop runs to Audio.size() inclusive to map the video and every audio input; with three
    // audio streams it maps inputs 0, 1, 2 and 3.
    for (std::size_t i = 0; i <= Audio.size(); ++i) A.insert(A.end(), {"-map", std::to_string(i)});
    // -ac 2 has no stream index, so it applies to every audio output.
    A.insert(A.end(), {"-c:v", "mpeg2video", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-g",
                       std::to_string(Gop), "-bf", "2", "-aspect", Aspect, "-ac", "2"});
    for (std::size_t i = 0; i < Audio.size(); ++i)
        for (std::string O : Audio[i].Codec) {
            // "{}" stands for the stream's index among the audio streams.
            if (const auto At = O.find("{}"); At != std::string::npos) O.replace(At, 2, std::to_string(i));
            // Only the first "{}" of an option is replaced, e.g. "-c:a:{}" for the second stream
            // becomes "-c:a:1"; options without it, such as "ac3", pass as they are.
            A.push_back(O);
        }
    A.insert(A.end(), {"-f", "dvd", Out.string()});
    Run(A);
}

// Adds sub-pictures rendered by spumux from an SRT file showing a line from 0.5 s to 1.5 s.
void AddSubpictures(const fs::path& Dir, const fs::path& In, const fs::path& Out, bool Pal) {
    const fs::path Srt = Dir / "sub.srt", Xml = Dir / "sub.xml";
    WriteFile(Srt.string(), "1\n00:00:00,500 --> 00:00:01,500\nHello DVD\n");
    // The same rate is given as both the subtitle and the movie frame rate.
    const std::string Fps = Pal ? "25" : "29.97";
    WriteFile(Xml.string(), "<subpictures format=\"" + std::string(Pal ? "PAL" : "NTSC") +
                                "\"><stream><textsub filename=\"" + Srt.string() +
                                "\" characterset=\"UTF-8\" fontsize=\"28.0\" font=\"DejaVu Sans\" "
                                "horizontal-alignment=\"center\" vertical-alignment=\"bottom\" subtitle-fps=\"" +
                                Fps + "\" movie-fps=\"" + Fps + "\" movie-width=\"720\" movie-height=\"" +
                                (Pal ? "574" : "478") + "\"/></stream></subpictures>\n");
    TToolOptions O;
    // spumux reads the program stream on its standard input and writes the muxed stream to its
    // standard output, so both are redirected to files.
    O.In = TToolStream::File;
    O.InFile = In.string();
    O.Out = TToolStream::File;
    O.OutFile = Out.string();
    // spumux looks for fonts below the home folder too: keep it in the scratch folder.
    O.Env = {"HOME=" + Dir.string()};
    Run({"spumux", "-m", "dvd", "-s", "0", Xml.string()}, O);
}

void WritePalette(const fs::path& File) {
    std::string Text;
    char Line[16];
    for (std::uint32_t C : DvdSourcePalette()) {
        // Each colour becomes one line of six lowercase hex digits, e.g. 0x108080 gives "108080",
        // which fits the 16-byte buffer.
        std::snprintf(Line, sizeof Line, "%06x\n", C);
        Text += Line;
    }
    WriteFile(File.string(), Text);
}

void Author(const fs::path& Dir, const fs::path& Out, const std::string& Xml, bool Pal) {
    const fs::path File = Dir / "dvd.xml";
    WriteFile(File.string(), Xml);
    TToolOptions O;
    // dvdauthor's standard output is discarded; its error output is still captured by Run.
    O.Out = TToolStream::Null;
    // VIDEO_FORMAT gives dvdauthor the video standard, and HOME points at the scratch folder as
    // for spumux.
    O.Env = {std::string("VIDEO_FORMAT=") + (Pal ? "PAL" : "NTSC"), "HOME=" + Dir.string()};
    Run({"dvdauthor", "-o", Out.string(), "-x", File.string()}, O);
}

void MakeDisc(const std::string& Name, const fs::path& Scratch, const fs::path& Out) {
    // The "{}" markers are filled in by EncodeProgram for whichever audio position this set is
    // used at.
    const std::vector<std::string> Ac3 = {"-c:a:{}", "ac3", "-b:a:{}", "192k"};
    if (Name == "pal") {
        const std::vector<TAudio> Audio = {{1000, Ac3},
                                           {500, {"-c:a:{}", "mp2", "-b:a:{}", "192k"}},
                                           {1500, {"-c:a:{}", "pcm_s16be"}}};
        // a.mpg and b.mpg are encoded alike; only a.mpg gets sub-pictures, and the title plays
        // as.mpg then b.mpg.
        EncodeProgram(Scratch / "a.mpg", "720x576", "25", "2", "4:3", 12, Audio);
        EncodeProgram(Scratch / "b.mpg", "720x576", "25", "2", "4:3", 12, Audio);
        AddSubpictures(Scratch, Scratch / "a.mpg", Scratch / "as.mpg", true);
        WritePalette(Scratch / "palette.yuv");
        Author(Scratch, Out,
               "<dvdauthor><vmgm/><titleset><titles><video format=\"pal\" aspect=\"4:3\"/>"
               "<audio lang=\"de\"/><audio lang=\"fr\"/><audio lang=\"it\"/><subpicture lang=\"en\"/>"
               "<pgc palette=\"" + (Scratch / "palette.yuv").string() + "\"><vob file=\"" + (Scratch / "as.mpg").string() +
                   "\"/><vob file=\"" + (Scratch / "b.mpg").string() + "\"/></pgc></titles></titleset></dvdauthor>\n",
               true);
    } else if (Name == "ntsc") {
        // -strict -2 is passed so that ffmpeg will use its DTS encoder.
        const std::vector<TAudio> Audio = {{1000, {"-c:a:{}", "dca", "-strict", "-2", "-b:a:{}", "768k"}},
                                           {1500, {"-c:a:{}", "pcm_dvd", "-sample_fmt:a:{}", "s32"}}};
        EncodeProgram(Scratch / "a.mpg", "720x480", "30000/1001", "3", "16:9", 15, Audio);
        AddSubpictures(Scratch, Scratch / "a.mpg", Scratch / "as.mpg", false);
        WritePalette(Scratch / "palette.yuv");
        Author(Scratch, Out,
               "<dvdauthor><vmgm/><titleset><titles><video format=\"ntsc\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
               "<audio lang=\"en\"/><audio lang=\"es\"/><subpicture lang=\"de\"/>"
               "<pgc palette=\"" + (Scratch / "palette.yuv").string() + "\"><vob file=\"" + (Scratch / "as.mpg").string() +
                   "\"/></pgc></titles></titleset></dvdauthor>\n",
               false);
    } else if (Name == "pal352" || Name == "pal704") {
        const bool Narrow = Name == "pal352";
        EncodeProgram(Scratch / "a.mpg", Narrow ? "352x288" : "704x576", "25", "2", Narrow ? "4:3" : "16:9", 12,
                      {{1000, Ac3}});
        Author(Scratch, Out,
               std::string("<dvdauthor><vmgm/><titleset><titles><video format=\"pal\" aspect=\"") +
                   (Narrow ? "4:3" : "16:9\" widescreen=\"nopanscan") + "\"/><pgc><vob file=\"" +
                   (Scratch / "a.mpg").string() + "\"/></pgc></titles></titleset></dvdauthor>\n",
               true);
    } else if (Name == "twosets") {
        // Each title set gets its own program with one audio stream and a different aspect ratio.
        EncodeProgram(Scratch / "a.mpg", "720x576", "25", "2", "4:3", 12, {{1000, Ac3}});
        EncodeProgram(Scratch / "b.mpg", "720x576", "25", "2", "16:9", 12,
                      {{500, {"-c:a:{}", "mp2", "-b:a:{}", "192k"}}});
        Author(Scratch, Out,
               "<dvdauthor><vmgm/>"
               "<titleset><titles><video format=\"pal\" aspect=\"4:3\"/><audio lang=\"de\"/><pgc><vob file=\"" +
                   (Scratch / "a.mpg").string() +
                   "\"/></pgc></titles></titleset>"
                   "<titleset><titles><video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
                   "<audio lang=\"fr\"/><pgc><vob file=\"" +
                   (Scratch / "b.mpg").string() + "\"/></pgc></titles></titleset></dvdauthor>\n",
               true);
    } else {
        // An unknown name throws before any tool runs; the empty scratch folder made by
        // DvdSourceDisc stays behind.
        throw std::runtime_error("no such source disc: " + Name);
    }
}

}  // namespace

std::vector<std::string> MissingDvdSourceTools() {
    std::vector<std::string> Missing;
    for (const std::string& T : Tools)
        if (!ProgramOnPath(T)) Missing.push_back(T);
    return Missing;
}

const std::array<std::uint32_t, 16>& DvdSourcePalette() {
    // Returned by reference to one static array, so the palette file and the tests that check
    // colours use the same sixteen values.
    static const std::array<std::uint32_t, 16> Palette = {0x108080, 0xeb8080, 0x7d8080, 0x5a8080, 0xa08080, 0x6a7098,
                                                          0x907868, 0x6a9070, 0x8a7a86, 0x4a8a70, 0xb07890, 0x60987a,
                                                          0x906878, 0x787090, 0xa08870, 0x5c7c8c};
    return Palette;
}

bool RunningInCi() {
    const char* Ci = std::getenv("CI");
    // Only the exact value "true" counts; any other value or an unset variable gives false.
    return Ci && std::string(Ci) == "true";
}

std::string DvdSourceDisc(const std::string& Name) {
    // The mutex serialises threads of one process; the file lock below serialises separate
    // processes.
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    const fs::path Root = DiscRoot();
    const fs::path Disc = Root / Name;
    TFileLock Lock(Root / "discs.lock");
    // The VIDEO_TS.IFO file marks a finished disc, since it only appears once the finished output
    // has been renamed into place.
    if (!fs::exists(Disc / "VIDEO_TS" / "VIDEO_TS.IFO")) {
        // The process id and disc name keep concurrent scratch folders apart.
        const fs::path Scratch = Root / ("tmp-" + std::to_string(getpid()) + "-" + Name);
        const fs::path Out = Scratch / "disc";
        std::error_code Ec;
        fs::remove_all(Scratch, Ec);
        fs::create_directories(Scratch);
        MakeDisc(Name, Scratch, Out);
        // Removes any partial disc folder left without its IFO before the new one takes its place;
        // removal errors are ignored through Ec.
        fs::remove_all(Disc, Ec);
        fs::rename(Out, Disc);
        fs::remove_all(Scratch, Ec);
    }
    return Disc.string();
}

}  // namespace orv::test
