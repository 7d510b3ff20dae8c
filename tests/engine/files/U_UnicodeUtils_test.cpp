/*
 * Checks the path helpers under both rule sets, the low-level file calls and the TWFileStream
 * wrapper on real files in a temporary folder. The name functions take an optional TPathRules and
 * default to native rules, so the same path splits differently depending on the rules. The file
 * calls report failure as -1, false, 0 or an empty string. TWFileStream throws std::runtime_error
 * instead, and a failed write throws a std::system_error that carries errno.
 */
#include "engine/files/U_UnicodeUtils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <strings.h>

#include "engine/files/U_SpannedFileStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
namespace fs = std::filesystem;

TEST(LongPathName, WindowsForms) {
    EXPECT_EQ(LongPathName("C:\\x"), "\\\\?\\C:\\x");
    EXPECT_EQ(LongPathName("\\\\srv\\s\\x"), "\\\\?\\UNC\\srv\\s\\x");
    EXPECT_EQ(LongPathName("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
    EXPECT_EQ(LongPathName("x"), "\\\\?\\x");
    EXPECT_EQ(LongPathName(""), "\\\\?\\");
}

TEST(NameFunctions, WindowsRules) {
    const auto W = TPathRules::Windows;
    EXPECT_EQ(UniExtractFileName("C:\\a\\b.avi", W), "b.avi");
    EXPECT_EQ(UniExtractFileName("C:b.avi", W), "b.avi");
    EXPECT_EQ(UniExtractFileDir("C:\\a\\b.avi", false, W), "C:\\a");
    EXPECT_EQ(UniExtractFileDir("C:b.avi", false, W), "C:");
    EXPECT_EQ(UniExtractFileDir("C:\\a\\b.avi", true, W), "C:\\a\\");
    // Asking for a trailing separator turns the drive-only C: into C:\, while a name with no
    // folder part stays empty.
    EXPECT_EQ(UniExtractFileDir("C:b.avi", true, W), "C:\\");
    EXPECT_EQ(UniExtractFileDir("b.avi", true, W), "");
    // The dot sits in the folder x.y and not in the name, so there is no extension.
    EXPECT_EQ(UniExtractFileExt("C:\\x.y\\name", true, W), "");
    EXPECT_EQ(UniExtractFileExt("a.tar.gz", true, W), "gz");
    // Only the last dot counts; true returns the extension without its dot, and false keeps the
    // dot.
    EXPECT_EQ(UniExtractFileExt("a.tar.gz", false, W), ".gz");
    // A leading dot starts the extension, so .profile has an empty stem.
    EXPECT_EQ(UniExtractFileNameNoExt(".profile", W), "");
    EXPECT_EQ(UniExtractFileNameNoExt("C:\\d\\film.mkv", W), "film");
    // The name has no extension, so the new one is appended instead of replacing text after the
    // folder's dot.
    EXPECT_EQ(UniChangeFileExt("C:\\d.x\\film", ".srt", W), "C:\\d.x\\film.srt");
    EXPECT_EQ(UniChangeFileExt("C:\\d\\film.avi", ".srt", W), "C:\\d\\film.srt");
    EXPECT_EQ(UniIncludeTrailingBackslash("", W), "");
    EXPECT_EQ(UniIncludeTrailingBackslash("C:\\a", W), "C:\\a\\");
    EXPECT_EQ(UniExcludeTrailingBackslash("C:\\a\\", W), "C:\\a");
}

TEST(NameFunctions, NativeRulesTreatColonAndBackslashAsOrdinary) {
    // Under native rules only / separates, so a:b\c.avi is a single name.
    EXPECT_EQ(UniExtractFileName("/films/a:b\\c.avi"), "a:b\\c.avi");
    EXPECT_EQ(UniExtractFileDir("/films/a:b\\c.avi", false), "/films");
    EXPECT_EQ(UniExtractFileDir("/films/x.avi", true), "/films/");
    EXPECT_EQ(UniExtractFileExt("/dir.d/name", true), "");
    EXPECT_EQ(UniChangeFileExt("/f/movie.avi", ".idx"), "/f/movie.idx");
    EXPECT_EQ(UniIncludeTrailingBackslash("/out"), "/out/");
    EXPECT_EQ(UniExcludeTrailingBackslash("/out/"), "/out");
}

TEST(FileFunctions, InvalidModesAndNamesFailWithoutTouchingFiles) {
    test::TempDir dir;
    test::WriteFile(dir.file("f"), "x");
    // Mode values that UniFileOpen does not accept return -1.
    EXPECT_EQ(UniFileOpen(dir.file("f"), 0x0003), -1);
    EXPECT_EQ(UniFileOpen(dir.file("f"), 0x0050), -1);
    EXPECT_EQ(UniFileOpen("", fmOpenRead), -1);
    EXPECT_EQ(UniCreateFile("ab"), -1);
    EXPECT_EQ(UniFileOpen(dir.str(), fmOpenRead), -1);  // a folder is not a file
}

TEST(FileFunctions, FoldersExistEmptyAndForced) {
    test::TempDir dir;
    // A folder that does not exist and the still-empty temporary folder itself both count as
    // empty.
    EXPECT_TRUE(UniDirectoryIsEmpty(dir.file("missing")));
    EXPECT_TRUE(UniDirectoryIsEmpty(dir.file("")));
    // A trailing slash is accepted, and both missing levels are made.
    ASSERT_TRUE(UniForceDirectories(dir.file("a/b/")));
    EXPECT_TRUE(UniDirectoryExists(dir.file("a/b")));
    EXPECT_FALSE(UniDirectoryExists(dir.file("a/b/c")));
    EXPECT_FALSE(UniDirectoryIsEmpty(dir.file("a")));  // holds only a sub-folder
    EXPECT_FALSE(UniFileExists(dir.file("a")));
    test::WriteFile(dir.file("a/b/VTS_01_1.VOB"), "12345");
    EXPECT_TRUE(UniFileExists(dir.file("a/b/VTS_01_1.VOB")));
    EXPECT_EQ(UniFileSize(dir.file("a/b/VTS_01_1.VOB")), 5);
    EXPECT_EQ(UniFileSize(dir.file("a/b/none")), 0);
    // Matching ignores case but returns the name as stored on disk, joined to the folder; no match
    // gives an empty string.
    EXPECT_EQ(UniFindFileNoCase(dir.file("a/b/"), "vts_01_1.vob"), dir.file("a/b/VTS_01_1.VOB"));
    EXPECT_EQ(UniFindFileNoCase(dir.file("a/b/"), "vts_01_2.vob"), "");
    EXPECT_TRUE(UniDeleteFile(dir.file("a/b/VTS_01_1.VOB")));
    EXPECT_FALSE(UniDeleteFile(dir.file("a/b/VTS_01_1.VOB")));
}

TEST(CodePages, ListStartsWithNoCodePageAndHoldsCommonPages) {
    const auto& list = CodePageList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].Text, "(No code page)");
    EXPECT_EQ(list[0].CodePage, 0);
    auto has = [&](int cp, const char* text) {
        return std::any_of(list.begin(), list.end(),
                           [&](const TCodePageEntry& e) { return e.CodePage == cp && e.Text == text; });
    };
    EXPECT_TRUE(has(1252, "(ANSI - Latin I)"));
    EXPECT_TRUE(has(1251, "(ANSI - Cyrillic)"));
    EXPECT_TRUE(has(65001, "(UTF-8)"));
    // The entries after the pinned first one are sorted by text, ignoring case. Starting at 2
    // compares list[1] with list[2] first, so entry 0 stays out of the order.
    for (size_t i = 2; i < list.size(); ++i)
        EXPECT_LE(strcasecmp(list[i - 1].Text.c_str(), list[i].Text.c_str()), 0);
    EXPECT_EQ(CodePageToIconvName(1252), "CP1252");
    EXPECT_EQ(CodePageToIconvName(12345), "");
}

