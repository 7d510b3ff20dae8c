// Whole conversions into a DVD-Video folder, judged by libdvdread, lsdvd, libdvdnav
// and the VOB checks: a PAL clip with two chapters, and NTSC film with pulldown in 16:9.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "engine/convert/U_av_convert_50.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// lsdvd's report of the folder, after checking its first title's video format and aspect.
std::string LsdvdWithFormat(const std::string& Root, const std::string& Format, const std::string& Aspect) {
    // Problems in running lsdvd show up as failed expectations rather than aborts, so the caller
    // still gets whatever report came back and can check more values in it.
    std::string Error;
    const std::string Report = structtest::LsdvdReport(Root, &Error);
    EXPECT_EQ(Error, "");
    const auto Formats = structtest::LsdvdValues(Report, "format");
    EXPECT_FALSE(Formats.empty());
    // EXPECT_FALSE does not stop the test, so this guard is what keeps Formats[0] from being read
    // on an empty list.
    if (!Formats.empty()) {
        EXPECT_EQ(Formats[0], Format);
    }
    // The whole list is compared, so the report must hold exactly one aspect value.
    EXPECT_EQ(structtest::LsdvdValues(Report, "aspect"), std::vector<std::string>{Aspect});
    return Report;
}

// Clips made once per test program by ffmpeg.
struct TClips {
    // The TClips object is made with new and never destroyed here, so this folder and both clip
    // files stay alive for every test in the program.
    test::TempDir Dir;
    std::string Pal, Film;
    std::string Error;
};

const TClips& Clips() {
    // A function-local static runs this lambda once, even if several threads ask at once. A
    // failing ffmpeg run only records text in Error; each test's SetUp asserts that Error is
    // empty, so bad clips fail every test instead of crashing.
    static TClips* C = [] {
        auto* c = new TClips;
        const std::string pal = c->Dir.file("pal12.mkv"), film = c->Dir.file("film.mkv");
        // PAL clip: 12 s at 25 fps gives 300 pictures of 176x144, with 48 kHz mp2 audio.
        auto R = muxtest::Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=176x144:rate=25:duration=12", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=12", "-c:v", "mpeg4", "-c:a", "mp2", pal});
        if (R.Code != 0) c->Error = "ffmpeg: " + R.Err;
        // Film clip: 3 s at 24000/1001 fps, 320x180. setsar=1 makes the pixels square, so the
        // picture is 16:9 as shown.
        R = muxtest::Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x180:rate=24000/1001:duration=3", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=3", "-vf", "setsar=1", "-c:v", "mpeg4", "-c:a",
                          "mp2", film});
        // The += keeps the first command's error if both fail.
        if (R.Code != 0) c->Error += "ffmpeg: " + R.Err;
        // The paths are set even after a failure; Error is what tells callers whether the files
        // exist.
        c->Pal = pal;
        c->Film = film;
        return c;
    }();
    return *C;
}

struct TLog {
    // OnLog takes M before appending, so two log calls never interleave inside Text.
    std::mutex M;
    std::string Text;
};

class DvdConversion : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        // The libraries must be loaded before an AvConverter is made, and a failure stops the test
        // with the loader's message.
        ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
        ASSERT_EQ(Clips().Error, "");
        Conv = std::make_unique<AvConverter>();
        // The output path ends in VIDEO_TS/, and the folder is created two lines below so it
        // exists before any VOB or IFO is written into it.
        Conv->OutputFiles.SetPath(Out.str() + "VIDEO_TS/");
        Conv->IfoParameters.MenuPresent = false;
        fs::create_directories(Out.str() + "VIDEO_TS");
        // Work handed to the main thread runs at once on the calling thread, since a test has no
        // event loop to run it later.
        Conv->SetMainThreadExecutor([](const std::function<void()>& F) { F(); });
        Conv->OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
            std::lock_guard<std::mutex> G(Log.M);
            Log.Text += std::to_string(S) + " " + Format(Fmt, Args) + "\n";
        };
    }
    // Adds one title set holding a single input file. Returns null when AddInputFile does not
    // produce an input, and the tests assert on that.
    TAv_input_file* Add(const std::string& File) {
        Tav_titleset* Ts = Conv->AddTitleset("title");
        TFileCluster Files;
        Files.AddFile(File, -1);
        TAv_input_file* In = Ts->AddInputFile(Files, 0, 0, nullptr, AvTimeMissing);
        if (!In) return nullptr;
        In->TakeStartTimesFrom(Files);
        // Clearing Discard on every stream keeps the audio as well as the video, and the tests
        // then expect one audio stream on the disc.
        for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
        return In;
    }
    // Starts the converter's worker and blocks until it ends; Succeeded is read only after that,
    // so it holds the final outcome.
    bool Convert() {
        Conv->StartThread();
        Conv->WaitForWorker();
        return Conv->Succeeded.load();
    }
    // An empty list means CheckVob found nothing wrong in the whole VOB file.
    std::vector<std::string> VobProblems(const std::string& Name) {
        return muxtest::CheckVob(muxtest::ReadBytes(Out.str() + "VIDEO_TS/" + Name));
    }

    test::TempDir Out;
    TLog Log;
    std::unique_ptr<AvConverter> Conv;
};

// One problem per line, so comparing the result with "" prints every problem when the check fails.
std::string AllLines(const std::vector<std::string>& V) {
    std::string s;
    for (const auto& x : V) s += x + "\n";
    return s;
}

