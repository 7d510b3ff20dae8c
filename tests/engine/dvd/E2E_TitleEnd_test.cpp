// How a title ends, judged by libdvdread and libdvdnav on converted clips: no VOBU spans
// more than a second however long the sound or a subtitle runs on after the last
// picture, and every title set has a time map table, the shortest clip's too.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// One source: Video seconds of 320x240 25 fps pictures and Sounds streams of Sound
// seconds each; Subtitle, when not empty, is the SubRip text of its subtitle file.
struct TEndSource {
    std::string Name;
    double Video;
    double Sound;
    int Sounds;
    std::string Subtitle;
};

std::string DurationArg(double S) { return std::to_string(S); }

std::string EndClip(const TEndSource& S) {
    std::vector<std::string> Args = {"-f", "lavfi", "-i",
                                     "testsrc2=size=320x240:rate=25:duration=" + DurationArg(S.Video)};
    for (int a = 0; a < S.Sounds; ++a)
        Args.insert(Args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(500 * (a + 1)) +
                                     ":sample_rate=48000:duration=" + DurationArg(S.Sound)});
    for (int i = 0; i <= S.Sounds; ++i) Args.insert(Args.end(), {"-map", std::to_string(i)});
    Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"});
    return MadeClip("title-end-" + S.Name + ".mkv", Args);
}

// Per VOBU of the title set, the start and end its navigation pack gives (90 kHz), in
// the order of the VOBU address map, as libdvdread reads them.
struct TNavVobuTimes {
    std::uint32_t Start, End;
};

struct TEndTitleSet {
    bool Opened = false;
    bool TimeMap = false;
    int Maps = -1, Pgcs = -1, TimeUnit = -1, Entries = -1, Subpictures = -1;
    std::vector<TNavVobuTimes> Vobus;
};

TEndTitleSet ReadEndTitleSet(const std::string& Root, int TitleSet) {
    TEndTitleSet V;
    dvd_reader_t* Dvd = DVDOpen(Root.c_str());
    if (!Dvd) return V;
    if (ifo_handle_t* Ifo = ifoOpen(Dvd, TitleSet)) {
        V.Opened = true;
        V.Pgcs = Ifo->vts_pgcit ? Ifo->vts_pgcit->nr_of_pgci_srp : -1;
        V.Subpictures = Ifo->vtsi_mat ? Ifo->vtsi_mat->nr_of_vts_subp_streams : -1;
        if (Ifo->vts_tmapt) {
            V.TimeMap = true;
            V.Maps = Ifo->vts_tmapt->nr_of_tmaps;
            if (V.Maps > 0) {
                V.TimeUnit = Ifo->vts_tmapt->tmap[0].tmu;
                V.Entries = Ifo->vts_tmapt->tmap[0].nr_of_entries;
            }
        }
        dvd_file_t* Vob = DVDOpenFile(Dvd, TitleSet, DVD_READ_TITLE_VOBS);
        if (Vob && Ifo->vts_vobu_admap) {
            const vobu_admap_t& Map = *Ifo->vts_vobu_admap;
            const std::uint32_t Count = (Map.last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
            std::vector<unsigned char> Block(DVD_VIDEO_LB_LEN);
            for (std::uint32_t i = 0; i < Count; ++i) {
                if (DVDReadBlocks(Vob, static_cast<int>(Map.vobu_start_sectors[i]), 1, Block.data()) != 1) break;
                pci_t Pci;
                navRead_PCI(&Pci, Block.data() + 0x2D);
                V.Vobus.push_back({Pci.pci_gi.vobu_s_ptm, Pci.pci_gi.vobu_e_ptm});
            }
        }
        if (Vob) DVDCloseFile(Vob);
        ifoClose(Ifo);
    }
    DVDClose(Dvd);
    return V;
}

struct TEndCase {
    const char* Name;
    std::vector<TEndSource> Titles;
};

void PrintTo(const TEndCase& C, std::ostream* Os) { *Os << C.Name; }

class TitleEnd : public testing::TestWithParam<TEndCase> {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
        if (!test::ProgramOnPath("ffmpeg"))
            ORV_MISSING((::testing::Message() << "ffmpeg is not installed").GetString());
    }
    std::string Root() const { return Dir.path().string() + "/disc"; }
    test::TempDir Dir;
};