TEST(WFileStream, MissingFileNamesItInTheError) {
    test::TempDir dir;
    // Spaces and a % sign must reach the message unchanged.
    const std::string name = dir.file("no such 100% file.avi");
    try {
        TWFileStream s(name, fmOpenRead | fmShareDenyNone);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
    }
    // fmCreate does not make a missing folder, so this throws.
    EXPECT_THROW(TWFileStream(dir.file("sub/x"), fmCreate), std::runtime_error);
}

TEST(WFileStream, CreateWriteResizeRead) {
    test::TempDir dir;
    {
        TWFileStream s(dir.file("f.bin"), fmCreate);
        s.WriteBuffer("abcdefgh", 8);
        s.SetSize(5);
        EXPECT_EQ(s.GetSize(), 5);
    }
    TWFileStream r(dir.file("f.bin"), fmOpenRead | fmShareDenyWrite);
    char buf[16] = {};
    // Only five bytes exist, and the zeroed buffer ends the string after them.
    EXPECT_EQ(r.Read(buf, 16), 5);
    EXPECT_EQ(std::string(buf), "abcde");
    // Two back from the end of five bytes is position 3, and the byte there is d.
    EXPECT_EQ(r.Seek(-2, soEnd), 3);
    EXPECT_EQ(r.Read(buf, 1), 1);
    EXPECT_EQ(buf[0], 'd');
}

