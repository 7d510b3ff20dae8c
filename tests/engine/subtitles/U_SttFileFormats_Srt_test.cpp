/*
 * Checks the SRT reader and the base subtitle-file behaviour the readers share. Each test writes a
 * file into a temporary folder and loads it through SetFiles and SetFrameListAndLoad, or through
 * Load or OpenSubtitleFile. It then checks the frames, counts and log messages. Text read without
 * a byte order mark keeps its raw bytes until DecodeLines is given a style with a code page. Text
 * read with one is decoded at load and marked as such.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/base/U_CodePageText.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;

// UTF-16 bytes of a UTF-8 text (characters of the basic plane only).
std::string Utf16(const std::string& Utf8, bool BigEndian) {
    std::string R;
    // Each code point is split into a high and a low byte, so a code point above 0xFFFF would lose
    // its upper bits. That is why only basic-plane text is used.
    for (char32_t C : Utf8ToUtf32(Utf8)) {
        const char Hi = static_cast<char>(C >> 8), Lo = static_cast<char>(C & 255);
        R += BigEndian ? std::string{Hi, Lo} : std::string{Lo, Hi};
    }
    return R;
}

TTextSubtitleFrame* TextFrame(const TSubtitleFrameList& L, int I) {
    // The cast gives null when the index is out of range or the frame is not a text frame.
    return dynamic_cast<TTextSubtitleFrame*>(L.GetItem(I));
}

// Loads an SRT text into a frame list.
struct TLoadedSrt {
    TempDir Dir;
    TSrtSubtitleFile Reader;
    // Members are built in the order they are declared, so Reader must come before Log, which
    // attaches to it. Dir must come first so the folder exists when the constructor writes the
    // file.
    test::TLogCollector Log{Reader};
    TSubtitleFrameList Frames;
    bool Ok = false;
    explicit TLoadedSrt(const std::string& Text, const char* Name = "a.srt") {
        WriteFile(Dir.file(Name), Text);
        Reader.SetFiles(Dir.file(Name));
        // Ok holds the load result, so tests can check failing texts without asserting inside the
        // constructor.
        Ok = Reader.SetFrameListAndLoad(&Frames);
    }
};

TEST(SubtitleFormatOfFile, GoesByTheExtensionOfAnExistingFile) {
    TempDir D;
    for (const char* N : {"a.ass", "b.SRT", "c.ssa", "d.idx", "e.Sub", "f.txt"}) WriteFile(D.file(N), "x");
    struct {
        const char* Name;
        E_SubtitleFileFormat Format;
    } Cases[] = {{"a.ass", SFF_SSA}, {"b.SRT", SFF_SRT},   {"c.ssa", SFF_SSA},       {"d.idx", SFF_SUBIDX},
                 {"e.Sub", SFF_SUBIDX},  {"f.txt", SFF_UNKNOWN}, {"missing.srt", SFF_UNKNOWN}};
    for (const auto& C : Cases) EXPECT_EQ(SubtitleFormatOfFile(D.file(C.Name)), C.Format) << C.Name;
}

TEST(TSrtSubtitleFile, ReadsBlocksTimesAndLines) {
    TLoadedSrt S(
        "ignored before the first block\r\n"
        "1\r\n00:00:01.500 --> 00:00:03,000\r\nFirst line\r\nSecond line\r\n\r\n"
        "2\r\n01:02:03,004 --> 01:02:04,5 X1:10 X2:20\r\nThird\r\n");
    ASSERT_TRUE(S.Ok);
    EXPECT_EQ(S.Reader.GetFrameCount(0), 2);
    ASSERT_EQ(S.Frames.Count(), 2);
    const auto* A = TextFrame(S.Frames, 0);
    EXPECT_EQ(A->Start, 1500);
    EXPECT_EQ(A->Duration, 1500);
    EXPECT_EQ(A->Lines, (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_EQ(A->Stream, 0);
    // Without a byte order mark, the lines keep their file bytes until a style decodes them.
    EXPECT_FALSE(A->Decoded);
    const auto* B = TextFrame(S.Frames, 1);
    EXPECT_EQ(B->Start, 3723004);
    EXPECT_EQ(B->Duration, 1496);
    EXPECT_EQ(B->Lines, (std::vector<std::string>{"Third"}));
}

TEST(TSrtSubtitleFile, NumbersAloneOnLinesDoNotBreakTheFile) {
    TLoadedSrt S(
        "1\n00:00:01,000 --> 00:00:02,000\nThe year\n2009\nwas good\n\n"
        "2\n00:00:03,000 --> 00:00:04,000\n42\n\n"
        "3\nno time here\nlost text\n\n"
        "4\n00:00:05,000 --> 00:00:06,000\nLast\n\n"
        "5\n");
    ASSERT_TRUE(S.Ok);
    ASSERT_EQ(S.Frames.Count(), 3);
    EXPECT_EQ(TextFrame(S.Frames, 0)->Lines, (std::vector<std::string>{"The year", "2009", "was good"}));
    EXPECT_EQ(TextFrame(S.Frames, 1)->Lines, (std::vector<std::string>{"42"}));
    EXPECT_EQ(TextFrame(S.Frames, 2)->Lines, (std::vector<std::string>{"Last"}));
    EXPECT_EQ(S.Reader.GetFrameCount(0), 3);
    EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "subtitle 3 has no time line"));
}

TEST(TSrtSubtitleFile, MalformedFilesNeverFail) {
    const char* Texts[] = {
        "1\n",
        "1\n00:00:01,000 -->\n",
        "1\n00:00:01,000 --> 00:00:0x,000\ntext\n",
        "\n\n\n",
        "-->\n-->\n1\n2\n3\n",
        "1\n00:00:01,000 --> 00:00:02,000",
        "1\n99:99:99,999 --> 00:00:02,000\ntext",
        "00:00:01,000 --> 00:00:02,000\nno number\n",
        "\xEF\xBB\xBF",
        "1\n00:00:01,000 --> 00:00:02,000\n\n\n\n",
    };
    // Only the block without a number line, at index 7, gives a frame. A time line with no text,
    // an end before the start, or a bad time gives none.
    int Frames[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    for (std::size_t i = 0; i < std::size(Texts); ++i) {
        TLoadedSrt S(Texts[i]);
        EXPECT_EQ(S.Frames.Count(), Frames[i]) << i;
        // A load succeeds exactly when it produces at least one frame.
        EXPECT_EQ(S.Ok, Frames[i] > 0) << i;
    }
}

TEST(TSrtSubtitleFile, CountsWithoutAFrameListOrForADiscardedStream) {
    const std::string Text = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n";
    TempDir D;
    WriteFile(D.file("c.srt"), Text);
    TSrtSubtitleFile R;
    R.SetFiles(D.file("c.srt"));
    // Load without a frame list still counts the frames of each stream. StreamOfIndex gives -1
    // past the one used stream.
    EXPECT_TRUE(R.Load());
    EXPECT_EQ(R.GetFrameCount(0), 2);
    EXPECT_EQ(R.UsedStreamCount(), 1);
    EXPECT_EQ(R.StreamOfIndex(0), 0);
    EXPECT_EQ(R.StreamOfIndex(1), -1);

    TSubtitleFrameList L;
    // A discarded stream still loads successfully and keeps its count, but adds no frames and is
    // no longer counted as used.
    R.SetDiscard(0, true);
    EXPECT_TRUE(R.SetFrameListAndLoad(&L));
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(R.GetFrameCount(0), 2);
    EXPECT_EQ(R.UsedStreamCount(), 0);
}

TEST(TSrtSubtitleFile, MissingEmptyAndUnreadableFilesFail) {
    TempDir D;
    WriteFile(D.file("empty.srt"), "");
    {
        // Too large to be subtitles: reading it fails.
        const int Fd = ::open(D.file("huge.srt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(Fd, 0);
        // Sets a 65 MiB size without writing data. The reader refuses a file that large with a
        // warning rather than an error.
        ASSERT_EQ(::ftruncate(Fd, 65 * 1024 * 1024), 0);
        ::close(Fd);
    }
    struct {
        const char* Name;
        TSeverity Severity;
        const char* Text;
    } Cases[] = {{"missing.srt", EVT_ERROR, "is missing"},
                 {"empty.srt", EVT_ERROR, "is empty."},
                 {"huge.srt", EVT_WARNING, "Srt file loading error: ["}};
    for (const auto& C : Cases) {
        TSrtSubtitleFile R;
        test::TLogCollector Log(R);
        TSubtitleFrameList L;
        R.SetFiles(D.file(C.Name));
        EXPECT_FALSE(R.SetFrameListAndLoad(&L)) << C.Name;
        EXPECT_TRUE(Log.Contains(C.Severity, C.Text)) << C.Name;
        // OpenSubtitleFile also gives no reader for any of these files.
        EXPECT_FALSE(OpenSubtitleFile(D.file(C.Name))) << C.Name;
    }
}

TEST(TSrtSubtitleFile, KeepsTextOfFilesWithAByteOrderMark) {
    const std::string Utf8 = "1\n00:00:01,000 --> 00:00:02,000\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xB1\xCE\xB2\n";
    struct {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"utf8", "\xEF\xBB\xBF" + Utf8},
        {"utf16le", "\xFF\xFE" + Utf16(Utf8, false)},
        {"utf16be", "\xFE\xFF" + Utf16(Utf8, true)},
    };
    for (const auto& C : Cases) {
        TLoadedSrt S(C.Bytes);
        ASSERT_TRUE(S.Ok) << C.Name;
        ASSERT_EQ(S.Frames.Count(), 1) << C.Name;
        const auto* F = TextFrame(S.Frames, 0);
        // Text with a byte order mark is decoded at load, so Decoded is already true.
        EXPECT_TRUE(F->Decoded) << C.Name;
        EXPECT_EQ(F->Lines, (std::vector<std::string>{"Привет αβ"})) << C.Name;
        // A style's code page does not touch text that is already Unicode.
        TTypeSettingEntry Style;
        Style.SetCodePage(1252);
        const_cast<TTextSubtitleFrame*>(F)->DecodeLines(&Style);
        EXPECT_EQ(F->Lines, (std::vector<std::string>{"Привет αβ"})) << C.Name;
    }
}

TEST(TSrtSubtitleFile, KeepsTheBytesOfACodePageFileUntilDecoded) {
    const std::string Cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет"
    TLoadedSrt S("1\n00:00:01,000 --> 00:00:02,000\n" + Cp1251 + "\n");
    ASSERT_EQ(S.Frames.Count(), 1);
    auto* F = TextFrame(S.Frames, 0);
    EXPECT_EQ(F->Lines, (std::vector<std::string>{Cp1251}));
    EXPECT_FALSE(F->Decoded);
    TTypeSettingEntry Style;
    Style.SetCodePage(1251);
    F->DecodeLines(&Style);
    // Decoding with the style's code page replaces the raw bytes and sets Decoded.
    EXPECT_TRUE(F->Decoded);
    EXPECT_EQ(F->Lines, (std::vector<std::string>{"Привет"}));
}

TEST(TAbstractSubtitleFile, RefusesStreamNumbersBeyond31) {
    TSrtSubtitleFile R;
    // Stream numbers outside 0 to 31 are ignored by every setter, and the getters give empty or
    // zero values for them.
    for (int S : {-1, 32, 255, 1000}) {
        R.SetDiscard(S, true);
        R.SetLanguage(S, "de");
        R.SetStreamName(S, "x");
        R.SetDelay(S, 5);
        EXPECT_FALSE(R.GetDiscard(S));
        EXPECT_EQ(R.GetLanguage(S), "");
        EXPECT_EQ(R.GetStreamName(S), "");
        EXPECT_EQ(R.GetDelay(S), 0);
        EXPECT_EQ(R.GetFrameCount(S), 0);
    }
    R.SetLanguage(31, "deu");
    // A three-letter code comes back as its first two letters.
    EXPECT_EQ(R.GetLanguage(31), "de");
    R.SetFiles("/x/A.srt");
    // ContainsFile compares whole paths without regard to letter case.
    EXPECT_TRUE(R.ContainsFile("/x/a.SRT"));
    EXPECT_FALSE(R.ContainsFile("/x/b.srt"));
    R.SetDiscard(3, true);
    // Clear drops the languages and file names but keeps the discard flags.
    R.Clear();
    EXPECT_TRUE(R.GetDiscard(3));
    EXPECT_EQ(R.GetLanguage(31), "");
    EXPECT_EQ(R.FirstFileName(), "");
}

TEST(OpenSubtitleFile, ReturnsAReaderOnlyWhenThereAreFrames) {
    TempDir D;
    WriteFile(D.file("none.srt"), "just some text\nwithout blocks\n");
    WriteFile(D.file("one.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    // A file with no readable block gives no reader. A file with one frame gives an SRT reader
    // that reports the file it read.
    EXPECT_FALSE(OpenSubtitleFile(D.file("none.srt")));
    auto R = OpenSubtitleFile(D.file("one.srt"));
    ASSERT_TRUE(R);
    EXPECT_EQ(R->Format(), SFF_SRT);
    EXPECT_EQ(R->GetFrameCount(0), 1);
    EXPECT_EQ(R->FirstFileName(), D.file("one.srt"));
}

}  // namespace
}  // namespace orv
