// External subtitle files (SRT, SSA in UTF-8 with a byte-order mark, SSA in code page
// 1251, VobSub) converted with a PAL title: one sub-picture stream per file, numbered
// from 0x20, as ffprobe and libdvdread see it, each shown by ffmpeg over the video
// exactly within its subtitles' spans.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/dvd/SubtitleDvd_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

using namespace orv;
using namespace orv::subdvd;

namespace {


const std::string SsaHead =
    "[Script Info]\r\nScriptType: v4.00\r\nPlayResX: 384\r\nPlayResY: 288\r\nWrapStyle: 0\r\n\r\n"
    "[V4 Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding\r\n";
const std::string SsaEvents =
    "\r\n[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

std::string SsaStyle(const std::string& Name, int Encoding) {
    return "Style: " + Name + ",DejaVu Sans,22,16777215,65535,0,0,0,0,1,2,0,2,10,10,10,0," +
           std::to_string(Encoding) + "\r\n";
}

std::string Dialogue(const std::string& Start, const std::string& End, const std::string& Style,
                     const std::string& Text) {
    return "Dialogue: Marked=0," + Start + "," + End + "," + Style + ",,0000,0000,0000,," + Text + "\r\n";
}

// "Привет, мир" and "До свидания" in code page 1251.
const std::string HelloCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const std::string ByeCp1251 = "\xC4\xEE \xF1\xE2\xE8\xE4\xE0\xED\xE8\xFF";

struct TFiles {
    std::string Srt, SsaUtf8, SsaCp1251, SsaAnsi, Idx;
    std::vector<TSpan> SrtSpans, SsaSpans, IdxSpans;
};

const TFiles& Files() {
    static const TFiles F = [] {
        TFiles f;
        f.Srt = WriteFixture("titles.srt",
                             "1\r\n00:00:00,420 --> 00:00:01,180\r\nFirst line\r\n\r\n"
                             "2\r\n00:00:01,820 --> 00:00:02,660\r\nSecond line\r\nand more\r\n\r\n");
        f.SrtSpans = {{420, 1180}, {1820, 2660}};
        // The same Cyrillic line in both SSA files; the UTF-8 one goes on in Greek.
        f.SsaUtf8 = WriteFixture("utf8.ssa", "\xEF\xBB\xBF" + SsaHead + SsaStyle("Utf", 204) + SsaEvents +
                                                 Dialogue("0:00:00.62", "0:00:01.46", "Utf", "Привет, мир") +
                                                 Dialogue("0:00:02.02", "0:00:02.86", "Utf", "Καλημέρα κόσμε"));
        f.SsaCp1251 = WriteFixture("cp1251.ssa", SsaHead + SsaStyle("Cyr", 204) + SsaEvents +
                                                     Dialogue("0:00:00.62", "0:00:01.46", "Cyr", HelloCp1251) +
                                                     Dialogue("0:00:02.02", "0:00:02.86", "Cyr", ByeCp1251));
        // The same bytes declared as the ANSI character set: read as code page 1252.
        f.SsaAnsi = WriteFixture("ansi.ssa", SsaHead + SsaStyle("Ansi", 0) + SsaEvents +
                                                 Dialogue("0:00:00.62", "0:00:01.46", "Ansi", HelloCp1251) +
                                                 Dialogue("0:00:02.02", "0:00:02.86", "Ansi", ByeCp1251));
        f.SsaSpans = {{620, 1460}, {2020, 2860}};
        f.Idx = Fixture("box.idx");
        f.IdxSpans = ProbedSpans(f.Idx);
        return f;
    }();
    return F;
}

// One conversion of the PAL clip with all five files, shared by the tests below.
class SubtitleFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Run_ = RunShared([](TSubConversion& V) {
            V.AddTitle(Fixture("pal.mkv"));
            const TFiles& F = Files();
            return V.AddSubtitle(SFF_SRT, F.Srt, "en") && V.AddSubtitle(SFF_SSA, F.SsaUtf8, "ru") &&
                   V.AddSubtitle(SFF_SSA, F.SsaCp1251, "ru") && V.AddSubtitle(SFF_SSA, F.SsaAnsi, "fr") &&
                   V.AddSubtitle(SFF_SUBIDX, F.Idx, "de");
        });
    }
    static void TearDownTestSuite() { Run_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(Run_->Ok) << Run_->Why();
        ASSERT_EQ(Files().IdxSpans.size(), 2u) << "ffprobe reads no VobSub units";
    }
    TSubConversion& Conv() { return *Run_->Conv; }
    static std::unique_ptr<TSharedRun> Run_;
};
std::unique_ptr<TSharedRun> SubtitleFiles::Run_;

