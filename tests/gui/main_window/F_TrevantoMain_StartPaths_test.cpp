// Paths on the command line of a first start: a relative one is taken from the folder the
// program was started in (a relative line of a list from the list's folder), so the film is
// logged, converted and saved under its full path, and a saved project loads anywhere.
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireRemote.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The process's working folder, for the life of this object.
class TWorkingFolderFor {
public:
    explicit TWorkingFolderFor(const std::string& Folder) : Old_(fs::current_path()) { fs::current_path(Folder); }
    ~TWorkingFolderFor() { fs::current_path(Old_); }
    TWorkingFolderFor(const TWorkingFolderFor&) = delete;
    TWorkingFolderFor& operator=(const TWorkingFolderFor&) = delete;

private:
    fs::path Old_;
};

// The program itself, started in a folder of the test's, converting what its command line names.
TEST(ProgramStartPaths, RelativePathsAreConvertedUnderTheirFullPaths) {
    ORV_REQUIRE_TOOL("ffmpeg");
    test::TempDir Dir;
    const std::string Root = Dir.path().string();
    for (const char* Folder : {"run", "work", "media", "other", "lists"}) fs::create_directories(Dir.file(Folder));
    fs::permissions(Dir.file("run"), fs::perms::owner_all);
    for (const char* Film : {"media/film.avi", "other/clip.avi", "lists/listed.avi"})
        ASSERT_TRUE(test::MakeClip(Dir.file(Film), 1));
    // A relative line of a list names a file beside the list.
    test::WriteFile(Dir.file("lists/films.txt"), "listed.avi\n");
    test::WriteFile(Dir.file("config/KVU/registry.reg"),
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                    "\"Gen_Workingfolder\"=\"" + Dir.file("work") + "\"\n"
                    "\"Burn_On_Dvd\"=\"FALSE\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n\n");

    const struct {
        const char* Folder;  // where the program starts
        QStringList Files;
        std::vector<std::string> Converted;
    } Cases[] = {
        {"media", {"film.avi", "../other/clip.avi"}, {Root + "/media/film.avi", Root + "/other/clip.avi"}},
        {"other", {"-file", "../media/./film.avi"}, {Root + "/media/film.avi"}},
        {"media", {"-fl", "../lists/films.txt"}, {Root + "/lists/listed.avi"}},
    };
    int Run = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Files.join(' ').toStdString());
        // A log folder of each run's own: the log file holds that run alone.
        const std::string Data = Dir.file("data" + std::to_string(++Run));
        QProcessEnvironment E = test::HeadlessProgramEnvironment(Dir, Data);
        E.insert(QString::fromLatin1(TestPowerOffVariable), QStringLiteral("1"));
        QProcess P;
        P.setProcessEnvironment(E);
        P.setWorkingDirectory(QString::fromStdString(Dir.file(C.Folder)));
        P.start(QStringLiteral(ORV_PROGRAM),
                QStringList{"-auto", "TRUE", "-overwrite", "TRUE", "-close"} + C.Files);
        ASSERT_TRUE(P.waitForStarted(10000));
        ASSERT_TRUE(P.waitForFinished(180000));
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
        const std::string Log = test::ReadFile(Data + "/Kvu/orvandel.log");
        for (const std::string& Film : C.Converted)
            EXPECT_NE(Log.find("Converting \"" + Film + "\""), std::string::npos) << Film << "\n" << Log;
        EXPECT_EQ(Log.find("not added"), std::string::npos) << Log;
    }
}

// A film named relatively on the command line is saved under its full path, and the project
// loads into a window started in another folder.
TEST(ProgramStartPaths, AProjectOfARelativePathLoadsFromAnotherFolder) {
    ORV_REQUIRE_TOOL("ffmpeg");
    test::TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = F.Dir.file("media/film.avi"), Project = F.WorkingFolder() + "/film.Orvdoc";
    fs::create_directories(F.Dir.file("media"));
    ASSERT_TRUE(test::MakeClip(Film, 1));
    {
        TWorkingFolderFor In(F.Dir.file("media"));
        auto W = F.Make({"film.avi"});
        W->show();
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
        EXPECT_TRUE(test::LogHas(W->Log(), "\"" + Film + "\""));
        F.Prompts.Saved = {Project};
        W->ActSaveProject->trigger();
    }
    EXPECT_NE(test::ReadFile(Project).find("<FileName>" + Film + "</FileName>"), std::string::npos)
        << test::ReadFile(Project);

    test::TWindowFixture G;
    G.ConversionSettings();
    TWorkingFolderFor In(G.WorkingFolder());
    auto W = G.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    G.Prompts.Chosen = {{Project}};
    W->ActLoadProject->trigger();
    EXPECT_EQ(W->Project().Count(), 1);
    EXPECT_FALSE(test::LogHas(W->Log(), "File not found or changed"));
}

}  // namespace
}  // namespace orv
