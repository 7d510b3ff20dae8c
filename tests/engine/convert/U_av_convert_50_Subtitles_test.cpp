// A conversion whose subtitle file cannot be used: the run fails before any picture is
// encoded, and the log says which file and why before the general failure.
#include <gtest/gtest.h>

#include "engine/subtitles/U_SttFileFormats.h"
#include "tests/support/AvTestSupport.h"
#include "tests/engine/convert/U_av_convert_50_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::convtest;

namespace {

TEST(ConversionSubtitles, UnusableFileIsNamedWithItsReason) {
    std::string Msg;
    ASSERT_TRUE(test::EnsureAvLoaded(&Msg)) << Msg;
    struct {
        const char* Name;
        std::string Bytes;  // none: the file is not written
        std::string Reason;
    } Cases[] = {
        {"gone.srt", {}, "is missing"},
        {"prose.srt", "Not a subtitle file at all.\n", "no subtitle could be read"},
        {"times.srt", "1\n00:00:01,000 --> 00:00:0x,000\nHello\n", "bad time at line 2"},
    };
    for (const auto& C : Cases) {
        test::TempDir Dir;
        TRecorder Rec;
        auto Conv = MakeConverter(Dir.str(), Rec);
        Tav_titleset* Ts = AddClip(*Conv, Clip("pal.mkv"));
        const std::string File = Dir.file(C.Name);
        if (!C.Bytes.empty()) test::WriteFile(File, C.Bytes);
        ASSERT_NE(Ts->AddSubtitleFile(SFF_SRT, [&](TAbstractSubtitleFile& R) { R.SetFiles(File); }), nullptr);
        EXPECT_FALSE(RunOnWorker(*Conv)) << C.Name;
        EXPECT_TRUE(Rec.HasErrorOrWarning("Subtitle preparation failed")) << Rec.All();
        // The reason comes first, with the file's name.
        bool Named = false;
        for (const std::string& L : Rec.Log) {
            if (L.find("Subtitle preparation failed") != std::string::npos) break;
            if (L.find("\"" + File + "\"") != std::string::npos && L.find(C.Reason) != std::string::npos) Named = true;
        }
        EXPECT_TRUE(Named) << C.Name << ":\n" << Rec.All();
    }
}

}  // namespace
