// The ALSA output ring: its format records, what reaches the device (ALSA's "file"
// plugin writes the played bytes to a file over the "null" device), channel routing,
// reset and a device that does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/U_WaveOut.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// An ALSA device string for the "file" plugin, so everything played lands as raw bytes in Path
// where the test can compare it.
std::string FileDevice(const std::string& Path) { return "file:'" + Path + "',raw"; }

// i*7 repeats every 256 bytes, but i/251 shifts it every 251, so a buffer lost, doubled or moved
// by a buffer's size shows in the byte comparison.
std::vector<std::uint8_t> Ramp(size_t Bytes) {
    std::vector<std::uint8_t> V(Bytes);
    for (size_t i = 0; i < Bytes; ++i) V[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return V;
}

// Inputs to MakeWaveFormat (Rate, Channels, Flags, Bits), the samples per buffer, and the expected
// header fields and buffer size in bytes.
struct WaveFormatCase {
    int Rate, Channels;
    std::uint32_t Flags;
    int Bits, SamplesPerBuffer;
    std::uint16_t Tag, Align, Extra;
    std::uint32_t Avg, Mask;
    int BufferSize;
};

}  // namespace

TEST(WaveOutFormat, RecordsFollowChannelsAndWidth) {
    // Worked row: 48000 Hz with 2 channels of 16 bits gives BlockAlign 4, 192000 bytes a second
    // and 4096*4 = 16384 bytes a buffer; 4 or 6 channels give tag 0xFFFE, 22 extra bytes and a
    // mask, while 1 or 2 give tag 1 and mask 0 even with flags set.
    const WaveFormatCase Cases[] = {
        {48000, 2, 0x1377, 16, 4096, 1, 4, 0, 192000, 0, 16384},
        {44100, 1, 0, 8, 4096, 1, 1, 0, 44100, 0, 4096},
        {48000, 6, 0x1377, 16, 4096, 0xFFFE, 12, 22, 576000, 0x63F, 49152},
        {48000, 6, 0x1377, 24, 4096, 0xFFFE, 18, 22, 864000, 0x63F, 73728},
        {48000, 4, 0x0002 | 0x0004 | 0x0020 | 0x0040 | 0x8000, 32, 100, 0xFFFE, 16, 22, 768000, 0x33, 1600},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Channels * 100 + C.Bits);
        const TWaveOutFormat F = MakeWaveFormat(C.Rate, C.Channels, C.Flags, C.Bits);
        EXPECT_EQ(F.FormatTag, C.Tag);
        EXPECT_EQ(F.BlockAlign, C.Align);
        EXPECT_EQ(F.AvgBytesPerSec, C.Avg);
        EXPECT_EQ(F.ExtraSize, C.Extra);
        EXPECT_EQ(F.ChannelMask, C.Mask);
        // ValidBits is checked only for the extended records.
        if (C.Tag == 0xFFFE) {
            EXPECT_EQ(F.ValidBits, C.Bits);
        }
        EXPECT_EQ(C.SamplesPerBuffer * F.BlockAlign, C.BufferSize);
    }
    // Every flag of the table sets its own speaker bit.
    EXPECT_EQ(SpeakerMask(0x1377), 0x63Fu);
    EXPECT_EQ(SpeakerMask(0x0001), 0x4u);
    EXPECT_EQ(SpeakerMask(0x1000), 0x8u);
    EXPECT_EQ(SpeakerMask(0x0100 | 0x0200), 0x600u);
    EXPECT_EQ(SpeakerMask(0x8000 | 0x0008), 0u);
}

TEST(WaveOutFormat, FiveOneGoesToAlsaSurroundOrder) {
    // Delivered FL FR FC LFE BL BR; ALSA's surround order is FL FR RL RR FC LFE.
    const auto Route = ChannelRoute(SpeakerOrder(SpeakerMask(0x1377), 6), AlsaDefaultOrder(6));
    EXPECT_EQ(Route, (std::vector<int>{0, 1, 4, 5, 2, 3}));
    // Stereo and a device already in the delivered order need no routing.
    EXPECT_TRUE(ChannelRoute(SpeakerOrder(0x3, 2), AlsaDefaultOrder(2)).empty());
}

