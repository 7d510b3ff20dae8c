// The convert action with the real driver: a project converted into a DVD folder that
// outside readers accept, the job status in the registry store, abort, pause, and the
// preparing steps that stop before the worker starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/U_OutputFolder.h"
#include "engine/project/U_VTHelper.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "tests/ui/main_window/F_TrevantoMain_Convert_TestSupport.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

#define ORV_NEED_CLIP(Var, Name, Seconds)                                        \
    ORV_REQUIRE_TOOL("ffmpeg");                                                  \
    {                                                                            \
        std::string EngineWhy;                                                   \
        ASSERT_TRUE(ConvertEngineLoaded(&EngineWhy)) << EngineWhy;               \
    }                                                                            \
    std::string Var##Why;                                                        \
    const std::string Var = ConvertClip(Name, Seconds, &Var##Why);               \
    ASSERT_FALSE(Var.empty()) << Var##Why

// A title whose file is only named (nothing is opened).
TVideoSegmentstorage& AddNamedTitle(TVideo_segments_collection& Project, const std::string& File) {
    TVideoSegmentstorage& Title = Project.Add();
    TAvFileCluster& C = Title.FileSet().Add();
    AddStoredFile(C.Cluster()).FileName = File;
    Title.friendly_name = "named";
    return Title;
}

std::vector<std::string> DiscFiles(const std::string& VideoTs) {
    std::vector<std::string> Names;
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(VideoTs, Ec)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

int IndexOf(const std::vector<std::string>& Events, const std::string& E) {
    const auto It = std::find(Events.begin(), Events.end(), E);
    return It == Events.end() ? -1 : static_cast<int>(It - Events.begin());
}

// Starts, aborts at once and waits for the finish: what the preparing steps did stays to be seen.
void StartAndAbort(TConvertRig& R, bool Overwrite, int Priority = 0) {
    ASSERT_TRUE(R.Action->Start(Overwrite, Priority, false)) << R.LogText();
    R.Action->Abort();
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
}

// Queued: the driver's main-thread calls and the posts run on the test's main loop, as in
// the window; else they run directly on the worker.
void ConvertsAProject(bool Queued) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    ORV_REQUIRE_TOOL("lsdvd");
    TConvertRig R(Queued);
    TVideoSegmentstorage& Title = AddTitleByHand(R.Project, Clip);
    ASSERT_GE(Title.AudioStreamCount(), 1);
    Title.AudioStream(0)->language = "de";
    Title.Chapters().AddAt(1000);
    R.Menu.Setpresent(true);
    R.Menu.title = "Holiday";
    R.Settings.Enc_Conversion_priority = TThreadPriority::Lower;

    ASSERT_TRUE(R.Action->Start(false, 0, false)) << R.LogText();
    EXPECT_TRUE(R.Action->Converting());
    EXPECT_EQ(R.Action->Priority(), TThreadPriority::Lower);
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    EXPECT_FALSE(R.Action->Converting());

    // started, the title sets and progress, then the finish; every call on the main thread.
    const std::vector<std::string> Events = R.Listener.Events();
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back(), "finished ok") << R.LogText();
    const int Started = IndexOf(Events, "started");
    const int Progress = IndexOf(Events, "progress");
    const int Title1 = IndexOf(Events, "titleset 1");
    const int Menus = IndexOf(Events, "titleset 0");
    ASSERT_GE(Started, 0);
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "started"), 1);
    EXPECT_GT(Title1, Started);
    EXPECT_GT(Progress, Title1);
    EXPECT_GT(Title1, Menus);  // the menus come first: the titles share what they leave
    EXPECT_GT(Menus, Started);
    if (Queued) {
        EXPECT_FALSE(R.Listener.OffMainCall());
    }
    const std::vector<int> Values = R.Listener.Progress();
    ASSERT_FALSE(Values.empty());
    EXPECT_TRUE(std::is_sorted(Values.begin(), Values.end()));
    EXPECT_GE(Values.front(), 0);
    EXPECT_LE(Values.back(), 65535);
    EXPECT_EQ(R.Listener.LastCaption.rfind("Orvandel - ", 0), 0u) << R.Listener.LastCaption;
    EXPECT_NE(R.Listener.LastTrayHint.find("clip - Building DVD, "), std::string::npos) << R.Listener.LastTrayHint;

    const std::string Folder = R.Work() + "/clip/";
    EXPECT_EQ(R.Listener.FinishedFolder(), Folder);
    EXPECT_EQ(R.Action->DvdFolder(), Folder);
    EXPECT_EQ(R.Value(CompletionStatusValue), "ok");
    EXPECT_EQ(R.Value(DvdFolderValue), Folder);
    EXPECT_TRUE(fs::is_directory(Folder + "AUDIO_TS"));

    for (const char* Line : {"[ ] Include originals", "[X] Menu", "--------------Encoding begin--------------",
                             "----------------Title #1----------------", "Video bitrate ",
                             "------------Converting Menu--------------", "Conversion completed in ",
                             "Total size in built folder ", "Target size CD 200 Mb.",
                             "--------------Encoding end--------------"})
        EXPECT_TRUE(R.Logged(Line)) << Line << "\n" << R.LogText();
    EXPECT_TRUE(R.Logged("Converting \"" + Clip + "\"")) << R.LogText();
    EXPECT_EQ(R.Action->FinishText().rfind("Conversion completed in ", 0), 0u);

    // The driver is reset for the next run; the project keeps no pointer into it.
    EXPECT_EQ(R.Driver.Titlesets.Count(), 0);
    EXPECT_EQ(Title.FileSet()[0].Input, nullptr);

    std::string Error;
    const std::vector<TLsdvdTitle> Titles = LsdvdTitlesOf(R.Work() + "/clip", &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    EXPECT_NEAR(Titles[0].Length, 2.0, 0.5);
    EXPECT_EQ(Titles[0].Format, "PAL");
    ASSERT_EQ(Titles[0].Audio.size(), 1u);
    EXPECT_EQ(Titles[0].Audio[0].LangCode, "de");
}

