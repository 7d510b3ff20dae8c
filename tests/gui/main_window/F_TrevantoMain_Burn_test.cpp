// Burning from the window with the real burning-engine library over a pseudo-drive (an image
// file): a converted folder with its originals, "Burn existing DVD" of a folder, and the end of
// a job (close, power-off through a stand-in).
#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

void PutSetting(TWindowFixture& F, const std::string& Name, const std::string& Value) {
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", Name, TRegValue::String(Value));
}

// The pseudo-drive the library adds at its start, for the length of a test.
class StdioDrive {
public:
    explicit StdioDrive(const std::string& Image) { setenv("KVU_HWE_STDIO_DRIVES", Image.c_str(), 1); }
    ~StdioDrive() { unsetenv("KVU_HWE_STDIO_DRIVES"); }
};

// The window's seams for a burn: the media check waits until the dialog accepts the disc and
// then presses Burn; the power-off is recorded.
struct TBurnSeams {
    int Checks = 0;
    int PowerOffs = 0;
    std::vector<std::pair<int, int>> Notes;
    std::string Browsed;  // the folder the browser answers
    void Install(TFrm_TrevantoMain& W) {
        W.Burn().EngineLibrary = ORV_HWE_LIBRARY;
        W.Burn().RunCheckMedia = [this](TFrm_CheckMedia& D, TCheckMediaEngine& E, char L, std::uint32_t Min,
                                        const std::string& Speed) {
            ++Checks;
            if (!D.Begin(&E, L, Min, Speed)) return false;
            const bool Ready = test::WaitFor([&] { return D.BtBurn->isEnabled(); }, 20000);
            return D.End(Ready);
        };
        W.Burn().PowerOff = [this](std::string&) {
            ++PowerOffs;
            return true;
        };
        W.Burn().Notify = [this](int Code, std::int32_t L) { Notes.emplace_back(Code, L); };
        W.Burn().BrowseFolder = [this](const std::string&, const std::string&) { return Browsed; };
    }
};

// A shown and started window whose burning engine does not load, with the seams installed;
// none (with the failure recorded) when it did not start.
std::unique_ptr<TFrm_TrevantoMain> StartedWithoutEngine(TWindowFixture& F, TBurnSeams& Seams) {
    auto W = F.Make();
    Seams.Install(*W);
    W->Burn().EngineLibrary = F.Dir.file("no-such-engine.so");
    W->show();
    if (!W->Startup()) {
        ADD_FAILURE() << "the window did not start";
        return nullptr;
    }
    return W;
}

// The engine events the window received: 0, 1, some 7, then 9 (media events may come between).
void ExpectBurnOrder(const std::vector<std::int32_t>& Codes) {
    std::vector<std::int32_t> Main;
    for (std::int32_t C : Codes)
        if (C == 0 || C == 1 || C == 7 || C == 9) Main.push_back(C);
    ASSERT_GE(Main.size(), 4u);
    EXPECT_EQ(Main[0], 0);
    EXPECT_EQ(Main[1], 1);
    EXPECT_EQ(Main[2], 7);
    EXPECT_EQ(Main.back(), 9);
    for (size_t I = 2; I + 1 < Main.size(); ++I) EXPECT_EQ(Main[I], 7) << I;
}

void ExpectImageHolds(const std::string& Image, const std::string& Volume, size_t Titles) {
    const test::TToolRun Info = test::RunProgram({"isoinfo", "-d", "-i", Image});
    EXPECT_NE(Info.Out.find("Volume id: " + Volume), std::string::npos) << Info.Out;
    std::string Error;
    EXPECT_EQ(test::LsdvdTitlesOf(Image, &Error).size(), Titles) << Error;
}

