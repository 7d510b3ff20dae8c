// The audio preview player: what reaches the device (ALSA's "file" plugin writes the
// played bytes to a file) compared with the ffmpeg command-line tool's decoding of the
// same stream, the choice of stream, stopping, and a device that does not exist.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/audio/U_AudioPlayer.h"
#include "engine/files/U_FileFog.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string msg;
        ASSERT_TRUE(EnsureAvLoaded(&msg)) << msg;
        if (!ProgramOnPath("ffmpeg")) ORV_MISSING((::testing::Message() << "ffmpeg is not installed").GetString());
    }

    // Makes Name with the ffmpeg tool from Args (inputs and options before the name).
    std::string Make(const std::string& Name, std::vector<std::string> Args) {
        std::vector<std::string> Cmd = {"ffmpeg", "-v", "error", "-y"};
        Cmd.insert(Cmd.end(), Args.begin(), Args.end());
        Cmd.push_back(Dir.file(Name));
        EXPECT_EQ(RunTool(Cmd), 0) << Name;
        return Dir.file(Name);
    }

    // The tool's decoding of File's audio stream Stream as packed Format ("s16le", "s32le").
    std::string Reference(const std::string& File, int Stream, const std::string& Format, int Channels, int Rate) {
        std::string Out;
        EXPECT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", File, "-map", "0:a:" + std::to_string(Stream), "-f", Format,
                           "-ac", std::to_string(Channels), "-ar", std::to_string(Rate), "-"},
                          &Out),
                  0);
        return Out;
    }

    // Plays audio number Number of File into the file device; what the device received.
    std::string Play(const std::string& File, int Number, bool* Played = nullptr) {
        TFileCluster Cluster;
        MakeCluster(Cluster, File);
        TAVAudioStreamPlayer Player(Cluster, Number);
        EXPECT_TRUE(Player.CanDecode());
        Player.DeviceName = "file:'" + Raw + "',raw";
        Player.Play();
        Player.Wait();
        EXPECT_FALSE(Player.Playing());
        EXPECT_EQ(Player.LastError(), "");
        if (Played) *Played = Player.LastError().empty();
        return ReadFile(Raw);
    }

    TempDir Dir;
    std::string Raw = Dir.file("played.raw");
};

}  // namespace

TEST_F(AudioPlayer, StereoAndMonoStreamsMatchTheToolsDecoding) {
    struct Case {
        std::string Name;
        std::vector<std::string> Args;
        int Channels, Rate;
    };
    const std::vector<Case> Cases = {
        {"stereo.wav",
         {"-f", "lavfi", "-i", "aevalsrc=sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=48000:d=0.7", "-c:a", "pcm_s16le"},
         2, 48000},
        // 1.3 s of mp2 ends in a partly filled buffer, which must play too.
        {"tone.mp2", {"-f", "lavfi", "-i", "sine=f=300:r=44100:d=1.3", "-ac", "2", "-c:a", "mp2"}, 2, 44100},
        {"mono.wav", {"-f", "lavfi", "-i", "sine=f=500:r=22050:d=0.4", "-c:a", "pcm_u8"}, 1, 22050},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Make(C.Name, C.Args);
        const std::string Got = Play(File, 0);
        // 8-bit streams play as 8 bits, 16-bit ones as 16, float ones as 32.
        const std::string Expected16 = Reference(File, 0, "s16le", C.Channels, C.Rate);
        const std::string Expected8 = Reference(File, 0, "u8", C.Channels, C.Rate);
        const std::string Expected32 = Reference(File, 0, "s32le", C.Channels, C.Rate);
        ASSERT_FALSE(Got.empty());
        EXPECT_TRUE(Got == Expected16 || Got == Expected8 || Got == Expected32)
            << Got.size() << " bytes; tool: " << Expected8.size() << "/" << Expected16.size() << "/"
            << Expected32.size();
    }
}