TEST(ConvertAction, ConvertsAProjectWithAQueuedMainThread) { ConvertsAProject(true); }

TEST(ConvertAction, ConvertsAProjectWithADirectExecutor) { ConvertsAProject(false); }

// The user's cancel is logged once and ends the run as cancelled; the job status still says
// failed, as other programs read it.
TEST(ConvertAction, AbortEndsAsCancelledAndLeavesNoFolder) {
    ORV_NEED_CLIP(Clip, "long.mkv", 3.0);
    TConvertRig R;
    AddTitleByHand(R.Project, Clip);
    // The worker waits in its fifth post (well inside the encoding) while the main thread aborts.
    R.Loop.HoldAtPost(5);
    ASSERT_TRUE(R.Action->Start(false, 0, false)) << R.LogText();
    ASSERT_TRUE(R.Loop.RunUntil([&] { return R.Loop.Held(); })) << R.LogText();
    EXPECT_TRUE(fs::exists(R.Work() + "/long/VIDEO_TS/VTS_01_1.VOB")) << R.LogText();
    R.Action->Abort();
    R.Action->Abort();  // a second request (the window's close after its cancel) adds nothing
    R.Loop.Release();
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();

    EXPECT_EQ(R.Listener.Events().back(), "finished cancelled");
    EXPECT_FALSE(R.Listener.Success());
    EXPECT_EQ(R.Listener.Outcome(), TJobOutcome::Cancelled);
    EXPECT_EQ(R.Value(CompletionStatusValue), "failed");
    const std::vector<std::string> Statuses = R.Listener.Statuses();
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), "Conversion cancelled");
    for (const char* Line : {"Conversion cancelled after ", "--------------Encoding end--------------"})
        EXPECT_TRUE(R.Logged(Line)) << Line << "\n" << R.LogText();
    EXPECT_EQ(R.LogCount("User cancellation requested"), 1) << R.LogText();
    EXPECT_FALSE(R.Logged("Conversion failed")) << R.LogText();
    EXPECT_FALSE(R.Logged("Total size in built folder"));
    // The run's files are gone, and so are the folders it made for them.
    const std::string VideoTs = R.Work() + "/long/VIDEO_TS";
    EXPECT_FALSE(fs::exists(R.Work() + "/long"))
        << (fs::exists(VideoTs) ? ::testing::PrintToString(DiscFiles(VideoTs)) : std::string());
    EXPECT_TRUE(fs::is_directory(R.Work()));
    EXPECT_FALSE(R.Action->Converting());
}

