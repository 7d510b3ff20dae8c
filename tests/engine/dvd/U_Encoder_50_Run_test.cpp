// Runs of the encoder wrapper: the packets it hands to the multiplexer (time stamps,
// placement records, sub-picture units, audio turns, the end code), the events, and
// the VOB it writes as ffprobe, ffmpeg and libdvdread read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/engine/dvd/U_Encoder_50_TestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::enctest;

namespace {

// A picture that changes from one to the next: a gradient moving sideways and a box
// moving down.
void DrawMoving(int Picture, TBitmap32& B, int W, int H) {
    // The bitmap is resized only when its size differs, so the same bitmap is reused from one
    // picture to the next.
    if (B.Width() != W || B.Height() != H) B.SetSize(W, H);
    std::uint32_t* P = B.Bits();
    // The modulo keeps the 60-row box inside the picture and needs H above 60; for example, with H
    // = 540 and picture 100, (600 % 480) = 120.
    const int BoxX = W / 3, BoxY = (Picture * 6) % (H - 60);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool Box = x >= BoxX && x < BoxX + 80 && y >= BoxY && y < BoxY + 60;
            // Red moves 4 steps per picture and wraps at 256, so neighbouring pictures always
            // differ.
            const std::uint32_t R = static_cast<std::uint32_t>((x + Picture * 4) & 255);
            const std::uint32_t G = static_cast<std::uint32_t>(y & 255);
            // The word is ARGB: opaque alpha, red from x, green from y and a fixed blue of 0x40;
            // the box is opaque white.
            P[static_cast<std::size_t>(y) * W + x] = Box ? 0xFFFFFFFFu : 0xFF000000u | (R << 16) | (G << 8) | 0x40u;
        }
}

TEncDrawFrameEvent MovingPictures() {
    // The time, VOB, cell and stop arguments are ignored; only the picture index drives the
    // drawing.
    return [](TObject*, int Picture, std::uint16_t&, std::uint8_t&, TBitmap32& B, std::int64_t, int W, int H, bool&) {
        DrawMoving(Picture, B, W, H);
    };
}

// Keeps the video packets in sent order but drops the end-code packet, leaving one entry per
// picture.
std::vector<TSentPacket> Pictures(const TRecordingEncoder& E) {
    std::vector<TSentPacket> Out;
    for (const TSentPacket& P : E.OfKind(MPK_VIDEO))
        if (!P.SequenceEnd()) Out.push_back(P);
    return Out;
}

class EncoderRun : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        // When the codec libraries cannot be loaded, the loader's message is passed to
        // ORV_MISSING.
        if (!EngineReady(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    }

    // An encoder writing into Dir's VIDEO_TS.VOB, PAL, audio off.
    void Prepare(TRecordingEncoder& E, int Frames) {
        E.SetOutputFile(Vob());
        E.AudioDisabled = true;
        E.SetFrameCount(Frames);
        // This is the default drawing; tests that set OnDrawFrame after Prepare replace it.
        E.OnDrawFrame = MovingPictures();
    }

    // The menu page run: 250 PAL pictures, closed GOPs, one sub-picture stream whose
    // unit comes with picture 3, VOB id 7.
    void EncodeMenuLike(TRecordingEncoder& E) {
        Prepare(E, 250);
        E.CanvasSizing = true;
        E.ClosedGop = true;
        E.SetBitRate(9000000);
        E.SetSubpictureStreams(1);
        // Records every (stream, picture) pair it is asked about; only picture 3 gets a unit, and
        // every other call leaves Unit empty.
        E.OnGetSubpicture = [this](TObject*, int Stream, int Picture, std::unique_ptr<TSPUH>& Unit, TMenuPage*&) {
            Asked.push_back({Stream, Picture});
            if (Picture == 3) Unit = MakeHighlightUnit();
        };
        ASSERT_TRUE(E.Encode(7));
    }

    std::string Vob() const { return Dir.file("VIDEO_TS.VOB"); }
    test::TempDir Dir;
    // Filled by the sub-picture callback of EncodeMenuLike, in the order the encoder asks.
    std::vector<std::pair<int, int>> Asked;
};