TEST(WFileStream, FailedWriteIsAnError) {
    ORV_REQUIRE(fs::exists("/dev/full"), "no /dev/full");
    TWFileStream s("/dev/full", fmOpenWrite);
    char data[4096] = {};
    EXPECT_THROW(s.Write(data, sizeof data), std::runtime_error);
    // The system's reason goes with it.
    try {
        s.Write(data, sizeof data);
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOSPC);
        EXPECT_EQ(std::string(e.what()), "Error writing /dev/full: No space left on device");
    }
}

TEST(WFileStream, NoFollowNeverReachesBeyondALink) {
    test::TempDir dir;
    test::WriteFile(dir.file("outside"), "precious");
    fs::create_symlink(dir.file("outside"), dir.file("link"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    test::WriteFile(dir.file("existing"), "kept");
    struct Case {
        const char* Name;
        std::uint32_t Mode;
    };
    // Four cases are refused: creating through a link, opening read-write through a link, creating
    // through a dangling link, and creating over an existing file. The checks below show that none
    // of them changed anything.
    for (const Case& c : {Case{"link", fmCreate | fmNoFollow}, Case{"link", fmOpenReadWrite | fmNoFollow},
                          Case{"dangling", fmCreate | fmNoFollow}, Case{"existing", fmCreate | fmNoFollow}}) {
        EXPECT_THROW(TWFileStream(dir.file(c.Name), c.Mode), std::runtime_error) << c.Name << " " << c.Mode;
    }
    EXPECT_EQ(test::ReadFile(dir.file("outside")), "precious");
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
    EXPECT_EQ(test::ReadFile(dir.file("existing")), "kept");
    // A new name is made.
    TWFileStream made(dir.file("new"), fmCreate | fmNoFollow);
    made.WriteBuffer("n", 1);
    EXPECT_EQ(made.GetSize(), 1);
}

TEST(WFileStream, FifoIsRefused) {
    test::TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both ends held here, so that an open that does not refuse it returns instead of waiting.
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // Each of the read, write and read-write modes must refuse the FIFO; any fd that did open is
    // closed so the loop can go on.
    for (std::uint32_t mode : {fmOpenRead | fmShareDenyNone, fmOpenWrite | 0u, fmOpenReadWrite | 0u}) {
        const int fd = UniFileOpen(fifo, mode);
        EXPECT_EQ(fd, -1) << "mode " << mode;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_THROW(TWFileStream(fifo, fmOpenRead), std::runtime_error);
    ::close(held);
}
