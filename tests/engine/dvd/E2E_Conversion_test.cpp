// Whole conversions through the driver, judged only by outside readers: the folder opens
// in libdvdread without complaint, libdvdnav plays it from first play through every
// title to its end, ffmpeg decodes it without error, ffprobe and lsdvd show the expected
// picture, rate, aspect and streams, chapters start where they were asked, and the
// flash and the beep of every clip stay within one frame of each other.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/convert/U_av_convert_50_Rules.h"
#include "tests/engine/dvd/E2E_Support.h"

using namespace orv;
using namespace orv::e2e;

namespace {

struct TTitlePlan {
    std::vector<std::string> Inputs;  // the first, then its continuations
};

struct TDiscCase {
    const char* Name;
    std::vector<TTitlePlan> Titles;
    e_video_standard Standard = vs_automatic;
    e_tv_screen Screen = tvs_automatic;
    bool Pal = true;
    bool Wide = false;
    int AudioStreams = 1;
    int Pictures = 75;  // per title, as decoded
    double Seconds = 3.0;
    std::vector<double> Chapters = {0.0};  // chapter starts of each title
};

void PrintTo(const TDiscCase& C, std::ostream* Os) { *Os << C.Name; }

double FramePeriod(bool Pal) { return Pal ? 1.0 / 25 : 1001.0 / 30000; }

class DiscFromClips : public testing::TestWithParam<TDiscCase> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

// Per input of a title: the picture of its flash counted from the title's first
// picture, and the beep's distance from the flash in the source per audio stream.
struct TSourceMarks {
    std::vector<int> FlashPicture;
    std::vector<std::vector<double>> Offsets;  // [audio stream][input]
};

TSourceMarks MarksOfSources(const TTitlePlan& Title, int AudioStreams) {
    TSourceMarks S;
    S.Offsets.resize(static_cast<std::size_t>(AudioStreams));
    int Before = 0;  // pictures of the earlier inputs
    for (const std::string& Name : Title.Inputs) {
        const std::string File = Clip(Name);
        const std::vector<TFlash> Flashes = FindFlashes(File);
        if (Flashes.size() != 1) continue;
        S.FlashPicture.push_back(Before + Flashes[0].Picture);
        for (int a = 0; a < AudioStreams; ++a) {
            const std::vector<double> Beeps = FindBeeps(File, a);
            if (Beeps.size() == 1) S.Offsets[static_cast<std::size_t>(a)].push_back(Beeps[0] - Flashes[0].Time);
        }
        Before += DecodedFrames(File);
    }
    return S;
}

TEST_P(DiscFromClips, IsPlayableDecodableAndInSync) {
    const TDiscCase& Case = GetParam();
    TConversion Conv;
    Conv.Driver().SetVideoStandard(Case.Standard);
    Conv.Driver().SetTVScreen(Case.Screen);
    for (const TTitlePlan& T : Case.Titles) {
        Tav_titleset* Ts = Conv.AddTitle(T.Inputs.front());
        TAv_input_file* Previous = nullptr;
        for (const std::string& Name : T.Inputs) Previous = Conv.AddInput(*Ts, Clip(Name), Previous);
    }
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const int Titles = static_cast<int>(Case.Titles.size());

    // libdvdread: every IFO opens, nothing to complain about.
    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(Conv.Root(), Titles, &AllOpen), "");
    EXPECT_TRUE(AllOpen);

