// Text from outside reaches the terminal and the log printable: the program itself, run
// unattended into pipes, meets a rewritable medium whose volume name holds escape
// sequences; standard error and the log file show them as \xNN and keep the accents
// and CJK of the name.
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_WireRemote.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(ProgramOutsideText, AVolumeNameWithEscapeSequencesIsShownEscaped) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("genisoimage");
    test::TempDir Dir;
    for (const char* Folder : {"run", "work", "backup"}) fs::create_directories(Dir.file(Folder));
    fs::permissions(Dir.file("run"), fs::perms::owner_all);
    const std::string Film = Dir.file("film.avi");
    ASSERT_TRUE(test::MakeClip(Film, 1));
    // The medium in the writer: an image holding a file system whose volume name clears the
    // screen, sets the window title and colours what follows.
    test::WriteFile(Dir.file("backup/notes.txt"), "notes");
    const std::string Volume = "\xc3\x89t\xc3\xa9\xe6\x97\xa5\x1b[2J\x1b]0;x\x07\x1b[31m";
    const std::string Shown = "\xc3\x89t\xc3\xa9\xe6\x97\xa5\\x1b[2J\\x1b]0;x\\x07\\x1b[31m";
    const std::string Image = Dir.file("rewritable.img");
    ASSERT_EQ(test::RunProgram({"genisoimage", "-quiet", "-V", Volume, "-o", Image, Dir.file("backup")}).ExitCode, 0);
    test::WriteFile(Dir.file("config/KVU/registry.reg"),
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                    "\"Gen_Workingfolder\"=\"" + Dir.file("work") + "\"\n"
                    "\"Burn_On_Dvd\"=\"TRUE\"\n\"Burn_delete_files\"=\"FALSE\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n\n");

    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.remove(QStringLiteral("DISPLAY"));
    E.remove(QStringLiteral("WAYLAND_DISPLAY"));
    E.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    E.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Dir.file("run")));
    E.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Dir.file("config")));
    E.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(Dir.file("data")));
    E.insert(QStringLiteral("KVU_HWE_STDIO_DRIVES"), QString::fromStdString(Image));
    E.insert(QString::fromLatin1(TestPowerOffVariable), QStringLiteral("1"));
    QProcess P;
    P.setProcessEnvironment(E);
    P.setWorkingDirectory(QString::fromStdString(Dir.path().string()));
    P.start(QStringLiteral(ORV_PROGRAM),
            QStringList{"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
    ASSERT_TRUE(P.waitForStarted(10000));
    ASSERT_TRUE(P.waitForFinished(180000));
    EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
    const QByteArray ErrBytes = P.readAllStandardError();
    const std::string Err(ErrBytes.constData(), static_cast<std::size_t>(ErrBytes.size()));
    // The medium is not written over, and the reason names it as it can be shown.
    EXPECT_NE(P.exitCode(), 0) << Err;
    const std::string Reason = "holds the file system \"" + Shown + "\"";
    EXPECT_NE(Err.find(Reason), std::string::npos) << Err;
    EXPECT_EQ(Err.find('\x1b'), std::string::npos) << Err;
    const std::string Log = test::ReadFile(Dir.file("data/Kvu/orvandel.log"));
    EXPECT_NE(Log.find(Reason), std::string::npos) << Log;
    EXPECT_EQ(Log.find('\x1b'), std::string::npos) << Log;
    EXPECT_EQ(Log.find('\x07'), std::string::npos) << Log;
}

}  // namespace
}  // namespace orv