TEST_F(AudioPlayer, FiveOneReachesTheDeviceInSurroundOrder) {
    const std::string File =
        Make("six.wav", {"-f", "lavfi", "-i",
                         "aevalsrc=0.1*sin(200*2*PI*t)|0.2*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.4*sin(500*2*PI*t)|"
                         "0.5*sin(600*2*PI*t)|0.6*sin(700*2*PI*t):s=48000:d=0.3:c=5.1",
                         "-c:a", "pcm_s16le"});
    const std::string Got = Play(File, 0);
    const std::string Tool = Reference(File, 0, "s16le", 6, 48000);
    ASSERT_EQ(Got.size(), Tool.size());
    ASSERT_EQ(Got.size() % 12, 0u);
    // The tool gives FL FR FC LFE BL BR; the device takes FL FR RL RR FC LFE.
    const int From[6] = {0, 1, 4, 5, 2, 3};
    std::string Expected(Tool.size(), '\0');
    for (size_t f = 0; f < Tool.size() / 12; ++f)
        for (int c = 0; c < 6; ++c) Expected.replace(f * 12 + c * 2, 2, Tool, f * 12 + From[c] * 2, 2);
    EXPECT_TRUE(Got == Expected);
}

TEST_F(AudioPlayer, DtsPlaysAsStereo) {
    const std::string File = Make(
        "six.dts", {"-f", "lavfi", "-i",
                    "aevalsrc=0.1*sin(200*2*PI*t)|0.2*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.1*sin(50*2*PI*t)|"
                    "0.2*sin(600*2*PI*t)|0.2*sin(700*2*PI*t):s=48000:d=0.5:c=5.1",
                    "-c:a", "dca", "-strict", "-2"});
    const std::string Got = Play(File, 0);
    const std::string Tool = Reference(File, 0, "s32le", 2, 48000);
    ASSERT_FALSE(Got.empty());
    // Two channels of 32 bits: the same length as the tool's stereo downmix.
    EXPECT_EQ(Got.size(), Tool.size());
}

TEST_F(AudioPlayer, LowThreeBitsOfTheNumberChooseTheStream) {
    const std::string File =
        Make("two.mkv", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.3", "-f", "lavfi", "-i",
                         "sine=f=880:r=32000:d=0.3", "-map", "0", "-map", "1", "-c:a", "pcm_s16le"});
    const std::string Second = Reference(File, 1, "s16le", 1, 32000);
    EXPECT_TRUE(Play(File, 9) == Second);
    EXPECT_TRUE(Play(File, 1) == Second);
    EXPECT_TRUE(Play(File, 0) == Reference(File, 0, "s16le", 1, 48000));
    // No third stream: nothing to decode, nothing played.
    TFileCluster Cluster;
    MakeCluster(Cluster, File);
    TAVAudioStreamPlayer Player(Cluster, 2);
    EXPECT_EQ(Player.StreamIndex(), -1);
    EXPECT_FALSE(Player.CanDecode());
    EXPECT_FALSE(Player.PlayLoop());
}

// Sound whose header says 1 Hz is no stream to play: the number chooses among the others,
// and a file without other sound plays nothing.
TEST_F(AudioPlayer, SoundAtARateSoundCannotHaveIsNoStream) {
    const std::string Both =
        Make("rate-1-and-48k.mkv", {"-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.3", "-f", "lavfi", "-i",
                                    "sine=f=880:r=48000:d=0.3", "-map", "0", "-map", "1", "-filter:a:0", "asetrate=1",
                                    "-c:a", "pcm_s16le"});
    EXPECT_TRUE(Play(Both, 0) == Reference(Both, 1, "s16le", 1, 48000));
    const std::string Alone =
        Make("rate-1.wav", {"-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.3", "-af", "asetrate=1", "-c:a", "pcm_s16le"});
    for (const std::string& File : {Both, Alone}) {
        TFileCluster Cluster;
        MakeCluster(Cluster, File);
        TAVAudioStreamPlayer Player(Cluster, File == Both ? 1 : 0);
        EXPECT_EQ(Player.StreamIndex(), -1) << File;
        EXPECT_FALSE(Player.CanDecode());
        EXPECT_FALSE(Player.PlayLoop());
    }
}