    // libdvdnav: from first play through every cell of every title, each VOB sector read.
    const TNavPlay Play = PlayFromFirstPlay(Conv.Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    EXPECT_NE(Play.End, "") << "playback did not come to the end of the titles";
    const std::vector<std::string> Cells = ExpectedCells(Conv.Root(), Titles);
    EXPECT_FALSE(Cells.empty());
    EXPECT_EQ(Play.Cells, Cells);

    std::string LsdvdError;
    const std::vector<std::string> Lsdvd = LsdvdTitles(Conv.Root(), &LsdvdError);
    EXPECT_EQ(LsdvdError, "");
    ASSERT_EQ(static_cast<int>(Lsdvd.size()), Titles);

    for (int t = 1; t <= Titles; ++t) {
        SCOPED_TRACE("title " + std::to_string(t));
        const std::string Vob = Conv.Vob(t);
        const auto It = Play.TitleSectors.find(t);
        EXPECT_EQ(It == Play.TitleSectors.end() ? 0 : It->second, VobSectors(Conv.VideoTs(), t));

        // ffmpeg and ffprobe.
        EXPECT_EQ(DecodeErrors(Vob), "");
        const auto S = ProbeStreams(Vob);
        ASSERT_EQ(static_cast<int>(S.size()), 1 + Case.AudioStreams) << StreamsText(S);
        EXPECT_EQ(S[0].at("codec_name"), "mpeg2video");
        EXPECT_EQ(S[0].at("width"), "720");
        EXPECT_EQ(S[0].at("height"), Case.Pal ? "576" : "480");
        EXPECT_EQ(S[0].at("avg_frame_rate"), Case.Pal ? "25/1" : "30000/1001");
        EXPECT_EQ(S[0].at("display_aspect_ratio"), Case.Wide ? "16:9" : "4:3");
        for (int a = 1; a <= Case.AudioStreams; ++a) {
            EXPECT_EQ(S[static_cast<std::size_t>(a)].at("codec_type"), "audio");
            EXPECT_EQ(S[static_cast<std::size_t>(a)].at("sample_rate"), "48000");
        }
        EXPECT_EQ(DecodedFrames(Vob), Case.Pictures);

        // lsdvd.
        const std::string& L = Lsdvd[static_cast<std::size_t>(t - 1)];
        EXPECT_EQ(LsdvdValue(L, "format"), Case.Pal ? "PAL" : "NTSC");
        EXPECT_EQ(LsdvdValue(L, "fps"), Case.Pal ? "25.00" : "29.97");
        EXPECT_EQ(LsdvdValue(L, "aspect"), Case.Wide ? "16/9" : "4/3");
        EXPECT_EQ(LsdvdValue(L, "width"), "720");
        EXPECT_EQ(LsdvdValue(L, "height"), Case.Pal ? "576" : "480");
        EXPECT_EQ(LsdvdCount(L, "frequency"), Case.AudioStreams);
        EXPECT_EQ(LsdvdCount(L, "startcell"), static_cast<int>(Case.Chapters.size()));
        EXPECT_NEAR(std::stod(LsdvdValue(L, "length")), Case.Seconds, 0.1);

        // Chapters: each input begins one, at its first picture.
        const std::vector<double> Starts = ChapterStarts(Conv.Root(), t);
        ASSERT_EQ(Starts.size(), Case.Chapters.size());
        for (std::size_t c = 0; c < Starts.size(); ++c)
            EXPECT_NEAR(Starts[c], Case.Chapters[c], FramePeriod(Case.Pal) / 2) << "chapter " << c + 1;

        // A/V sync: every flash on its picture, every beep on its flash. Times are
        // compared within one VOB (each input is a VOB of its own, with its own clock).
        const TTitlePlan& Plan = Case.Titles[static_cast<std::size_t>(t - 1)];
        const TSourceMarks Source = MarksOfSources(Plan, Case.AudioStreams);
        ASSERT_EQ(Source.FlashPicture.size(), Plan.Inputs.size()) << "a source clip has no clear flash";
        const std::vector<TFlash> Flashes = FindFlashes(Vob);
        ASSERT_EQ(Flashes.size(), Plan.Inputs.size());
        for (std::size_t i = 0; i < Flashes.size(); ++i)
            EXPECT_EQ(Flashes[i].Picture, Source.FlashPicture[i]) << "flash " << i + 1;
        for (int a = 0; a < Case.AudioStreams; ++a) {
            SCOPED_TRACE("audio stream " + std::to_string(a + 1));
            const std::vector<double> Beeps = FindBeeps(Vob, a);
            const std::vector<double>& Expected = Source.Offsets[static_cast<std::size_t>(a)];
            ASSERT_EQ(Expected.size(), Plan.Inputs.size()) << "a source clip has no clear beep";
            ASSERT_EQ(Beeps.size(), Plan.Inputs.size());
            for (std::size_t i = 0; i < Beeps.size(); ++i)
                EXPECT_NEAR(Beeps[i] - Flashes[i].Time, Expected[i], FramePeriod(Case.Pal))
                    << "beep " << i + 1 << " at " << Beeps[i] << ", flash at " << Flashes[i].Time;
        }
    }
}

TDiscCase Case(const char* Name, std::vector<TTitlePlan> Titles) {
    TDiscCase C;
    C.Name = Name;
    C.Titles = std::move(Titles);
    return C;
}

TDiscCase Ntsc(TDiscCase C, int Pictures) {
    C.Pal = false;
    C.Pictures = Pictures;
    return C;
}

TDiscCase Aspect(TDiscCase C, e_tv_screen Screen, bool Wide) {
    C.Screen = Screen;
    C.Wide = Wide;
    return C;
}

TDiscCase Audio(TDiscCase C, int Streams) {
    C.AudioStreams = Streams;
    return C;
}

// The sound of late.mkv begins 0.5 s late and its last MP2 frame (padded) runs on 10 ms past
// the 75 pictures: the last picture is held once more, so that no sound is left out.
TDiscCase SoundRunsOn(TDiscCase C) {
    C.Pictures = 76;
    return C;
}

TDiscCase TwoParts() {
    TDiscCase C = Case("TwoInputsMakeOneTitle", {{{"pal.mkv", "part2.mkv"}}});
    C.Pictures = 125;
    C.Seconds = 5.0;
    C.Chapters = {0.0, 3.0};
    return C;
}

INSTANTIATE_TEST_SUITE_P(Clips, DiscFromClips,
                         testing::Values(Case("Pal25", {{{"pal.mkv"}}}), Ntsc(Case("Ntsc2997", {{{"ntsc.mkv"}}}), 90),
                                         // 72 film pictures shown at 29.97 through pulldown flags.
                                         Ntsc(Case("Film23976GetsPulldown", {{{"film.mkv"}}}), 72),
                                         Aspect(Case("WideIntoFourThree", {{{"wide.mkv"}}}), tvs_forcefull, false),
                                         Aspect(Case("WideStaysWide", {{{"wide.mkv"}}}), tvs_automatic, true),
                                         Audio(Case("TwoAudioStreams", {{{"twoaudio.mkv"}}}), 2),
                                         SoundRunsOn(Case("AudioStartingLate", {{{"late.mkv"}}})),
                                         Audio(Case("NoAudio", {{{"noaudio.mkv"}}}), 0), TwoParts()),
                         [](const testing::TestParamInfo<TDiscCase>& I) { return std::string(I.param.Name); });

// A 16:9 picture shown in 4:3 gets black bands above and below: 72 rows each at 576.
TEST(DiscFromClipsBands, WideSourceInFourThreeHasBlackBands) {
    TConversion Conv;
    Conv.Driver().SetTVScreen(tvs_forcefull);
    Conv.AddInput(*Conv.AddTitle("wide"), Clip("wide.mkv"));
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const std::string Vob = Conv.Vob(1);
    EXPECT_NEAR(BandLuma(Vob, 10, 0, 64), 16, 3);    // top band
    EXPECT_NEAR(BandLuma(Vob, 10, 512, 64), 16, 3);  // bottom band
    EXPECT_GT(BandLuma(Vob, 10, 80, 416), 40);       // the picture
}

// Chapters asked for in an input begin at the first key frame from 0.4 s before their
// time, so within one GOP of it.
TEST(DiscFromClipsChapters, ChaptersStartWhereAsked) {
    TConversion Conv;
    TAv_input_file* In = Conv.AddInput(*Conv.AddTitle("long"), Clip("long.mkv"));
    const double Asked = 5.5;
    In->Chapters.Add(static_cast<std::int64_t>(Asked * 90000));
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    EXPECT_EQ(DvdreadComplaints(Conv.Root(), 1), "");
    const std::vector<double> Starts = ChapterStarts(Conv.Root(), 1);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[0], 0.0);
    const double Gop = GopSizeFor(25) / 25.0;
    EXPECT_GT(Starts[1], Asked - 0.4 - 0.02);
    EXPECT_LE(Starts[1], Asked - 0.4 + Gop + 0.02);
    const TNavPlay Play = PlayFromFirstPlay(Conv.Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Cells, (std::vector<std::string>{"T1 C1", "T1 C2"}));
    std::string Error;
    const auto Lsdvd = LsdvdTitles(Conv.Root(), &Error);
    ASSERT_EQ(Lsdvd.size(), 1u) << Error;
    EXPECT_EQ(LsdvdCount(Lsdvd[0], "startcell"), 2);
}

}  // namespace
