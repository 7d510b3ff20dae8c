// The rules of adding that need no media: automatic chapters, title names, aspect, the
// order of a batch, the title limit, project files and the hand-over of a drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/ui/AddingTestSupport.h"
#include "ui/main_window/F_TrevantoMain_Adding.h"

namespace orv {
namespace {

using test::TAddingBench;

constexpr std::int64_t Minute = 60LL * 1000 * 1000;  // microseconds

struct TChapterCase {
    const char* Name;
    bool On;
    std::int64_t IntervalMs;
    bool SkipSmall;
    std::int64_t MinimumMs;
    std::int64_t DurationUs;
    int Expected;
};

TEST(AddingChapters, CountFollowsTheSettings) {
    const TChapterCase Cases[] = {
        {"90 min every 5 min", true, 300000, true, 900000, 90 * Minute, 18},
        {"just under a whole interval more", true, 300000, true, 900000, 90 * Minute - 1, 17},
        {"10 min below the 15 min minimum", true, 300000, true, 900000, 10 * Minute, 0},
        {"exactly the minimum", true, 300000, true, 900000, 15 * Minute, 3},
        {"a millisecond below the minimum", true, 300000, true, 900000, 15 * Minute - 1000, 0},
        {"minimum rule off", true, 300000, false, 900000, 10 * Minute, 2},
        {"30 hours: at most 255", true, 300000, true, 900000, 30 * 60 * Minute, 255},
        {"switched off", false, 300000, true, 900000, 90 * Minute, 0},
        {"unknown duration", true, 300000, false, 0, 0, 0},
    };
    for (const TChapterCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTrevantoSettings S("/opt");
        S.Chap_AutoInsertChapter = C.On;
        S.SetChap_Duration_Ms(C.IntervalMs);
        S.Chap_dont_insert_in_small_segments = C.SkipSmall;
        S.Chap_Minimum_Segment_Duration_Ms = C.MinimumMs;
        EXPECT_EQ(AutoChapterCount(S, C.DurationUs), C.Expected);
    }
}

// The 18 chapters of a 90-minute title end at its very end.
TEST(AddingChapters, LastChapterOfWholeIntervalsIsAtTheEnd) {
    TTrevantoSettings S("/opt");
    TVideo_segments_collection Project;
    TVideoSegmentstorage& Title = Project.Add();
    Title.Chapters().AddEvery(AutoChapterCount(S, 90 * Minute), S.Chap_Duration_Ms());
    ASSERT_EQ(Title.Chapters().Count(), 18);
    EXPECT_EQ(Title.Chapters().GetItem(0).start, 5 * 60 * 1000);
    EXPECT_EQ(Title.Chapters().GetItem(17).start, 90 * 60 * 1000);
}

TEST(AddingNames, TitleNameOfItsFirstFile) {
    const std::pair<const char*, const char*> Cases[] = {
        {"/films/Summer.2019.avi", "Summer.2019"},
        {"/films/clip", "clip"},
        {"/discs/Holiday/VIDEO_TS/VTS_01_0.IFO", "Holiday"},
        {"/discs/Holiday/video_ts/vts_02_0.ifo", "Holiday"},
        {"/discs/Rips/VTS_03_0.IFO", "Rips"},
        {"/VIDEO_TS/VTS_01_0.IFO", "DVD Titleset"},
        {"/VTS_01_0.IFO", "DVD Titleset"},
        {"/films/Pro/VTS_01_1.VOB", "Pro"},
    };
    for (const auto& [Path, Name] : Cases) EXPECT_EQ(TitleNameOfFile(Path), Name) << Path;
}

TEST(AddingAspect, FromThePictureAndItsSampleAspect) {
    EXPECT_FLOAT_EQ(PictureAspect(720, 576, 16, 15), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(PictureAspect(720, 576, 64, 45), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(PictureAspect(640, 480, 0, 1), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(PictureAspect(640, 0, 1, 1), 0.0f);
}

TEST(AddingOrder, BatchIsSortedWithoutRegardToCase) {
    std::vector<std::string> Paths = {"/f/b.avi", "/f/A.avi.002", "/f/a.avi.001", "/f/C.mkv", "/f/a.AVI.001"};
    SortPendingPaths(Paths);
    EXPECT_EQ(Paths, (std::vector<std::string>{"/f/a.AVI.001", "/f/a.avi.001", "/f/A.avi.002", "/f/b.avi", "/f/C.mkv"}));
}

TEST(AddingNames, ProjectAndManagerFilesWhateverTheirCase) {
    EXPECT_TRUE(IsProjectFileName("/p/x.Orvdoc"));
    EXPECT_TRUE(IsProjectFileName("/p/x.ORVDOC"));
    EXPECT_FALSE(IsProjectFileName("/p/x.orvdoc.avi"));
    EXPECT_TRUE(IsDvdManagerFileName("/d/VIDEO_TS/video_ts.ifo"));
    EXPECT_FALSE(IsDvdManagerFileName("/d/VIDEO_TS/VTS_01_0.IFO"));
}

// A project file among other paths: only the first project (in batch order) is loaded, and
// every other path, a second project too, is named as not added; the batch counts as failed.
TEST(AddingBatch, ProjectFileLoadsOnlyTheProjectAndNamesTheRest) {
    const struct {
        std::vector<std::string> Paths;
        std::string Loaded;
        std::vector<std::string> NotAdded;
    } Cases[] = {
        {{"/nowhere/z.avi", "/nowhere/Film.ORVDOC", "/nowhere/a.avi"},
         "/nowhere/Film.ORVDOC",
         {"/nowhere/a.avi", "/nowhere/z.avi"}},
        {{"/nowhere/b.orvdoc", "/nowhere/x.avi", "/nowhere/A.Orvdoc"},
         "/nowhere/A.Orvdoc",
         {"/nowhere/b.orvdoc", "/nowhere/x.avi"}},
        {{"/nowhere/only.orvdoc"}, "/nowhere/only.orvdoc", {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Loaded);
        TAddingBench B;
        B.Adder->Add(C.Paths);
        EXPECT_EQ(B.LoadedProjects, std::vector<std::string>{C.Loaded});
        EXPECT_EQ(B.Project.Count(), 0);
        for (const std::string& P : C.NotAdded)
            EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"" + P + "\" not added: the project file \"" + C.Loaded +
                                                  "\" is loaded instead"),
                      1)
                << B.LogText();
        EXPECT_EQ(B.Log.size(), C.NotAdded.size()) << B.LogText();
        EXPECT_EQ(B.Prompts.FailureBoxes, C.NotAdded.empty() ? 0 : 1);
        EXPECT_EQ(B.Finished, std::vector<bool>{!C.NotAdded.empty()});
    }
}

// With 64 titles nothing more is added and the limit is logged once.
TEST(AddingBatch, FullProjectRefusesFurtherFiles) {
    TAddingBench B;
    for (int i = 0; i < 64; ++i) B.Project.Add();
    B.Adder->Add({"/nowhere/a.avi", "/nowhere/b.avi"});
    EXPECT_EQ(B.Project.Count(), 64);
    EXPECT_EQ(B.CountLog(EVT_WARNING, "The limit in number of segments (64) has been reached. No other segments can be added."), 1);
    EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"/nowhere/a.avi\" not added: the project holds 64 titles, its limit"), 1);
    EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"/nowhere/b.avi\" not added: the project holds 64 titles, its limit"), 1);
    EXPECT_EQ(B.Log.size(), 3u) << B.LogText();
    EXPECT_EQ(B.Prompts.FailureBoxes, 0);
}