TEST(MainWindowBurn, AConvertedFolderWithItsOriginalsIsBurnedToAnImage) {
    for (const char* Tool : {"ffmpeg", "lsdvd", "genisoimage", "isoinfo"}) ORV_REQUIRE_TOOL(Tool);
    TWindowFixture F;
    F.ConversionSettings();
    PutSetting(F, "Burn_On_Dvd", "TRUE");
    PutSetting(F, "Burn_AddOriginalFilesToDvd", "TRUE");
    PutSetting(F, "Burn_delete_files", "FALSE");
    const std::string Film = F.Dir.file("clip2.avi");
    ASSERT_TRUE(test::MakeClip(Film, 2));
    const std::string Image = F.Dir.file("disc.iso");
    StdioDrive Drive(Image);
    TBurnSeams Seams;
    auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
    Seams.Install(*W);
    W->show();
    ASSERT_TRUE(W->Startup());
    // The volume name is the menu title, read when the burn starts.
    W->Menu().title = "BURN_TEST_TITLE";
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 120000));

    EXPECT_EQ(Seams.Checks, 1);
    EXPECT_EQ(Seams.PowerOffs, 0);
    EXPECT_EQ(W->Burn().Results, std::vector<std::int32_t>{17});
    ExpectBurnOrder(W->Burn().Codes);
    EXPECT_EQ(F.Value("Completion_Status"), "ok");
    EXPECT_EQ(W->ExitCode(), 0);
    // Notifications: the copy (5 .. 7), then the burn (8, 9 ..., 10 with 1).
    ASSERT_FALSE(Seams.Notes.empty());
    EXPECT_EQ(Seams.Notes.front(), std::make_pair(5, 0));
    EXPECT_EQ(Seams.Notes.back(), std::make_pair(10, 1));
    // The originals beside VIDEO_TS, byte for byte.
    const std::string Dvd = F.WorkingFolder() + "/clip2/";
    EXPECT_EQ(test::ReadFile(Dvd + "ORIGINAL/1 - clip2.avi"), test::ReadFile(Film));
    EXPECT_TRUE(fs::exists(Dvd + "VIDEO_TS/VIDEO_TS.IFO"));
    ExpectImageHolds(Image, "BURN_TEST_TITLE", 1);
    const test::TToolRun Listing = test::RunProgram({"isoinfo", "-l", "-i", Image});
    EXPECT_NE(Listing.Out.find("ORIGINAL"), std::string::npos) << Listing.Out;
}

TEST(MainWindowBurn, BurnExistingDvdOfAChosenVideoTsFolder) {
    for (const char* Tool : {"ffmpeg", "dvdauthor", "lsdvd", "genisoimage", "isoinfo"}) ORV_REQUIRE_TOOL(Tool);
    TWindowFixture F;
    F.ConversionSettings();
    // A one-second DVD-Video folder made by ffmpeg and dvdauthor.
    const std::string Mpg = F.Dir.file("t.mpg"), Disc = F.Dir.file("My Holiday");
    test::TToolOptions O;
    O.Env = {"VIDEO_FORMAT=PAL"};
    ASSERT_EQ(test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=720x576:rate=25:duration=1", "-target", "pal-dvd", "-b:v", "1M", Mpg})
                  .ExitCode,
              0);
    ASSERT_EQ(test::RunProgram({"dvdauthor", "-o", Disc, "-t", Mpg}, O).ExitCode, 0);
    ASSERT_EQ(test::RunProgram({"dvdauthor", "-o", Disc, "-T"}, O).ExitCode, 0);

    // The image file holds an earlier disc, with a second link: pressing Burn replaces it (the
    // seam presses it once the dialog enables it), and the other link keeps the earlier disc.
    const std::string Image = F.Dir.file("existing.iso"), Earlier = std::string(5 << 20, 'e');
    test::WriteFile(Image, Earlier);
    fs::create_hard_link(Image, F.Dir.file("earlier.iso"));
    StdioDrive Drive(Image);
    TBurnSeams Seams;
    Seams.Browsed = Disc + "/VIDEO_TS";  // the VIDEO_TS folder itself
    auto W = F.Make();
    Seams.Install(*W);
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(W->Burn().ActBurnDvd->isEnabled());
    W->Burn().ActBurnDvd->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !F.Prompts.Boxes.empty(); }, 60000));
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "Operation complete.\r\nDVD folder: \"" + Disc + "/\"");
    EXPECT_EQ(F.Prompts.Boxes.back().Button, "Open folder");
    EXPECT_EQ(W->Burn().Results, std::vector<std::int32_t>{17});
    EXPECT_EQ(W->Burn().OutputName, "My Holiday");
    EXPECT_EQ(F.Value("Dvd_Folder"), Disc + "/");
    EXPECT_FALSE(W->Burning());
    EXPECT_TRUE(W->Burn().ActBurnDvd->isEnabled());
    // A folder chosen by hand is kept after the burn.
    EXPECT_TRUE(fs::exists(Disc + "/VIDEO_TS/VIDEO_TS.IFO"));
    ExpectImageHolds(Image, "My Holiday", 1);
    EXPECT_EQ(test::ReadFile(F.Dir.file("earlier.iso")), Earlier);
    EXPECT_LT(fs::file_size(Image), Earlier.size());
}

