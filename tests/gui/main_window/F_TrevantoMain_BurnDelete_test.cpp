// "Delete files after burn" (on by default) after an unattended conversion and burn through the
// real burning-engine library into an image file: only what the job wrote goes (VIDEO_TS,
// AUDIO_TS, the copies in ORIGINAL, the DVD folder when the job made it and it is then empty);
// the user's film, its subtitle, a project file, notes and a folder that was there before stay,
// and the log says what was kept. Judged by what exists afterwards, the image by lsdvd.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

class DeleteDrive {
public:
    explicit DeleteDrive(const std::string& Image) { setenv("KVU_HWE_STDIO_DRIVES", Image.c_str(), 1); }
    ~DeleteDrive() { unsetenv("KVU_HWE_STDIO_DRIVES"); }
};

// Every entry below Folder (relative paths; folders end with '/').
std::set<std::string> Tree(const std::string& Folder) {
    std::set<std::string> Out;
    std::error_code Ec;
    for (auto It = fs::recursive_directory_iterator(Folder, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec))
        Out.insert(fs::relative(It->path(), Folder).string() + (It->is_directory() ? "/" : ""));
    return Out;
}

TEST(MainWindowDeleteAfterBurn, OnlyWhatTheJobWroteIsRemoved) {
    for (const char* Tool : {"ffmpeg", "lsdvd", "genisoimage"}) ORV_REQUIRE_TOOL(Tool);
    struct TCase {
        const char* Name;
        const char* Film;        // relative to the working folder ("" : beside it, in the fixture's folder)
        bool Originals;          // "Include originals"
        std::vector<std::string> Before;  // the user's files and folders made first (relative to the DVD folder)
        bool EarlierDisc;        // an earlier disc's VIDEO_TS in the DVD folder (the conversion warns)
        std::set<std::string> After;      // what the DVD folder holds afterwards; empty: the folder is gone
        const char* Said;        // in the log
    };
    const std::vector<TCase> Cases = {
        {"a new DVD folder", "", false, {}, false, {}, "has been removed"},
        {"a new DVD folder with the originals", "", true, {}, false, {}, "has been removed"},
        {"the film, its subtitle and a project file in the DVD folder", "good/good.mkv", false,
         {"good.srt", "good.Orvdoc", "notes.txt"}, false, {"good.mkv", "good.srt", "good.Orvdoc", "notes.txt"},
         "not written by this job: good.Orvdoc, good.mkv, good.srt, notes.txt"},
        {"the film in a subfolder of the DVD folder", "good/films/good.mkv", true, {"films/good.srt"}, false,
         {"films/", "films/good.mkv", "films/good.srt"}, "not written by this job: films"},
        {"the film in ORIGINAL, the originals copied beside it", "good/ORIGINAL/good.mkv", true, {"ORIGINAL/notes.txt"},
         false, {"ORIGINAL/", "ORIGINAL/good.mkv", "ORIGINAL/notes.txt"},
         "not written by this job: ORIGINAL/good.mkv, ORIGINAL/notes.txt"},
        {"a DVD folder that was there before the run", "", true, {"./"}, false, {}, "it was there before this job"},
        {"an earlier disc beside the film (the conversion did not erase it)", "good/good.mkv", false,
         {"VIDEO_TS/readme.txt", "notes.txt"}, true,
         {"good.mkv", "notes.txt", "VIDEO_TS/", "VIDEO_TS/readme.txt"},
         "not written by this job: VIDEO_TS/readme.txt, good.mkv, notes.txt"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWindowFixture F;
        F.ConversionSettings();
        F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_On_Dvd",
                            TRegValue::String("TRUE"));
        F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_AddOriginalFilesToDvd",
                            TRegValue::String(C.Originals ? "TRUE" : "FALSE"));
        // "Burn_delete_files" is left at its default, which is on.
        const std::string Film =
            std::string(C.Film).empty() ? F.Dir.file("clip1.avi") : F.WorkingFolder() + "/" + C.Film;
        const std::string Dvd = F.WorkingFolder() + "/" + fs::path(Film).stem().string() + "/";
        fs::create_directories(fs::path(Film).parent_path());
        ASSERT_TRUE(test::MakeClip(Film, 1));
        std::map<std::string, std::string> Bytes;
        Bytes[Film] = test::ReadFile(Film);
        for (const std::string& B : C.Before) {
            if (B.back() == '/') {
                fs::create_directories(Dvd + B);
                continue;
            }
            fs::create_directories(fs::path(Dvd + B).parent_path());
            test::WriteFile(Dvd + B, "the user's " + B);
            Bytes[Dvd + B] = "the user's " + B;
        }
        if (C.EarlierDisc)
            for (const char* N : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"})
                test::WriteFile(Dvd + "VIDEO_TS/" + N, "earlier disc");
        const std::string Image = F.Dir.file("disc.iso");
        DeleteDrive Drive(Image);
        auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
        W->Burn().EngineLibrary = ORV_HWE_LIBRARY;
        W->Burn().PowerOff = [](std::string&) { return true; };
        W->show();
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 120000));

        EXPECT_EQ(W->Burn().Results, std::vector<std::int32_t>{17});
        EXPECT_EQ(W->ExitCode(), 0);
        std::string Error;
        EXPECT_EQ(test::LsdvdTitlesOf(Image, &Error).size(), 1u) << Error;
        if (C.EarlierDisc) {
            EXPECT_TRUE(test::LogHas(W->Log(), "is not erased: it holds"));
        }
        // Every file of the user's is there with its bytes.
        for (const auto& [Path, Content] : Bytes) EXPECT_EQ(test::ReadFile(Path), Content) << Path;
        // The folder goes only when the job made it and nothing else is left in it.
        if (std::string(C.Said) == "has been removed") {
            EXPECT_FALSE(fs::exists(Dvd)) << Dvd;
        } else {
            EXPECT_TRUE(fs::is_directory(Dvd)) << Dvd;
            EXPECT_EQ(Tree(Dvd), C.After) << Dvd;
        }
        EXPECT_TRUE(test::LogHas(W->Log(), C.Said)) << C.Said;
    }
}

}  // namespace
}  // namespace orv
