// The store reads a file again only when it changed, and writes only what changed; a file
// replaced by another program (or edited in place) is seen at the next read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/platform/RegStoreFixture.h"
#include "tests/support/FolderEvents.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
constexpr auto ReadsCU = TRegRoot::CurrentUser;

std::string DamagedStore(int BadLines) {
    std::string T = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]\n\"Completion_Status\"=\"idle\"\n\n";
    for (int k = 1; k <= BadLines; ++k)
        T += "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K" + std::to_string(k) + "]\n\"V\"=dword:00000001\n\n";
    return T;
}

// Dates the file an hour back: a file changed within the last moments is read again every
// time (the file system's times are coarse), which is not what these tests count.
void DateBack(const std::string& Path) {
    const struct timespec Times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0);
}

TEST_F(RegStoreTest, AFileIsReadOnceWhileItIsUnchanged) {
    WriteFile(Paths.UserFile, DamagedStore(2000));
    DateBack(Paths.UserFile);
    TFolderEvents Events(fs::path(Paths.UserFile).parent_path().string());
    for (int n = 0; n < 100; ++n) {
        const TRegView V = Store.Read(ReadsCU);
        ASSERT_EQ(V.Value("Software\\KVU\\Orvandel", "Completion_Status"), TRegValue::String("idle"));
        ASSERT_EQ(V.Problems().size(), 2000u);
        ASSERT_TRUE(Store.KeyExists(ReadsCU, "Software\\KVU"));
        // A change that changes nothing writes nothing.
        Store.WriteValue(ReadsCU, "Software\\KVU\\Orvandel", "Completion_Status", TRegValue::String("idle"));
    }
    auto C = Events.For("registry.reg");
    EXPECT_EQ(C.Opened, 1);
    EXPECT_EQ(C.MovedTo, 0);

    // A change is written once and read back from what was written, not from the file.
    Store.WriteValue(ReadsCU, "Software\\KVU\\Orvandel", "Completion_Status", TRegValue::String("running"));
    EXPECT_EQ(Store.ReadValue(ReadsCU, "Software\\KVU\\Orvandel", "Completion_Status"),
              TRegValue::String("running"));
    EXPECT_EQ(Store.Read(ReadsCU).Problems().size(), 2000u);
    C = Events.For("registry.reg");
    EXPECT_EQ(C.Opened, 1);
    EXPECT_EQ(C.MovedTo, 1);
}

TEST_F(RegStoreTest, AChangeByAnotherProgramIsSeenAtTheNextRead) {
    Store.WriteValue(ReadsCU, "Software\\KVU", "A", TRegValue::String("mine"));
    ASSERT_EQ(Store.ReadValue(ReadsCU, "Software\\KVU", "A"), TRegValue::String("mine"));

    // Another store over the same file (another program) replaces it.
    TRegStore Other(Paths);
    Other.WriteValue(ReadsCU, "Software\\KVU", "A", TRegValue::String("theirs"));
    EXPECT_EQ(Store.ReadValue(ReadsCU, "Software\\KVU", "A"), TRegValue::String("theirs"));
    // A change of ours starts from theirs.
    Store.WriteValue(ReadsCU, "Software\\KVU", "B", TRegValue::Dword(2));
    EXPECT_EQ(Other.ReadValue(ReadsCU, "Software\\KVU", "A"), TRegValue::String("theirs"));
    EXPECT_EQ(Other.ReadValue(ReadsCU, "Software\\KVU", "B"), TRegValue::Dword(2));

    // Edited in place with a text editor (same inode, other size).
    const std::string Text = ReadFile(Paths.UserFile);
    const std::string Edited = Text.substr(0, Text.find("\"theirs\"")) + "\"by hand\"" +
                               Text.substr(Text.find("\"theirs\"") + 8);
    {
        std::FILE* F = std::fopen(Paths.UserFile.c_str(), "r+");
        ASSERT_NE(F, nullptr);
        std::fwrite(Edited.data(), 1, Edited.size(), F);
        std::fclose(F);
        ASSERT_EQ(::truncate(Paths.UserFile.c_str(), static_cast<off_t>(Edited.size())), 0);
    }
    EXPECT_EQ(Store.ReadValue(ReadsCU, "Software\\KVU", "A"), TRegValue::String("by hand"));

    // The file removed: nothing is there any more.
    fs::remove(Paths.UserFile);
    EXPECT_FALSE(Store.ReadValue(ReadsCU, "Software\\KVU", "A").has_value());

    // The machine's file appearing later is seen too.
    WriteFile(Paths.MachineFile, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KVU]\n\"M\"=dword:00000007\n");
    EXPECT_EQ(Store.ReadValue(ReadsCU, "Software\\KVU", "M"), TRegValue::Dword(7));
}

TEST_F(RegStoreTest, AFileJustChangedInPlaceIsReadAgainEvenWithTheSameStamp) {
    // Two edits in place of the same size in one moment leave inode, size and (coarse) times
    // as they were: a file read so soon after its change is not taken from what was read.
    WriteFile(Paths.UserFile, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=\"one\"\n");
    ASSERT_EQ(Store.ReadValue(ReadsCU, "Software", "A"), TRegValue::String("one"));
    {
        std::FILE* F = std::fopen(Paths.UserFile.c_str(), "r+");
        ASSERT_NE(F, nullptr);
        const std::string Same = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=\"two\"\n";
        std::fwrite(Same.data(), 1, Same.size(), F);
        std::fclose(F);
    }
    EXPECT_EQ(Store.ReadValue(ReadsCU, "Software", "A"), TRegValue::String("two"));
}

TEST_F(RegStoreTest, AStoreFileReplacedByAFifoOrFolderIsNeverReplaced) {
    for (const char* Kind : {"fifo", "folder"}) {
        SCOPED_TRACE(Kind);
        TempDir Here;
        const TRegStorePaths P{Here.file("registry.reg"), Here.file("machine.reg")};
        if (std::string(Kind) == "fifo")
            ASSERT_EQ(::mkfifo(P.UserFile.c_str(), 0600), 0);
        else
            fs::create_directories(P.UserFile);
        TRegStore S(P);
        std::string Why;
        try {
            S.WriteValue(ReadsCU, "Software\\KVU", "A", TRegValue::Dword(1));
        } catch (const TRegStoreError& E) {
            Why = E.what();
        }
        EXPECT_NE(Why.find(P.UserFile), std::string::npos) << Why;
        struct stat St;
        ASSERT_EQ(::stat(P.UserFile.c_str(), &St), 0);
        EXPECT_EQ(std::string(Kind) == "fifo" ? S_ISFIFO(St.st_mode) : S_ISDIR(St.st_mode), true);
    }
}

}  // namespace
}  // namespace orv::test