// Sound that turns mid-stream to a rate sound cannot have (FLAC frames carry their own rate)
// plays what came before; the rest is left out, never stretched over minutes.
TEST_F(AudioPlayer, SoundTurningToARateSoundCannotHavePlaysWhatCameBefore) {
    const std::string Good = Make("good.flac", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:a", "flac"});
    const std::string Bad =
        Make("bad.flac", {"-f", "lavfi", "-i", "sine=f=440:r=8000:d=0.3", "-af", "asetrate=7", "-c:a", "flac"});
    // One stream after the other: the second one's header is only skipped bytes.
    const std::string Joined = Dir.file("joined.flac");
    WriteFile(Joined, ReadFile(Good) + ReadFile(Bad));
    EXPECT_TRUE(Play(Joined, 0) == Reference(Good, 0, "s16le", 1, 48000));
}

TEST_F(AudioPlayer, StopBeforeTheFirstPacketPlaysNothingAndASecondPlayIsIgnored) {
    const std::string File = Make("tone.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:a", "pcm_s16le"});
    TFileCluster Cluster;
    MakeCluster(Cluster, File);
    TAVAudioStreamPlayer Player(Cluster, 0);
    Player.DeviceName = "file:'" + Raw + "',raw";
    std::atomic<int> Starts{0}, Stops{0};
    Player.OnStart = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Player);
        ++Starts;
        Player.Play();  // already playing: nothing happens
        Player.Stop();
    };
    Player.OnStop = [&](TObject*) { ++Stops; };
    Player.Play();
    Player.Wait();
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Stops, 1);
    EXPECT_FALSE(Player.Playing());
    EXPECT_EQ(ReadFile(Raw).size(), 0u);
}

TEST_F(AudioPlayer, MissingDeviceEndsQuietlyWithAReason) {
    const std::string File = Make("tone.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.2", "-c:a", "pcm_s16le"});
    TFileCluster Cluster;
    MakeCluster(Cluster, File);
    TAVAudioStreamPlayer Player(Cluster, 0);
    Player.DeviceName = "orv_no_such_device";
    std::atomic<int> Stops{0};
    Player.OnStop = [&](TObject*) {
        ++Stops;
        Player.Play();  // from the player's own thread: nothing happens
        Player.Wait();
    };
    Player.Play();
    Player.Wait();
    EXPECT_EQ(Stops, 1);
    EXPECT_FALSE(Player.Playing());
    EXPECT_NE(Player.LastError().find("orv_no_such_device"), std::string::npos) << Player.LastError();
}

TEST(AudioSampleWidthRule, WidthOfEachSampleFormat) {
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_U8), 8);
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_S16P), 16);
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_S32), 32);
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_FLTP), 32);
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_DBL), 16);
    EXPECT_EQ(AudioSampleWidth(AV_SAMPLE_FMT_NONE), 0);
}

// The device writes into a pipe that the test reads at its own pace, so the player is
// held back by the reader; a stop after the first bytes leaves most of the stream unplayed.
TEST_F(AudioPlayer, StopDuringPlaybackDropsTheRest) {
    const std::string File = Make("long.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=4", "-ac", "2", "-c:a",
                                               "pcm_s16le"});
    const size_t Full = Reference(File, 0, "s16le", 2, 48000).size();
    const std::string Fifo = Dir.file("pipe.raw");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    const int Fd = open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(Fd, 0);
    TFileCluster Cluster;
    MakeCluster(Cluster, File);
    TAVAudioStreamPlayer Player(Cluster, 0);
    Player.DeviceName = "file:'" + Fifo + "',raw";
    std::atomic<bool> Ended{false};
    Player.OnStop = [&](TObject*) { Ended = true; };
    Player.Play();
    size_t Read = 0;
    bool StopSent = false;
    std::vector<char> Chunk(4096);
    for (;;) {
        pollfd P{Fd, POLLIN, 0};
        poll(&P, 1, 100);
        const ssize_t N = read(Fd, Chunk.data(), Chunk.size());
        if (N > 0) Read += static_cast<size_t>(N);
        if (!StopSent && Read >= 65536) {
            Player.Stop();
            StopSent = true;
        }
        // The end: the player's thread is over and the device closed its end of the pipe.
        if (N == 0 && Ended) break;
    }
    close(Fd);
    Player.Wait();
    EXPECT_TRUE(StopSent);
    EXPECT_EQ(Player.LastError(), "");
    EXPECT_LT(Read, Full / 2) << Read << " of " << Full;
}
