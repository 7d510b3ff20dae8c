// A full disk is met at the first write that fails: the run stops there, reports the
// system's reason and removes what it wrote. The full disk is a small tmpfs where the
// test may mount one, and a file size limit (which fails writes the same way) anywhere.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// A tmpfs of the given size mounted on a folder for the object's life; mounting needs
// a privilege a test may not have (Why says so).
class TSmallFileSystem {
public:
    TSmallFileSystem(const std::string& Where, const std::string& Size) : Where_(Where) {
        fs::create_directories(Where);
        Mounted_ = ::mount("tmpfs", Where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + Size).c_str()) == 0;
        if (!Mounted_) Why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~TSmallFileSystem() {
        if (Mounted_) ::umount2(Where_.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
    bool Mounted() const { return Mounted_; }
    const std::string& Why() const { return Why_; }

private:
    std::string Where_;
    bool Mounted_ = false;
    std::string Why_;
};

// Writes to files beyond Bytes fail with "File too large" while the object lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        struct sigaction Ignore {};
        Ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &Ignore, &OldAction_);
        getrlimit(RLIMIT_FSIZE, &Old_);
        rlimit Small = Old_;
        Small.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Small);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old_);
        sigaction(SIGXFSZ, &OldAction_, nullptr);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit Old_{};
    struct sigaction OldAction_ {};
};

struct TFullDiskCase {
    const char* Name;
    bool Mount;          // a 3 MiB tmpfs, else a 2 MiB file size limit
    const char* Reason;  // the system's text for the failed write
    bool Separate = false;  // encoding on a thread of its own
};

void PrintTo(const TFullDiskCase& Case, std::ostream* Out) { *Out << Case.Name; }

class FullDisk : public ::testing::TestWithParam<TFullDiskCase> {};

TEST_P(FullDisk, RunStopsAtTheFirstFailedWriteAndRemovesItsFiles) {
    const TFullDiskCase& Case = GetParam();
    TConversion Conv;
    Conv.Driver().SetSeparateEncoding(Case.Separate);
    // One title of four parts, 451 pictures and about 17 MB of VOB; each part is a VOB
    // of its own, so its VOBUs are written while the next part is encoded.
    Tav_titleset* Ts = Conv.AddTitle("parts");
    TAv_input_file* Part = nullptr;
    for (const char* File : {"pal.mkv", "part2.mkv", "long.mkv", "long.mkv"})
        Part = Conv.AddInput(*Ts, Clip(File), Part);

    bool Ok = false;
    if (Case.Mount) {
        TSmallFileSystem Small(Conv.VideoTs(), "3m");
        if (!Small.Mounted()) GTEST_SKIP() << Small.Why();  // a mount is not allowed everywhere
        Ok = Conv.Run();
        EXPECT_EQ(FolderEntries(Conv.VideoTs()), std::vector<std::string>{}) << Conv.Log();
    } else {
        {
            TFileSizeLimit Limit(2 * 1024 * 1024);
            Ok = Conv.Run();
        }
        EXPECT_EQ(FolderEntries(Conv.VideoTs()), std::vector<std::string>{}) << Conv.Log();
    }
    EXPECT_FALSE(Ok);
    const std::string Log = Conv.Log();
    EXPECT_NE(Log.find(std::string("Cannot write the VOB output: ") + Case.Reason), std::string::npos) << Log;
    EXPECT_NE(Log.find("E The VOB files of title set 1 could not be written completely"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("Input/output error"), std::string::npos) << Log;
    // Stopped where the disk filled, well before the title's end.
    EXPECT_GT(Conv.Frames(), 0);
    EXPECT_LT(Conv.Frames(), 451 / 2) << Log;
    EXPECT_EQ(Conv.Finishes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDisk,
                         ::testing::Values(TFullDiskCase{"SmallFileSystem", true, "No space left on device"},
                                           TFullDiskCase{"FileSizeLimit", false, "File too large"},
                                           TFullDiskCase{"FileSizeLimitSeparateEncoding", false, "File too large",
                                                         true}),
                         [](const ::testing::TestParamInfo<TFullDiskCase>& I) { return std::string(I.param.Name); });

TEST(FullDiskTool, DvdconvertReportsTheReasonAndLeavesNoFiles) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    const test::TempDir Dir;
    const std::string Clip = e2e::Clip("long.mkv");
    TSmallFileSystem Small(Dir.file("disc"), "3m");
    if (!Small.Mounted()) GTEST_SKIP() << Small.Why();  // a mount is not allowed everywhere
    const test::TToolResult R = test::RunTool({DvdconvertPath(), "--no-menu", "-o", Dir.file("disc"), Clip});
    EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
    EXPECT_NE(R.Err.find("error: DVD multiplexer"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("No space left on device"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("Conversion failed"), std::string::npos) << R.Err;
    // No file of the run is left, nor the folders it made for them.
    EXPECT_FALSE(fs::exists(Dir.file("disc/VIDEO_TS")));
    EXPECT_FALSE(fs::exists(Dir.file("disc/AUDIO_TS")));
}

}  // namespace