TEST_F(EncoderRun, MenuRunPacketsAndTimes) {
    TRecordingEncoder E;
    EncodeMenuLike(E);

    const std::vector<TSentPacket> Video = E.OfKind(MPK_VIDEO);
    // 251 = 250 pictures plus the packet that carries the sequence end code.
    ASSERT_EQ(Video.size(), 251u);
    const std::vector<TSentPacket> Pics = Pictures(E);
    ASSERT_EQ(Pics.size(), 250u);
    EXPECT_TRUE(Video.back().SequenceEnd());
    // 3600 ticks of the 90 kHz clock is one PAL picture (90000 / 25). The end code follows the
    // last picture at 249 × 3600.
    EXPECT_EQ(Video.back().Dts, 250 * 3600);
    EXPECT_EQ(Video.back().Info.PictureType, 0);
    // The VOB and cell ids reach every packet, the sub-picture unit included.
    for (const TSentPacket& P : E.Sent) {
        EXPECT_EQ(P.Info.VobId, 7);
        EXPECT_EQ(P.Info.CellId, 1);
    }

    // Decode times one picture apart; every picture shown once, one after the other,
    // never before it is decoded.
    std::vector<std::int64_t> Shown;
    int Keys = 0;
    for (std::size_t k = 0; k < Pics.size(); ++k) {
        EXPECT_EQ(Pics[k].Dts, static_cast<std::int64_t>(k) * 3600);
        EXPECT_EQ(Pics[k].Duration, 3600);
        EXPECT_GE(Pics[k].Pts, Pics[k].Dts);
        Shown.push_back(Pics[k].Pts);
        if (Pics[k].Info.PictureType == 1) {
            EXPECT_EQ(Pics[k].Info.GopTime, Keys == 0 ? 0 : 12 * 3600) << "I picture " << Keys;
            ++Keys;
        }
    }
    EXPECT_EQ(Keys, 21);  // ceil(250 / 12)
    std::sort(Shown.begin(), Shown.end());
    // Sorted display times stepping by exactly 3600 mean no picture is shown twice or skipped.
    for (std::size_t k = 1; k < Shown.size(); ++k) ASSERT_EQ(Shown[k] - Shown[k - 1], 3600) << "display slot " << k;

    // The unit of picture 3: shown from that picture's time plus one picture, to the end.
    const std::vector<TSentPacket> Units = E.OfKind(MPK_SUBPICTURE);
    ASSERT_EQ(Units.size(), 1u);
    // 0x20 is the DVD sub-stream id of the first sub-picture stream.
    EXPECT_EQ(Units[0].Info.StreamId, 0x20);
    // Picture 3 is at 10800, so the unit is stamped 14400.
    EXPECT_EQ(Units[0].Pts, 3 * 3600 + 3600);
    EXPECT_EQ(Units[0].Dts, Units[0].Pts);
    // 247 = 250 − 3 pictures, so the unit lasts until the end of the run.
    EXPECT_EQ(Units[0].Duration, 247 * 3600);
    ASSERT_EQ(Asked.size(), 250u);
    // The fourth request is for stream 0, picture 3, so requests come once per picture, in picture
    // order.
    EXPECT_EQ(Asked[3], std::make_pair(0, 3));
}

// That the codec library lacks an option is a fact of the process, not of each run: told at
// most once (at the debug level), however many encoders set it up.
TEST_F(EncoderRun, AMissingLibraryOptionIsToldOncePerProcess) {
    // Counted across both runs. The check below also passes with zero, when the library does have
    // the option.
    int Told = 0;
    for (int Run = 0; Run < 2; ++Run) {
        TRecordingEncoder E;
        // The collector is attached to this run's encoder, so each run's lines are read
        // separately.
        test::TLogCollector Log(E);
        Prepare(E, 3);
        ASSERT_TRUE(E.Encode(1)) << Log.All();
        for (const test::TLogLine& L : Log.Lines)
            if (L.Text.find("has no option \"pbias\"") != std::string::npos) {
                ++Told;
                EXPECT_EQ(L.Severity, EVT_DEBUG) << L.Text;
            }
    }
    EXPECT_LE(Told, 1);
}

