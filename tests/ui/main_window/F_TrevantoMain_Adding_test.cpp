// Adding real files: small films made by ffmpeg, split parts, DVD folders made by dvdauthor,
// same-name subtitle files, the duration prompt, and adding again while a batch runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "tests/ui/AddingTestSupport.h"
#include "ui/main_window/F_TrevantoMain_Adding.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TAddingBench;
using test::TempDir;

// One small film made once for the whole program; tests copy it under the names they need.
const std::string& SampleVideo() {
    static TempDir Dir;
    static const std::string Path = [] {
        const std::string P = Dir.file("sample.avi");
        test::MakeVideo(P, 2.0);
        return P;
    }();
    return Path;
}

class Adding : public ::testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        std::string Why;
        ASSERT_TRUE(test::LoadAvForAdding(&Why)) << Why;
        ASSERT_NO_THROW(SampleVideo());
    }
    // A copy of the sample film named Name in the test's folder.
    std::string Film(const std::string& Name) {
        const std::string P = Tmp.file(Name);
        fs::create_directories(fs::path(P).parent_path());
        fs::copy_file(SampleVideo(), P, fs::copy_options::overwrite_existing);
        return P;
    }

    TempDir Tmp;
    TAddingBench B;
};

TEST_F(Adding, FilmBecomesACompleteTitle) {
    const std::string P = Film("Summer Days.avi");
    B.Adder->Add({P});
    ASSERT_EQ(B.Project.Count(), 1) << B.LogText();
    const TVideoSegmentstorage& T = B.Project.GetItem(0);
    EXPECT_EQ(T.friendly_name, "Summer Days");
    ASSERT_EQ(T.FileSet().Count(), 1);
    const TAvFileCluster& C = T.FileSet().GetItem(0);
    ASSERT_EQ(C.Cluster().Count(), 1);
    EXPECT_EQ(C.Cluster().GetItem(0).FileName, P);
    EXPECT_EQ(C.Cluster().GetItem(0).FileSize(), static_cast<std::int64_t>(fs::file_size(P)));
    EXPECT_EQ(C.file_type, "avi");
    EXPECT_NEAR(C.duration_from_user, 2000000, 150000);
    EXPECT_EQ(C.duration_from_user, C.duration_from_file);
    EXPECT_NEAR(C.frame_rate, 10.0f, 0.01f);
    EXPECT_EQ(C.real_frame_rate * 1.0 / C.real_frame_rate_base, 10.0);
    EXPECT_FLOAT_EQ(C.aspect_ratio, 64.0f / 48.0f);
    EXPECT_TRUE(C.Sync_Ok);
    ASSERT_EQ(T.Streams().Count(), 2);
    EXPECT_EQ(T.Streams().GetItem(0).stream_type, ST_VIDEO);
    EXPECT_EQ(T.Streams().GetItem(1).stream_type, ST_AUDIO);
    EXPECT_EQ(T.Chapters().Count(), 0);  // two seconds are below every interval
    EXPECT_EQ(T.External_Subts().type_setting_list().Count(), B.Settings.Stt_TypeSettings().Count());
    EXPECT_EQ(B.TitlesChanged, 1);
    EXPECT_EQ(B.Prompts.FailureBoxes, 0);
    EXPECT_EQ(B.Prompts.DurationAsked, 0);
    EXPECT_EQ(B.Finished, std::vector<bool>{false});
}

// Chapters of a real title: every 15 s over 31 s, the minimum rule off.
TEST_F(Adding, AutomaticChaptersOfAnAddedTitle) {
    const std::string P = Tmp.file("long.avi");
    test::MakeVideo(P, 31.0);
    B.Settings.SetChap_Duration_Ms(15000);
    B.Settings.Chap_dont_insert_in_small_segments = false;
    B.Adder->Add({P});
    ASSERT_EQ(B.Project.Count(), 1) << B.LogText();
    const TChapter_collection& Ch = B.Project.GetItem(0).Chapters();
    ASSERT_EQ(Ch.Count(), 2);
    EXPECT_EQ(Ch.GetItem(0).start, 15000);
    EXPECT_EQ(Ch.GetItem(1).start, 30000);
}