// Converted by dvdconvert as a user would, one title per source.
TEST_P(TitleEnd, EveryVobuWithinASecondAndEveryTitleSetMapped) {
    const TEndCase& Case = GetParam();
    std::vector<std::string> Args = {"--no-menu", "-o", Root()};
    for (const TEndSource& S : Case.Titles) {
        Args.push_back(EndClip(S));
        if (S.Subtitle.empty()) continue;
        const std::string Srt = Dir.file(S.Name + ".srt");
        test::WriteFile(Srt, S.Subtitle);
        Args.insert(Args.end(), {"--sub", Srt});
    }
    const test::TToolResult R = RunDvdconvert(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    const int Sets = static_cast<int>(Case.Titles.size());
    EXPECT_EQ(DvdreadComplaints(Root(), Sets), "");

    for (int t = 1; t <= Sets; ++t) {
        const TEndSource& S = Case.Titles[static_cast<std::size_t>(t - 1)];
        SCOPED_TRACE(S.Name);
        const TEndTitleSet V = ReadEndTitleSet(Root(), t);
        ASSERT_TRUE(V.Opened);
        EXPECT_EQ(V.Subpictures > 0, !S.Subtitle.empty()) << V.Subpictures;
        // One time map per program chain, in 4-second units: a title shorter than two
        // seconds has a map with no entries. The title's times start a picture late.
        ASSERT_TRUE(V.TimeMap);
        EXPECT_EQ(V.Maps, V.Pgcs);
        EXPECT_EQ(V.TimeUnit, 4);
        EXPECT_EQ(V.Entries, static_cast<int>(std::lround((S.Video + 0.04) / 4)));

        ASSERT_FALSE(V.Vobus.empty());
        std::uint32_t Longest = 0;
        for (const TNavVobuTimes& T : V.Vobus) Longest = std::max(Longest, T.End - T.Start);
        EXPECT_LE(Longest, 90000u) << "longest VOBU " << Longest / 90000.0 << " s";
        // The title lasts as long as its pictures.
        const double Length = (V.Vobus.back().End - V.Vobus.front().Start) / 90000.0;
        EXPECT_NEAR(Length, S.Video, 0.041);
    }

    // libdvdnav plays every title to its end.
    const TNavPlay Play = PlayFromFirstPlay(Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    const std::vector<std::string> Expected = ExpectedCells(Root(), Sets);
    for (const std::string& Cell : Expected)
        EXPECT_NE(std::find(Play.Cells.begin(), Play.Cells.end(), Cell), Play.Cells.end()) << Cell;
}

// Shown from half-way through the pictures to 3 s after them; then one after them.
const std::string kOutlastingSubtitle =
    "1\n00:00:00,500 --> 00:00:04,000\nStill here\n\n2\n00:00:01,500 --> 00:00:02,500\nToo late\n";

INSTANTIATE_TEST_SUITE_P(
    Clips, TitleEnd,
    testing::Values(TEndCase{"HalfSecondClip", {{"half-second", 0.5, 0.5, 1, ""}}},
                    TEndCase{"SeveralTitlesOneVeryShort", {{"three-seconds", 3, 3, 1, ""}, {"tenth", 0.12, 0.12, 1, ""}}},
                    TEndCase{"SoundOutlasts0.3s", {{"sound-0.3", 1, 1.3, 1, ""}}},
                    TEndCase{"SoundOutlasts1.5s", {{"sound-1.5", 1, 2.5, 1, ""}}},
                    TEndCase{"SoundOutlasts5s", {{"sound-5", 1, 6, 1, ""}}},
                    TEndCase{"TwoSoundStreamsOutlast", {{"two-sounds-1.5", 1, 2.5, 2, ""}}},
                    TEndCase{"SubtitleOutlasts", {{"subtitle-3", 1, 1, 1, kOutlastingSubtitle}}}),
    [](const testing::TestParamInfo<TEndCase>& I) {
        std::string N = I.param.Name;
        std::replace(N.begin(), N.end(), '.', '_');
        return N;
    });

}  // namespace
