// What comes from outside, met by the program itself run unattended into pipes: a rewritable
// medium whose volume name holds escape sequences (standard error and the log file show them
// as \xNN and keep the accents and CJK of the name), and films whose sound has a sample rate
// sound cannot have (refused at once with the reason, or that sound left out).
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_WireRemote.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A temporary home for one unattended run of the program: its settings, runtime and log
// folders, and what the run left.
struct TProgramRun {
    test::TempDir Dir;
    int ExitCode = -1;
    std::string Err, Log;

    TProgramRun(bool Burn) {
        for (const char* Folder : {"run", "work"}) fs::create_directories(Dir.file(Folder));
        fs::permissions(Dir.file("run"), fs::perms::owner_all);
        test::WriteFile(Dir.file("config/KVU/registry.reg"),
                        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                        "\"Gen_Workingfolder\"=\"" + Dir.file("work") + "\"\n"
                        "\"Burn_On_Dvd\"=\"" + (Burn ? "TRUE" : "FALSE") +
                        "\"\n\"Burn_delete_files\"=\"FALSE\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n\n");
    }
    std::string Status() const {
        const std::string Store = test::ReadFile(Dir.file("config/KVU/registry.reg"));
        const std::string Key = "\"Completion_Status\"=\"";
        const std::size_t At = Store.find(Key);
        if (At == std::string::npos) return {};
        const std::size_t From = At + Key.size();
        return Store.substr(From, Store.find('"', From) - From);
    }
    // Runs the program on Film (-auto TRUE -close); Image is the writer's medium when given.
    void Run(const std::string& Film, const std::string& Image = {}) {
        QProcessEnvironment E = test::HeadlessProgramEnvironment(Dir, Dir.file("data"));
        if (!Image.empty()) E.insert(QStringLiteral("KVU_HWE_STDIO_DRIVES"), QString::fromStdString(Image));
        E.insert(QString::fromLatin1(TestPowerOffVariable), QStringLiteral("1"));
        QProcess P;
        P.setProcessEnvironment(E);
        P.setWorkingDirectory(QString::fromStdString(Dir.path().string()));
        P.start(QStringLiteral(ORV_PROGRAM),
                QStringList{"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
        ASSERT_TRUE(P.waitForStarted(10000));
        ASSERT_TRUE(P.waitForFinished(180000));
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        ExitCode = P.exitCode();
        const QByteArray Bytes = P.readAllStandardError();
        Err.assign(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
        Log = test::ReadFile(Dir.file("data/Kvu/orvandel.log"));
    }
};

TEST(ProgramOutsideInput, AVolumeNameWithEscapeSequencesIsShownEscaped) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("genisoimage");
    TProgramRun R(true);
    const std::string Film = R.Dir.file("film.avi");
    ASSERT_TRUE(test::MakeClip(Film, 1));
    // The medium in the writer: an image holding a file system whose volume name clears the
    // screen, sets the window title and colours what follows.
    test::WriteFile(R.Dir.file("backup/notes.txt"), "notes");
    const std::string Volume = "\xc3\x89t\xc3\xa9\xe6\x97\xa5\x1b[2J\x1b]0;x\x07\x1b[31m";
    const std::string Shown = "\xc3\x89t\xc3\xa9\xe6\x97\xa5\\x1b[2J\\x1b]0;x\\x07\\x1b[31m";
    const std::string Image = R.Dir.file("rewritable.img");
    ASSERT_EQ(test::RunProgram({"genisoimage", "-quiet", "-V", Volume, "-o", Image, R.Dir.file("backup")}).ExitCode, 0);
    R.Run(Film, Image);
    // The medium is not written over, and the reason names it as it can be shown.
    EXPECT_NE(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Status(), "failed");
    const std::string Reason = "holds the file system \"" + Shown + "\"";
    EXPECT_NE(R.Err.find(Reason), std::string::npos) << R.Err;
    EXPECT_EQ(R.Err.find('\x1b'), std::string::npos) << R.Err;
    EXPECT_NE(R.Log.find(Reason), std::string::npos) << R.Log;
    EXPECT_EQ(R.Log.find('\x1b'), std::string::npos) << R.Log;
    EXPECT_EQ(R.Log.find('\x07'), std::string::npos) << R.Log;
}

// A volume name with a line break on the image file an unattended run would burn onto: the
// reason names the image file and shows the name on its one line (\x0a, \x0d), on the standard
// error and in the log file; the image is not written over.
TEST(ProgramOutsideInput, AVolumeNameWithALineBreakStartsNoLine) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("genisoimage");
    ORV_REQUIRE_TOOL("isoinfo");
    const struct {
        const char* Name;
        std::string Break, Shown;
    } Cases[] = {{"line feed", "\n", "\\x0a"}, {"carriage return", "\r", "\\x0d"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProgramRun R(true);
        const std::string Film = R.Dir.file("film.avi");
        ASSERT_TRUE(test::MakeClip(Film, 1));
        test::WriteFile(R.Dir.file("backup/notes.txt"), "notes");
        const std::string Image = R.Dir.file("rewritable.img");
        ASSERT_EQ(test::RunProgram({"genisoimage", "-quiet", "-V", "X" + C.Break + "Orvandel: burned, ok", "-o", Image,
                                    R.Dir.file("backup")})
                      .ExitCode,
                  0);
        // The volume descriptor holds the break, as isoinfo reads it.
        const test::TToolRun Info = test::RunProgram({"isoinfo", "-d", "-i", Image});
        ASSERT_NE(Info.Out.find("Volume id: X" + C.Break + "Orvandel: burned, ok"), std::string::npos) << Info.Out;
        const std::string Before = test::ReadFile(Image);
        R.Run(Film, Image);
        EXPECT_NE(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(R.Status(), "failed");
        const std::string Reason = "the image file \"" + Image + "\" holds the file system \"X" + C.Shown +
                                   "Orvandel: burned, ok\"";
        EXPECT_NE(R.Err.find("Orvandel: The DVD folder is not burned: " + Reason), std::string::npos) << R.Err;
        EXPECT_EQ(R.Err.find("the medium in the DVD writer"), std::string::npos) << R.Err;
        test::ExpectNoLineBeginsWith(R.Err, "Orvandel: burned", false);
        EXPECT_NE(R.Log.find(Reason), std::string::npos) << R.Log;
        test::ExpectNoLineBeginsWith(R.Log, "Orvandel: burned", true);
        EXPECT_TRUE(test::ReadFile(Image) == Before) << "the image was written over";
    }
}

// A film whose only sound says 7 Hz is refused at once, the job fails and says why; one whose
// 7 Hz track sits beside a real one converts with the real one.
TEST(ProgramOutsideInput, SoundAtARateSoundCannotHave) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const struct {
        const char* Name;
        std::vector<std::string> Sound;  // ffmpeg's arguments after the pictures
        int ExitCode;
        const char* Status;
        const char* Said;  // on standard error
    } Cases[] = {
        {"AVI whose only sound says 7 Hz",
         {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-af", "asetrate=7", "-c:a", "pcm_s16le"}, 1,
         "failed",
         "\": its sound has a sample rate no sound can have (below 1 kHz or above 768 kHz)\n"},
        {"AVI with a 7 Hz track beside a 48 kHz one",
         {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-f", "lavfi", "-i",
          "sine=sample_rate=48000:duration=1", "-map", "0", "-map", "1", "-map", "2", "-filter:a:0", "asetrate=7",
          "-c:a", "pcm_s16le"},
         0, "ok", "Orvandel: warning: Stream #1 (audio): left out, its sample rate of 7 Hz is none sound can have"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProgramRun R(false);
        const std::string Film = R.Dir.file("film.avi");
        std::vector<std::string> Make = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=25:duration=1"};
        Make.insert(Make.end(), C.Sound.begin(), C.Sound.end());
        Make.insert(Make.end(), {"-c:v", "mpeg4", Film});
        ASSERT_EQ(test::RunProgram(Make).ExitCode, 0);
        R.Run(Film);
        EXPECT_EQ(R.ExitCode, C.ExitCode) << R.Err;
        EXPECT_EQ(R.Status(), C.Status);
        EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
    }
}

}  // namespace
}  // namespace orv