// The first and the second numbered part of one film: one title holding both, and the second
// named as already inside a file cluster.
TEST_F(Adding, SplitPartsMakeOneTitle) {
    const std::string Whole = test::ReadFile(SampleVideo());
    const std::size_t Half = Whole.size() / 2;
    test::WriteFile(Tmp.file("film.avi.001"), Whole.substr(0, Half));
    test::WriteFile(Tmp.file("film.avi.002"), Whole.substr(Half));
    B.Adder->Add({Tmp.file("film.avi.002"), Tmp.file("film.avi.001")});
    ASSERT_EQ(B.Project.Count(), 1) << B.LogText();
    const TFileCluster& C = B.Project.GetItem(0).FileSet().GetItem(0).Cluster();
    ASSERT_EQ(C.Count(), 2);
    EXPECT_EQ(C.GetItem(0).FileName, Tmp.file("film.avi.001"));
    EXPECT_EQ(C.GetItem(1).FileName, Tmp.file("film.avi.002"));
    EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"film.avi.002\" is already inside a file cluster. Skipped"), 1)
        << B.LogText();
    EXPECT_EQ(B.Prompts.FailureBoxes, 0);
    EXPECT_NEAR(B.Project.GetItem(0).FileSet().GetItem(0).duration_from_user, 2000000, 150000);
}

// A file added in an earlier batch may be added again as another title.
TEST_F(Adding, UsedFilesAreKeptPerBatchOnly) {
    const std::string P = Film("again.avi");
    B.Adder->Add({P});
    B.Adder->Add({P});
    EXPECT_EQ(B.Project.Count(), 2);
    EXPECT_EQ(B.CountLog(EVT_WARNING, "already inside"), 0);
}

TEST_F(Adding, FileWithoutVideoIsRefused) {
    const std::string P = Tmp.file("tone.mka");
    test::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp2", P});
    B.Adder->Add({P});
    EXPECT_EQ(B.Project.Count(), 0);
    const std::string Text = "File \"" + P + "\" not added (doesn't contain a video stream)";
    EXPECT_EQ(B.CountLog(EVT_WARNING, Text), 1) << B.LogText();
    EXPECT_EQ(B.Prompts.Statuses.back(), Text);
    EXPECT_EQ(B.Prompts.FailureBoxes, 1);
}

// A film of unknown length: the user's answer decides; a cancelled prompt is no failure.
// An input holds at most eight audio streams: each one beyond is named in the log.
TEST_F(Adding, AudioStreamsBeyondTheEighthAreNamedInTheLog) {
    const std::string P = Tmp.file("nine.mkv");
    std::vector<std::string> Cmd = {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                    "testsrc=size=64x48:rate=10:duration=1"};
    for (int I = 0; I < 9; ++I)
        Cmd.insert(Cmd.end(), {"-f", "lavfi", "-i", "sine=duration=1:frequency=" + std::to_string(300 + 50 * I)});
    for (int I = 0; I <= 9; ++I) Cmd.insert(Cmd.end(), {"-map", std::to_string(I)});
    Cmd.insert(Cmd.end(), {"-c:v", "mpeg4", "-c:a", "mp2", P});
    const test::TToolRun R = test::RunProgram(Cmd);
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    B.Adder->Add({P});
    ASSERT_EQ(B.Project.Count(), 1) << B.LogText();
    EXPECT_EQ(B.CountLog(EVT_WARNING, "Stream #9 (audio): skipped, an input holds at most 8 audio streams"), 1)
        << B.LogText();
}

