// Encoding beside the decoding (a converting and an encoding thread) writes the same
// folder, byte for byte, as the conversion thread alone: every kind of packet reaches
// the multiplexer in the same order, also across the parts of a title, chapters,
// external and carried sub-pictures, pulldown and reordered source pictures. It aborts
// as the conversion thread alone does (pausing and a full disk are tested with the
// other pause and full-disk tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/SubtitleDvd_Support.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

struct TSeparateCase {
    const char* Name;
    std::function<void(TConversion&)> Setup;
};

void PrintTo(const TSeparateCase& C, std::ostream* Os) { *Os << C.Name; }

class SeparateEncoding : public testing::TestWithParam<TSeparateCase> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

TEST_P(SeparateEncoding, WritesTheSameBytesAsTheConversionThreadAlone) {
    TConversion Alone, Beside;
    Beside.Driver().SetSeparateEncoding(true);
    for (TConversion* C : {&Alone, &Beside}) {
        GetParam().Setup(*C);
        ASSERT_TRUE(C->Run()) << C->Log();
    }
    EXPECT_FALSE(Alone.Driver().Options().SeparateEncoding);
    EXPECT_TRUE(Beside.Driver().Options().SeparateEncoding);
    const std::vector<std::string> Names = FolderEntries(Alone.VideoTs());
    ASSERT_EQ(FolderEntries(Beside.VideoTs()), Names);
    for (const std::string& Name : Names) {
        const std::string A = test::ReadFile(Alone.VideoTs() + Name), B = test::ReadFile(Beside.VideoTs() + Name);
        EXPECT_FALSE(A.empty()) << Name;
        EXPECT_TRUE(A == B) << Name << " differs (" << A.size() << " and " << B.size() << " bytes)";
    }
    EXPECT_EQ(Beside.Frames(), Alone.Frames());
    EXPECT_EQ(DvdreadComplaints(Beside.Root(), 1), "");
}

const TSeparateCase Cases[] = {
    {"PartsChaptersAndSubtitleFile",
     [](TConversion& C) {
         Tav_titleset* Ts = C.AddTitle("parts");
         TAv_input_file* First = C.AddInput(*Ts, Clip("pal.mkv"));
         First->Chapters.Add(90000);
         C.AddInput(*Ts, Clip("part2.mkv"), First);
         const std::string Srt = subdvd::WriteFixture(
             "separate.srt", "1\r\n00:00:00,500 --> 00:00:01,500\r\nOne\r\n\r\n2\r\n00:00:03,200 --> 00:00:04,000\r\nTwo\r\n");
         Ts->AddSubtitleFile(SFF_SRT, [&](TAbstractSubtitleFile& R) {
             R.SetFiles(Srt);
             R.SetLanguage(0, "en");
         });
     }},
    {"FilmWithPulldown", [](TConversion& C) { C.AddInput(*C.AddTitle("film"), Clip("film.mkv")); }},
    {"ReorderedSourcePictures", [](TConversion& C) { C.AddInput(*C.AddTitle("bframes"), Clip("bframes.mkv")); }},
    {"CarriedSubpicturesAndTwoAudioStreams",
     [](TConversion& C) {
         C.AddInput(*C.AddTitle("dvdsub"), subdvd::Fixture("dvdsub.mkv"));
         C.AddInput(*C.AddTitle("twoaudio"), Clip("twoaudio.mkv"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Inputs, SeparateEncoding, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TSeparateCase>& I) { return std::string(I.param.Name); });

// With slice threads, separate encoding runs the encoder's slices on threads of its own:
// every slice is coded as on the library's threads, so the bytes are the same.
TEST(SeparateEncodingSlices, OwnSliceThreadsCodeTheLibrarysBytes) {
    std::string Msg;
    ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    TConversion Library, Own;
    Library.Driver().SetEncoderThreads(4);
    Own.Driver().SetEncoderThreads(4);
    Own.Driver().SetSeparateEncoding(true);
    for (TConversion* C : {&Library, &Own}) {
        Tav_titleset* Ts = C->AddTitle("parts");
        C->AddInput(*Ts, Clip("part2.mkv"), C->AddInput(*Ts, Clip("pal.mkv")));
        C->AddInput(*C->AddTitle("film"), Clip("film.mkv"));
        ASSERT_TRUE(C->Run()) << C->Log();
    }
    const std::vector<std::string> Names = FolderEntries(Library.VideoTs());
    ASSERT_EQ(FolderEntries(Own.VideoTs()), Names);
    for (const std::string& Name : Names)
        EXPECT_TRUE(test::ReadFile(Library.VideoTs() + Name) == test::ReadFile(Own.VideoTs() + Name)) << Name;
}

// An abort while both threads hold pictures ends the run once, leaving no files.
TEST(SeparateEncodingControl, AbortEndsTheRunAndLeavesNoFiles) {
    std::string Msg;
    ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    TConversion C;
    C.Driver().SetSeparateEncoding(true);
    C.AddInput(*C.AddTitle("long"), Clip("long.mkv"));
    C.Start(30);
    C.WaitHeld();
    C.Driver().Abort();
    C.Release();
    C.WaitFinished();
    EXPECT_FALSE(C.Driver().Succeeded.load());
    EXPECT_EQ(C.Finishes(), 1);
    if (fs::exists(C.VideoTs())) {
        EXPECT_EQ(C.FilesIn(".VOB"), std::vector<std::string>{}) << C.Log();
        EXPECT_EQ(C.FilesIn(".IFO"), std::vector<std::string>{}) << C.Log();
    }
}

}  // namespace
