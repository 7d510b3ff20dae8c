// Files written whole through a temporary name are never renamed over something that is
// not a regular file: a FIFO, a folder or a device at the target's name stays what it is and
// the write fails with the reason. A character device named as a picture's output takes the
// bytes as a shell redirection would (so a full device says it is full).
#include "engine/files/U_ReplaceTarget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/drawing/U_Bitmap32_File.h"
#include "engine/dvd/U_IFO_File.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

enum class TMade { Fifo, Folder, FullDevice, NullDevice };

// Makes the target in Dir; false when this kind cannot be made here (device nodes need root;
// they are made privately, never the system's own).
bool MakeTarget(TMade Kind, const std::string& Path) {
    switch (Kind) {
        case TMade::Fifo: return ::mkfifo(Path.c_str(), 0644) == 0;
        case TMade::Folder: return fs::create_directory(Path);
        case TMade::FullDevice: return ::geteuid() == 0 && ::mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
        case TMade::NullDevice: return ::geteuid() == 0 && ::mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

mode_t TypeOf(const std::string& Path) {
    struct stat St;
    return ::stat(Path.c_str(), &St) == 0 ? (St.st_mode & S_IFMT) : 0;
}

void SmallPng(const std::string& Path) {
    TBitmap32 B(16, 8);
    B.FillRect(0, 0, 16, 8, 0x00FF0000u);
    SavePng(B, Path);
}

void EmptyIfo(const std::string& Path) {
    TIfo I;
    I.SaveToFile(Path);
}

struct TTargetCase {
    const char* Name;
    TMade Kind;
    std::function<void(const std::string&)> Write;
    const char* Expected;  // in the error; nullptr: the write succeeds
};

TEST(ReplaceTarget, ReasonsForWhatIsNotAFile) {
    TempDir Dir;
    EXPECT_EQ(ReplaceRefusal(Dir.file("missing")), "");
    test::WriteFile(Dir.file("plain"), "x");
    EXPECT_EQ(ReplaceRefusal(Dir.file("plain")), "");
    fs::create_symlink(Dir.file("plain"), Dir.file("link"));
    EXPECT_EQ(ReplaceRefusal(Dir.file("link")), "");
    fs::create_symlink(Dir.file("nowhere"), Dir.file("dangling"));
    EXPECT_EQ(ReplaceRefusal(Dir.file("dangling")), "");
    fs::create_directory(Dir.file("folder"));
    EXPECT_EQ(ReplaceRefusal(Dir.file("folder")), "it is a folder");
    fs::create_symlink(Dir.file("folder"), Dir.file("folderlink"));
    EXPECT_EQ(ReplaceRefusal(Dir.file("folderlink")), "it is a folder");
    ASSERT_EQ(::mkfifo(Dir.file("fifo").c_str(), 0644), 0);
    EXPECT_EQ(ReplaceRefusal(Dir.file("fifo")), "it is a FIFO");
    EXPECT_EQ(ReplaceRefusal("/dev/null"), "it is a device");
    EXPECT_THROW(CheckReplaceable(Dir.file("fifo")), std::runtime_error);
}

TEST(ReplaceTarget, WritersLeaveWhatIsNotAFileAsItIs) {
    const TTargetCase Cases[] = {
        {"picture over a FIFO", TMade::Fifo, SmallPng, "it is a FIFO"},
        {"picture over a folder", TMade::Folder, SmallPng, "it is a folder"},
        {"picture into a full device", TMade::FullDevice, SmallPng, "No space left on device"},
        {"picture into a null device", TMade::NullDevice, SmallPng, nullptr},
        {"IFO over a FIFO", TMade::Fifo, EmptyIfo, "it is a FIFO"},
        {"IFO over a folder", TMade::Folder, EmptyIfo, "it is a folder"},
        {"IFO over a device", TMade::FullDevice, EmptyIfo, "it is a device"},
    };
    for (const TTargetCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TempDir Dir;
        const std::string Target = Dir.file("target");
        if (!MakeTarget(C.Kind, Target)) continue;  // device nodes only as root
        const mode_t Before = TypeOf(Target);
        std::string Error;
        try {
            C.Write(Target);
        } catch (const std::exception& E) {
            Error = E.what();
        }
        if (C.Expected) {
            EXPECT_NE(Error.find(C.Expected), std::string::npos) << Error;
            EXPECT_NE(Error.find(Target), std::string::npos) << Error;
        } else {
            EXPECT_EQ(Error, "");
        }
        EXPECT_EQ(TypeOf(Target), Before);
        // No temporary file is left beside it.
        int Entries = 0;
        for ([[maybe_unused]] const auto& E : fs::directory_iterator(Dir.path())) ++Entries;
        EXPECT_EQ(Entries, 1);
    }
}

TEST(ReplaceTarget, ARegularFileIsStillReplaced) {
    TempDir Dir;
    test::WriteFile(Dir.file("a.png"), "old");
    SmallPng(Dir.file("a.png"));
    EXPECT_NE(test::ReadFile(Dir.file("a.png")), "old");
    EXPECT_EQ(test::ReadFile(Dir.file("a.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace orv