TEST_F(Adding, UnknownDurationAsksTheUser) {
    const std::string P = Tmp.file("stream.mkv");
    // Written to a pipe, the container gets no duration.
    test::TToolOptions O;
    O.In = test::TToolStream::Null;
    O.Out = test::TToolStream::File;
    O.OutFile = P;
    const test::TToolRun R = test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                               "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", "-f",
                                               "matroska", "-"},
                                              O);
    ASSERT_EQ(R.ExitCode, 0) << R.Err;

    struct TCase {
        const char* Name;
        bool Answer;
        int Titles;
    };
    for (const TCase& C : {TCase{"cancelled", false, 0}, TCase{"answered", true, 1}}) {
        SCOPED_TRACE(C.Name);
        TAddingBench Bench;
        Bench.Prompts.OnAskDuration = [&](TAv_input_file& In) {
            EXPECT_LE(In.GetDuration(), 0);
            if (C.Answer) In.SetUserDuration(42 * 1000000LL);
            return C.Answer;
        };
        Bench.Adder->Add({P});
        EXPECT_EQ(Bench.Prompts.DurationAsked, 1);
        ASSERT_EQ(Bench.Project.Count(), C.Titles) << Bench.LogText();
        EXPECT_EQ(Bench.Prompts.FailureBoxes, 0);
        EXPECT_EQ(Bench.Finished, std::vector<bool>{false});
        if (C.Answer) {
            EXPECT_EQ(Bench.Project.GetItem(0).FileSet().GetItem(0).duration_from_user, 42 * 1000000LL);
            EXPECT_EQ(Bench.Project.GetItem(0).FileSet().GetItem(0).duration_from_file, 0);
        } else {
            const std::string Text = "File \"stream.mkv\" not added (Unknown duration)";
            EXPECT_EQ(Bench.CountLog(EVT_WARNING, Text), 1) << Bench.LogText();
            EXPECT_EQ(Bench.Prompts.Statuses, std::vector<std::string>{Text});
        }
    }
}

// The first title copies the menu defaults of the settings; later titles leave the menu alone.
TEST_F(Adding, FirstTitleTakesTheMenuDefaults) {
    B.Settings.Auth_Integrate_Menu = false;
    B.Settings.Auth_Auto_Start = false;
    B.Settings.Auth_Loop_Playback = false;
    B.Settings.Auth_Sequential_Playback = false;
    B.Settings.Menu_Default_title = "Holiday";
    B.Settings.Menu_Default_Background = "/pics/beach.jpg";
    B.Settings.SetMenu_Entries_Per_Pages(6);
    B.Settings.Menu_Title_Font().SetSize(30);
    B.Adder->Add({Film("a.avi")});
    ASSERT_EQ(B.Project.Count(), 1);
    EXPECT_FALSE(B.Menu.present());
    EXPECT_FALSE(B.Menu.auto_play);
    EXPECT_FALSE(B.Menu.loop_playback);
    EXPECT_FALSE(B.Menu.sequential_play);
    EXPECT_EQ(B.Menu.title, "Holiday");
    EXPECT_EQ(B.Menu.background, "/pics/beach.jpg");
    EXPECT_EQ(B.Menu.entries_per_pages(), 6);
    EXPECT_EQ(B.Menu.Title_Font().Size(), 30);

    B.Menu.title = "Mine";
    B.Menu.Setpresent(true);
    B.Adder->Add({Film("b.avi")});
    ASSERT_EQ(B.Project.Count(), 2);
    EXPECT_EQ(B.Menu.title, "Mine");
    EXPECT_TRUE(B.Menu.present());
}

// Up to the limit: a project of 63 titles takes one more file and logs the limit for the rest.
TEST_F(Adding, LimitEndsTheBatch) {
    for (int i = 0; i < 63; ++i) B.Project.Add();
    B.Adder->Add({Film("a.avi"), Film("b.avi"), Film("c.avi")});
    EXPECT_EQ(B.Project.Count(), 64);
    EXPECT_EQ(B.Project.GetItem(63).friendly_name, "a");
    EXPECT_EQ(B.CountLog(EVT_WARNING, "The limit in number of segments (64)"), 1) << B.LogText();
    // The files left out are named.
    for (const char* Name : {"b.avi", "c.avi"})
        EXPECT_EQ(B.CountLog(EVT_WARNING, "File \"" + Tmp.file(Name) + "\" not added: the project holds 64 titles"), 1)
            << B.LogText();
}

