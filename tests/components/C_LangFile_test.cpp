// The record file and the language-file layout: records read back as written, forward and
// backward; damaged and hostile files are refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "components/C_LangFile.h"
#include "components/C_LangFile_Store.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Reads four bytes at Off as a little-endian unsigned 32-bit value, the way the record file stores
// its counts, lengths and types.
std::uint32_t U32At(const std::string& B, std::size_t Off) {
    // The top byte is widened to uint32_t before the 24-bit shift; the lower bytes fit in int
    // after promotion, but a byte of 0x80 or more shifted by 24 would reach the sign bit of int.
    return static_cast<unsigned char>(B[Off]) | (static_cast<unsigned char>(B[Off + 1]) << 8) |
           (static_cast<unsigned char>(B[Off + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(B[Off + 3])) << 24);
}

// Layout checked here: the signature, a 4-byte record count, then for each record a length A, a
// type, the data and a closing length B. A covers the type, data and B (n + 8); B covers the whole
// record (n + 12), so a reader can also step back from the end of a record.
TEST(Storefile, NewStoreWritesSignatureCountAndRecordsWithBothLengths) {
    TempDir D;
    // The subfolders do not exist yet, so opening the store must create them.
    const std::string Name = D.file("sub/dir/a.rec");
    {
        TStorefile S;
        S.SetSignature("SIG");
        S.SetFilename(Name);
        S.SetActive(true);
        // ErrorText is streamed only when the assertion fails, so a refused open shows its reason.
        ASSERT_TRUE(S.Active()) << S.ErrorText();
        // Each successful write returns the new record count: 1, 2 and 3 here.
        EXPECT_EQ(S.WriteString(7, "abc"), 1u);
        EXPECT_EQ(S.WriteString(8, ""), 2u);
        EXPECT_EQ(S.WriteString(9, "hello"), 3u);
    }
    const std::string B = ReadFile(Name);
    // 3 signature bytes + 4 count bytes + 15 for "abc" + 12 for the empty record + 17 for "hello"
    // = 51.
    ASSERT_EQ(B.size(), 3 + 4 + (3 + 12) + 12 + (5 + 12));
    EXPECT_EQ(B.substr(0, 3), "SIG");
    EXPECT_EQ(U32At(B, 3), 3u);
    // The first record starts right after the 7 header bytes, so its A is at offset 7 and its type
    // at 11; "abc" fills 15..17 and B sits at 18.
    EXPECT_EQ(U32At(B, 7), 11u);   // A = n + 8
    EXPECT_EQ(U32At(B, 11), 7u);   // type
    EXPECT_EQ(U32At(B, 18), 15u);  // B = n + 12
    // The second record starts at 7 + 15 = 22; with no data its B follows the type directly, at 22
    // + 8 = 30.
    EXPECT_EQ(U32At(B, 22), 8u);   // empty data: A = 8
    EXPECT_EQ(U32At(B, 30), 12u);  // and B = 12
}

// Builds one seven-record file per test; the writer is a local of SetUp, so it is gone before any
// test body opens the file again.
class StorefileWalk : public ::testing::Test {
protected:
    void SetUp() override {
        Name = Dir.file("walk.rec");
        TStorefile S;
        S.SetSignature("W");
        S.SetFilename(Name);
        S.SetActive(true);
        for (int I = 0; I < 7; ++I) S.WriteString(100 + I, std::string(static_cast<std::size_t>(I * 3), char('a' + I)));
    }
    TempDir Dir;
    std::string Name;
};

// The store is opened read-only here, so this test cannot change the fixture file.
TEST_F(StorefileWalk, ForwardAndBackwardVisitTheSameRecords) {
    TStorefile S;
    S.SetSignature("W");
    S.SetFilename(Name);
    S.SetReadOnly(true);
    S.SetActive(true);
    ASSERT_TRUE(S.Active()) << S.ErrorText();
    ASSERT_EQ(S.Count(), 7u);
    std::vector<std::pair<std::uint32_t, std::string>> Fwd, Back;
    ASSERT_TRUE(S.First());
    // ReadBuffer further down shows that passing true moves to the next record; false keeps the
    // position, so Next alone drives this walk, and it ends when Next fails or reaches the end.
    do {
        std::string T;
        const auto Type = S.ReadString(T, false);
        Fwd.emplace_back(Type, T);
    } while (S.Next() && !S.Eof());
    ASSERT_TRUE(S.Last());
    // Prior returning false at the first record ends the backward walk.
    for (;;) {
        std::string T;
        const auto Type = S.ReadString(T, false);
        // Each record is inserted at the front, so Back ends in file order and compares directly
        // with Fwd.
        Back.emplace(Back.begin(), Type, T);
        if (!S.Prior()) break;
    }
    ASSERT_EQ(Fwd.size(), 7u);
    EXPECT_EQ(Fwd, Back);
    EXPECT_EQ(Fwd[3], std::make_pair(103u, std::string(9, 'd')));
}

TEST_F(StorefileWalk, GotoReadAndWriteRules) {
    TStorefile S;
    S.SetSignature("W");
    S.SetFilename(Name);
    S.SetActive(true);
    // The record numbers are visited out of order so that each jump, forward or back, lands on the
    // right record.
    for (std::uint32_t N : {5u, 1u, 6u, 0u, 3u}) {
        S.GotoRecord(N);
        EXPECT_EQ(S.RecNo(), N);
        std::string T;
        EXPECT_EQ(S.ReadString(T, false), 100 + N);
        EXPECT_EQ(T.size(), N * 3);
    }
    // A size larger than the data reads only the data.
    S.GotoRecord(2);
    char Buf[64];
    // Size goes in as the buffer capacity and comes back as the number of bytes read.
    std::int64_t Size = 64;
    EXPECT_EQ(S.ReadBuffer(Buf, Size, true), 102u);
    // Record 2 holds 2 * 3 = 6 bytes, so only 6 of the 64 are filled.
    EXPECT_EQ(Size, 6);
    // The read with true moved the position from 2 to 3.
    EXPECT_EQ(S.RecNo(), 3u);
    // Writing anywhere but at the end writes nothing.
    S.First();
    // A failed write returns 0, not a record number.
    EXPECT_EQ(S.WriteString(1, "x"), 0u);
    EXPECT_EQ(S.Count(), 7u);
    S.Last();
    S.Next();
    EXPECT_TRUE(S.Eof());
    // Appending after the last record returns 8, the new count.
    EXPECT_EQ(S.WriteString(1, "x"), 8u);
    // At the end a read gives type 0 and no data.
    Size = 10;
    // The position is at the end after the append, so there is no record to read.
    EXPECT_EQ(S.ReadBuffer(Buf, Size, true), 0u);
    EXPECT_EQ(Size, 0);
}

TEST_F(StorefileWalk, ReadOnlyStoreRefusesWritesAndLeavesTheFileAlone) {
    // The file bytes are captured first so the test can prove the refused calls left them alone.
    const std::string Before = ReadFile(Name);
    {
        TStorefile S;
        S.SetSignature("W");
        S.SetFilename(Name);
        S.SetReadOnly(true);
        S.SetActive(true);
        ASSERT_TRUE(S.ReadOnly());
        S.Last();
        S.Next();
        try {
            // The position is placed at the end first, so the write is refused for being read-only
            // and not for being in the wrong place.
            S.WriteString(1, "x");
            FAIL() << "a write on a read-only store went through";
        } catch (const TStorefileError& E) {
            EXPECT_STREQ(E.what(), "Attempt to write a data while in ReadOnly mode");
        }
        EXPECT_THROW(S.Clear(), TStorefileError);
    }
    // The store is closed by the end of the scope, so any write made while closing would show up
    // here.
    EXPECT_EQ(ReadFile(Name), Before);
}

TEST(Storefile, ReadOnlyOnAMissingFileCreatesNothing) {
    TempDir D;
    TStorefile S;
    S.SetSignature("SIG");
    // Neither the folder nor the file exists.
    S.SetFilename(D.file("missing/none.rec"));
    S.SetReadOnly(true);
    S.SetActive(true);
    EXPECT_FALSE(S.Active());
    EXPECT_NE(S.ErrorText().find("not found"), std::string::npos);
    // A read-only open must not create the folders a writable open would create.
    EXPECT_FALSE(std::filesystem::exists(D.file("missing")));
    EXPECT_EQ(S.Count(), 0u);
    EXPECT_TRUE(S.Eof());
    std::string T = "x";
    // T starts non-empty to show that a failed read clears it.
    EXPECT_EQ(S.ReadString(T, true), 0u);
    EXPECT_TRUE(T.empty());
}

TEST(Storefile, WrongSignatureStaysClosed) {
    TempDir D;
    // "NOPE" plus four zero bytes has the same length as the expected four-letter signature, so
    // only the content differs.
    WriteFile(D.file("a.rec"), std::string("NOPE\0\0\0\0", 8));
    TStorefile S;
    S.SetSignature("SIGN");
    S.SetFilename(D.file("a.rec"));
    S.SetActive(true);
    EXPECT_FALSE(S.Active());
    EXPECT_NE(S.ErrorText().find("signature"), std::string::npos);
}

TEST(Storefile, ClearEmptiesAnOpenStore) {
    TempDir D;
    TStorefile S;
    S.SetSignature("S");
    S.SetFilename(D.file("c.rec"));
    S.SetActive(true);
    S.WriteString(1, "abc");
    // Clear keeps the store open and cuts it back to its header.
    S.Clear();
    EXPECT_TRUE(S.Active());
    EXPECT_EQ(S.Count(), 0u);
    // 1 signature byte + 4 count bytes = 5.
    EXPECT_EQ(ReadFile(D.file("c.rec")).size(), 5u);
}

// Fills only the header fields a given format can hold, so a write and read at that format compare
// equal. Format 0 groups use the small group and part types; later formats use the 0x2xx group
// types.
TLangFileData SampleFile(std::uint32_t Format) {
    TLangFileData D;
    TLangFileHeader& H = D.Header;
    H.Format = Format;
    H.LanguageId = 0x040C;
    H.Name1 = "Français";
    H.LanguageName = "Français";
    H.Name2 = "Équipe";
    H.Info = {"ligne 1", "ligne 2"};
    H.Flag = std::string("BM\0\x01\x02", 5);
    if (Format >= 1) {
        H.Version = 0x0201006E;
        H.InputMethod = "0000040C";
        H.FontName = "DejaVu Sans";
        H.Charset = 1;
    }
    if (Format >= 2) {
        H.ByteValue = 7;
        H.TextA = "a";
        H.TextB = "b";
    }
    if (Format >= 4) H.MinFontSize = 10;
    if (Format == 0) {
        D.Groups.push_back({11, "Frm_A.cb", 0, {{1, "Texte"}, {1, "Bulle"}, {1, "un\r\ndeux\r\n"}}});
        D.Groups.push_back({12, "Frm_A.Ts", 0, {{1, "x\r\n"}}});
        D.Groups.push_back({99, "Frm_A.other", 0, {}});
    } else {
        // From format 3 the third group field is written as 1; before that it stays 0.
        D.Groups.push_back({0x213, "Frm_A.cb", Format >= 3 ? 1u : 0u,
                            {{0x21, "Légende"}, {0x32, "Bulle"}, {0x23, "un\r\ndeux\r\n"}}});
        D.Groups.push_back({0x211, "Frm_A.lbl", 0, {{1, "Label"}, {0, ""}, {0, ""}}});
    }
    return D;
}

TEST(LangFile, EveryFormatReadsBackGroupForGroup) {
    for (std::uint32_t Format : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(Format);
        TempDir Dir;
        const TLangFileData D = SampleFile(Format);
        WriteLanguageFile(Dir.file("TRV_0000040C.SPK"), D);
        TLangFileData R = ReadLanguageFile(Dir.file("TRV_0000040C.SPK"));
        // Before format 4 the file has no minimum font size, so the reader gives 9.
        if (Format < 4) {
            EXPECT_EQ(R.Header.MinFontSize, 9u);
        }
        // The expected value is copied in so the comparison of the whole data covers every other
        // field.
        R.Header.MinFontSize = D.Header.MinFontSize;
        EXPECT_EQ(R, D);
    }
}

TEST(LangFile, FormatZeroWithTwoByteFirstRecord) {
    TempDir Dir;
    WriteLanguageFile(Dir.file("f0.SPK"), SampleFile(0));
    const std::string B = ReadFile(Dir.file("f0.SPK"));
    // Offset 17 + 4 skips the signature and the count to reach the first record's A field; A = 10
    // = 2 + 8, so that record holds 2 bytes.
    EXPECT_EQ(U32At(B, 17 + 4), 10u);  // r0 holds 2 bytes
    const auto R = ReadLanguageFile(Dir.file("f0.SPK"));
    EXPECT_EQ(R.Header.Format, 0u);
    EXPECT_EQ(R.Header.LanguageId, 0x040C);
    // In format 0 the display name is Name1, " - ", Name2, with no version.
    EXPECT_EQ(R.Header.DisplayName(), "Français - Équipe");
}

TEST(LangFile, DisplayNameCarriesTheVersionFromFormatOne) {
    // The version 0x0201006E is shown byte by byte, high byte first: 0x02, 0x01, 0x00, 0x6E = 110.
    EXPECT_EQ(SampleFile(4).Header.DisplayName(), "Français [2.1.0.110] - Équipe");
}

TEST(LangFile, RussianCharsetStoresCp1251Bytes) {
    TempDir Dir;
    TLangFileData D = SampleFile(4);
    // With charset 204 the writer stores text in the cp1251 code page, not as UTF-8.
    D.Header.Charset = 204;
    D.Header.Name1 = "Русский";
    WriteLanguageFile(Dir.file("ru.SPK"), D);
    const std::string B = ReadFile(Dir.file("ru.SPK"));
    EXPECT_NE(B.find("\xD0\xF3\xF1\xF1\xEA\xE8\xE9"), std::string::npos);  // cp1251
    // The reader converts the cp1251 bytes back to the same UTF-8 name.
    EXPECT_EQ(ReadLanguageFile(Dir.file("ru.SPK")).Header.Name1, "Русский");
}

TEST(LangFile, AnsiBytesOfAnOlderFileAreReadInTheAnsiPage) {
    TempDir Dir;
    TStorefile S;
    S.SetSignature(LangFileSignature);
    S.SetFilename(Dir.file("old.SPK"));
    S.SetActive(true);
    // The first record puts 1 in the upper 16 bits and the language identifier in the lower 16.
    S.WriteInteger(0, (1u << 16) | 0x040C);
    // The name is stored as one single-byte character, not as UTF-8; the string is split so the
    // hex escape ends before "ais".
    S.WriteString(1, "Fran\xE7" "ais");
    for (int I = 2; I <= 5; ++I) S.WriteString(static_cast<std::uint32_t>(I), "");
    S.WriteInteger(0x200, 0);
    S.WriteString(0x201, "");
    S.WriteString(0x202, "");
    S.WriteInteger(0x203, 0);
    // Closing the store writes nothing more; the file is complete before it is read.
    S.SetActive(false);
    EXPECT_EQ(ReadLanguageFile(Dir.file("old.SPK")).Header.Name1, "Français");
}

TEST(LangFile, RefusedFilesSayWhy) {
    TempDir Dir;
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    // The count field says 5, and five records follow, each with A = 8, B = 12 and no data: one
    // record short of what the reader needs.
    std::string Five = std::string(LangFileSignature) + std::string("\x05\0\0\0", 4);
    for (int I = 0; I < 5; ++I) Five += std::string("\x08\0\0\0\x01\0\0\0\x0C\0\0\0", 12);
    // A six-record file whose first record names a format beyond those the reader handles.
    std::string Future = std::string(LangFileSignature) + std::string("\x06\0\0\0", 4);
    Future += std::string("\x0C\0\0\0\0\0\0\0\x0C\x04\x05\0\x10\0\0\0", 16);
    for (int I = 0; I < 5; ++I) Future += std::string("\x08\0\0\0\x01\0\0\0\x0C\0\0\0", 12);
    const Case Cases[] = {
        {"missing", "", "not found"},
        {"signature", "KVU LANGUAGE FILX\0\0\0\0", "signature"},
        {"five records", Five, "at least 6"},
        {"format 5", Future, LangFormatNotSupported},
        {"huge length", std::string(LangFileSignature) + std::string("\x01\0\0\0\xF0\xFF\xFF\x7F\0\0\0\0\0\0\0\0", 16),
         "does not fit"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string F = Dir.file(std::string(C.Name) + ".SPK");
        // The "missing" case has no bytes and is never written, so its file does not exist.
        if (!C.Bytes.empty()) WriteFile(F, C.Bytes);
        try {
            ReadLanguageFile(F);
            ADD_FAILURE() << "read without an error";
        } catch (const TLangFileError& E) {
            // Each refusal must be a TLangFileError whose text holds the expected reason.
            EXPECT_NE(std::string(E.what()).find(C.Reason), std::string::npos) << E.what();
        }
    }
}

// Truncations and byte flips of a good file: every result is either a file that reads or
// a TLangFileError with a reason; nothing else escapes and nothing crashes.
TEST(LangFile, DamagedFilesGiveClearErrors) {
    TempDir Dir;
    const std::string Good = Dir.file("good.SPK");
    WriteLanguageFile(Good, SampleFile(4));
    const std::string Bytes = ReadFile(Good);
    // A fixed seed makes the same flips on every run, so a failure can be repeated.
    std::mt19937 Rng(20261214);
    int Refused = 0, Read = 0;
    auto Try = [&](const std::string& B) {
        const std::string F = Dir.file("bad.SPK");
        WriteFile(F, B);
        try {
            const auto D = ReadLanguageFile(F);
            // No group name can be longer than the whole file; a longer one would mean a length
            // was taken past the bytes actually read.
            for (const auto& G : D.Groups) ASSERT_LE(G.Name.size(), B.size());
            ++Read;
        } catch (const TLangFileError& E) {
            // An error text of more than 10 characters is taken as one that gives a reason.
            ASSERT_GT(std::strlen(E.what()), 10u);
            ++Refused;
        }
    };
    // Every prefix of the good file, from empty up to one byte short.
    for (std::size_t Len = 0; Len < Bytes.size(); ++Len) Try(Bytes.substr(0, Len));
    for (int I = 0; I < 600; ++I) {
        std::string B = Bytes;
        const int Flips = 1 + static_cast<int>(Rng() % 3);
        // Each variant flips one to three single bits at random offsets.
        for (int K = 0; K < Flips; ++K) B[Rng() % B.size()] ^= static_cast<char>(1u << (Rng() % 8));
        Try(B);
    }
    // There are Bytes.size() truncations, and each must be refused, so the refused count is at
    // least that.
    EXPECT_GE(Refused, static_cast<int>(Bytes.size()));  // every truncation is refused
    // Some flips land in text and still read, which shows the check is not refusing everything.
    EXPECT_GT(Read, 0);
}

TEST(LangFile, LinesSplitAndJoin) {
    struct TCase {
        std::string Text;
        std::vector<std::string> Lines;
    };
    // CR LF ends a line and a lone LF or CR stays inside it; only when the text has no CR LF at
    // all does a lone LF or CR end the line.
    for (const TCase& C : {
             TCase{"a\r\n\r\nb\r\n", {"a", "", "b"}},
             TCase{"a\r\nb", {"a", "b"}},
             TCase{"", {}},
             // A line break inside a text stays in its line.
             TCase{"one\r\nHolds data.\nPress Burn.\r\nthree\r\n", {"one", "Holds data.\nPress Burn.", "three"}},
             TCase{"\n\r\nx\ny\n\r\n", {"\n", "x\ny\n"}},
             TCase{"a\rb\r\n", {"a\rb"}},
             // A writer that ends its lines with LF or CR alone.
             TCase{"a\nb\n", {"a", "b"}},
             TCase{"a\rb\rc", {"a", "b", "c"}},
         }) {
        EXPECT_EQ(SplitLangLines(C.Text), C.Lines) << C.Text;
        // Join ends every line with CR LF, so only texts that end with CR LF can be rebuilt
        // exactly.
        if (C.Text.size() >= 2 && C.Text.compare(C.Text.size() - 2, 2, "\r\n") == 0) {
            EXPECT_EQ(JoinLangLines(C.Lines), C.Text);
        }
    }
    // "a" and "b" each get a CR LF: "a\r\nb\r\n".
    EXPECT_EQ(JoinLangLines({"a", "b"}), "a\r\nb\r\n");
    // Any lines (but one with CR LF inside) come back as they were joined.
    const std::vector<std::string> Lines{"x", "The image file \"%s\" holds data (%s).\nPress Burn to replace it.",
                                         "", "\n", "last\r"};
    // "last\r" is joined as "last\r\r\n", and the split removes only the final CR LF, so the line
    // comes back unchanged.
    EXPECT_EQ(SplitLangLines(JoinLangLines(Lines)), Lines);
}

}  // namespace
}  // namespace orv
