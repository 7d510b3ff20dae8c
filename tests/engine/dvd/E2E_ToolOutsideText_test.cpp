// Names from outside reach the terminal printable: dvdconvert writing into pipes shows a
// control character of a file name as \xNN, never as the byte itself, and keeps valid
// UTF-8 (accents, CJK) as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

TEST(DvdConvertOutsideText, ControlCharactersOfNamesAreShownEscaped) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE(!DvdconvertPath().empty(), "dvdconvert is not built");
    test::TempDir Dir;
    const std::string Clip =
        MadeClip("outside-text.mkv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    const struct {
        const char* Name;
        std::string File;   // in the test's folder
        bool Exists;
        std::string Shown;  // how the output names it
    } Cases[] = {
        {"a film converted", "\xc3\x89t\xc3\xa9 \x1b[2J\x1b]0;owned\x07.mkv", true,
         "\xc3\x89t\xc3\xa9 \\x1b[2J\\x1b]0;owned\\x07.mkv"},
        {"a film missing", "\xe6\x97\xa5\x1b[31m\xff\r.mkv", false, "\xe6\x97\xa5\\x1b[31m\\xff\\x0d.mkv"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Film = Dir.path().string() + "/" + C.File;
        if (C.Exists) fs::copy_file(Clip, Film);
        const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Dir.path().string() + "/disc", Film});
        EXPECT_EQ(R.ExitCode, C.Exists ? 0 : 1) << R.Out << R.Err;
        const std::string Said = Dir.path().string() + "/" + C.Shown;
        if (C.Exists)
            EXPECT_NE(R.Out.find("Opening file \"" + Said + "\""), std::string::npos) << R.Out;
        else
            EXPECT_EQ(R.Err, "dvdconvert: cannot open " + Said + ": no such file\n");
        for (const std::string* Stream : {&R.Out, &R.Err}) {
            EXPECT_EQ(Stream->find('\x1b'), std::string::npos) << *Stream;
            EXPECT_EQ(Stream->find('\r'), std::string::npos) << *Stream;
        }
    }
}

}  // namespace