TEST(MainWindowBurn, AFolderWithoutVideoIsRefusedWithABox) {
    TWindowFixture F;
    F.ConversionSettings();
    TBurnSeams Seams;
    Seams.Browsed = F.Dir.file("nothing");
    fs::create_directories(Seams.Browsed);
    auto W = F.Make();
    Seams.Install(*W);
    W->show();
    ASSERT_TRUE(W->Startup());
    W->Burn().ActBurnDvd->trigger();
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    EXPECT_NE(F.Prompts.Boxes[0].Text.find("holds no video DVD"), std::string::npos);
    EXPECT_EQ(Seams.Checks, 0);
}

TEST(MainWindowBurn, JobEndClosesPowersOffOrSaysComplete) {
    struct TCase {
        bool Shutdown, Close;
        bool Closes;
        int PowerOffs;
        size_t Boxes;
    };
    const TCase Cases[] = {{true, false, true, 1, 0}, {true, true, true, 1, 0}, {false, true, true, 0, 0},
                           {false, false, false, 0, 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "shutdown " << C.Shutdown << " close " << C.Close);
        TWindowFixture F;
        F.ConversionSettings();
        TBurnSeams Seams;
        auto W = StartedWithoutEngine(F, Seams);
        ASSERT_TRUE(W);
        W->ActShutdown->setChecked(C.Shutdown);
        W->ActCloseOnTerminate->setChecked(C.Close);
        W->JobFinished(TJobResult::Ok(""));
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(!W->isVisible(), C.Closes);
        EXPECT_EQ(Seams.PowerOffs, C.PowerOffs);
        EXPECT_EQ(F.Prompts.Boxes.size(), C.Boxes);
    }
}

TEST(MainWindowBurn, WithoutAnEngineAnAutomaticBurnEndsTheJobAsFailed) {
    TWindowFixture F;
    F.ConversionSettings();
    TBurnSeams Seams;
    auto W = StartedWithoutEngine(F, Seams);
    ASSERT_TRUE(W);
    ASSERT_NE(W->Burn().Engine, nullptr);
    EXPECT_FALSE(W->Burn().Engine->Active());
    W->ActCloseOnTerminate->setChecked(true);
    W->StartBurn(false, "X");
    EXPECT_EQ(Seams.Checks, 0);
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_EQ(W->JobResult().Outcome, TJobOutcome::NotBurned);
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 5000));
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

// Without "Close on terminate" the end of such a job says that nothing was burned, and why:
// never "Operation complete.".
TEST(MainWindowBurn, WithoutAWriterTheBoxSaysConvertedButNotBurned) {
    TWindowFixture F;
    F.ConversionSettings();
    TBurnSeams Seams;
    auto W = StartedWithoutEngine(F, Seams);
    ASSERT_TRUE(W);
    W->StartBurn(false, "X");
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    EXPECT_EQ(F.Prompts.Boxes[0].Text, "The DVD folder was made but not burned: No DVD writer is available");
    EXPECT_EQ(F.Prompts.Boxes[0].Icon, TPromptIcon::Warning);
    EXPECT_TRUE(W->isVisible());
}