// A video beside an SRT file and a VobSub pair of its name gets both; the default subtitle
// follows the language setting.
TEST_F(Adding, SameNameSubtitleFilesAndTheDefault) {
    const std::string P = Film("v.avi");
    test::WriteFile(Tmp.file("v.srt"), "1\n00:00:00,100 --> 00:00:00,800\nHello\n\n");
    test::WriteFile(Tmp.file("v.idx"),
                    "size: 720x576\nid: fr, index: 0\ntimestamp: 00:00:00:100, filepos: 000000000\n");
    test::WriteFile(Tmp.file("v.sub"), std::string(2048, '\0'));
    test::WriteFile(Tmp.file("v.ssa"), "");                        // unreadable: skipped with a warning
    test::WriteFile(Tmp.file("w.srt"), "1\n00:00:00,100 --> 00:00:00,800\nOther\n\n");  // another name
    fs::create_directories(Tmp.file("v.folder.srt"));

    struct TCase {
        const char* Language;
        bool AutoSelect;
        int DefaultFile;  // -1: none
    };
    for (const TCase& C : {TCase{"fr", true, 0}, TCase{"de", true, 1}, TCase{"fr", false, -1}}) {
        SCOPED_TRACE(std::string(C.Language) + (C.AutoSelect ? " auto" : " manual"));
        TAddingBench Bench;
        Bench.Settings.SetStt_default_language(C.Language);
        Bench.Settings.Stt_auto_select_on_dvd = C.AutoSelect;
        Bench.Adder->Add({P});
        ASSERT_EQ(Bench.Project.Count(), 1) << Bench.LogText();
        const TVideoSegmentstorage& T = Bench.Project.GetItem(0);
        ASSERT_EQ(T.External_Subts().Count(), 2);
        EXPECT_EQ(T.External_Subts().GetItem(0).filename, Tmp.file("v.idx"));
        EXPECT_EQ(T.External_Subts().GetItem(1).filename, Tmp.file("v.srt"));
        EXPECT_EQ(T.External_Subts().GetItem(0).Streams().GetItem(0).language, "fr");
        EXPECT_EQ(T.External_Subts().GetItem(1).Streams().GetItem(0).language, C.Language);
        EXPECT_EQ(T.Default_Stt_file, C.DefaultFile);
        EXPECT_EQ(T.Default_Stt_Index, C.DefaultFile < 0 ? -1 : 0);
        EXPECT_EQ(Bench.CountLog(EVT_WARNING,
                                 "Skipping subtitle file \"v.ssa\". Reason: Empty or unsupported format"),
                  1)
            << Bench.LogText();
        EXPECT_EQ(Bench.Prompts.FailureBoxes, 0);
    }
}

// "name.*" is matched without regard to case and takes names with further dots.
TEST_F(Adding, SameNameMatchIgnoresCase) {
    const std::string P = Film("Movie.avi");
    test::WriteFile(Tmp.file("movie.EN.SRT"), "1\n00:00:00,100 --> 00:00:00,800\nHello\n\n");
    test::WriteFile(Tmp.file("Movies.srt"), "1\n00:00:00,100 --> 00:00:00,800\nOther\n\n");
    B.Adder->Add({P});
    ASSERT_EQ(B.Project.Count(), 1) << B.LogText();
    const Texternal_subt_collection& S = B.Project.GetItem(0).External_Subts();
    ASSERT_EQ(S.Count(), 1);
    EXPECT_EQ(S.GetItem(0).filename, Tmp.file("movie.EN.SRT"));
}

// Subtitle files dropped on a title attach to it (once); the films of the same drop follow as
// titles.
TEST_F(Adding, DropOnATitleAttachesSubtitles) {
    B.Adder->Add({Film("a.avi")});
    ASSERT_EQ(B.Project.Count(), 1);
    test::WriteFile(Tmp.file("other.srt"), "1\n00:00:00,100 --> 00:00:00,800\nHi\n\n");
    test::WriteFile(Tmp.file("empty.srt"), "");
    B.Adder->Add({Tmp.file("other.srt"), Film("b.avi"), Tmp.file("empty.srt")}, 0);
    ASSERT_EQ(B.Project.Count(), 2);
    const TVideoSegmentstorage& A = B.Project.GetItem(0);
    ASSERT_EQ(A.External_Subts().Count(), 1);
    EXPECT_EQ(A.External_Subts().GetItem(0).filename, Tmp.file("other.srt"));
    EXPECT_EQ(B.SubtitlesChanged, std::vector<int>{0});
    EXPECT_EQ(B.CountLog(EVT_WARNING, "Skipping subtitle file \"empty.srt\". Reason: Empty or unsupported format"), 1);
    EXPECT_EQ(B.Project.GetItem(1).External_Subts().Count(), 0);

    B.Adder->Add({Tmp.file("other.srt")}, 0);
    EXPECT_EQ(A.External_Subts().Count(), 1);
    EXPECT_EQ(B.CountLog(EVT_WARNING,
                         "Subtitle File \"other.srt\" ignored, it is already included in this video segments."),
              1)
        << B.LogText();
}

