// A UTF-8 language file with one text that is not UTF-8 keeps its good texts as they are
// and reads that one in the ANSI page, with a warning naming the file and the text; the
// reference file is never written over something that is not a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "components/C_LangFile.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;

// Builds one file's data whose header names and texts are UTF-8, except the second part of the
// first group, whose bytes are not valid UTF-8; empty {0, ""} parts fill each group to three
// parts.
TLangFileData MixedTextsFile() {
    TLangFileData D;
    TLangFileHeader& H = D.Header;
    H.LanguageId = 0x040C;
    H.Name1 = "Fran\xC3\xA7" "ais";  // UTF-8
    H.LanguageName = "Fran\xC3\xA7" "ais";
    H.Name2 = "\xC3\x89quipe";
    H.Version = 0x0201006E;
    H.FontName = "DejaVu Sans";
    H.Charset = 1;  // the system's character set: the bytes are written as they are
    D.Groups.push_back({0x213, "Frm_A.cb", 1u, {{0x21, "L\xC3\xA9gende"}, {0x22, "Bulle \xE9t\xE9"}, {0, ""}}});
    D.Groups.push_back({0x211, "Frm_A.lbl", 0, {{0x21, "Caf\xC3\xA9"}, {0, ""}, {0, ""}}});
    return D;
}

TEST(LangFileTexts, OneTextThatIsNotUtf8SpoilsNoOther) {
    TempDir Dir;
    // The file goes in a fresh temporary folder, and its full path is what the warning must
    // contain.
    const std::string Name = Dir.file("TRV_0000040C.SPK");
    WriteLanguageFile(Name, MixedTextsFile());
    std::vector<std::string> Warnings;
    const TLangFileData R = ReadLanguageFile(Name, false, &Warnings);
    EXPECT_EQ(R.Header.Name1, "Fran\xC3\xA7" "ais");
    EXPECT_EQ(R.Header.Name2, "\xC3\x89quipe");
    ASSERT_EQ(R.Groups.size(), 2u);
    EXPECT_EQ(R.Groups[0].Parts[0].Text, "L\xC3\xA9gende");
    EXPECT_EQ(R.Groups[0].Parts[1].Text, "Bulle \xC3\xA9t\xC3\xA9");  // read in the ANSI page
    EXPECT_EQ(R.Groups[1].Parts[0].Text, "Caf\xC3\xA9");
    // Exactly one warning, naming the file path and quoting the bad text as it was read, already
    // converted to UTF-8.
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find(Name), std::string::npos) << Warnings[0];
    EXPECT_NE(Warnings[0].find("\"Bulle \xC3\xA9t\xC3\xA9\""), std::string::npos) << Warnings[0];
}

TEST(LangFileTexts, ManyBadTextsAreNamedFirstThenCounted) {
    TempDir Dir;
    TLangFileData D = MixedTextsFile();
    // Adds 25 more bad texts, making 26 with the one from MixedTextsFile.
    for (int k = 0; k < 25; ++k)
        D.Groups.push_back({0x211, "Frm_A.l" + std::to_string(k), 0, {{0x21, "bad \xE9 " + std::to_string(k)}, {0, ""}, {0, ""}}});
    WriteLanguageFile(Dir.file("a.SPK"), D);
    std::vector<std::string> Warnings;
    const TLangFileData R = ReadLanguageFile(Dir.file("a.SPK"), false, &Warnings);
    EXPECT_EQ(R.Groups.back().Parts[0].Text, "bad \xC3\xA9 24");
    // Ten warnings name one text each and an eleventh counts the rest: 26 - 10 = 16.
    ASSERT_EQ(Warnings.size(), 11u);
    EXPECT_NE(Warnings.back().find("16 more texts are not UTF-8"), std::string::npos) << Warnings.back();
}

TEST(LangFileTexts, AFileWithoutUtf8IsAnOlderAnsiFileWithoutWarning) {
    TempDir Dir;
    TLangFileData D = MixedTextsFile();
    // With no UTF-8 anywhere, the whole file is taken as ANSI, so every text is converted and
    // nothing is reported.
    D.Header.Name1 = D.Header.LanguageName = "Fran\xE7" "ais";
    D.Header.Name2 = "\xC9quipe";
    D.Groups[0].Parts[0].Text = "L\xE9gende";
    D.Groups[1].Parts[0].Text = "Caf\xE9";
    WriteLanguageFile(Dir.file("old.SPK"), D);
    std::vector<std::string> Warnings;
    const TLangFileData R = ReadLanguageFile(Dir.file("old.SPK"), false, &Warnings);
    EXPECT_EQ(R.Header.Name1, "Fran\xC3\xA7" "ais");
    EXPECT_EQ(R.Groups[1].Parts[0].Text, "Caf\xC3\xA9");
    EXPECT_TRUE(Warnings.empty());
}

TEST(LangFileTexts, ReferenceFileOverAFifoOrFolderIsRefused) {
    // Runs once with a FIFO and once with a folder sitting at the reference file's path.
    for (const bool Fifo : {true, false}) {
        SCOPED_TRACE(Fifo ? "FIFO" : "folder");
        TempDir Dir;
        const std::string Name = Dir.file("TRV_ORIGINAL.SPK");
        if (Fifo)
            ASSERT_EQ(::mkfifo(Name.c_str(), 0644), 0);
        else
            std::filesystem::create_directory(Name);
        // Stays empty if WriteLanguageFile does not throw, so the find below then fails the test.
        std::string Error;
        try {
            WriteLanguageFile(Name, MixedTextsFile());
        } catch (const TLangFileError& E) {
            Error = E.what();
        }
        EXPECT_NE(Error.find(Fifo ? "it is a FIFO" : "it is a folder"), std::string::npos) << Error;
        // The node must still be a FIFO or a folder afterwards, showing the refused write did not
        // replace it.
        struct stat St;
        ASSERT_EQ(::stat(Name.c_str(), &St), 0);
        EXPECT_TRUE(Fifo ? S_ISFIFO(St.st_mode) : S_ISDIR(St.st_mode));
    }
}

}  // namespace
}  // namespace orv
