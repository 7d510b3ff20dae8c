// Loading the decoding libraries at run time, their failure messages, and the
// binding's wrappers and packet functions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_AvDynLib.h"
#include "tests/support/AvTestSupport.h"

using namespace orv;

namespace {

// SetUp unloads everything, so each test loads from nothing. TearDown puts every file name back to
// "" so a wrong name from a failure case cannot reach later tests.
class AvLoading : public ::testing::Test {
protected:
    void SetUp() override { UnloadAvLibraries(); }
    void TearDown() override {
        for (auto l : {TAvLibrary::AvUtil, TAvLibrary::AvCodec, TAvLibrary::SwScale, TAvLibrary::SwResample,
                       TAvLibrary::AvFormat})
            SetAvLibraryFileName(l, "");
        UnloadAvLibraries();
    }
};

TEST_F(AvLoading, LoadsAllLibrariesOnceAndSaysSo) {
    std::string msg;
    ASSERT_TRUE(LoadAvLibraries(msg)) << msg;
    EXPECT_EQ(msg, "All DLL Loaded");
    EXPECT_TRUE(AvUtilLoaded());
    EXPECT_TRUE(AvCodecLoaded());
    EXPECT_TRUE(AvFormatLoaded());
    // The loaded avutil's major version, in the top bits of its version number, must match the
    // headers built against.
    EXPECT_EQ(AvUtil.avutil_version() >> 16, unsigned(LIBAVUTIL_VERSION_MAJOR));
    // A second call loads nothing again.
    auto* before = AvFormat.av_read_frame;
    msg.clear();
    EXPECT_TRUE(LoadAvLibraries(msg));
    EXPECT_EQ(msg, "All DLL Loaded");
    EXPECT_EQ(AvFormat.av_read_frame, before);
    EXPECT_TRUE(UnloadAvLibraries());
    EXPECT_FALSE(AvUtilLoaded() || AvCodecLoaded() || AvFormatLoaded());
}

// UtilStays and CodecStays say which earlier libraries are still loaded after the failure. The
// cases show the load order: avutil, then avcodec together with swscale (reported under AVCODEC),
// then avformat.
struct FailureCase {
    const char* Label;
    TAvLibrary Library;
    std::string FileName;
    const char* MessageStart;
    const char* MessagePart;  // from the loader's own message
    bool UtilStays, CodecStays;
};

// Prints the case's label in test output in place of its raw bytes.
void PrintTo(const FailureCase& C, std::ostream* Os) { *Os << C.Label; }

class AvLoadFailure : public AvLoading, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AvLoadFailure, FailsCleanlyWithTheLoadersMessage) {
    const FailureCase& c = GetParam();
    SetAvLibraryFileName(c.Library, c.FileName);
    std::string msg;
    EXPECT_FALSE(LoadAvLibraries(msg));
    // rfind(..., 0) == 0 checks that the message starts with MessageStart.
    EXPECT_EQ(msg.rfind(c.MessageStart, 0), 0u) << msg;
    EXPECT_NE(msg.find(c.MessagePart), std::string::npos) << msg;
    // Something, the loader's reason, must follow the prefix.
    EXPECT_GT(msg.size(), std::string(c.MessageStart).size());
    EXPECT_EQ(AvUtilLoaded(), c.UtilStays);
    EXPECT_EQ(AvCodecLoaded(), c.CodecStays);
    EXPECT_FALSE(AvFormatLoaded());
    // What was loaded is freed again.
    EXPECT_TRUE(UnloadAvLibraries());
    // With the right names everything loads afterwards.
    SetAvLibraryFileName(c.Library, "");
    // Clearing the name brings back the default file, so loading succeeds.
    EXPECT_TRUE(LoadAvLibraries(msg)) << msg;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvLoadFailure,
    ::testing::Values(
        FailureCase{"MissingAvUtil", TAvLibrary::AvUtil, "/nonexistent/libavutil.so.57",
                    "avutils.dll failed to load - ", "No such file", false, false},
        FailureCase{"MissingAvCodec", TAvLibrary::AvCodec, "/nonexistent/libavcodec.so.59",
                    "AVCODEC.dll failed to load - ", "No such file", true, false},
        FailureCase{"MissingSwScale", TAvLibrary::SwScale, "/nonexistent/libswscale.so.6",
                    "AVCODEC.dll failed to load - ", "No such file", true, false},
        FailureCase{"MissingAvFormat", TAvLibrary::AvFormat, "/nonexistent/libavformat.so.59",
                    "AVFORMAT.dll failed to load - ", "No such file", true, true},
        // A library without the expected entry points: the missing name is reported.
        FailureCase{"WrongLibraryForAvCodec", TAvLibrary::AvCodec, "libavutil.so.57",
                    "AVCODEC.dll failed to load - ", "undefined symbol: avcodec_version", true, false},
        FailureCase{"WrongLibraryForAvFormat", TAvLibrary::AvFormat, "libswresample.so.4",
                    "AVFORMAT.dll failed to load - ", "undefined symbol: avformat_version", true, true}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST(AvVersionCheck, AcceptsOnlyTheMajorVersionOfTheHeaders) {
    std::string err;
    // Versions are packed as major << 16 | minor << 8 | micro: 57.28.100 has major 57 and passes.
    EXPECT_TRUE(CheckMajorVersion("libavutil.so.57", (57u << 16) | (28u << 8) | 100u, 57, err));
    EXPECT_TRUE(err.empty());
    EXPECT_FALSE(CheckMajorVersion("libavutil.so.58", (58u << 16) | (2u << 8) | 100u, 57, err));
    EXPECT_EQ(err, "libavutil.so.58: version 58.2.100 found, major version 57 needed");
    // A lower major version fails as well as a higher one.
    EXPECT_FALSE(CheckMajorVersion("x", (56u << 16), 57, err));
}

class AvBinding : public ::testing::Test {
protected:
    void SetUp() override {
        std::string msg;
        ASSERT_TRUE(test::EnsureAvLoaded(&msg)) << msg;
    }
};

TEST_F(AvBinding, RationalWrappers) {
    // 1/2 − 1/3 = 1/6.
    AVRational d = AvSubQ(AVRational{1, 2}, AVRational{1, 3});
    EXPECT_EQ(d.num, 1);
    EXPECT_EQ(d.den, 6);
    // 576 × 4 / (480 × 3) = 1.6, reduced to 8/5 with a denominator under 1000.
    AVRational q = AvD2Q(576.0 * 4 / (480.0 * 3), 1000);
    EXPECT_EQ(q.num, 8);
    EXPECT_EQ(q.den, 5);
    // With a limit of 100000, 29.97002997 becomes the NTSC rate 30000/1001.
    AVRational ntsc = AvD2Q(29.97002997, 100000);
    EXPECT_EQ(ntsc.num, 30000);
    EXPECT_EQ(ntsc.den, 1001);
}

TEST_F(AvBinding, InitPacketLeavesDataAndSizeAlone) {
    AVPacket p{};
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    p.data = bytes;
    p.size = 4;
    p.pts = p.dts = 5;
    p.pos = 77;
    p.stream_index = 3;
    p.flags = AV_PKT_FLAG_KEY;
    p.duration = 9;
    // Every field except data and size goes back to its default. The raw bit pattern on the dts
    // line below is AV_NOPTS_VALUE.
    orv::av_init_packet(&p);
    EXPECT_EQ(p.data, bytes);
    EXPECT_EQ(p.size, 4);
    EXPECT_EQ(p.pts, AV_NOPTS_VALUE);
    EXPECT_EQ(p.dts, static_cast<std::int64_t>(0x8000000000000000ull));
    EXPECT_EQ(p.pos, -1);
    EXPECT_EQ(p.stream_index, 0);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.duration, 0);
    EXPECT_EQ(p.buf, nullptr);
    // A packet that owns nothing is reset without freeing the caller's bytes.
    orv::av_free_packet(&p);
    EXPECT_EQ(bytes[0], 1);
}

TEST_F(AvBinding, PacketDataOfTheEngineIsFreedAndCleared) {
    // Data the engine allocated itself, not owned by a buffer of the library.
    AVPacket p{};
    orv::av_init_packet(&p);
    p.data = static_cast<std::uint8_t*>(AvUtil.av_malloc(100));
    p.size = 100;
    FreePacketData(&p);
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(p.size, 0);
    // The same for a packet whose data went into a library buffer.
    AVPacket* q = AvCodec.av_packet_alloc();
    // av_packet_from_data needs the padding bytes to be allocated after the 64 data bytes.
    auto* data = static_cast<std::uint8_t*>(AvUtil.av_malloc(64 + AV_INPUT_BUFFER_PADDING_SIZE));
    ASSERT_EQ(AvCodec.av_packet_from_data(q, data, 64), 0);
    FreePacketData(q);
    EXPECT_EQ(q->data, nullptr);
    EXPECT_EQ(q->buf, nullptr);
    AvCodec.av_packet_free(&q);
}

class AvLogHook : public AvBinding {
protected:
    void SetUp() override {
        AvBinding::SetUp();
        // Every text that reaches the debug output is collected in Received. TearDown removes the
        // sink and turns library logging off, so no later test keeps this state.
        SetDebugOutputSink([this](std::string_view t) { Received.emplace_back(t); });
    }
    void TearDown() override {
        SetDebugOutputSink(nullptr);
        TAv_input_file::SetLibraryLogging(false);
    }
    std::vector<std::string> Received;
};

TEST_F(AvLogHook, FinishedTextIsNeverReadAsAFormat) {
    TAv_input_file::SetLibraryLogging(true);
    // A finished message keeps its %s, %d and %n as plain text.
    AvLog(nullptr, AV_LOG_WARNING, "100% done %s %d %n\n");
    // Arguments are substituted once. The "%s" inside an argument is not expanded again.
    AvLogFmt(nullptr, AV_LOG_INFO, "%d frames of %s\n", {25, "100%s"});
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0], "100% done %s %d %n\n");
    EXPECT_EQ(Received[1], "25 frames of 100%s\n");
}

