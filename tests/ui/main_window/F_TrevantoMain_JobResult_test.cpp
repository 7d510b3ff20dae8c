// The end-of-job box: each way a job can end has its own text and icon, and only a job that
// left a DVD folder offers to open it.
#include "ui/main_window/F_TrevantoMain_JobResult.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(JobResultBox, EachOutcomeSaysWhatHappened) {
    struct TCase {
        TJobResult Result;
        std::string Text;
        TPromptIcon Icon;
        bool OffersFolder;
        bool Succeeded;
    };
    const TCase Cases[] = {
        {TJobResult::Ok("/w/film/"), "Operation complete.\r\nDVD folder: \"/w/film/\"", TPromptIcon::Information, true,
         true},
        {TJobResult::Ok(""), "Operation complete.", TPromptIcon::Information, false, true},
        {TJobResult::Failed("Write error: No space left on device"),
         "The operation failed: Write error: No space left on device", TPromptIcon::Error, false, false},
        {TJobResult::Failed(""), "The operation failed.\r\nSee the log for more details.", TPromptIcon::Error, false, false},
        {TJobResult::Cancelled(), "The operation was cancelled.", TPromptIcon::Information, false, false},
        {TJobResult::NotBurned("No DVD writer is available", "/w/film/"),
         "The DVD folder was made but not burned: No DVD writer is available\r\nDVD folder: \"/w/film/\"",
         TPromptIcon::Warning, true, false},
    };
    for (const TCase& C : Cases) {
        const TJobBox Box = JobResultBox(C.Result, nullptr);
        EXPECT_EQ(Box.Text, C.Text);
        EXPECT_EQ(Box.Icon, C.Icon) << C.Text;
        EXPECT_EQ(Box.OffersFolder, C.OffersFolder) << C.Text;
        EXPECT_EQ(C.Result.Succeeded(), C.Succeeded) << C.Text;
    }
}

TEST(JobResultBox, TextsPassThroughTheTranslation) {
    const TTranslate German = [](const std::string& S) { return S == "Operation complete." ? "Fertig." : S; };
    EXPECT_EQ(JobResultBox(TJobResult::Ok(""), German).Text, "Fertig.");
    // A reason that looks like a format is shown as it is.
    EXPECT_EQ(JobResultBox(TJobResult::Failed("100% %s"), nullptr).Text, "The operation failed: 100% %s");
}

}  // namespace
}  // namespace orv