TEST_F(EncoderRun, MenuRunVob) {
    if (!muxtest::HaveTool("ffprobe") || !muxtest::HaveTool("ffmpeg")) ORV_MISSING((::testing::Message() << "ffprobe/ffmpeg missing").GetString());
    TRecordingEncoder E;
    EncodeMenuLike(E);

    auto Streams = e2e::ProbeStreams(Vob());
    ASSERT_EQ(Streams.size(), 2u) << e2e::StreamsText(Streams);
    std::map<std::string, std::string> V = Streams[0], S = Streams[1];
    // ffprobe's stream order is not relied on, so V is swapped to hold the video stream.
    if (V["codec_type"] != "video") std::swap(V, S);
    EXPECT_EQ(V["codec_name"], "mpeg2video");
    EXPECT_EQ(V["width"], "720");
    EXPECT_EQ(V["height"], "576");
    EXPECT_EQ(V["r_frame_rate"], "25/1");
    // The default aspect is 4:3.
    EXPECT_EQ(V["display_aspect_ratio"], "4:3");
    EXPECT_EQ(S["codec_type"], "subtitle");
    EXPECT_EQ(S["codec_name"], "dvd_subtitle");
    EXPECT_EQ(e2e::DecodedFrames(Vob()), 250);
    // An empty string means ffmpeg reported no decode errors.
    EXPECT_EQ(muxtest::FfmpegDecodeErrors(Vob()), "");
    // One flag per GOP header, and all 21 must be closed.
    EXPECT_EQ(ClosedGopFlags(Vob()), std::string(21, '1'));
    const muxtest::TBytes Es = muxtest::FfmpegExtract(Vob(), "0:v", "mpeg2video");
    ASSERT_FALSE(Es.empty());
    // 00 00 01 B7 is the MPEG-2 sequence end code; the stream must hold exactly one.
    EXPECT_EQ(CountCode(Es, {0x00, 0x00, 0x01, 0xB7}), 1);

    const muxtest::TBytes Data = muxtest::ReadBytes(Vob());
    // CheckVob returns a list of problems, so an empty result means none were found.
    EXPECT_TRUE(muxtest::CheckVob(Data).empty());
    const TVobuCollection& C = *E.Collection();
    ASSERT_EQ(C.Cells.Count(), 1);
    EXPECT_EQ(C.Cells[0].VobId, 7);
    EXPECT_EQ(C.Cells[0].CellId, 1);
    EXPECT_EQ(C.FrameRate(), 25);
    EXPECT_TRUE(C.Subpicture(0).Present);
    // Nav packs are read back only when libdvdread can be loaded.
    if (muxtest::DvdreadAvailable()) {
        const std::vector<muxtest::TNavRead> Navs = muxtest::ReadNavPacks(Data);
        ASSERT_FALSE(Navs.empty());
        for (const muxtest::TNavRead& N : Navs) {
            EXPECT_EQ(N.VobId, 7);
            EXPECT_EQ(N.CellId, 1);
        }
    }
}

