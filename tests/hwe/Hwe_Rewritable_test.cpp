// A rewritable medium that holds a file system: libburn calls such a medium blank (a DVD+RW, a
// DVD-RAM, a formatted DVD-RW, a BD-RE; a pseudo-drive over a file, which libburn writes in
// place just the same). One that holds an ISO 9660 or UDF file system reports its volume and
// size, counts as holding data, and is written over only with the user's consent; a blank or
// zeroed medium is burned as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hwe/Hwe_Api.h"
#include "tests/hwe/HweTestEngine.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// A medium with the UDF volume recognition sequence alone (no ISO 9660 descriptor).
std::string UdfOnly() {
    std::string Bytes(64 * 2048, '\0');
    const char* Ids[] = {"BEA01", "NSR03", "TEA01"};
    for (int I = 0; I < 3; ++I) Bytes.replace(static_cast<size_t>(16 + I) * 2048 + 1, 5, Ids[I]);
    return Bytes;
}

TEST(HweRewritable, AMediumThatHoldsAFileSystemIsWrittenOverOnlyWithConsent) {
    for (const char* Tool : {"genisoimage", "isoinfo"}) ORV_REQUIRE_TOOL(Tool);
    TempDir Dir;
    WriteFile(Dir.file("data/notes.txt"), std::string(30000, 'n'));
    const std::string Source = MakeFilledImage(Dir.file("source.iso"), 1, 's');
    struct TCase {
        const char* What;
        std::vector<std::string> Make;  // genisoimage's options, or empty for Bytes
        std::string Bytes;              // the medium's bytes when not made by genisoimage
        bool FileSystem;
        const char* Volume;
        int32_t Status;  // media status before any consent
    };
    const std::vector<TCase> Cases = {
        {"ISO 9660", {"-V", "HOLIDAY_2024"}, "", true, "HOLIDAY_2024", 2},
        {"ISO 9660 with UDF", {"-udf", "-V", "FILMS"}, "", true, "FILMS", 2},
        {"UDF alone", {}, UdfOnly(), true, "", 2},
        {"zeroed", {}, std::string(1 << 20, '\0'), false, "", 2},  // an image file that holds data
        {"missing", {}, "", false, "", 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Target = Dir.file(std::string("medium-") + C.What + ".img");
        if (!C.Make.empty()) {
            std::vector<std::string> Args = {"genisoimage", "-quiet"};
            Args.insert(Args.end(), C.Make.begin(), C.Make.end());
            Args.insert(Args.end(), {"-o", Target, Dir.file("data")});
            ASSERT_EQ(RunProgram(Args).ExitCode, 0);
        } else if (!C.Bytes.empty()) {
            WriteFile(Target, C.Bytes);
        }
        const std::string Before = fs::exists(Target) ? ReadFile(Target) : std::string();
        TEngine E(Target);
        Hwe_SetDontAutoEject(E.Handle, -1);
        char Volume[256] = "unchanged";
        int64_t Bytes = -1;
        EXPECT_EQ(Hwe_GetMediaFileSystem(E.Handle, Volume, sizeof Volume, &Bytes) != 0, C.FileSystem);
        EXPECT_STREQ(Volume, C.Volume);
        if (C.FileSystem && !C.Make.empty()) {
            // The size the file system claims is the image's, as isoinfo reads it.
            const TToolRun Info = RunProgram({"isoinfo", "-d", "-i", Target});
            const auto At = Info.Out.find("Volume size is: ");
            ASSERT_NE(At, std::string::npos) << Info.Out;
            EXPECT_EQ(Bytes, std::stoll(Info.Out.substr(At + 16)) * 2048);
        }
        EXPECT_EQ(Hwe_GetMediaStatus(E.Handle), C.Status);

        // Without consent nothing is written; the refusal names the file system.
        Hwe_StartIsoWriting(E.Handle, Source.c_str());
        const int32_t Refused = E.Events.WaitFinished();
        if (C.Status == 2) {
            EXPECT_EQ(Refused, HweResNotReady);
            EXPECT_FALSE(E.Events.Saw(HweWriting));
            EXPECT_EQ(E.Events.MessageContains("Error: the medium holds the file system \"" + std::string(C.Volume) +
                                               "\""),
                      C.FileSystem)
                << E.Events.AllMessages();
            EXPECT_EQ(ReadFile(Target), Before);
            // With consent it is written.
            E.Events.Reset();
            Hwe_SetReplaceImage(E.Handle, -1);
            Hwe_StartIsoWriting(E.Handle, Source.c_str());
            EXPECT_EQ(E.Events.WaitFinished(), HweResOk) << E.Events.AllMessages();
        } else {
            EXPECT_EQ(Refused, HweResOk) << E.Events.AllMessages();  // a blank medium is burned at once
        }
        EXPECT_EQ(ReadFile(Target).substr(0, 1 << 20), ReadFile(Source));
        // What was written is no file system: the medium is only an image file that holds data.
        EXPECT_EQ(Hwe_GetMediaFileSystem(E.Handle, Volume, sizeof Volume, &Bytes), 0);
    }
}

}  // namespace