// Files that cannot be opened: each is logged with its full path and shown in the status bar,
// and the box comes once at the end.
TEST(AddingBatch, UnopenableFilesGiveOneFailureBox) {
    test::TempDir Tmp;
    test::WriteFile(Tmp.file("junk.avi"), "this is no film");
    TAddingBench B;
    std::string Why;
    if (!test::LoadAvForAdding(&Why)) GTEST_FAIL() << Why;
    B.Adder->Add({Tmp.file("missing.avi"), Tmp.file("junk.avi")});
    EXPECT_EQ(B.Project.Count(), 0);
    const std::string Junk = "File \"" + Tmp.file("junk.avi") + "\" is unsupported or not A/V file";
    const std::string Missing = "File \"" + Tmp.file("missing.avi") + "\" is unsupported or not A/V file";
    EXPECT_EQ(B.CountLog(EVT_WARNING, Junk), 1) << B.LogText();
    EXPECT_EQ(B.CountLog(EVT_WARNING, Missing), 1) << B.LogText();
    EXPECT_EQ(B.Prompts.Statuses, (std::vector<std::string>{Junk, Missing}));
    EXPECT_EQ(B.Prompts.FailureBoxes, 1);
    EXPECT_EQ(B.Finished, std::vector<bool>{true});
    EXPECT_EQ(B.Prompts.Cursor, (std::vector<bool>{true, false}));
    EXPECT_FALSE(B.Adder->Busy());
}

