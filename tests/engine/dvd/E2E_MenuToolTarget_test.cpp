// dvdconvert --menu-preview never replaces what is not a regular file: a FIFO or a folder
// at the name is refused with the reason, a full device says it is full and stays a device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

mode_t PreviewTargetType(const std::string& Path) {
    struct stat St;
    return ::stat(Path.c_str(), &St) == 0 ? (St.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST(DvdconvertMenuTarget, PreviewNeverReplacesWhatIsNotAFile) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    test::TempDir Dir;
    const std::string Film = Dir.file("a.mkv");
    fs::copy_file(OneSecondClip(), Film);
    struct TCase {
        const char* Name;
        const char* Expected;
    };
    const TCase Cases[] = {{"fifo", "it is a FIFO"}, {"folder", "it is a folder"}, {"full", "No space left on device"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Target = Dir.file(C.Name);
        const std::string Kind = C.Name;
        if (Kind == "fifo") {
            ASSERT_EQ(::mkfifo(Target.c_str(), 0644), 0);
        } else if (Kind == "folder") {
            fs::create_directory(Target);
        } else {
            // A private node of the full device (never the system's own /dev/full).
            if (::geteuid() != 0) continue;
            ASSERT_EQ(::mknod(Target.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
        }
        const mode_t Before = PreviewTargetType(Target);
        const test::TToolResult R = RunDvdconvert({"--menu-preview", Target, Film});
        EXPECT_NE(R.ExitCode, 0) << R.Out << R.Err;
        EXPECT_NE(R.Err.find(C.Expected), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out.find("written"), std::string::npos) << R.Out;
        EXPECT_EQ(PreviewTargetType(Target), Before);
    }
}
