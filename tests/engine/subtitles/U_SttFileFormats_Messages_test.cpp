// What the subtitle readers report when a file cannot be used: the file by name and the
// reason, with text quoted from the file cut short.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttFileFormats.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;

const std::string SsaHead =
    "[Script Info]\nTitle: x\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n"
    "Style: Default,Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n";

struct TFileCase {
    const char* Name;       // the file given to the reader
    std::vector<std::pair<const char*, std::string>> Files;  // files written first
    std::string Expected;   // in an error or warning, after the folder is put for "@"
};

// Lets GoogleTest print a case by its file name instead of its raw bytes.
void PrintTo(const TFileCase& C, std::ostream* Os) { *Os << C.Name; }

// The reader by the extension alone (the file may be missing).
E_SubtitleFileFormat FormatOfName(const std::string& Name) {
    // Any extension other than .srt or .ssa falls to the VobSub reader, so both the .idx and the
    // .sub cases use it.
    const std::string Ext = Name.substr(Name.rfind('.'));
    if (Ext == ".srt") return SFF_SRT;
    if (Ext == ".ssa") return SFF_SSA;
    return SFF_SUBIDX;
}

class FailingSubtitleFile : public testing::TestWithParam<TFileCase> {};

TEST_P(FailingSubtitleFile, IsNamedWithTheReason) {
    const TFileCase& C = GetParam();
    TempDir D;
    for (const auto& [Name, Bytes] : C.Files) WriteFile(D.file(Name), Bytes);
    std::string Expected = C.Expected;
    // Puts the temporary folder in place of every "@", joined directly to the file name, as in
    // "@missing.srt".
    for (std::size_t At; (At = Expected.find('@')) != std::string::npos;) Expected.replace(At, 1, D.str());

    auto Reader = CreateSubtitleFileReader(FormatOfName(C.Name));
    ASSERT_TRUE(Reader);
    // The collector is attached before loading, so it catches every message the load logs.
    test::TLogCollector Log(*Reader);
    TSubtitleFrameList Frames;
    Reader->SetFiles(D.file(C.Name));
    // Every case must fail to load and leave the frame list empty, even where part of the file was
    // read.
    EXPECT_FALSE(Reader->SetFrameListAndLoad(&Frames));
    EXPECT_EQ(Frames.Count(), 0);
    bool Found = false;
    for (const auto& L : Log.Lines)
        if ((L.Severity == EVT_ERROR || L.Severity == EVT_WARNING) && L.Text.find(Expected) != std::string::npos)
            Found = true;
    EXPECT_TRUE(Found) << "expected: " << Expected << "\nlogged:\n" << Log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Readers, FailingSubtitleFile,
    testing::Values(
        TFileCase{"missing.srt", {}, "subtitle file \"@missing.srt\" is missing"},
        TFileCase{"empty.srt", {{"empty.srt", ""}}, "subtitle file \"@empty.srt\" is empty."},
        TFileCase{"prose.srt", {{"prose.srt", "Just some text.\nNo numbered blocks here.\n"}},
                  "Srt file \"@prose.srt\": no subtitle could be read"},
        TFileCase{"badtime.srt", {{"badtime.srt", "1\n00:00:01,000 --> 00:00:0x,000\nText\n"}},
                  "Srt file \"@badtime.srt\": no subtitle could be read (bad time at line 2: "
                  "\"00:00:01,000 --> 00:00:0x,000\"; subtitle 1 is skipped)"},
        TFileCase{"binary.srt", {{"binary.srt", std::string("\x00\x01\xFF\xFE\x80garbage\r\n\x1A", 15)}},
                  "Srt file \"@binary.srt\": no subtitle could be read"},
        TFileCase{"missing.ssa", {}, "subtitle file \"@missing.ssa\" is missing"},
        TFileCase{"noevents.ssa", {{"noevents.ssa", SsaHead + "\n\n\n"}},
                  "SSA file \"@noevents.ssa\": no [Events] section with a \"Format:\" line"},
        TFileCase{"nostyles.ssa",
                  {{"nostyles.ssa", "[Script Info]\nTitle: x\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Hello\n"}},
                  "SSA file \"@nostyles.ssa\": no styles section with a \"Format:\" line"},
        TFileCase{"badtime.ssa",
                  {{"badtime.ssa", SsaHead + "\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                             "Dialogue: 0,0:00:01.00,0:0x:02.00,Default,Hello\n"}},
                  "SSA file \"@badtime.ssa\": no subtitle could be read (bad time at line 11: \"0:0x:02.00\"; the "
                  "event is left out)"},
        TFileCase{"comments.ssa",
                  {{"comments.ssa", SsaHead + "\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                              "Comment: 0,0:00:01.00,0:00:02.00,Default,Hello\n"}},
                  "SSA file \"@comments.ssa\": no subtitle could be read (no \"Dialogue:\" event)"},
        TFileCase{"alone.idx", {{"alone.idx", "size: 720x576\ntimestamp: 00:00:01:000, filepos: 000000000\n"}},
                  "subtitle file \"@alone.sub\" is missing: the IDX file \"@alone.idx\" needs its SUB file beside it"},
        TFileCase{"lost.sub", {{"lost.sub", std::string(2048, '\0')}}, "subtitle file \"@lost.idx\" is missing"},
        TFileCase{"notimes.idx", {{"notimes.idx", "size: 720x576\nid: en, index: 0\n"}, {"notimes.sub", "x"}},
                  "VobSub file \"@notimes.idx\": no subtitle could be read (no \"timestamp:\" line)"},
        TFileCase{"badstamp.idx",
                  {{"badstamp.idx", "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: zz\n"}, {"badstamp.sub", "x"}},
                  "VobSub file \"@badstamp.idx\": no subtitle could be read (bad timestamp at line 2: "
                  "\"00:00:01:000, filepos: zz\")"}),
    [](const testing::TestParamInfo<TFileCase>& I) {
        // GoogleTest takes only letters, digits and underscores in test names, so "missing.srt"
        // becomes "missing_srt".
        std::string N = I.param.Name;
        for (char& Ch : N)
            if (!std::isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
        return N;
    });

TEST(SubtitleFileMessages, QuoteLongLinesOnlyInPart) {
    // A file made of one huge number line, one huge time line and many bad blocks.
    const std::string Huge(100 * 1024, '7');
    // A 100 KiB number line and a 100 KiB time line with a bad end time, then 50 numbered blocks
    // without a time line.
    std::string Text = Huge + "\n" + Huge + " --> x\n\n";
    for (int i = 0; i < 50; ++i) Text += std::to_string(i + 1) + "\nno time\n\n";
    TempDir D;
    WriteFile(D.file("long.srt"), Text);
    TSrtSubtitleFile R;
    test::TLogCollector Log(R);
    TSubtitleFrameList Frames;
    R.SetFiles(D.file("long.srt"));
    EXPECT_FALSE(R.SetFrameListAndLoad(&Frames));
    ASSERT_FALSE(Log.Lines.empty());
    // Each message holds at most a line's beginning, and a run of bad blocks is summed up.
    for (const auto& L : Log.Lines) EXPECT_LT(L.Text.size(), 400u) << L.Text.substr(0, 400);
    // The quoted line is cut to its first 80 characters and ends with "...".
    EXPECT_TRUE(Log.Contains(EVT_WARNING, "\"" + std::string(80, '7') + "...\"")) << Log.All().substr(0, 2000);
    // With 50 bad blocks, at most 13 messages are logged, so the rest must be summed up by the
    // message below.
    EXPECT_LE(Log.Lines.size(), 13u) << Log.All().substr(0, 4000);
    EXPECT_TRUE(Log.Contains(EVT_WARNING, "more parts of the file are left out")) << Log.All().substr(0, 4000);
}

TEST(SubtitleFileMessages, UsableFilesReportTheBlocksTheyLeaveOut) {
    TempDir D;
    // The second block's arrow is "->", so its time line is not recognised. The load still
    // succeeds with the first and third blocks.
    WriteFile(D.file("some.srt"), "1\n00:00:01,000 --> 00:00:02,000\nGood\n\n"
                                  "2\n00:00:03,000 -> 00:00:04,000\nArrow too short\n\n"
                                  "3\n00:00:05,000 --> 00:00:06,000\nGood too\n");
    TSrtSubtitleFile R;
    test::TLogCollector Log(R);
    TSubtitleFrameList Frames;
    R.SetFiles(D.file("some.srt"));
    EXPECT_TRUE(R.SetFrameListAndLoad(&Frames));
    EXPECT_EQ(Frames.Count(), 2);
    EXPECT_TRUE(Log.Contains(EVT_WARNING, "Srt file \"" + D.file("some.srt") + "\": subtitle 2 has no time line"))
        << Log.All();
    // A block left out of a usable file is only a warning, so no error may be logged.
    EXPECT_FALSE(Log.Contains(EVT_ERROR, "")) << Log.All();
}

}  // namespace
}  // namespace orv