// The threads the program chose at start-up for the machine are kept when the action
// resets the driver for a run (they were lost there, and every run encoded on one thread).
TEST(ConvertAction, TheProgramsThreadChoiceOutlastsTheDriversReset) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    TConvertRig R;
    R.Driver.DecoderThreads = 3;
    R.Driver.SetEncoderThreads(3);
    R.Driver.SetSeparateEncoding(true);
    AddTitleByHand(R.Project, Clip);
    ASSERT_TRUE(R.Action->Start(false, 0, false)) << R.LogText();
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    EXPECT_TRUE(R.Listener.Success()) << R.LogText();
    EXPECT_EQ(R.Driver.Options().Threads, 3);
    EXPECT_TRUE(R.Driver.Options().SeparateEncoding);
    EXPECT_EQ(R.Driver.DecoderThreads, 3);
}

TEST(ConvertAction, PauseHaltsTheWorkerAndResumeFinishes) {
    ORV_NEED_CLIP(Clip, "long.mkv", 3.0);
    TConvertRig R;
    AddTitleByHand(R.Project, Clip);
    R.Loop.HoldAtPost(5);
    ASSERT_TRUE(R.Action->Start(false, 0, false)) << R.LogText();
    ASSERT_TRUE(R.Loop.RunUntil([&] { return R.Loop.Held(); })) << R.LogText();
    R.Action->SetPaused(true);
    EXPECT_TRUE(R.Action->Paused());
    R.Loop.Release();
    // The worker stops between two packets and stays there.
    ASSERT_TRUE(R.Loop.RunUntil([&] { return R.Driver.WorkerHalted(); }, std::chrono::seconds(60)));
    R.Loop.RunUntil([] { return false; }, std::chrono::seconds(0));
    EXPECT_FALSE(R.Listener.Finished());
    EXPECT_TRUE(R.Driver.WorkerHalted());
    R.Action->SetPaused(false);
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    EXPECT_TRUE(R.Listener.Success()) << R.LogText();
    EXPECT_EQ(R.Value(CompletionStatusValue), "ok");
    EXPECT_TRUE(fs::exists(R.Work() + "/long/VIDEO_TS/VIDEO_TS.IFO"));
}

TEST(ConvertAction, NotEnoughFreeSpaceStopsBeforeAnything) {
    TConvertRig R;
    AddNamedTitle(R.Project, R.Dir.file("missing.mkv"));
    R.Settings.Enc_target_size = 1 << 30;  // a petabyte
    EXPECT_FALSE(R.Action->Start(false, 0, false));
    ASSERT_EQ(R.Prompts.Errors.size(), 1u);
    EXPECT_EQ(R.Prompts.Errors[0], "There is not enough free space left on your drive " + R.Work() +
                                       "\r\nMake sure this drive has at least 1024 Tb. Free.");
    EXPECT_FALSE(fs::exists(R.Work()));
    EXPECT_FALSE(R.Action->Converting());
    EXPECT_EQ(R.Value(CompletionStatusValue), "<none>");
}

TEST(ConvertAction, AnExistingFolderIsKeptWhenTheUserSaysNo) {
    TConvertRig R;
    AddNamedTitle(R.Project, R.Dir.file("film.mkv"));
    WriteFile(R.Work() + "/film/VIDEO_TS/VTS_01_1.VOB", "old");
    R.Prompts.Answer = false;
    EXPECT_FALSE(R.Action->Start(false, 0, false));
    ASSERT_EQ(R.Prompts.Asked.size(), 1u);
    EXPECT_EQ(R.Prompts.Asked[0], "The folder \"" + R.Work() +
                                      "/film/\" does already exist.\r\nAll the content will be erased.\r\n"
                                      "Are you sure you want to continue?");
    EXPECT_EQ(ReadFile(R.Work() + "/film/VIDEO_TS/VTS_01_1.VOB"), "old");
    EXPECT_EQ(R.Driver.Titlesets.Count(), 0);
    EXPECT_EQ(R.Value(DvdFolderValue), "<none>");
}

TEST(ConvertAction, AFileThatCannotBePreparedStopsWithABox) {
    TConvertRig R;
    TVideoSegmentstorage& Title = AddNamedTitle(R.Project, R.Dir.file("missing.mkv"));
    EXPECT_FALSE(R.Action->Start(false, 0, false));
    ASSERT_EQ(R.Prompts.Warnings.size(), 1u);
    EXPECT_EQ(R.Prompts.Warnings[0], "At least one file can't be converted.\r\nSee the log for more details.");
    EXPECT_TRUE(R.Logged("E File \"" + R.Dir.file("missing.mkv") + "\" preparation failed. Can't continue"))
        << R.LogText();
    EXPECT_EQ(R.Driver.Titlesets.Count(), 0);
    EXPECT_EQ(Title.FileSet()[0].Input, nullptr);
    EXPECT_FALSE(R.Action->Converting());
    const std::vector<std::string> Statuses = R.Listener.Statuses();
    ASSERT_EQ(Statuses.size(), 1u);
    EXPECT_EQ(Statuses[0], "Preparing \"missing.mkv\" for conversion ... ");
    // The folder made for the run is gone again.
    EXPECT_FALSE(fs::exists(R.Work() + "/missing"));
}

