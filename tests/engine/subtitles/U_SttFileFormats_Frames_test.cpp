/*
 * Checks how a subtitle frame list orders frames, ties them to output streams and turns them into
 * subtitle packets. Frames go in with AddFrame and are matched to an output stream with
 * BindStream. After Rewind, each BuildNextPacket call builds the next packet, and NextTime gives
 * the next start as milliseconds times 90, or the int64 maximum once nothing is left. Text frames
 * are decoded and drawn with the style named by the frame, or with the first style when no style
 * has that name; VobSub frames are passed through or rescaled by picture height. The last test
 * writes the packets out as VobSub and reads them back through ffmpeg.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SubtitleMap8.h"
#include "platform/TextEngineFake.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;
using test::WriteFile;

// Builds a text frame holding the single line "x", so tests only set the owner, start, duration,
// style name and stream. The owner may be null when the test never binds the frame to a reader.
std::unique_ptr<TTextSubtitleFrame> Text(TAbstractSubtitleFile* Owner, std::int64_t Start, std::int32_t Duration,
                                         const std::string& Name = "", int Stream = 0) {
    auto F = std::make_unique<TTextSubtitleFrame>(Owner);
    F->Start = Start;
    F->Duration = Duration;
    F->Name = Name;
    F->Stream = Stream;
    F->Lines = {"x"};
    return F;
}

TEST(TSubtitleFrameList, KeepsFramesInOrderOfStart) {
    TSubtitleFrameList L;
    // B and C share a start of 1000, so this also pins down where a later frame with an equal
    // start goes.
    auto A = Text(nullptr, 5000, 1), B = Text(nullptr, 1000, 1), C = Text(nullptr, 1000, 1);
    const auto *PA = A.get(), *PB = B.get(), *PC = C.get();
    // AddFrame answers 0 for each frame it takes and -1 for a null frame. The later of two equal
    // starts is put first, so the order is C, B, A.
    EXPECT_EQ(L.AddFrame(std::move(A)), 0);
    EXPECT_EQ(L.AddFrame(std::move(B)), 0);
    EXPECT_EQ(L.AddFrame(std::move(C)), 0);
    EXPECT_EQ(L.AddFrame(nullptr), -1);
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.GetItem(0), PC);
    EXPECT_EQ(L.GetItem(1), PB);
    EXPECT_EQ(L.GetItem(2), PA);
    EXPECT_EQ(L.GetItem(3), nullptr);
    EXPECT_EQ(L.GetItem(-1), nullptr);
}

TEST(TSubtitleFrameList, BindsStreamsAndGivesTheNextTime) {
    TSrtSubtitleFile FileA, FileB;
    TSubtitleFrameList L;
    L.AddFrame(Text(&FileA, 1500, 10, "", 0));
    L.AddFrame(Text(&FileA, 2500, 10, "", 1));
    L.AddFrame(Text(&FileB, 3500, 10, "", 0));
    L.AddFrame(Text(&FileA, 4500, 10, "", 0));
    // Only FileA's stream-0 frames, at 1500 and 4500, match, so the count is 2. FileB has no
    // stream 1, so nothing is bound and the count is 0.
    EXPECT_EQ(L.BindStream(&FileA, 0, 7), 2);
    EXPECT_EQ(L.BindStream(&FileB, 1, 8), 0);
    EXPECT_EQ(L.GetItem(0)->OutputStream, 7);
    // The 2500 frame belongs to FileA's stream 1, which was never bound, so it keeps the unbound
    // output stream -1.
    EXPECT_EQ(L.GetItem(1)->OutputStream, -1);

    TSubtitleFrameList Empty;
    // An empty list after Rewind reports no next time and builds a zero-size packet. A caller's
    // loop can stop on either sign.
    Empty.Rewind(nullptr);
    EXPECT_EQ(Empty.NextTime(), std::numeric_limits<std::int64_t>::max());
    TSubPacket P;
    EXPECT_EQ(Empty.BuildNextPacket(P), 0);

    TTypeSettingList Styles;
    L.Rewind(&Styles);
    // The first bound frame starts at 1500 ms, and NextTime reports it as 1500 × 90 = 135000.
    EXPECT_EQ(L.NextTime(), 135000);
}

class TextFrames : public ::testing::Test {
protected:
    // The reader draws with a two-colour palette, and every text frame is drawn by a fake text
    // engine from the factory. Only the second style sets a render height, 476 lines, which the
    // second frame's picture then takes.
    void SetUp() override {
        Palette.Add(0x000000);
        Palette.Add(0xFFFFFF);
        Reader.SetPalette(&Palette);
        List.SetTextEngineFactory([] { return std::make_unique<TFakeTextEngine>(); });
        // The first style reads CP1251, the second CP1252.
        TTypeSettingEntry* First = Styles.Add();
        First->SetName("First");
        First->SetCodePage(1251);
        TTypeSettingEntry* Second = Styles.Add();
        Second->SetName("Second");
        Second->SetCodePage(1252);
        Second->SetRenderResY(476);
    }
    TDVDPalette Palette;
    TSrtSubtitleFile Reader;
    TSubtitleFrameList List;
    TTypeSettingList Styles;
};

TEST_F(TextFrames, BuildPacketsWithTheirStyleOrTheFirst) {
    // The frame runs from 2000 to 3500 ms. "Nobody" names no style, so the first style is used.
    AddTextFrame(List, &Reader, {"\xC4\xE0"}, TTextLinesForm{}, 2000, 3500, 0, "Nobody");  // "Да"
    AddTextFrame(List, &Reader, {"caf\xE9"}, TTextLinesForm{}, 4000, 4600, 0, "Second");
    List.BindStream(&Reader, 0, 3);
    List.Rewind(&Styles);

    TSubPacket P;
    const int Size = List.BuildNextPacket(P);
    ASSERT_GT(Size, 0);
    EXPECT_EQ(P.Size, Size);
    // All times are milliseconds times 90: start 2000 gives 180000, and the 1500 ms length gives
    // 135000.
    EXPECT_EQ(P.Pts, 2000 * 90);
    EXPECT_EQ(P.Dts, 2000 * 90);
    EXPECT_EQ(P.Duration, 1500 * 90);
    EXPECT_EQ(P.StreamIndex, 3);
    // A drawn packet owns its buffer, and Data points into it, so the packet stays valid after the
    // frame list moves on.
    ASSERT_TRUE(P.Owned);
    EXPECT_EQ(P.Data, P.Owned.get());
    // The unknown name took the first style: CP1251 text, a PAL picture of 720 x 572 at y 2.
    const auto* F = dynamic_cast<TTextSubtitleFrame*>(List.GetItem(0));
    EXPECT_EQ(F->Lines, (std::vector<std::string>{"Да"}));
    TSPUH Spu;
    // Parse must consume exactly the built size, so the unit has no extra or missing bytes.
    ASSERT_EQ(Spu.Parse(P.Data, std::size_t(P.Size)), Size);
    ASSERT_EQ(Spu.ControlHeaders().size(), 2u);
    // The second control header carries the display end, and its delay here is taken in the PAL
    // form for the 1500 ms length.
    EXPECT_EQ(Spu.ControlHeaders()[1]->DelayUnits, MsToSpuDelay(true, 1500));
    TSubPBitmaps D;
    Spu.DecodeBitmaps(D);
    ASSERT_EQ(D.Areas.size(), 1u);
    EXPECT_EQ(D.Areas[0].X, 0);
    EXPECT_EQ(D.Areas[0].Y, 2);
    EXPECT_EQ(D.Areas[0].Width, 720);
    EXPECT_EQ(D.Areas[0].Height, 572);
    // The same text drawn alone gives the same classes, in the palette's colours.
    TDVDPalette Pal2;
    Pal2.Add(0x000000);
    Pal2.Add(0xFFFFFF);
    // Draws the same line on its own with the first style and a fresh palette, giving a reference
    // to compare with pixel by pixel.
    TSubtitleMap8 Map(&Pal2, Styles.GetItem(0), std::make_unique<TFakeTextEngine>());
    Map.SetLines({U"Да"});
    Map.Prepare();
    const TSubPArea& A = Map.Area();
    int Drawn = 0;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            const int Class = A.Pixels[std::size_t(y) * A.Stride + x];
            Drawn += Class != 0;
            ASSERT_EQ(D.Areas[0].Code(x, y), Class) << x << "," << y;
        }
    // Requires more than 100 drawn pixels, so the pixel match cannot pass on a blank picture.
    EXPECT_GT(Drawn, 100);
    // Drawing may add colours. Both palettes must grow the same way, so building the packet
    // touched the reader's palette just as a lone drawing would.
    EXPECT_EQ(Palette.Count(), Pal2.Count());
    // Each of the four pixel codes must point to the palette entry nearest the drawn colour. The
    // top byte is masked off because only the RGB part is compared.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Palette.GetColor(D.Areas[0].PaletteIndexOfCode(k)) & 0xFFFFFF,
                  Palette.GetColor(Palette.NearestIndex(A.Colors[k])) & 0xFFFFFF);
    EXPECT_EQ(Reader.FramesBuilt(), 1);

    // The second frame has its own style: CP1252 and an NTSC picture.
    TSubPacket Q;
    ASSERT_GT(List.BuildNextPacket(Q), 0);
    EXPECT_EQ(dynamic_cast<TTextSubtitleFrame*>(List.GetItem(1))->Lines, (std::vector<std::string>{"café"}));
    TSPUH Spu2;
    ASSERT_GT(Spu2.Parse(Q.Data, std::size_t(Q.Size)), 0);
    // The second frame is 600 ms long, 4600 minus 4000, and its delay is taken in the NTSC form.
    EXPECT_EQ(Spu2.ControlHeaders()[1]->DelayUnits, MsToSpuDelay(false, 600));
    TSubPBitmaps D2;
    Spu2.DecodeBitmaps(D2);
    // Its height of 476 comes from the second style's render height.
    EXPECT_EQ(D2.Areas[0].Height, 476);
    EXPECT_EQ(Reader.FramesBuilt(), 2);
    // Both frames are built, so no next time remains.
    EXPECT_EQ(List.NextTime(), std::numeric_limits<std::int64_t>::max());
}

TEST(SubIdxFrames, AreRecodedOnlyForTheOtherStandard) {
    struct {
        int IdxHeight;
        int StyleHeight;
        // Recoded is true only when the idx picture height and the style's standard differ. A
        // style height above 480 counts as PAL. An idx without a "size:" line, height 0 here, is
        // never recoded.
        bool Recoded;
    } Cases[] = {{480, 572, true}, {576, 572, false}, {576, 476, true}, {480, 476, false}, {0, 572, false}};
    for (const auto& C : Cases) {
        // A unit of 100 lines at y 40.
        std::vector<std::uint8_t> Px(32 * 100, 2);
        TSPUH Spu;
        TSubPBuildRequest R;
        R.EndMs = 1000;
        TSubPArea A;
        A.Y = 40;
        A.Width = 32;
        A.Height = 100;
        A.Stride = 32;
        A.Pixels = Px.data();
        R.Areas.push_back(A);
        ASSERT_GT(Spu.Build(R), 0);

        TempDir D;
        Bytes Sub;
        // Stores the unit at time 90000, which is 1000 ms times 90, matching the idx timestamp of
        // one second at file position 0.
        test::AppendVobSubUnit(Sub, Bytes(Spu.Bytes(), Spu.Bytes() + Spu.Size()), 90000, 0);
        std::string Idx = "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n";
        // The "size:" line is written only when a height is given, which covers the case without
        // it.
        if (C.IdxHeight) Idx = "size: 720x" + std::to_string(C.IdxHeight) + "\n" + Idx;
        WriteFile(D.file("s.idx"), Idx);
        WriteFile(D.file("s.sub"), std::string(Sub.begin(), Sub.end()));
        TSubIdxSubtitleFile Reader;
        TSubtitleFrameList L;
        Reader.SetFiles(D.file("s.idx"));
        ASSERT_TRUE(Reader.SetFrameListAndLoad(&L));
        TTypeSettingList Styles;
        Styles.Add()->SetRenderResY(std::uint16_t(C.StyleHeight));
        L.BindStream(&Reader, 0, 5);
        L.Rewind(&Styles);
        TSubPacket P;
        EXPECT_EQ(L.BuildNextPacket(P), int(Spu.Size()));
        EXPECT_EQ(P.Pts, 90000);
        EXPECT_EQ(P.StreamIndex, 5);
        EXPECT_EQ(P.Pos, 0);
        EXPECT_EQ(P.Flags & SpuPacketFlagKey, SpuPacketFlagKey);
        // A recoded unit gets its own buffer. One passed through has none and points straight at
        // the frame's stored bytes.
        EXPECT_EQ(bool(P.Owned), C.Recoded) << C.IdxHeight << " " << C.StyleHeight;
        const auto* F = dynamic_cast<TSubIdxSubtitleFrame*>(L.GetItem(0));
        EXPECT_EQ(P.Data == F->Spu.data(), !C.Recoded);
        TSPUH Back;
        ASSERT_GT(Back.Parse(P.Data, std::size_t(P.Size)), 0);
        TSubPBitmaps B;
        Back.DecodeBitmaps(B);
        const bool ToPal = C.StyleHeight > 480;
        // Rescaled heights follow 100 × 576 / 480 = 120 towards PAL and 100 × 480 / 576 = 83.3,
        // cut to 83, towards NTSC.
        EXPECT_EQ(B.Areas[0].Height, !C.Recoded ? 100 : ToPal ? 120 : 83);
        EXPECT_EQ(Reader.FramesBuilt(), 1);
    }
}

// An SRT file through the frame list and ffmpeg: the units decode with the file's times.
TEST(TextFrames_Ffmpeg, SrtFramesDecodeWithTheirTimes) {
    const std::string Dir = test::SttFixtureDir();
    WriteFile(Dir + "e2e.srt",
              "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n2\n00:00:02,500 --> 00:00:03,040\nSecond line\nand more\n");
    TSrtSubtitleFile Reader;
    TDVDPalette Palette;
    Palette.Add(0x000000);
    Palette.Add(0xFFFFFF);
    TSubtitleFrameList L;
    Reader.SetFiles(Dir + "e2e.srt");
    Reader.SetPalette(&Palette);
    ASSERT_TRUE(Reader.SetFrameListAndLoad(&L));
    TTypeSettingList Styles;
    Styles.Add();
    L.BindStream(&Reader, 0, 0);
    L.Rewind(&Styles);
    std::vector<test::TTimedUnit> Units;
    // Builds packets until NextTime reports the end, keeping each unit's start in milliseconds
    // (Pts / 90) with its bytes.
    while (L.NextTime() != std::numeric_limits<std::int64_t>::max()) {
        TSubPacket P;
        ASSERT_GT(L.BuildNextPacket(P), 0);
        Units.push_back({P.Pts / 90, Bytes(P.Data, P.Data + P.Size)});
    }
    ASSERT_EQ(Units.size(), 2u);
    std::array<std::uint32_t, 16> Colors{};
    // The written VobSub takes 16 RGB colours, with the top byte of each palette entry masked off.
    for (int i = 0; i < 16; ++i) Colors[std::size_t(i)] = Palette.GetColor(i) & 0xFFFFFF;
    test::WriteVobSub(Dir + "e2e", 720, 576, Colors, Units);
    const auto Frames = test::ProbeSubtitleFrames(Dir + "e2e.idx");
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_EQ(Frames[0].PtsMs, 500);
    EXPECT_EQ(Frames[0].EndDisplayMs, 1467);  // 1500 ms: 129 units
    EXPECT_EQ(Frames[1].PtsMs, 2500);
    EXPECT_EQ(Frames[1].EndDisplayMs, 512);   // 540 ms: 13 frames, 45 units
    // Something is drawn while a subtitle shows, nothing in between.
    const auto Pics = test::RenderVobSub(Dir + "e2e.idx", 720, 576, 0x204060, {1.0, 2.2, 2.8});
    auto Changed = [](const Bytes& F) {
        int N = 0;
        // Counts the pixels that differ from the 0x204060 background, stepping over three-byte RGB
        // triples.
        for (std::size_t i = 0; i < F.size(); i += 3) N += !(F[i] == 0x20 && F[i + 1] == 0x40 && F[i + 2] == 0x60);
        return N;
    };
    EXPECT_GT(Changed(Pics[0]), 100);
    EXPECT_EQ(Changed(Pics[1]), 0);
    EXPECT_GT(Changed(Pics[2]), 100);
}

}  // namespace
}  // namespace orv
