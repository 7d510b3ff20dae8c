// The burning-engine library against libburn pseudo-drives over image files: a DVD-Video
// folder, a data folder and an ISO image burned and read back with isoinfo and libdvdread,
// aborted work, and the answers for missing drives and bad sources.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <dvdread/dvd_reader.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dvdread/ifo_read.h>

#include "hwe/Hwe_Api.h"
#include "tests/hwe/HweTestEngine.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// Runs a tool with VIDEO_FORMAT=PAL in its environment, which matches the 720x576, 25 fps PAL
// source that MakeDvdFolder asks ffmpeg for. It returns true only when the tool started and exited
// with 0. The tool's stdout is handed back whether or not it succeeded. Why is filled only on
// failure, with at most the first 400 characters of stderr.
bool RunTool(const std::vector<std::string>& Args, std::string* Out = nullptr, std::string* Why = nullptr) {
    TToolOptions O;
    O.Env = {"VIDEO_FORMAT=PAL"};
    const TToolRun R = RunProgram(Args, O);
    if (Out)
        *Out = R.Out;
    if ((!R.Started || R.ExitCode != 0) && Why)
        *Why = Args[0] + " failed: " + R.Err.substr(0, 400);
    return R.Started && R.ExitCode == 0;
}

// Returns a message naming the first tool in the list that is not found on PATH, or an empty
// string when all four are there. SetUp passes a non-empty answer to ORV_MISSING.
std::string MissingTool() {
    for (const char* Tool : {"ffmpeg", "dvdauthor", "genisoimage", "isoinfo"})
        if (!ProgramOnPath(Tool))
            return std::string(Tool) + " is not installed";
    return {};
}

// A one-second DVD-Video folder made by ffmpeg and dvdauthor.
std::string MakeDvdFolder(const TempDir& Dir, std::string* Why) {
    const std::string Mpg = Dir.file("title.mpg"), Root = Dir.file("disc");
    // The three steps stop at the first failure, and Why then carries that tool's error. An empty
    // return is the failure signal. dvdauthor -t adds the one-second title, and the second run
    // with -T writes the table of contents that makes the folder a playable VIDEO_TS.
    if (!RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
              "testsrc=size=720x576:rate=25:duration=1", "-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000",
              "-target", "pal-dvd", "-b:v", "1M", Mpg},
             nullptr, Why) ||
        !RunTool({"dvdauthor", "-o", Root, "-t", Mpg}, nullptr, Why) || !RunTool({"dvdauthor", "-o", Root, "-T"}, nullptr, Why))
        return {};
    return Root;
}

// Every test of this fixture gets a fresh TempDir and first checks that ffmpeg, dvdauthor,
// genisoimage and isoinfo are installed.
class HweBurn : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string Why = MissingTool(); !Why.empty())
            ORV_MISSING((::testing::Message() << Why).GetString());
    }
    TempDir Dir;
};

