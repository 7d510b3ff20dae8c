// The originals of an unattended run, copied into the DVD folder's ORIGINAL: an ORIGINAL that is
// a symbolic link, left there before the run or swapped in while the copy runs, is never written
// through. The job fails with the reason, its status and exit code say so, and the files behind
// the link keep their bytes.
#include <QApplication>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

TEST(MainWindowOriginals, ALinkedOriginalFolderIsNeverWrittenThrough) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const struct {
        const char* What;
        bool LinkedBefore;   // else swapped in after the first block of the copy
        const char* Reason;  // in the log, and the job's reason
    } Cases[] = {
        {"left before the run", true, "it is a symbolic link"},
        {"swapped in during the copy", false, "was replaced during the copy"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TWindowFixture F;
        F.ConversionSettings();
        F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_AddOriginalFilesToDvd",
                            TRegValue::String("TRUE"));
        const std::string Film = F.Dir.file("clip2.avi");
        ASSERT_TRUE(test::MakeClip(Film, 2));
        // Behind the link: a file under the name the copy writes.
        const std::string Victim = F.Dir.file("victim"), Kept = "the user's own file";
        test::WriteFile(Victim + "/1 - clip2.avi", Kept);
        const std::string Dvd = F.WorkingFolder() + "/clip2";
        if (C.LinkedBefore) {
            fs::create_directories(Dvd);
            fs::create_directory_symlink(Victim, Dvd + "/ORIGINAL");
        }
        auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
        bool Swapped = false;
        W->Burn().Copier->OnCopyBlock = [&](TObject*, std::uint64_t) {
            if (C.LinkedBefore || std::exchange(Swapped, true)) return;
            fs::rename(Dvd + "/ORIGINAL", Dvd + "/held");
            fs::create_directory_symlink(Victim, Dvd + "/ORIGINAL");
        };
        W->show();
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 120000));

        EXPECT_EQ(W->ExitCode(), 1);
        EXPECT_EQ(F.Value("Completion_Status"), "failed");
        EXPECT_TRUE(test::LogHas(W->Log(), C.Reason));
        EXPECT_EQ(test::ReadFile(Victim + "/1 - clip2.avi"), Kept);
        EXPECT_EQ(std::distance(fs::directory_iterator(Victim), fs::directory_iterator()), 1);
        if (C.LinkedBefore) {
            // Refused before the conversion: no disc, and the folders the run made are gone again.
            EXPECT_FALSE(fs::exists(Dvd + "/VIDEO_TS"));
            EXPECT_FALSE(fs::exists(Dvd + "/AUDIO_TS"));
            EXPECT_TRUE(fs::is_symlink(Dvd + "/ORIGINAL"));
        } else {
            EXPECT_TRUE(Swapped);
            EXPECT_TRUE(fs::exists(Dvd + "/VIDEO_TS/VIDEO_TS.IFO"));
            // The copy stayed in the folder held from its start.
            EXPECT_EQ(test::ReadFile(Dvd + "/held/1 - clip2.avi"), test::ReadFile(Film));
        }
    }
}

}  // namespace
}  // namespace orv