// A run that stops before its conversion removes the folders it made, and only those: a DVD
// folder, or an AUDIO_TS in it, that was there before stays, and so does the working folder.
TEST(ConvertAction, AFailedRunRemovesOnlyTheFoldersItMade) {
    const struct {
        std::vector<std::string> Before;  // below the working folder
        std::vector<std::string> Left;
    } Cases[] = {
        {{}, {}},
        {{"missing"}, {"missing"}},
        {{"missing/AUDIO_TS"}, {"missing", "missing/AUDIO_TS"}},
        {{"missing/VIDEO_TS", "missing/AUDIO_TS"}, {"missing", "missing/AUDIO_TS", "missing/VIDEO_TS"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Before.empty() ? std::string("nothing before") : C.Before.back());
        TConvertRig R;
        AddNamedTitle(R.Project, R.Dir.file("missing.mkv"));
        for (const std::string& F : C.Before) fs::create_directories(R.Work() + "/" + F);
        EXPECT_FALSE(R.Action->Start(false, 0, false));
        std::vector<std::string> Left;
        for (const char* F : {"missing", "missing/AUDIO_TS", "missing/VIDEO_TS"})
            if (fs::exists(R.Work() + "/" + F)) Left.push_back(F);
        EXPECT_EQ(Left, C.Left);
        EXPECT_TRUE(fs::is_directory(R.Work()));
    }
}

// A working folder where nothing can be made: one error with the system's reason, in the log
// and in a box, and no run (which would fail on the same folder with a second message).
TEST(ConvertAction, AnOutputFolderThatCannotBeMadeStopsWithItsReasonOnce) {
    TConvertRig R;
    AddNamedTitle(R.Project, R.Dir.file("film.mkv"));
    WriteFile(R.Dir.file("blocked"), "a file where the working folder should be");
    R.Settings.Gen_Workingfolder = R.Dir.file("blocked");
    EXPECT_FALSE(R.Action->Start(false, 0, false));
    const std::string Why = "The folder " + R.Dir.file("blocked") + "/film/AUDIO_TS could not be created: Not a directory";
    EXPECT_EQ(R.Prompts.Errors, std::vector<std::string>{Why});
    EXPECT_TRUE(R.Logged("E " + Why)) << R.LogText();
    EXPECT_EQ(R.LogCount("Not a directory"), 1) << R.LogText();
    EXPECT_FALSE(R.Logged("Cannot create the output folder")) << R.LogText();
    EXPECT_FALSE(R.Action->Converting());
    EXPECT_EQ(R.Driver.Titlesets.Count(), 0);
    EXPECT_EQ(R.Value(DvdFolderValue), "<none>");
}

TEST(ConvertAction, OverwriteErasesTheOldFolderWithoutAsking) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    TConvertRig R;
    AddTitleByHand(R.Project, Clip);
    WriteFile(R.Work() + "/clip/VIDEO_TS/VTS_01_1.VOB", "old");
    WriteFile(R.Work() + "/clip/notes.txt", "old");
    WriteFile(R.Work() + "/other.txt", "kept");
    ASSERT_NO_FATAL_FAILURE(StartAndAbort(R, true));
    EXPECT_TRUE(R.Prompts.Asked.empty());
    EXPECT_FALSE(fs::exists(R.Work() + "/clip/notes.txt"));
    EXPECT_FALSE(fs::exists(R.Work() + "/clip/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_EQ(ReadFile(R.Work() + "/other.txt"), "kept");
}

TEST(ConvertAction, AFolderHoldingAProjectFileIsNotErased) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    TConvertRig R;
    // The film lies in the folder its DVD goes to, beside an earlier disc.
    const std::string Film = R.Work() + "/film/film.mkv";
    fs::create_directories(R.Work() + "/film");
    fs::copy_file(Clip, Film);
    AddTitleByHand(R.Project, Film);
    WriteFile(R.Work() + "/film/VIDEO_TS/VTS_01_1.VOB", "old");
    ASSERT_NO_FATAL_FAILURE(StartAndAbort(R, true));
    EXPECT_TRUE(R.Logged("W The folder " + R.Work() + "/film/ is not erased: it holds " + Film)) << R.LogText();
    EXPECT_EQ(ReadFile(Film), ReadFile(Clip));
}

TEST(ConvertAction, AFolderAnotherRunWritesIntoIsNotErased) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    TConvertRig R;
    AddTitleByHand(R.Project, Clip);
    WriteFile(R.Work() + "/clip/notes.txt", "theirs");
    TOutputFolder Other;
    std::string Error;
    ASSERT_TRUE(Other.Claim(R.Work() + "/clip/VIDEO_TS/", Error)) << Error;
    WriteFile(R.Work() + "/clip/VIDEO_TS/VTS_01_1.VOB", "theirs");
    ASSERT_TRUE(R.Action->Start(true, 0, false)) << R.LogText();
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    EXPECT_TRUE(R.Logged("another conversion writes into it")) << R.LogText();
    EXPECT_FALSE(R.Listener.Success());
    EXPECT_EQ(R.Value(CompletionStatusValue), "failed");
    EXPECT_EQ(ReadFile(R.Work() + "/clip/notes.txt"), "theirs");
    EXPECT_EQ(ReadFile(R.Work() + "/clip/VIDEO_TS/VTS_01_1.VOB"), "theirs");
}