// The stream that has come least far goes next, video first on a tie; each audio
// frame is stamped with its time plus one picture.
TEST_F(EncoderRun, AudioAndVideoTakeTurnsByTime) {
    if (!muxtest::HaveTool("ffprobe")) ORV_MISSING((::testing::Message() << "ffprobe missing").GetString());
    TRecordingEncoder E;
    Prepare(E, 25);
    E.AudioDisabled = false;
    E.IntraOnly = true;
    std::vector<std::pair<char, std::int64_t>> Turns;
    E.OnDrawFrame = [&](TObject*, int Picture, std::uint16_t&, std::uint8_t&, TBitmap32& B, std::int64_t Us, int W,
                        int H, bool&) {
        Turns.push_back({'v', Us});
        DrawMoving(Picture, B, W, H);
    };
    int Filled = 0;
    E.OnAudioFrame = [&](TObject*, int Stream, std::int16_t* Samples, int Size, std::int64_t Us) {
        EXPECT_EQ(Stream, 0);
        // One MP2 frame: 1152 samples × 2 channels × 2 bytes = 4608 bytes.
        EXPECT_EQ(Size, 1152 * 2 * 2);
        Turns.push_back({'a', Us});
        // Size counts bytes, so Size / 2 samples are filled with a sawtooth that has a period of
        // 48 samples.
        for (int i = 0; i < Size / 2; ++i) Samples[i] = static_cast<std::int16_t>((i % 48) * 500 - 12000);
        ++Filled;
    };
    ASSERT_TRUE(E.Encode(1));

    ASSERT_FALSE(Turns.empty());
    // The next expected time of each stream, in microseconds: 40000 per PAL picture and 24000 per
    // audio frame (1152 / 48000 s).
    std::int64_t VideoAt = 0, AudioAt = 0;
    for (const auto& [Kind, Us] : Turns) {
        if (Kind == 'v') {
            // On a tie video goes first, so a picture may start at the audio's time but not after
            // it.
            EXPECT_LE(Us, AudioAt) << "a picture went before due audio";
            EXPECT_EQ(Us, VideoAt);
            VideoAt += 40000;
        } else {
            // Audio must be strictly behind video; at an equal time the picture would have gone
            // first.
            EXPECT_LT(Us, VideoAt) << "audio went before a due picture";
            EXPECT_EQ(Us, AudioAt);
            AudioAt += 24000;
        }
    }
    const std::vector<TSentPacket> Audio = E.OfKind(MPK_AUDIO);
    ASSERT_EQ(static_cast<int>(Audio.size()), Filled);
    for (std::size_t i = 0; i < Audio.size(); ++i) {
        EXPECT_EQ(Audio[i].Info.StreamId, 0x80);
        // 2160 ticks = 24 ms at 90 kHz, offset by one picture (3600); for example, frame 2 is
        // stamped 7920.
        EXPECT_EQ(Audio[i].Pts, static_cast<std::int64_t>(i) * 2160 + 3600);
        EXPECT_EQ(Audio[i].Duration, 2160);
    }

    auto Streams = e2e::ProbeStreams(Vob());
    ASSERT_EQ(Streams.size(), 2u) << e2e::StreamsText(Streams);
    // Picks whichever of the two streams ffprobe reports as audio.
    std::map<std::string, std::string> A = Streams[0]["codec_type"] == "audio" ? Streams[0] : Streams[1];
    EXPECT_EQ(A["codec_name"], "mp2");
    EXPECT_EQ(A["sample_rate"], "48000");
    EXPECT_EQ(A["channels"], "2");
    EXPECT_EQ(muxtest::FfmpegDecodeErrors(Vob()), "");
    EXPECT_EQ(E.Collection()->AudioStreamCount(), 1);
}