TEST_F(HweBurn, DvdVideoFolderBurnsToAnImageThatReadsAsADisc) {
    std::string Why;
    const std::string Folder = MakeDvdFolder(Dir, &Why);
    ASSERT_FALSE(Folder.empty()) << Why;
    const std::string Image = Dir.file("burned.iso");
    TEngine E(Image);
    EXPECT_EQ(Hwe_GetMediaStatus(E.Handle), 0);  // an image file not yet written is a blank medium
    EXPECT_GT(Hwe_EmptyMediaSize(E.Handle), 0);
    // The media-change report checked here came while the engine was being built, since no job has
    // been started yet.
    EXPECT_TRUE(E.Events.Saw(HweMediaChanged));

    Hwe_SetDontAutoEject(E.Handle, -1);  // the disc stays in, so it can be read below
    Hwe_StartWriting(E.Handle, Folder.c_str(), "MY_FILM");
    ASSERT_EQ(E.Events.WaitFinished(), HweResOk);
    for (int32_t Code : {HweWriteStarted, HweCaching, HweWriting})
        EXPECT_TRUE(E.Events.Saw(Code)) << Code;
    // Once the job has ended, the write status is back to 0.
    EXPECT_EQ(Hwe_GetWriteStatus(E.Handle), 0);

    std::string Info, Listing;
    ASSERT_TRUE(RunTool({"isoinfo", "-d", "-i", Image}, &Info));
    EXPECT_NE(Info.find("Volume id: MY_FILM"), std::string::npos) << Info;
    // The UDF bridge: its volume recognition sequence follows the ISO 9660 descriptors.
    std::ifstream In(Image, std::ios::binary);
    std::string Head(64 * 1024, '\0');
    In.read(Head.data(), static_cast<std::streamsize>(Head.size()));
    EXPECT_NE(Head.find("NSR02"), std::string::npos);
    ASSERT_TRUE(RunTool({"isoinfo", "-l", "-i", Image}, &Listing));
    for (const char* Name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"})
        EXPECT_NE(Listing.find(Name), std::string::npos) << Name << "\n" << Listing;
    char Volume[256];
    // 7 is the length of "MY_FILM", and the name is read back from the disc that is still in the
    // drive.
    EXPECT_EQ(Hwe_GetMediaVolumeName(E.Handle, Volume, sizeof Volume), 7);
    EXPECT_STREQ(Volume, "MY_FILM");

    dvd_reader_t* Dvd = DVDOpen(Image.c_str());
    ASSERT_NE(Dvd, nullptr);
    ifo_handle_t* Vmg = ifoOpen(Dvd, 0);
    ASSERT_NE(Vmg, nullptr);
    // A single title search pointer is expected, since dvdauthor -t was given exactly one title.
    EXPECT_EQ(Vmg->tt_srpt->nr_of_srpts, 1);
    ifoClose(Vmg);
    dvd_file_t* Vob = DVDOpenFile(Dvd, 1, DVD_READ_TITLE_VOBS);
    ASSERT_NE(Vob, nullptr);
    unsigned char Block[DVD_VIDEO_LB_LEN];
    EXPECT_EQ(DVDReadBlocks(Vob, 0, 1, Block), 1);
    // DVDFileSize counts 2048-byte logical blocks, so the block count times DVD_VIDEO_LB_LEN must
    // equal the byte size of the VOB in the source folder.
    EXPECT_EQ(DVDFileSize(Vob) * DVD_VIDEO_LB_LEN, fs::file_size(Folder + "/VIDEO_TS/VTS_01_1.VOB"));
    DVDCloseFile(Vob);
    DVDClose(Dvd);
}

TEST_F(HweBurn, DataFolderAndIsoImageBurnAsGiven) {
    WriteFile(Dir.file("data/notes.txt"), std::string(10000, 'n'));
    const std::string DataImage = Dir.file("data.iso");
    {
        TEngine E(DataImage);
        Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA_DISC");
        ASSERT_EQ(E.Events.WaitFinished(), HweResOk);
    }
    std::string Listing;
    // -J lists Joliet names, so the original file name notes.txt appears as written.
    ASSERT_TRUE(RunTool({"isoinfo", "-J", "-l", "-i", DataImage}, &Listing));
    EXPECT_NE(Listing.find("notes.txt"), std::string::npos) << Listing;

    // The burned data image written again, as an image, to a second pseudo-drive.
    const std::string Copy = Dir.file("copy.iso");
    TEngine E(Copy);
    Hwe_StartIsoWriting(E.Handle, DataImage.c_str());
    ASSERT_EQ(E.Events.WaitFinished(), HweResOk);
    std::ifstream A(DataImage, std::ios::binary), B(Copy, std::ios::binary);
    const std::string Original((std::istreambuf_iterator<char>(A)), {}), Written((std::istreambuf_iterator<char>(B)), {});
    // The copy may be longer than its source, so only the prefix of the same length is compared.
    ASSERT_GE(Written.size(), Original.size());
    EXPECT_EQ(Written.substr(0, Original.size()), Original);
}

TEST_F(HweBurn, AFinishedBurnEjectsUnlessToldNotToAndTheWriteTypeFollowsTheSaoChoice) {
    WriteFile(Dir.file("data/notes.txt"), std::string(5000, 'n'));
    struct TCase {
        bool DontEject, PreferSao;
        const char* Mode;
    };
    // Two cases: the default eject with TAO, and "don't eject" with SAO preferred. The -1/0 values
    // below turn each switch on or off.
    for (const TCase C : {TCase{false, false, "TAO"}, TCase{true, true, "SAO"}}) {
        const std::string Image = Dir.file(std::string(C.Mode) + ".iso");
        TEngine E(Image);
        Hwe_SetDontAutoEject(E.Handle, C.DontEject ? -1 : 0);
        Hwe_SetPreferDVDRSao(E.Handle, C.PreferSao ? -1 : 0);
        // Drops what the constructor reported, so that Saw(HweNoMedia) below counts only reports
        // from this write.
        E.Events.Reset();
        Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
        ASSERT_EQ(E.Events.WaitFinished(), HweResOk) << C.Mode;
        EXPECT_TRUE(E.Events.MessageContains(std::string("Info: Writing in ") + C.Mode + " mode")) << C.Mode;
        // Ejected: the drive is let go and reports no disc; kept: the written disc is there.
        EXPECT_EQ(E.Events.MessageContains("Info: The disc is ejected"), !C.DontEject) << C.Mode;
        EXPECT_EQ(E.Events.Saw(HweNoMedia), !C.DontEject) << C.Mode;
        char Volume[64] = "";
        if (C.DontEject) {
            // 4 is the length of "DATA".
            EXPECT_EQ(Hwe_GetMediaVolumeName(E.Handle, Volume, sizeof Volume), 4);
            EXPECT_STREQ(Volume, "DATA");
        } else {
            EXPECT_EQ(Hwe_GetMediaStatus(E.Handle), -1);
        }
        std::string Listing;
        ASSERT_TRUE(RunTool({"isoinfo", "-J", "-l", "-i", Image}, &Listing));
        EXPECT_NE(Listing.find("notes.txt"), std::string::npos) << Listing;
    }
}

// A temporary folder too small for the image: the job ends at once, saying what is missing.
// The folder is a small tmpfs mounted in a mount namespace of a child process.
TEST_F(HweBurn, AnImageWithoutRoomInTheTemporaryFolderIsRefusedWithWhatIsMissing) {
    // A 3 MiB file (3 << 20 = 3145728 bytes) cannot fit in the 1 MiB tmpfs mounted below.
    WriteFile(Dir.file("data/big.bin"), std::string(3 << 20, 'b'));
    fs::create_directories(Dir.file("small"));
    const std::string Report = Dir.file("report.txt");
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Read before unshare: after CLONE_NEWUSER the process has no mapped ids until uid_map and
        // gid_map are written.
        const uid_t Uid = geteuid();
        const gid_t Gid = getegid();
        // A user without root needs a new user namespace to be allowed a mount namespace. Exit
        // code 77 tells the parent the namespace was not available.
        if (unshare(Uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        if (Uid != 0) {
            // setgroups must be denied before an unprivileged process may write gid_map. Each map
            // ties the caller's own id to itself, one id wide.
            WriteFile("/proc/self/setgroups", "deny");
            WriteFile("/proc/self/uid_map", std::to_string(Uid) + " " + std::to_string(Uid) + " 1");
            WriteFile("/proc/self/gid_map", std::to_string(Gid) + " " + std::to_string(Gid) + " 1");
        }
        // Making every mount private first keeps the tmpfs from propagating outside the child's
        // namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", Dir.file("small").c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        // Points the engine's temporary folder at the small tmpfs. The expected error message
        // below names this folder.
        setenv("TMPDIR", Dir.file("small").c_str(), 1);
        int32_t Result = -1;
        std::string Messages;
        {
            TEngine E(Dir.file("target.iso"));
            Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
            Result = E.Events.WaitFinished();
            for (const auto& M : E.Events.Messages)
                Messages += M + "\n";
        }
        // The first line of the report is the job's result code and the rest is the messages, one
        // per line. The parent reads it back after waitpid.
        WriteFile(Report, std::to_string(Result) + "\n" + Messages);
        // _exit leaves the forked child without running the test framework's exit handlers.
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    if (WEXITSTATUS(Status) == 77)
        ORV_MISSING("no mount namespace for a small temporary folder");
    ASSERT_EQ(WEXITSTATUS(Status), 0);
    const std::string Text = ReadFile(Report);
    // Compares only the first line, the result code, against the image-building failure.
    EXPECT_EQ(Text.substr(0, Text.find('\n')), std::to_string(HweResImageFailed)) << Text;
    EXPECT_NE(Text.find("Error: not enough room for the disc image in " + Dir.file("small") + ": 4 MB needed, 1 MB free, "),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("MB missing"), std::string::npos) << Text;
    // Passes when the target is absent or empty: nothing was written to the drive.
    EXPECT_FALSE(fs::exists(Dir.file("target.iso")) && fs::file_size(Dir.file("target.iso")) > 0);
}

TEST_F(HweBurn, AbortWhileTheImageIsBuiltEndsAsFailedAndWritesNothing) {
    std::string Why;
    const std::string Folder = MakeDvdFolder(Dir, &Why);
    ASSERT_FALSE(Folder.empty()) << Why;
    const std::string Image = Dir.file("aborted.iso");
    TEngine E(Image);
    const int32_t Handle = E.Handle;
    // Aborts at every caching report. Writing has not begun at that point, so no HweWriting may
    // follow.
    E.Events.OnCode = [Handle](int32_t Code) {
        if (Code == HweCaching)
            Hwe_AbortWrite(Handle);
    };
    Hwe_StartWriting(E.Handle, Folder.c_str(), "X");
    EXPECT_EQ(E.Events.WaitFinished(), HweResFailed);
    EXPECT_FALSE(E.Events.Saw(HweWriting));
    EXPECT_TRUE(!fs::exists(Image) || fs::file_size(Image) == 0);
}

TEST_F(HweBurn, AbortWhileWritingEndsAsFailedAndLeavesNoPartialImage) {
    // An image large enough that writing it reports progress before it ends.
    const std::string Source = Dir.file("big.iso");
    {
        // A 256 MiB source (256 chunks of 1 MiB), big enough that progress is reported before the
        // write ends.
        std::ofstream Out(Source, std::ios::binary);
        const std::string Chunk(1 << 20, 'x');
        for (int I = 0; I < 256; ++I)
            Out << Chunk;
    }
    TEngine E(Dir.file("target.iso"));
    const int32_t Handle = E.Handle;
    // The abort comes at the first progress report, from inside the callback.
    E.Events.OnCode = [Handle](int32_t Code) {
        if (Code == HweWriting)
            Hwe_AbortWrite(Handle);
    };
    Hwe_StartIsoWriting(E.Handle, Source.c_str());
    EXPECT_EQ(E.Events.WaitFinished(), HweResFailed);
    // No partial image is left: the pseudo-medium is blank again, and the new file the image was
    // being written to is gone.
    EXPECT_TRUE(!fs::exists(Dir.file("target.iso")) || fs::file_size(Dir.file("target.iso")) == 0);
    // No file ending in .part may remain anywhere in the test folder.
    for (const auto& Entry : fs::directory_iterator(Dir.path()))
        EXPECT_NE(Entry.path().extension(), ".part") << Entry.path();
}

TEST_F(HweBurn, BadSourcesEndWithTheirResult) {
    WriteFile(Dir.file("novideo/readme.txt"), "x");
    WriteFile(Dir.file("noifo/VIDEO_TS/VTS_01_1.VOB"), std::string(2048, '\0'));
    fs::create_directories(Dir.file("empty"));
    struct TCase {
        int Kind;  // 0 DVD-Video, 1 data, 2 image
        std::string Source;
        int32_t Result;
    };
    const std::vector<TCase> Cases = {
        {0, Dir.file("novideo"), HweResNoFiles}, {0, Dir.file("noifo"), HweResIfoMissing},
        {0, Dir.file("missing"), HweResNoFiles}, {1, Dir.file("empty"), HweResNoFiles},
        {2, Dir.file("missing.iso"), HweResNoAccess},
    };
    // One engine serves all cases. The Reset before each job matters because WaitFinished returns
    // the first HweFinished it holds, and without it would return the previous case's result.
    TEngine E(Dir.file("target.iso"));
    for (const auto& C : Cases) {
        E.Events.Reset();
        if (C.Kind == 0)
            Hwe_StartWriting(E.Handle, C.Source.c_str(), "X");
        else if (C.Kind == 1)
            Hwe_StartDataWriting(E.Handle, C.Source.c_str(), "X");
        else
            Hwe_StartIsoWriting(E.Handle, C.Source.c_str());
        EXPECT_EQ(E.Events.WaitFinished(), C.Result) << C.Source;
    }
    // None of the bad sources may leave data on the target.
    EXPECT_FALSE(fs::exists(Dir.file("target.iso")) && fs::file_size(Dir.file("target.iso")) > 0);
}

// An image file can be neither erased nor formatted: each job ends with its own failure, then
// 16 (formatting once hung the engine: its first report was sent with the engine's lock held).
TEST(HweDrives, BlankingOrFormattingAnImageFileEndsWithItsFailure) {
    TempDir Dir;
    WriteFile(Dir.file("disc.iso"), std::string(4096, 'd'));
    TEngine E(Dir.file("disc.iso"));
    const struct {
        bool Format;
        int32_t Result;
        int32_t Report;
    } Cases[] = {{false, HweResEraseFailed, -1}, {true, HweResFormatFailed, HweFormatting}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Format ? "format" : "erase");
        E.Events.Reset();
        // The third argument picks formatting (-1) or erasing (0).
        Hwe_Blank(E.Handle, -1, C.Format ? -1 : 0);
        EXPECT_EQ(E.Events.WaitFinished(), C.Result) << E.Events.AllMessages();
        // After the job's own failure code, its first end since Reset must be 16.
        EXPECT_EQ(E.Events.WaitEnd(1), HweResFailed);
        if (C.Report >= 0) {
            EXPECT_TRUE(E.Events.Saw(C.Report));
        }
    }
    // The image file keeps its 4096 original bytes: the failed jobs changed nothing.
    EXPECT_EQ(ReadFile(Dir.file("disc.iso")), std::string(4096, 'd'));
}

TEST(HweDrives, MissingDrivesAnswerPlainly) {
    TempDir Dir;
    int32_t Handle = 0;
    ASSERT_EQ(Hwe_Init("", 0, &Handle), 0);
    TEvents Events;
    Hwe_RegisterCallback(Handle, &TEvents::Callback, &Events);
    // The drive added below gets index Before.
    const int32_t Before = Hwe_GetDvdWritersCount(Handle);
    // No writer selected yet: nothing to write to.
    EXPECT_EQ(Hwe_GetMediaStatus(Handle), -1);
    EXPECT_EQ(Hwe_EmptyMediaSize(Handle), 0);
    // With no writer selected, even a readable source ends with no access.
    Hwe_StartIsoWriting(Handle, "/dev/null");
    EXPECT_EQ(Events.WaitFinished(), HweResNoAccess);

    // A pseudo-drive whose folder does not exist cannot be taken; the engine says so.
    Events.Reset();
    ASSERT_NE(Hwe_AddStdioDrive(Handle, Dir.file("no/such/folder/disc.iso").c_str()), 0);
    EXPECT_EQ(Hwe_GetDvdWritersCount(Handle), Before + 1);
    EXPECT_TRUE(Events.Saw(HweDevicesChanged));
    // Letters follow indexes from 'D', so with Before = 0 the new drive is 'D'.
    const char Letter = static_cast<char>(Hwe_GetWriterDosDevice(Handle, Before));
    EXPECT_EQ(Letter, 'D' + Before);
    // Adding 32 turns an ASCII capital into its small letter, for example 'D' (68) into 'd' (100).
    EXPECT_NE(Hwe_SetWriterBydosDevice(Handle, static_cast<char>(Letter + 32)), 0);  // lower case too
    EXPECT_TRUE(Events.Saw(HweNoMedia));
    EXPECT_TRUE(Events.MessageContains("Error: cannot open the drive")) ;
    EXPECT_EQ(Hwe_GetMediaStatus(Handle), -1);
    EXPECT_EQ(Hwe_GetDriveStatus(Handle, Letter), 1);  // no disc
    EXPECT_EQ(Hwe_OpenTray(Handle), 0);                // an image file has no tray
    char Name[4096] = "unchanged";
    EXPECT_NE(Hwe_GetDeviceName(Handle, Letter, Name, sizeof Name), 0);
    EXPECT_NE(std::string(Name).find("disc.iso"), std::string::npos);
    // 'Z' names no drive: no name, status 10, and it cannot be selected.
    EXPECT_EQ(Hwe_GetDeviceName(Handle, 'Z', Name, sizeof Name), 0);
    EXPECT_EQ(Hwe_GetDriveStatus(Handle, 'Z'), 10);
    EXPECT_EQ(Hwe_SetWriterBydosDevice(Handle, 'Z'), 0);

    Events.Reset();
    const std::string Image = Dir.file("x.iso");
    WriteFile(Image, std::string(4096, 'i'));
    Hwe_StartIsoWriting(Handle, Image.c_str());
    // The selected drive could not be opened, so the write ends as not ready.
    EXPECT_EQ(Events.WaitFinished(), HweResNotReady);
    Hwe_Free(Handle);

    // Unknown handles answer like an inactive engine.
    EXPECT_EQ(Hwe_GetDvdWritersCount(Handle), -1);
    EXPECT_EQ(Hwe_GetDriveStatus(Handle, 'D'), 10);
}

TEST(HweDrives, SuitableMediaFollowTheSize) {
    int32_t Handle = 0;
    ASSERT_EQ(Hwe_Init("", 0, &Handle), 0);
    char Text[1024];
    // Dvd5 is 2295104 × 2048 = 4700372992 bytes and Dvd9 is one 2048-byte block more. Both are
    // above 2^32.
    const uint64_t Dvd5 = 2295104ULL * 2048, Dvd9 = Dvd5 + 2048;
    // The size is passed as low and high 32-bit halves. For Dvd5 these are 405405696 and 1.
    EXPECT_GT(Hwe_GetSuitableMediaList(Handle, uint32_t(Dvd5), uint32_t(Dvd5 >> 32), Text, sizeof Text), 0);
    EXPECT_NE(std::string(Text).find("DVD+R"), std::string::npos);
    // At the Dvd5 size no dual-layer medium is listed. One block more, with Dvd9, must list DVD+R
    // DL.
    EXPECT_EQ(std::string(Text).find("DL"), std::string::npos);
    Hwe_GetSuitableMediaList(Handle, uint32_t(Dvd9), uint32_t(Dvd9 >> 32), Text, sizeof Text);
    EXPECT_NE(std::string(Text).find("DVD+R DL"), std::string::npos);
    Hwe_Free(Handle);
}

}  // namespace