class WaveOutDevice : public ::testing::Test {
protected:
    TempDir Dir;
    std::string Raw = Dir.file("out.raw");
};

TEST_F(WaveOutDevice, FullBuffersPlayAndPartialOneOnlyWithFlush) {
    const auto Data = Ramp(16384 * 2 + 1000);
    for (bool WithFlush : {false, true}) {
        SCOPED_TRACE(WithFlush);
        TMCI_Out Out;
        Out.DeviceName = FileDevice(Raw);
        // Arguments: 48000 Hz, 2 channels, flags, 4 buffers of 4096 samples, 16 bits; each buffer
        // is 16384 bytes, and the data is two buffers plus 1000 bytes.
        ASSERT_TRUE(Out.Open(48000, 2, 0x1377, 4, 4096, 16)) << Out.ErrorText();
        EXPECT_EQ(Out.BufferSize(), 16384);
        // Written in uneven pieces.
        size_t At = 0;
        // Pieces of 1, 5000 and 20000 bytes, then the remaining 8767, so writes split and cross
        // buffer boundaries.
        for (size_t Piece : {size_t{1}, size_t{5000}, size_t{20000}, Data.size()}) {
            const size_t N = std::min(Piece, Data.size() - At);
            EXPECT_EQ(Out.Write(Data.data() + At, static_cast<std::int64_t>(N)), 0);
            At += N;
        }
        EXPECT_EQ(Out.WrittenBytes(), static_cast<std::int64_t>(Data.size()));
        if (WithFlush) Out.Flush();
        Out.Close();
        EXPECT_FALSE(Out.IsOpen());
        const std::string Got = ReadFile(Raw);
        // Close without Flush drops the 1000-byte partial buffer; with Flush it reaches the
        // device.
        const size_t Expected = WithFlush ? Data.size() : 16384 * 2;
        ASSERT_EQ(Got.size(), Expected);
        EXPECT_EQ(std::memcmp(Got.data(), Data.data(), Expected), 0);
    }
}

TEST_F(WaveOutDevice, ManyBuffersThroughASmallRingKeepTheirOrder) {
    const auto Data = Ramp(4096 * 4 * 37);
    TMCI_Out Out;
    Out.DeviceName = FileDevice(Raw);
    // Two buffers of 2048 bytes, so the 606208 bytes pass through the ring 296 times, in 777-byte
    // writes whose ends never fall on a buffer boundary.
    ASSERT_TRUE(Out.Open(44100, 2, 0, 2, 512, 16)) << Out.ErrorText();
    for (size_t At = 0; At < Data.size(); At += 777)
        Out.Write(Data.data() + At, static_cast<std::int64_t>(std::min<size_t>(777, Data.size() - At)));
    Out.Flush();
    Out.Close();
    const std::string Got = ReadFile(Raw);
    ASSERT_EQ(Got.size(), Data.size());
    EXPECT_EQ(std::memcmp(Got.data(), Data.data(), Data.size()), 0);
}

TEST_F(WaveOutDevice, SixChannelsArriveInSurroundOrder) {
    TMCI_Out Out;
    Out.DeviceName = FileDevice(Raw);
    ASSERT_TRUE(Out.Open(48000, 6, 0x1377, 4, 64, 16)) << Out.ErrorText();
    EXPECT_EQ(Out.Format().FormatTag, 0xFFFE);
    std::vector<std::int16_t> Frames;
    // 192 frames fill exactly three 768-byte buffers, so no Flush is needed; each sample holds
    // channel*1000 + frame, so where it lands tells which channel fed it.
    for (int f = 0; f < 64 * 3; ++f)
        for (int c = 0; c < 6; ++c) Frames.push_back(static_cast<std::int16_t>(c * 1000 + f));
    Out.Write(Frames.data(), static_cast<std::int64_t>(Frames.size() * 2));
    Out.Close();
    const std::string Got = ReadFile(Raw);
    ASSERT_EQ(Got.size(), Frames.size() * 2);
    const auto* S = reinterpret_cast<const std::int16_t*>(Got.data());
    const int Delivered[6] = {0, 1, 4, 5, 2, 3};  // FL FR RL RR FC LFE
    for (int f = 0; f < 64 * 3; ++f)
        for (int c = 0; c < 6; ++c) ASSERT_EQ(S[f * 6 + c], Delivered[c] * 1000 + f) << f << ":" << c;
}

