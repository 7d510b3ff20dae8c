// The MPEG-2 encoder on several slice threads: the disc stays what one thread makes of
// it in every respect a player or an authoring tool looks at. The GOPs (picture types,
// closed and broken-link flags), the sequence header (size, rate, buffer), the number
// of pictures and about the size are those of one thread; libdvdread, libdvdnav,
// dvdauthor and ffmpeg find nothing to complain about, and neither the encoder's rate
// control nor the multiplexer's buffer model reports an underflow or overflow.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

struct TThreadCase {
    const char* Name;
    const char* Clip;
    bool Pal;
};

void PrintTo(const TThreadCase& C, std::ostream* Os) { *Os << C.Name; }

// What the video elementary stream says of its structure: the sequence header's
// fields, each GOP header's closed and broken-link flags, the picture types (I P B).
struct TStructure {
    std::vector<std::string> SequenceHeaders;
    std::string GopFlags;
    std::string PictureTypes;
};

TStructure StructureOf(const muxtest::TBytes& Es) {
    TStructure S;
    for (std::size_t i = 0; i + 8 < Es.size(); ++i) {
        if (Es[i] != 0 || Es[i + 1] != 0 || Es[i + 2] != 1) continue;
        const std::uint8_t* P = Es.data() + i + 4;
        switch (Es[i + 3]) {
            case 0xB3: {  // size, aspect and rate, bit rate, VBV buffer size
                std::ostringstream T;
                for (int k = 0; k < 8; ++k) T << std::hex << int{P[k]} << ' ';
                S.SequenceHeaders.push_back(T.str());
                break;
            }
            case 0xB8:  // closed_gop and broken_link follow the 25-bit time code
                S.GopFlags += (P[3] & 0x40) ? 'C' : 'o';
                S.GopFlags += (P[3] & 0x20) ? 'B' : '-';
                break;
            case 0x00:
                S.PictureTypes += " IPB"[(P[1] >> 3) & 7];
                break;
            default:
                break;
        }
    }
    return S;
}

std::string Complaints(const std::string& Log) {
    static const char* const Bad[] = {"underflow", "Underflow", "overflow", "too many bits", "vbv", "VBV"};
    std::string Out;
    std::istringstream S(Log);
    std::string Line;
    while (std::getline(S, Line))
        for (const char* B : Bad)
            if (Line.find(B) != std::string::npos) {
                Out += Line + "\n";
                break;
            }
    return Out;
}

class EncoderThreads : public testing::TestWithParam<TThreadCase> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
        for (const char* Tool : {"ffmpeg", "dvdauthor"})
            if (!test::ProgramOnPath(Tool)) ORV_MISSING((::testing::Message() << Tool << " is missing").GetString());
    }
};

TEST_P(EncoderThreads, DiscKeepsTheStructureOfOneThread) {
    const TThreadCase& Case = GetParam();
    TConversion One, Four;
    One.Driver().SetEncoderThreads(1);
    Four.Driver().SetEncoderThreads(4);
    Four.Driver().SetEngineLogging(true);
    for (TConversion* C : {&One, &Four}) {
        C->AddInput(*C->AddTitle("clip"), Clip(Case.Clip));
        ASSERT_TRUE(C->Run()) << C->Log();
    }
    Four.Driver().SetEngineLogging(false);
    EXPECT_EQ(Four.Driver().Options().Threads, 4);

    const TStructure A = StructureOf(muxtest::FfmpegExtract(One.Vob(1), "0:v", "mpeg2video"));
    const TStructure B = StructureOf(muxtest::FfmpegExtract(Four.Vob(1), "0:v", "mpeg2video"));
    ASSERT_FALSE(A.PictureTypes.empty());
    EXPECT_EQ(B.SequenceHeaders, A.SequenceHeaders);
    EXPECT_EQ(B.GopFlags, A.GopFlags);
    EXPECT_EQ(B.PictureTypes, A.PictureTypes);
    EXPECT_EQ(DecodedFrames(Four.Vob(1)), DecodedFrames(One.Vob(1)));
    const double SizeOne = static_cast<double>(VobSectors(One.VideoTs(), 1));
    const double SizeFour = static_cast<double>(VobSectors(Four.VideoTs(), 1));
    EXPECT_NEAR(SizeFour / SizeOne, 1.0, 0.1);

    EXPECT_EQ(Complaints(Four.Log()), "");
    EXPECT_EQ(DvdreadComplaints(Four.Root(), 1), "");
    const TNavPlay Play = PlayFromFirstPlay(Four.Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    EXPECT_EQ(Play.Cells, ExpectedCells(Four.Root(), 1));
    EXPECT_EQ(DecodeErrors(Four.Vob(1)), "");
    const std::string Report = muxtest::DvdauthorReport(Four.Vob(1), Four.Root() + "/", Case.Pal);
    std::string Bad;
    for (const std::string& L : muxtest::DvdauthorComplaints(Report)) Bad += L + "\n";
    EXPECT_EQ(Bad, "") << Report;
}

// One thread unless a caller asks for more; Reset returns to one.
TEST(EncoderThreadsOption, DefaultsToOneAndIsClamped) {
    AvConverter C;
    EXPECT_EQ(C.Options().Threads, 1);
    C.SetEncoderThreads(8);
    EXPECT_EQ(C.Options().Threads, 8);
    C.Reset();
    EXPECT_EQ(C.Options().Threads, 1);
    C.SetEncoderThreads(0);
    EXPECT_EQ(C.Options().Threads, 1);
    C.SetEncoderThreads(500);
    EXPECT_EQ(C.Options().Threads, 64);
}

INSTANTIATE_TEST_SUITE_P(Clips, EncoderThreads,
                         testing::Values(TThreadCase{"Pal25", "pal.mkv", true},
                                         TThreadCase{"Film23976WithPulldown", "film.mkv", false}),
                         [](const testing::TestParamInfo<TThreadCase>& I) { return std::string(I.param.Name); });

}  // namespace