// An unattended run never waits at the media check: a medium that can take the disc is burned
// at once; a writer whose medium cannot (its image in a missing folder, an image file that
// holds data, the run's own input film) ends the job as failed with the reason, and the
// program ends. A file that holds data is left as it was.
TEST(MainWindowBurn, AnUnattendedBurnDecidesByTheMediumWithoutWaiting) {
    for (const char* Tool : {"ffmpeg", "genisoimage"}) ORV_REQUIRE_TOOL(Tool);
    enum class TTarget { NewFile, MissingFolder, HoldsData, HoldsFileSystem, InputFilm };
    const struct {
        const char* Name;
        TTarget Target;
        const char* Reason;  // in the logged failure
    } Cases[] = {{"a writable image", TTarget::NewFile, ""},
                 {"an image in a missing folder", TTarget::MissingFolder, ": "},
                 {"an image file that holds data", TTarget::HoldsData, "holds data; an unattended run does not replace it"},
                 {"a rewritable medium that holds a file system", TTarget::HoldsFileSystem,
                  "holds the file system \"OLD_BACKUP\" ("},
                 {"the input film", TTarget::InputFilm, "is one of the files of this job"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWindowFixture F;
        F.ConversionSettings();
        PutSetting(F, "Burn_On_Dvd", "TRUE");
        PutSetting(F, "Burn_delete_files", "FALSE");
        const std::string Film = F.Dir.file("clip1.avi");
        ASSERT_TRUE(test::MakeClip(Film, 1));
        const std::string Kept = std::string(100000, 'k');
        std::string Image = F.Dir.file("disc.iso");
        if (C.Target == TTarget::MissingFolder) Image = F.Dir.file("missing/disc.iso");
        if (C.Target == TTarget::HoldsData) {
            Image = F.Dir.file("good.mkv");
            test::WriteFile(Image, Kept);
        }
        if (C.Target == TTarget::HoldsFileSystem) {
            Image = F.Dir.file("rewritable.img");
            test::WriteFile(F.Dir.file("backup/notes.txt"), "notes");
            ASSERT_EQ(test::RunProgram({"genisoimage", "-quiet", "-V", "OLD_BACKUP", "-o", Image, F.Dir.file("backup")})
                          .ExitCode,
                      0);
        }
        const std::string ImageBytes = fs::exists(Image) ? test::ReadFile(Image) : std::string();
        if (C.Target == TTarget::InputFilm) Image = Film;
        const std::string FilmBytes = test::ReadFile(Film);
        StdioDrive Drive(Image);
        auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
        // The engine and the end-of-job seams only: the media check is the program's own.
        W->Burn().EngineLibrary = ORV_HWE_LIBRARY;
        W->Burn().PowerOff = [](std::string&) { return true; };
        W->show();
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 120000));
        EXPECT_TRUE(F.Prompts.Boxes.empty());
        if (C.Target == TTarget::NewFile) {
            EXPECT_EQ(W->Burn().Results, std::vector<std::int32_t>{17});
            EXPECT_EQ(F.Value("Completion_Status"), "ok");
            EXPECT_EQ(W->ExitCode(), 0);
            EXPECT_TRUE(fs::exists(Image));
        } else {
            EXPECT_TRUE(W->Burn().Results.empty());
            EXPECT_EQ(F.Value("Completion_Status"), "failed");
            EXPECT_EQ(W->ExitCode(), 1);
            bool Logged = false;
            for (int I = 0; I < W->Log().EntryCount(); ++I) {
                const std::string Text = W->Log().GetEntry(I).Text();
                if (Text.find("is not burned") != std::string::npos && Text.find(C.Reason) != std::string::npos)
                    Logged = true;
            }
            EXPECT_TRUE(Logged);
        }
        if (C.Target == TTarget::HoldsData) {
            EXPECT_EQ(test::ReadFile(Image), Kept);
        }
        if (C.Target == TTarget::HoldsFileSystem) {
            EXPECT_EQ(test::ReadFile(Image), ImageBytes);
            EXPECT_TRUE(F.Value("Completion_Status") == "failed");
        }
        EXPECT_EQ(test::ReadFile(Film), FilmBytes);
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Closing while the sources are copied: asked, the copy cancelled and waited for, the partial
// file removed, and neither a burn nor the job's end follows.
TEST(MainWindowCopy, ClosingWhileCopyingCancelsWaitsAndGoesNoFurther) {
    TWindowFixture F;
    F.ConversionSettings();
    PutSetting(F, "Burn_On_Dvd", "TRUE");
    const std::string Source = F.Dir.file("big.bin");
    test::WriteFile(Source, std::string(8 << 20, 'b'));
    TBurnSeams Seams;
    auto W = StartedWithoutEngine(F, Seams);
    ASSERT_TRUE(W);
    TBrowseTree& Copier = *W->Burn().Copier;
    // Each block takes a while, so the copy is still running when the window is closed.
    Copier.OnCopyBlock = [](TObject*, std::uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    ASSERT_TRUE(Copier.AddFileList({Source}));
    const std::string Target = F.Dir.file("dvd/ORIGINAL");
    ASSERT_TRUE(Copier.Start(Target));
    ASSERT_TRUE(test::WaitFor([&] { return W->Copying(); }));
    EXPECT_EQ(W->BusyWord(), "Copying original files");
    EXPECT_EQ(F.Value("Completion_Status"), "filecopy");
    F.Prompts.Answers = {true};
    W->close();
    EXPECT_FALSE(W->isVisible());
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "Copying in progress, do you want to cancel it?");
    EXPECT_FALSE(fs::exists(Target + "/1 - big.bin"));
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_EQ(Seams.Checks, 0);
    EXPECT_EQ(F.Prompts.Boxes.size(), 1u);  // no "Operation complete."
}

}  // namespace
}  // namespace orv
