// The encoder's settings: the rate cap that leaves room for the audio, the drawing
// canvas, the standard and language texts, and runs that cannot start (no output
// file, no encoder for a stream, no pictures).
#include <gtest/gtest.h>

#include "tests/engine/dvd/U_Encoder_50_TestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::enctest;

namespace {

// One rate case: the stream count and audio switch as set, the rate asked for, and the rate the
// encoder must report.
struct TRateCase {
    int AudioStreams;
    bool AudioDisabled;
    std::int64_t Requested;
    std::int64_t Effective;
};

TEST(EncoderSettings, VideoRateLeavesRoomForEveryAudioStream) {
    // Each extra audio stream lowers the cap by 384000 (8716000 − 8332000), the default audio
    // rate. A request under the cap, like 6000000, is kept as is.
    const TRateCase Cases[] = {
        {1, false, 9000000, 8716000},
        {1, true, 9000000, 8716000},  // the count still holds while audio is off
        {0, false, 9000000, 8716000},  // no streams is one stream
        {2, false, 9000000, 8332000},
        {1, false, 6000000, 6000000},
    };
    for (const TRateCase& C : Cases) {
        TFFMpeg_encoder E;
        E.SetAudioStreams(C.AudioStreams);
        E.AudioDisabled = C.AudioDisabled;
        E.SetBitRate(C.Requested);
        EXPECT_EQ(E.EffectiveBitRate(), C.Effective) << C.AudioStreams << " streams, disabled " << C.AudioDisabled;
    }
}

TEST(EncoderSettings, DefaultsAfterChanges) {
    TFFMpeg_encoder E;
    E.SetStandard("ntsc");
    E.SetAspect(TFFMpeg_encoder::Aspect16x9);
    E.SetBitRate(3000000);
    E.SetAudioStreams(3);
    E.SetSubpictureStreams(2);
    E.CanvasSizing = E.IntraOnly = E.ClosedGop = E.AudioDisabled = true;
    // Every setting changed above must return to its default, listed below.
    E.SetDefaults();
    EXPECT_EQ(E.Standard(), "pal");
    EXPECT_EQ(E.Height(), 576);
    EXPECT_EQ(E.GopSize(), 12);
    EXPECT_EQ(E.Aspect(), TFFMpeg_encoder::Aspect4x3);
    EXPECT_EQ(E.RequestedBitRate(), 6000000);
    EXPECT_EQ(E.AudioStreams(), 1);
    EXPECT_EQ(E.AudioCodec(), AV_CODEC_ID_MP2);
    EXPECT_EQ(E.AudioBitRate(), 384000);
    EXPECT_EQ(E.AudioSampleRate(), 48000);
    EXPECT_EQ(E.AudioChannels(), 2);
    EXPECT_EQ(E.SubpictureStreams(), 0);
    EXPECT_FALSE(E.CanvasSizing || E.IntraOnly || E.ClosedGop || E.AudioDisabled);
    // The collection's Wide flag goes back with the aspect.
    EXPECT_FALSE(E.Collection()->Wide);
}

struct TCanvasCase {
    const char* Standard;
    double Aspect;
    bool Sizing;
    int Width, Height;
};

TEST(EncoderSettings, CanvasSize) {
    // With sizing the width stays 720 and the height follows the aspect; for example, 720 × 9/16 =
    // 405 becomes 408. Without sizing the height stays at the standard's lines and the width
    // follows, as in 576 × 4/3 = 768.
    const TCanvasCase Cases[] = {
        {"pal", TFFMpeg_encoder::Aspect4x3, true, 720, 540},
        {"pal", TFFMpeg_encoder::Aspect16x9, true, 720, 408},
        {"ntsc", TFFMpeg_encoder::Aspect16x9, true, 720, 408},
        {"pal", TFFMpeg_encoder::Aspect4x3, false, 768, 576},
        {"pal", TFFMpeg_encoder::Aspect16x9, false, 1024, 576},
        {"ntsc", TFFMpeg_encoder::Aspect4x3, false, 640, 480},
        {"ntsc", TFFMpeg_encoder::Aspect16x9, false, 856, 480},  // 853.3 rounded up to a multiple of 4
    };
    for (const TCanvasCase& C : Cases) {
        TFFMpeg_encoder E;
        E.SetStandard(C.Standard);
        E.SetAspect(C.Aspect);
        E.CanvasSizing = C.Sizing;
        EXPECT_EQ(E.CanvasWidth(), C.Width) << C.Standard << " " << C.Aspect << " sizing " << C.Sizing;
        EXPECT_EQ(E.CanvasHeight(), C.Height) << C.Standard << " " << C.Aspect << " sizing " << C.Sizing;
    }
}

TEST(EncoderSettings, WideAspectMarksTheCollection) {
    TVobuCollection C;
    // Given a collection, the encoder mirrors each aspect change into its Wide flag.
    TFFMpeg_encoder E(nullptr, &C);
    E.SetAspect(TFFMpeg_encoder::Aspect16x9);
    EXPECT_TRUE(C.Wide);
    E.SetAspect(TFFMpeg_encoder::Aspect4x3);
    EXPECT_FALSE(C.Wide);
    // An invalid aspect throws and leaves the previous aspect in place.
    EXPECT_THROW(E.SetAspect(0.0), std::invalid_argument);
    EXPECT_EQ(E.Aspect(), TFFMpeg_encoder::Aspect4x3);
}

TEST(EncoderSettings, OnlyPalAndNtscAreStandards) {
    TFFMpeg_encoder E;
    E.SetStandard("ntsc");
    // Names are checked exactly: case matters, trailing spaces are not trimmed, and the empty name
    // is refused.
    for (const char* Bad : {"secam", "PAL", "", "ntsc "}) {
        try {
            E.SetStandard(Bad);
            ADD_FAILURE() << "accepted \"" << Bad << "\"";
        } catch (const std::runtime_error& Err) {
            EXPECT_STREQ(Err.what(), "Incorrect video standard set");
        }
    }
    // Refused names leave the earlier NTSC setting and its timing in place.
    EXPECT_EQ(E.Standard(), "ntsc");
    EXPECT_EQ(E.FrameTicks(), 3003);
    EXPECT_EQ(E.GopSize(), 15);
}

TEST(EncoderSettings, SubpictureLanguages) {
    TFFMpeg_encoder E;
    // Codes are lowercased and cut to two letters. A one-letter code leaves the language empty,
    // and an index beyond the streams is ignored.
    E.SetSubpictureLanguage(0, "EN");
    E.SetSubpictureLanguage(1, "fra");
    E.SetSubpictureLanguage(2, "d");
    E.SetSubpictureLanguage(40, "de");  // no such stream: ignored
    EXPECT_EQ(E.SubpictureLanguage(0), "en");
    EXPECT_EQ(E.SubpictureLanguage(1), "fr");
    EXPECT_EQ(E.SubpictureLanguage(2), "");
    EXPECT_EQ(E.SubpictureLanguage(40), "");
    // The stream count is clamped at 32.
    E.SetSubpictureStreams(50);
    EXPECT_EQ(E.SubpictureStreams(), 32);
}

class EncoderEdge : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        if (!EngineReady(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    }
    test::TempDir Dir;
};

TEST_F(EncoderEdge, NoOutputFileIsAFailedRun) {
    TRecordingEncoder E;
    test::TLogCollector Log(E);
    int Drawn = 0;
    E.OnDrawFrame = [&](TObject*, int, std::uint16_t&, std::uint8_t&, TBitmap32&, std::int64_t, int, int, bool&) {
        ++Drawn;
    };
    E.SetFrameCount(5);
    EXPECT_FALSE(E.Encode(1));
    EXPECT_TRUE(Log.Contains(EVT_ERROR, "Output file is not set")) << Log.All();
    // Nothing is drawn or sent when the run fails before it starts.
    EXPECT_EQ(Drawn, 0);
    EXPECT_TRUE(E.Sent.empty());
    EXPECT_EQ(E.Collection()->Count(), 0);
}

TEST_F(EncoderEdge, MissingEncoderIsLoggedAndNothingIsWritten) {
    TRecordingEncoder E;
    test::TLogCollector Log(E);
    E.SetOutputFile(Dir.file("VIDEO_TS.VOB"));
    // COOK can be decoded by the library but not encoded, which forces the missing-encoder path.
    E.SetAudioCodec(AV_CODEC_ID_COOK);  // the library decodes it but has no encoder
    E.SetFrameCount(5);
    EXPECT_FALSE(E.Encode(1));
    // The audio stream is reported as output stream #1.
    EXPECT_TRUE(Log.Contains(EVT_ERROR, "No encoder for output stream #1")) << Log.All();
    EXPECT_TRUE(E.Sent.empty());
    // Passes whether the file was never created or was left empty.
    EXPECT_FALSE(std::filesystem::exists(Dir.file("VIDEO_TS.VOB")) &&
                 std::filesystem::file_size(Dir.file("VIDEO_TS.VOB")) > 0);
}

TEST_F(EncoderEdge, NoPicturesWritesNothing) {
    TRecordingEncoder E;
    E.SetOutputFile(Dir.file("VIDEO_TS.VOB"));
    E.AudioDisabled = true;
    E.SetFrameCount(0);
    // Zero pictures counts as success; file_size throws if the file is absent, so the file must
    // exist and be empty.
    EXPECT_TRUE(E.Encode(1));
    EXPECT_TRUE(E.Sent.empty());
    EXPECT_EQ(E.Collection()->Count(), 0);
    EXPECT_EQ(std::filesystem::file_size(Dir.file("VIDEO_TS.VOB")), 0u);
}

}  // namespace