// A title that has a default subtitle keeps it when further files are attached one by one.
TEST_F(Adding, AttachingKeepsAnExistingDefault) {
    B.Settings.SetStt_default_language("en");
    B.Adder->Add({Film("a.avi")});
    ASSERT_EQ(B.Project.Count(), 1);
    TVideoSegmentstorage& T = B.Project.GetItem(0);
    test::WriteFile(Tmp.file("x.srt"), "1\n00:00:00,100 --> 00:00:00,800\nHi\n\n");
    test::WriteFile(Tmp.file("y.srt"), "1\n00:00:00,100 --> 00:00:00,800\nHo\n\n");
    ASSERT_TRUE(B.Adder->AddSubtitleFile(T, Tmp.file("x.srt")));
    EXPECT_EQ(T.Default_Stt_file, 0);
    ASSERT_TRUE(B.Adder->AddSubtitleFile(T, Tmp.file("y.srt")));
    EXPECT_EQ(T.Default_Stt_file, 0);
    EXPECT_EQ(B.SubtitlesChanged, (std::vector<int>{0, 0}));
}

// Paths handed in while a batch runs (from its event processing) are added after it, in order;
// nothing of the running batch is lost.
TEST_F(Adding, AddingWhileABatchRunsQueues) {
    const std::string A = Film("a.avi"), Bf = Film("b.avi"), C = Film("c.avi"), D = Film("d.avi");
    const std::string E = Film("e.avi");
    int Calls = 0;
    B.Prompts.OnProcessEvents = [&] {
        // Every title in the project is whole whenever events are handled.
        for (int i = 0; i < B.Project.Count(); ++i) EXPECT_EQ(B.Project.GetItem(i).FileSet().Count(), 1);
        EXPECT_TRUE(B.Adder->Busy());
        if (++Calls == 1) {
            B.Adder->Add({D, C});
            B.Adder->Add({Tmp.file("Proj.orvdoc")});
            B.Adder->Add({E});
        }
    };
    B.Adder->Add({Bf, A});
    EXPECT_EQ(B.TitleNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(B.LoadedProjects, std::vector<std::string>{Tmp.file("Proj.orvdoc")});
    EXPECT_EQ(B.Finished, std::vector<bool>{false});
    EXPECT_FALSE(B.Adder->Busy());
    EXPECT_EQ(B.Prompts.Cursor, (std::vector<bool>{true, false}));
}

// The duration prompt runs its own event loop: a drop arriving there waits for the batch too.
TEST_F(Adding, AddingFromThePromptQueues) {
    const std::string P = Tmp.file("stream.mkv");
    test::TToolOptions O;
    O.In = test::TToolStream::Null;
    O.Out = test::TToolStream::File;
    O.OutFile = P;
    ASSERT_EQ(test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", "-f", "matroska", "-"},
                               O)
                  .ExitCode,
              0);
    const std::string Z = Film("z.avi");
    B.Prompts.OnAskDuration = [&](TAv_input_file& In) {
        B.Adder->Add({Z});
        In.SetUserDuration(5000000);
        return true;
    };
    B.Adder->Add({P});
    EXPECT_EQ(B.TitleNames(), (std::vector<std::string>{"stream", "z"}));
}