TEST_F(DvdConversion, PalClipWithTwoChaptersIsAPlayableDisc) {
    TAv_input_file* In = Add(Clips().Pal);
    ASSERT_NE(In, nullptr);
    In->Chapters.Add(0);
    // Chapter times use the 90 kHz clock: 6 s × 90000 = 540000.
    In->Chapters.Add(6 * 90000);
    ASSERT_TRUE(Convert()) << Log.Text;
    // The chapter at 6 s is reached 0.4 s early, at the first key frame from there (5.72 s).
    EXPECT_NE(Log.Text.find("Chapter #2 start at 0:5.720"), std::string::npos) << Log.Text;

    // One cell per chapter is expected, numbered 1 and 2.
    const TVobuCollection& V = *Conv->Titlesets[0].VobuCollection;
    ASSERT_EQ(V.Cells.Count(), 2) << Log.Text;
    EXPECT_EQ(V.Cells[0].CellId, 1);
    EXPECT_EQ(V.Cells[1].CellId, 2);
    EXPECT_EQ(AllLines(VobProblems("VTS_01_1.VOB")), "");

#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Out.path().string(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    ASSERT_NE(R.Vmg()->tt_srpt, nullptr);
    // One title whose two parts of title match the two chapters.
    EXPECT_EQ(R.Vmg()->tt_srpt->nr_of_srpts, 1);
    EXPECT_EQ(R.Vmg()->tt_srpt->title[0].nr_of_ptts, 2);
    ifo_handle_t* Vts = R.Vts(1);
    ASSERT_NE(Vts->vts_pgcit, nullptr);
    const pgc_t* Pgc = Vts->vts_pgcit->pgci_srp[0].pgc;
    EXPECT_EQ(Pgc->nr_of_cells, 2);
    EXPECT_EQ(Vts->vtsi_mat->vts_video_attr.video_format, 1);  // 625/50
    EXPECT_EQ(Vts->vtsi_mat->vts_video_attr.display_aspect_ratio, 0);  // 4:3
    EXPECT_EQ(Vts->vtsi_mat->nr_of_vts_audio_streams, 1);
    // The clip's mp2 audio is expected to be stored on the disc as AC-3.
    EXPECT_EQ(Vts->vtsi_mat->vts_audio_attr[0].audio_format, 0);  // AC-3
#endif

    const std::string Report = LsdvdWithFormat(Out.path().string(), "PAL", "4/3");
    const auto Len = structtest::LsdvdValues(Report, "length");
    ASSERT_FALSE(Len.empty());
    // 300 pictures in GOPs of 13 leave a last VOBU of one picture; it is no still and
    // lasts one frame, so the title plays as long as its cells (12 s).
    EXPECT_NEAR(std::stod(Len[0]), 12.0, 0.02) << Report;

#if __has_include(<dvdnav/dvdnav.h>)
    // The trace lists the cells met when playback starts from the first-play program; the first
    // two must be title 1's cells in order.
    const structtest::TPlayTrace T = structtest::PlayFromFirstPlay(Out.path().string(), {3, {}, 0});
    EXPECT_EQ(T.Error, "");
    ASSERT_GE(T.Cells.size(), 2u) << T.Log;
    EXPECT_EQ(T.Cells[0], "T1 C1");
    EXPECT_EQ(T.Cells[1], "T1 C2");
#endif
}

TEST_F(DvdConversion, ContinuationPartsMakeOneTitleOfTwoVobs) {
    Tav_titleset* Ts = Conv->AddTitleset("film");
    TFileCluster A, B;
    // The same PAL clip goes into both clusters; the second input names First as the one it
    // continues.
    A.AddFile(Clips().Pal, -1);
    B.AddFile(Clips().Pal, -1);
    TAv_input_file* First = Ts->AddInputFile(A, 0, 0, nullptr, AvTimeMissing);
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Ts->AddInputFile(B, 0, 0, First, AvTimeMissing), nullptr);
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    ASSERT_TRUE(Convert()) << Log.Text;
    EXPECT_EQ(AllLines(VobProblems("VTS_01_1.VOB")), "");
#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Out.path().string(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    const pgc_t* Pgc = R.Vts(1)->vts_pgcit->pgci_srp[0].pgc;
    // A continuation part still gives one title, but each part gets its own cell in its own VOB
    // id, 1 and 2.
    ASSERT_EQ(Pgc->nr_of_cells, 2);
    EXPECT_EQ(Pgc->cell_position[0].vob_id_nr, 1);
    EXPECT_EQ(Pgc->cell_position[1].vob_id_nr, 2);
    // The two parts share a single audio stream instead of adding one each.
    EXPECT_EQ(R.Vts(1)->vtsi_mat->nr_of_vts_audio_streams, 1);
#endif
}

TEST_F(DvdConversion, NtscFilmInWideScreenIsMarkedAsSuch) {
    // Forcing wide screen makes the 16:9 clip be marked 16:9 on the disc.
    Conv->SetTVScreen(tvs_forcewide);
    ASSERT_NE(Add(Clips().Film), nullptr);
    ASSERT_TRUE(Convert()) << Log.Text;
    EXPECT_EQ(AllLines(VobProblems("VTS_01_1.VOB")), "");
#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Out.path().string(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    const video_attr_t& A = R.Vts(1)->vtsi_mat->vts_video_attr;
    // The 23.976 fps film is expected to become 525/60 video marked for pulldown.
    EXPECT_EQ(A.video_format, 0);          // 525/60
    EXPECT_EQ(A.display_aspect_ratio, 3);  // 16:9
    EXPECT_EQ(A.film_mode, 1);             // pulldown
#endif
    LsdvdWithFormat(Out.path().string(), "NTSC", "16/9");
}

}  // namespace