TEST(ConvertAction, ANameOfDotsNeverMakesTheWorkingFolderTheDvdFolder) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    TConvertRig R;
    const std::string Dots = R.Dir.file("....mkv");
    fs::copy_file(Clip, Dots);
    AddTitleByHand(R.Project, Dots);
    // Something of the user's in the working folder, and a VIDEO_TS there that is not ours.
    WriteFile(R.Work() + "/mine.txt", "mine");
    WriteFile(R.Work() + "/VIDEO_TS/keep.txt", "mine");
    ASSERT_TRUE(R.Action->Start(true, 0, false)) << R.LogText();
    EXPECT_EQ(R.Action->OutputName(), "DVD");
    EXPECT_EQ(R.Driver.OutputFiles.Path(), R.Work() + "/DVD/VIDEO_TS/");
    EXPECT_EQ(R.Value(DvdFolderValue), R.Work() + "/DVD/");
    R.Action->Abort();
    ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    EXPECT_EQ(ReadFile(R.Work() + "/mine.txt"), "mine");
    EXPECT_EQ(ReadFile(R.Work() + "/VIDEO_TS/keep.txt"), "mine");
}

TEST(ConvertAction, OriginalsThatLeaveLessThanOneGibibyteAreSwitchedOff) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    const struct {
        int TargetMb;
        bool Included;
    } Cases[] = {{900, false}, {1500, true}};
    for (const auto& C : Cases) {
        TConvertRig R;
        AddTitleByHand(R.Project, Clip);
        R.Settings.Burn_AddOriginalFilesToDvd = true;
        R.Settings.Enc_target_size = C.TargetMb;
        ASSERT_NO_FATAL_FAILURE(StartAndAbort(R, false));
        EXPECT_EQ(R.Action->OriginalsIncluded(), C.Included) << C.TargetMb;
        EXPECT_EQ(R.Logged("W Original files are too big ("), !C.Included) << R.LogText();
        EXPECT_EQ(R.Logged(" originals)"), C.Included) << R.LogText();
        EXPECT_TRUE(R.Logged("I Project size ")) << R.LogText();
    }
}

TEST(ConvertAction, RequestedPriorityOneToSevenElseTheSetting) {
    ORV_NEED_CLIP(Clip, "clip.mkv", 2.0);
    const struct {
        int Requested;
        TThreadPriority Expected;
    } Cases[] = {{4, TThreadPriority::Normal}, {0, TThreadPriority::Lowest}, {9, TThreadPriority::Lowest}};
    for (const auto& C : Cases) {
        TConvertRig R;
        AddTitleByHand(R.Project, Clip);
        R.Settings.Enc_Conversion_priority = TThreadPriority::Lowest;
        ASSERT_NO_FATAL_FAILURE(StartAndAbort(R, false, C.Requested));
        EXPECT_EQ(R.Action->Priority(), C.Expected) << C.Requested;
        EXPECT_EQ(R.Driver.Priority, C.Expected) << C.Requested;
    }
}

}  // namespace
}  // namespace orv::test