// AddSegment on its own (the window may call it): paths handed in while it handles events
// follow the title it builds.
TEST_F(Adding, AddSegmentDefersWhatArrivesMeanwhile) {
    const std::string A = Film("a.avi"), Bf = Film("b.avi");
    auto Input = std::make_unique<TAv_input_file>();
    Input->Files.OpenFromFile(A);
    ASSERT_TRUE(Input->Open());
    bool Sent = false;
    B.Prompts.OnProcessEvents = [&] {
        if (Sent) return;
        Sent = true;
        B.Adder->Add({Bf});
        EXPECT_EQ(B.Project.Count(), 0);
    };
    TVideoSegmentstorage* T = B.Adder->AddSegment(std::move(Input));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->friendly_name, "a");
    EXPECT_EQ(B.TitleNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(B.Prompts.Cursor, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(B.Adder->Busy());
}

// A title whose building fails half-way leaves nothing behind: here the log receiver throws
// while the title's subtitle files are read.
TEST_F(Adding, FailedTitleLeavesNothingBehind) {
    const std::string P = Film("v.avi");
    test::WriteFile(Tmp.file("v.srt"), "");
    TAddingBench Bench;
    auto Adder = std::make_unique<TFileAdder>(
        Bench.Project, Bench.Menu, Bench.Settings, Bench.Media, Bench.Subtitles, Bench.Prompts,
        [&](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
            if (Fmt.rfind("Skipping subtitle file", 0) == 0) throw std::runtime_error("log full");
            Bench.Log.push_back({S, Fmt, Format(Fmt, Args)});
        },
        [](const std::string& S) { return S; });
    int Changed = 0;
    Adder->OnTitlesChanged = [&] { ++Changed; };
    Adder->Add({P});
    EXPECT_EQ(Bench.Project.Count(), 0);
    EXPECT_EQ(Changed, 0);
    EXPECT_EQ(Bench.CountLog(EVT_WARNING, "File \"" + P + "\" is unsupported or not A/V file"), 1) << Bench.LogText();
    EXPECT_EQ(Bench.Prompts.FailureBoxes, 1);
}

// A DVD folder's VIDEO_TS.IFO: one title per title set, named after the folder holding
// VIDEO_TS, in the place of the IFO in the batch; the other files of the batch are kept.
TEST_F(Adding, DvdFolderGivesOneTitlePerTitleSet) {
    const std::vector<std::string> Missing = test::MissingDvdSourceTools();
    ORV_REQUIRE(Missing.empty(), "missing tools for DVD source discs: " + Missing.front());
    const std::string Disc = test::DvdSourceDisc("twosets");
    const std::string Name = fs::path(Disc).filename().string();
    const std::string Ifo = (fs::path(Disc) / "VIDEO_TS" / "VIDEO_TS.IFO").string();
    const std::vector<std::string> Given = {Film("z.avi"), Ifo, Film("a.avi")};
    B.Adder->Add(Given);
    // The batch's order: the films and the folder's title sets where its IFO sorts.
    std::vector<std::string> Sorted = Given;
    SortPendingPaths(Sorted);
    std::vector<std::string> Expected;
    for (const std::string& P : Sorted) {
        if (P == Ifo) {
            Expected.insert(Expected.end(), {Name, Name});
        } else {
            Expected.push_back(fs::path(P).stem().string());
        }
    }
    ASSERT_EQ(B.Project.Count(), 4) << B.LogText();
    EXPECT_EQ(B.TitleNames(), Expected);
    int Set = 0;
    for (int i = 0; i < 4; ++i) {
        if (B.Project.GetItem(i).friendly_name != Name) continue;
        SCOPED_TRACE(i);
        const TAvFileCluster& C = B.Project.GetItem(i).FileSet().GetItem(0);
        ASSERT_EQ(C.Cluster().Count(), 1);
        EXPECT_EQ(fs::path(C.Cluster().GetItem(0).FileName).filename().string(),
                  Set == 0 ? "VTS_01_0.IFO" : "VTS_02_0.IFO");
        EXPECT_EQ(C.file_type, "IFO/VOB/BUP");
        EXPECT_NEAR(C.duration_from_user, 2000000, 200000);
        EXPECT_GE(B.Project.GetItem(i).AudioStreamCount(), 1);
        if (Set == 1) {
            EXPECT_FLOAT_EQ(C.aspect_ratio, 16.0f / 9.0f);
        }
        ++Set;
    }
    EXPECT_EQ(Set, 2);
    EXPECT_EQ(B.Prompts.FailureBoxes, 0);
}

}  // namespace
}  // namespace orv