// Formats are translated before they are filled in, and a file name is only ever an argument.
TEST(AddingBatch, MessagesAreTranslatedAndNamesNeverFormats) {
    TAddingBench B;
    B.Translate = [](const std::string& S) {
        return S == "File \"%s\" is unsupported or not A/V file" ? std::string("Datei \"%s\" geht nicht") : S;
    };
    std::string Why;
    if (!test::LoadAvForAdding(&Why)) GTEST_FAIL() << Why;
    B.Adder->Add({"/nowhere/100%s%d.avi"});
    ASSERT_EQ(B.CountLog(EVT_WARNING, "Datei \"/nowhere/100%s%d.avi\" geht nicht"), 1) << B.LogText();
    EXPECT_EQ(B.Prompts.Statuses, std::vector<std::string>{"Datei \"/nowhere/100%s%d.avi\" geht nicht"});
}

// A video manager without any title set beside it adds nothing and says so; the rest of the
// batch is kept.
TEST(AddingBatch, DvdFolderWithoutTitleSetsIsReported) {
    test::TempDir Tmp;
    test::WriteFile(Tmp.file("Disc/VIDEO_TS/VIDEO_TS.IFO"), std::string(4096, '\0'));
    TAddingBench B;
    const std::string Manager = Tmp.file("Disc/VIDEO_TS/VIDEO_TS.IFO");
    B.Adder->Add({Manager, Tmp.file("zzz.avi")});
    EXPECT_EQ(B.Project.Count(), 0);
    EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"" + Manager + "\" is unsupported or not A/V file"), 1) << B.LogText();
    // The rest of the batch is still worked through.
    EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"" + Tmp.file("zzz.avi") + "\" is unsupported or not A/V file"), 1)
        << B.LogText();
    EXPECT_EQ(B.Prompts.FailureBoxes, 1);
}

// Subtitle files are never titles: a batch of them adds nothing and fails nothing.
TEST(AddingBatch, SubtitleFilesAreSkippedSilently) {
    TAddingBench B;
    B.Adder->Add({"/nowhere/a.srt", "/nowhere/b.IDX", "/nowhere/c.sub"});
    EXPECT_EQ(B.Project.Count(), 0);
    EXPECT_TRUE(B.Log.empty()) << B.LogText();
    EXPECT_EQ(B.Finished, std::vector<bool>{false});
}

// An input that is not open makes no title.
TEST(AddingSegment, UnopenedInputMakesNoTitle) {
    TAddingBench B;
    EXPECT_EQ(B.Adder->AddSegment(nullptr), nullptr);
    EXPECT_EQ(B.Adder->AddSegment(std::make_unique<TAv_input_file>()), nullptr);
    EXPECT_EQ(B.Project.Count(), 0);
}

}  // namespace
}  // namespace orv