TEST_F(SubtitleFiles, EveryFileBecomesOneSubpictureStreamNumberedFrom0x20) {
    EXPECT_NE(Conv().Log().find("External Subtitles: Total 10 entries built"), std::string::npos) << Conv().Log();
    auto S = SubpictureStreams(Conv().Vob());
    std::sort(S.begin(), S.end(), [](const TProbedStream& A, const TProbedStream& B) { return A.Id < B.Id; });
    ASSERT_EQ(S.size(), 5u);
    const char* Ids[] = {"0x20", "0x21", "0x22", "0x23", "0x24"};
    for (std::size_t i = 0; i < S.size(); ++i) {
        EXPECT_EQ(S[i].Id, Ids[i]);
        EXPECT_EQ(S[i].Codec, "dvd_subtitle") << S[i].Id;
    }
}

#ifdef ORV_HAVE_DVDREAD
TEST_F(SubtitleFiles, TheTitleSetDeclaresTheStreamsWithTheirLanguages) {
    structtest::TDvdreadView R(Conv().Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    const vtsi_mat_t* M = R.Vts(1)->vtsi_mat;
    ASSERT_EQ(M->nr_of_vts_subp_streams, 5);
    const char* Languages[] = {"en", "ru", "ru", "fr", "de"};
    for (int i = 0; i < 5; ++i) {
        const subp_attr_t& A = M->vts_subp_attr[i];
        EXPECT_EQ(A.type, 1) << i;  // a language is given
        EXPECT_EQ(std::string({char(A.lang_code >> 8), char(A.lang_code & 0xFF)}), Languages[i]) << i;
    }
    const pgc_t* Pgc = R.Vts(1)->vts_pgcit->pgci_srp[0].pgc;
    for (int i = 0; i < 5; ++i) EXPECT_NE(Pgc->subp_control[i] & 0x80000000u, 0u) << "stream " << i << " not available";
    EXPECT_EQ(Pgc->subp_control[5] & 0x80000000u, 0u);
}
#endif

struct TShownCase {
    const char* Name;
    int Stream;
    std::vector<TSpan> TFiles::*Spans;
};

TEST_F(SubtitleFiles, EachStreamIsShownExactlyWithinItsSpans) {
    const TShownCase Cases[] = {{"SRT", 0, &TFiles::SrtSpans},
                                {"SSA UTF-8", 1, &TFiles::SsaSpans},
                                {"SSA 1251", 2, &TFiles::SsaSpans},
                                {"SSA ANSI", 3, &TFiles::SsaSpans},
                                {"VobSub", 4, &TFiles::IdxSpans}};
    for (const auto& C : Cases) {
        const TOverlay O = Overlay(Conv().Vob(), C.Stream);
        EXPECT_EQ(O.Plain.size(), 80u) << C.Name;
        EXPECT_EQ(SpanMismatches(O, PalFrameMs, Files().*C.Spans), "") << C.Name;
    }
}

TEST_F(SubtitleFiles, CodePageTextIsDrawnAsTheSameTextInUnicode) {
    // At 1 s the three SSA streams show "Привет, мир": from UTF-8 and from code page 1251
    // the very same picture, from the bytes read as code page 1252 another one.
    const std::size_t At = 25;
    const TOverlay Utf8 = Overlay(Conv().Vob(), 1), Cp1251 = Overlay(Conv().Vob(), 2), Ansi = Overlay(Conv().Vob(), 3);
    ASSERT_GT(Utf8.Over.size(), At);
    ASSERT_GT(Utf8.Changed(At), 100);
    EXPECT_TRUE(Utf8.Over[At] == Cp1251.Over[At]);
    EXPECT_FALSE(Utf8.Over[At] == Ansi.Over[At]);
}

TEST_F(SubtitleFiles, TheVobSubBoxKeepsItsPlace) {
    // The boxes are 240 x 40 at rows 400 and 360 of the 576-line picture (half size here).
    const TOverlay O = Overlay(Conv().Vob(), 4);
    const auto First = O.ChangedRows(30), Second = O.ChangedRows(57);
    EXPECT_NEAR(First.first, 200, 1);
    EXPECT_NEAR(First.second, 219, 1);
    EXPECT_NEAR(Second.first, 180, 1);
    EXPECT_NEAR(Second.second, 199, 1);
    EXPECT_NEAR(O.Changed(30), 120 * 20, 120);
}

}  // namespace