TEST_F(AvLogHook, LevelSelectsWhatIsPassedOn) {
    TAv_input_file::SetLibraryLogging(true);
    // Turning library logging on sets the library's level to debug, so trace messages are dropped.
    EXPECT_EQ(AvUtil.av_log_get_level(), AV_LOG_DEBUG);
    AvLog(nullptr, AV_LOG_DEBUG, "debug\n");
    AvLog(nullptr, AV_LOG_TRACE, "trace\n");
    EXPECT_EQ(Received, std::vector<std::string>{"debug\n"});
    TAv_input_file::SetLibraryLogging(false);
    EXPECT_EQ(AvUtil.av_log_get_level(), AV_LOG_INFO);
    // Once logging is off, nothing reaches the sink, not even an error.
    AvLog(nullptr, AV_LOG_ERROR, "gone\n");
    EXPECT_EQ(Received.size(), 1u);
}

TEST_F(AvLogHook, LongMessagesAreCutToTheBuffer) {
    TAv_input_file::SetLibraryLogging(true);
    AvLog(nullptr, AV_LOG_INFO, std::string(40000, 'x'));
    ASSERT_EQ(Received.size(), 1u);
    // A 40000-character message reaches the sink cut to 32767 characters.
    EXPECT_EQ(Received[0].size(), 32767u);
}

}  // namespace
