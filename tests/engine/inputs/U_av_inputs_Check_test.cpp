// Inputs that cannot be used say why: every file of the set is looked at before any is
// opened, so a FIFO, a device or a folder is refused without waiting in open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

struct TProblemCase {
    const char* Name;
    const char* Second;  // the kind of the set's second file ("" for a set of one)
    const char* First;   // the kind of the set's first file
    E_InputProblem Problem;
    bool SecondIsNamed;  // the message names the second file
};

void PrintTo(const TProblemCase& C, std::ostream* Os) { *Os << C.Name; }

class InputProblems : public testing::TestWithParam<TProblemCase> {
protected:
    void SetUp() override {
        std::string Msg;
        if (!EnsureAvLoaded(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    }
    void TearDown() override {
        for (int Fd : Held_) ::close(Fd);
    }
    // A file of the kind in the test's folder.
    std::string Make(const std::string& Kind, const std::string& Name) {
        const std::string Path = Dir_.file(Name);
        if (Kind == "video") std::filesystem::copy_file(Fixture("whole.avi"), Path);
        if (Kind == "junk") WriteFile(Path, std::string(4096, 'x'));
        if (Kind == "folder") std::filesystem::create_directory(Path);
        if (Kind == "fifo") {
            EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
            // Both ends held: an open that does not refuse it returns instead of waiting.
            Held_.push_back(::open(Path.c_str(), O_RDWR | O_NONBLOCK));
        }
        return Path;
    }

private:
    TempDir Dir_;
    std::vector<int> Held_;
};

TEST_P(InputProblems, RefusedWithTheReasonAndTheFile) {
    const TProblemCase& C = GetParam();
    TFileCluster Files;
    const std::string First = Make(C.First, "first.avi");
    Files.AddFile(First, -1);
    std::string Second;
    if (*C.Second) {
        Second = Make(C.Second, "first.avi.001");
        Files.AddFile(Second, -1);
    }
    TAv_input_file In;
    TLogCollector Log(In);
    In.SetFiles(Files);
    EXPECT_FALSE(In.Open());
    EXPECT_FALSE(In.Opened);
    EXPECT_EQ(In.Problem, C.Problem) << Log.All();
    EXPECT_EQ(In.ProblemFile, C.SecondIsNamed ? Second : First);
    EXPECT_TRUE(Log.Contains(EVT_ERROR, C.SecondIsNamed ? Second : First)) << Log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputProblems,
    testing::Values(TProblemCase{"Missing", "", "none", ipMissing, false},
                    TProblemCase{"Folder", "", "folder", ipFolder, false},
                    TProblemCase{"Fifo", "", "fifo", ipNotRegular, false},
                    TProblemCase{"FifoAsSecondPart", "fifo", "video", ipNotRegular, true},
                    TProblemCase{"MissingSecondPart", "none", "video", ipMissing, true},
                    TProblemCase{"NoFormat", "", "junk", ipNoFormat, false}),
    [](const testing::TestParamInfo<TProblemCase>& I) { return std::string(I.param.Name); });

TEST(InputFileCheck, NamesAreCheckedWithoutOpening) {
    TempDir Dir;
    const std::string Fifo = Dir.file("pipe");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    EXPECT_EQ(CheckInputFile(Fifo), ipNotRegular);
    EXPECT_EQ(CheckInputFile(Dir.file("none")), ipMissing);
    EXPECT_EQ(CheckInputFile(Dir.path().string()), ipFolder);
    EXPECT_EQ(CheckInputFile(""), ipMissing);
    if (std::filesystem::exists("/dev/null")) {
        EXPECT_EQ(CheckInputFile("/dev/null"), ipNotRegular);
    }
    WriteFile(Dir.file("film.avi"), "x");
    EXPECT_EQ(CheckInputFile(Dir.file("film.avi")), ipNone);
    EXPECT_STREQ(InputProblemText(ipNotRegular), "not a regular file (a pipe, device or socket)");
}

TEST(InputFileCheck, AnOpenedInputHasNone) {
    std::string Msg;
    if (!EnsureAvLoaded(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    TFileCluster Files;
    Files.AddFile(Fixture("tone.mp2"), -1);
    TAv_input_file In;
    In.SetFiles(Files);
    ASSERT_TRUE(In.Open());
    EXPECT_EQ(In.Problem, ipNone);
    EXPECT_EQ(In.ProblemFile, "");
    // Audio alone opens; whether it can be converted is the caller's judgement.
    EXPECT_FALSE(In.HasVideo);
}

}  // namespace