TEST_F(EncoderRun, EventsAndProgress) {
    TRecordingEncoder E;
    Prepare(E, 13);
    E.IntraOnly = true;
    std::vector<int> Started;
    // The callback receives the picture size, the frame rate as a fraction and the aspect as a
    // fraction.
    E.OnStart = [&](TObject*, int W, int H, int RN, int RD, int AN, int AD) { Started = {W, H, RN, RD, AN, AD}; };
    std::vector<int> Ready;
    E.OnFrameReady = [&](TObject*, const AVFrame* F, int Picture) {
        EXPECT_EQ(F->width, 720);
        EXPECT_EQ(F->height, 576);
        EXPECT_EQ(F->format, AV_PIX_FMT_YUV420P);
        Ready.push_back(Picture);
    };
    std::vector<std::pair<int, std::string>> Progress;
    E.OnProgress = [&](TObject*, int P, const std::string& M) { Progress.push_back({P, M}); };
    ASSERT_TRUE(E.Encode(1));

    EXPECT_EQ(Started, (std::vector<int>{720, 576, 25, 1, 4, 3}));
    ASSERT_EQ(Ready.size(), 13u);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Ready[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(Progress.size(), 13u);
    EXPECT_EQ(Progress[0], std::make_pair(0, std::string("encoding frame 1 / 13")));
    // Progress is in 1/65536 units, with integer division: 10 × 65536 / 13 = 50412.
    EXPECT_EQ(Progress[10], std::make_pair(10 * 65536 / 13, std::string("encoding frame 11 / 13")));
    EXPECT_EQ(Progress[11].first, 11 * 65536 / 13);
    // rfind at position 0 tests that the text starts with this prefix.
    EXPECT_EQ(Progress[11].second.rfind("encoding frame 12 / 13 - Fps ", 0), 0u) << Progress[11].second;
    EXPECT_NE(Progress[11].second.find(" - build time video "), std::string::npos) << Progress[11].second;
    EXPECT_NE(Progress[11].second.find("%, audio "), std::string::npos) << Progress[11].second;
    // Intra only: every picture is an I picture, in display order.
    const std::vector<TSentPacket> Pics = Pictures(E);
    ASSERT_EQ(Pics.size(), 13u);
    for (const TSentPacket& P : Pics) {
        EXPECT_EQ(P.Info.PictureType, 1);
        // A constant PTS − DTS offset means pictures are shown in the order they are decoded.
        EXPECT_EQ(P.Pts - P.Dts, Pics[0].Pts - Pics[0].Dts);
    }
}

// A stop asked for while drawing ends the run after that picture, with a complete VOB.
TEST_F(EncoderRun, StopEndsTheRunWithACompleteVob) {
    TRecordingEncoder E;
    Prepare(E, 25);
    E.OnDrawFrame = [](TObject*, int Picture, std::uint16_t&, std::uint8_t&, TBitmap32& B, std::int64_t, int W, int H,
                       bool& Stop) {
        DrawMoving(Picture, B, W, H);
        // Stopping on picture 9 still lets pictures 0 to 9 through, which is why the test expects
        // 10.
        if (Picture == 9) Stop = true;
    };
    // A stopped run reports false but still ends the stream and writes the VOB.
    EXPECT_FALSE(E.Encode(1));
    EXPECT_EQ(Pictures(E).size(), 10u);
    EXPECT_TRUE(E.OfKind(MPK_VIDEO).back().SequenceEnd());
    EXPECT_TRUE(muxtest::CheckVob(muxtest::ReadBytes(Vob())).empty());
    if (muxtest::HaveTool("ffprobe")) {
        EXPECT_EQ(e2e::DecodedFrames(Vob()), 10);
    }
}

// A VOB or cell asked for while drawing begins with the next I picture the encoder
// hands out.
TEST_F(EncoderRun, DrawingEventMovesToAnotherVobAndCell) {
    TRecordingEncoder E;
    Prepare(E, 37);
    E.ClosedGop = true;
    E.OnDrawFrame = [](TObject*, int Picture, std::uint16_t& Vob, std::uint8_t& Cell, TBitmap32& B, std::int64_t,
                       int W, int H, bool&) {
        DrawMoving(Picture, B, W, H);
        if (Picture == 5) Vob = 2;
        if (Picture == 20) Cell = 2;
    };
    ASSERT_TRUE(E.Encode(1));

    int Keys = 0;
    for (const TSentPacket& P : Pictures(E)) {
        if (P.Info.PictureType == 1) ++Keys;
        EXPECT_EQ(P.Info.VobId, Keys >= 2 ? 2 : 1) << "picture at " << P.Dts;
        EXPECT_EQ(P.Info.CellId, Keys >= 3 ? 2 : 1) << "picture at " << P.Dts;
    }
    const TVobuCollection& C = *E.Collection();
    // The three cells are VOB 1 cell 1, VOB 2 cell 1 and VOB 2 cell 2; a new VOB restarts at cell
    // 1.
    ASSERT_EQ(C.Cells.Count(), 3);
    EXPECT_EQ(std::make_pair(int{C.Cells[0].VobId}, int{C.Cells[0].CellId}), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(int{C.Cells[1].VobId}, int{C.Cells[1].CellId}), std::make_pair(2, 1));
    EXPECT_EQ(std::make_pair(int{C.Cells[2].VobId}, int{C.Cells[2].CellId}), std::make_pair(2, 2));
    EXPECT_TRUE(muxtest::CheckVob(muxtest::ReadBytes(Vob())).empty());
}

// Each run appends one VOB to the same file set and collection.
TEST_F(EncoderRun, RunsAppendToTheFileAndCollection) {
    TRecordingEncoder E;
    Prepare(E, 25);
    ASSERT_TRUE(E.Encode(1));
    // The size after the first run, to show the second run appends rather than overwrites.
    const std::uintmax_t First = std::filesystem::file_size(Vob());
    ASSERT_TRUE(E.Encode(2));
    EXPECT_GT(std::filesystem::file_size(Vob()), First);

    const TVobuCollection& C = *E.Collection();
    ASSERT_EQ(C.Cells.Count(), 2);
    EXPECT_EQ(C.Cells[1].VobId, 2);
    // The second VOB's sectors follow straight on from the first VOB's.
    EXPECT_EQ(C.Cells[1].FirstSector, C.Cells[0].LastSector + 1);
    EXPECT_EQ(std::int64_t{C.Cells[0].FirstSector}, 0);
    const muxtest::TBytes Data = muxtest::ReadBytes(Vob());
    // Sectors are 2048 bytes and numbered from 0, so the last sector plus one equals the file's
    // sector count.
    EXPECT_EQ(std::int64_t{C.LastSector()} + 1, static_cast<std::int64_t>(Data.size() / 2048));
    EXPECT_TRUE(muxtest::CheckVob(Data).empty());
    if (muxtest::HaveTool("ffprobe")) {
        // 25 pictures from each of the two runs.
        EXPECT_EQ(e2e::DecodedFrames(Vob()), 50);
    }
}

TEST_F(EncoderRun, NtscTiming) {
    if (!muxtest::HaveTool("ffprobe")) ORV_MISSING((::testing::Message() << "ffprobe missing").GetString());
    TRecordingEncoder E;
    Prepare(E, 30);
    E.SetStandard("ntsc");
    E.SetAspect(TFFMpeg_encoder::Aspect16x9);
    ASSERT_TRUE(E.Encode(1));
    const std::vector<TSentPacket> Pics = Pictures(E);
    ASSERT_EQ(Pics.size(), 30u);
    // 3003 ticks = 90000 × 1001 / 30000, one NTSC picture.
    for (std::size_t k = 0; k < Pics.size(); ++k) EXPECT_EQ(Pics[k].Dts, static_cast<std::int64_t>(k) * 3003);
    auto Streams = e2e::ProbeStreams(Vob());
    ASSERT_EQ(Streams.size(), 1u);
    std::map<std::string, std::string> V = Streams[0];
    EXPECT_EQ(V["height"], "480");
    EXPECT_EQ(V["r_frame_rate"], "30000/1001");
    EXPECT_EQ(V["display_aspect_ratio"], "16:9");
    // The collection rounds 29.97 to 30.
    EXPECT_EQ(E.Collection()->FrameRate(), 30);
    EXPECT_TRUE(E.Collection()->Wide);
}

// The drawing's ARGB words reach the picture with their colours in place.
TEST_F(EncoderRun, CanvasColoursReachThePicture) {
    if (!muxtest::HaveTool("ffmpeg")) ORV_MISSING((::testing::Message() << "ffmpeg missing").GetString());
    TRecordingEncoder E;
    Prepare(E, 2);
    E.IntraOnly = true;
    E.OnDrawFrame = [](TObject*, int, std::uint16_t&, std::uint8_t&, TBitmap32& B, std::int64_t, int W, int H,
                       bool&) {
        // Without canvas sizing the width is 576 × 4/3 = 768, and the picture is then scaled to
        // 720.
        EXPECT_EQ(W, 768);  // 4:3 without canvas sizing
        EXPECT_EQ(H, 576);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) B.SetPixel(x, y, x < W / 2 ? 0xFFE01010u : 0xFF1010E0u);
    };
    ASSERT_TRUE(E.Encode(1));
    // The samples come from the middle row, one in each half of the 720-wide decoded frame.
    const TRgb Left = DecodedColor(Vob(), 0, 180, 288);
    const TRgb Right = DecodedColor(Vob(), 0, 540, 288);
    // The limits leave room for the loss from the YUV conversion and compression.
    EXPECT_GT(Left.R, 190);
    EXPECT_LT(Left.B, 60);
    EXPECT_GT(Right.B, 190);
    EXPECT_LT(Right.R, 60);
}

}  // namespace