TEST_F(WaveOutDevice, ResetDropsThePartialBufferAndClearsCounters) {
    TMCI_Out Out;
    Out.DeviceName = FileDevice(Raw);
    ASSERT_TRUE(Out.Open(48000, 2, 0, 4, 1024, 16)) << Out.ErrorText();
    // 4196 bytes: one full 4096-byte buffer goes to the ring and 100 bytes stay partial, which
    // Reset throws away.
    const auto Data = Ramp(4096 + 100);
    Out.Write(Data.data(), static_cast<std::int64_t>(Data.size()));
    Out.Reset();
    EXPECT_EQ(Out.WrittenBytes(), 0);
    EXPECT_EQ(Out.PlayedBytes(), 0);
    Out.Flush();  // nothing left to flush
    EXPECT_FALSE(Out.IsPlaying());
    // The ring is usable after a reset.
    Out.Write(Data.data(), 4096);
    Out.Close();
    const std::string Got = ReadFile(Raw);
    // The first buffer may or may not have reached the device before Reset, so the file holds 4096
    // or 8192 bytes and must end with the buffer written afterwards.
    ASSERT_GE(Got.size(), 4096u);
    EXPECT_EQ(std::memcmp(Got.data() + Got.size() - 4096, Data.data(), 4096), 0);
    EXPECT_LE(Got.size(), 8192u);
}

TEST_F(WaveOutDevice, PlayedBytesCountsFinishedBuffers) {
    TMCI_Out Out;
    Out.DeviceName = "null";
    ASSERT_TRUE(Out.Open(48000, 2, 0, 4, 256, 16)) << Out.ErrorText();
    const auto Data = Ramp(1024 * 10);
    Out.Write(Data.data(), static_cast<std::int64_t>(Data.size()));
    // Ten full 1024-byte buffers and no partial one, so once playing ends every written byte
    // counts as played.
    while (Out.IsPlaying()) {
    }
    EXPECT_EQ(Out.PlayedBytes(), 1024 * 10);
    Out.Close();
}

TEST(WaveOutClosed, WritesAndCallsOnAClosedOrEmptyOutputDoNothing) {
    TMCI_Out Out;
    std::uint8_t B[4] = {1, 2, 3, 4};
    EXPECT_EQ(Out.Write(B, 4), 0);
    EXPECT_EQ(Out.WrittenBytes(), 0);
    Out.Flush();
    Out.Reset();
    EXPECT_FALSE(Out.IsPlaying());
    Out.Close();
    Out.DeviceName = "null";
    ASSERT_TRUE(Out.Open(48000, 2, 0, 4, 4096, 16));
    EXPECT_EQ(Out.Write(B, 0), 0);
    EXPECT_EQ(Out.Write(B, -5), 0);
    EXPECT_EQ(Out.WrittenBytes(), 0);
}

TEST(WaveOutOpen, MissingDeviceAndBadFormatsFailWithAReason) {
    TMCI_Out Out;
    Out.DeviceName = "orv_no_such_device";
    EXPECT_FALSE(Out.Open(48000, 2, 0, 4, 4096, 16));
    EXPECT_FALSE(Out.IsOpen());
    EXPECT_NE(Out.ErrorText().find("orv_no_such_device"), std::string::npos) << Out.ErrorText();
    Out.DeviceName = "null";
    EXPECT_FALSE(Out.Open(48000, 2, 0, 17, 4096, 16));  // more than 16 buffers
    EXPECT_FALSE(Out.Open(48000, 2, 0, 4, 4096, 1));    // a width of 1 bit
    EXPECT_FALSE(Out.Open(48000, 0, 0, 4, 4096, 16));
    EXPECT_FALSE(Out.ErrorText().empty());
    // A failed open leaves the object able to open again.
    EXPECT_TRUE(Out.Open(48000, 2, 0, 4, 4096, 16));
}
