/*
 * Tests the DVD subpicture codec in memory. MsToSpuDelay turns milliseconds into delay units of
 * 1024/90 ms, and RleEncodeLine codes one line of 2-bit codes. TSPUH either builds a unit from a
 * TSubPBuildRequest, or parses one with Parse and expands it with DecodeBitmaps into areas of
 * codes; the tests set StartUs after Parse so decoded times start there. Broken, truncated and
 * random units check that parsing and decoding stay within their buffers and caps. The last group
 * covers ScaleSpuRows, RescaleSpu and RecodeSpuToHeight, which re-code units between 576- and
 * 480-line pictures.
 */
#include "engine/subtitles/U_SttRleCodec.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/base/U_Round.h"
#include "engine/subtitles/U_SttPalette.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of 2-bit codes with its own stride.
struct TCodes {
    int W, H, Stride;
    Bytes Px;
    // Px holds Stride codes per row, so bytes between W and Stride are padding the coder must
    // skip.
    TCodes(int W_, int H_, int Stride_ = 0) : W(W_), H(H_), Stride(Stride_ ? Stride_ : W_), Px(std::size_t(Stride) * H_) {}
    std::uint8_t& At(int X, int Y) { return Px[std::size_t(Y) * Stride + X]; }
    // Area points at Px without copying it, so the TCodes must outlive any use of the area.
    TSubPArea Area(int X = 0, int Y = 0, std::uint16_t Mode = SPU_CM_CODES, const std::uint32_t* Colors = nullptr) const {
        TSubPArea A;
        A.X = static_cast<std::int16_t>(X);
        A.Y = static_cast<std::int16_t>(Y);
        A.Width = static_cast<std::uint16_t>(W);
        A.Height = static_cast<std::uint16_t>(H);
        A.ColorMode = Mode;
        A.Stride = Stride;
        A.Colors = Colors;
        A.Pixels = Px.data();
        return A;
    }
};

TCodes RandomCodes(int W, int H, unsigned Seed, int RunMax = 40) {
    // The stride is W rounded up to a multiple of 8 (87 becomes 88), so the builder has to honour
    // a stride wider than the row.
    TCodes C(W, H, (W + 7) & ~7);
    std::mt19937 Rng(Seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W;) {
            // Runs are 1 to RunMax pixels with a random code 0-3. The last run of a row is cut at
            // W, and a RunMax beyond W gives whole-row runs.
            const int Run = 1 + int(Rng() % RunMax);
            const std::uint8_t V = std::uint8_t(Rng() % 4);
            for (int i = 0; i < Run && x < W; ++i) C.At(x++, y) = V;
        }
    return C;
}

Bytes EncodeLine(const Bytes& Line) {
    Bytes Out;
    RleEncodeLine(Line.data(), int(Line.size()), Out);
    return Out;
}

Bytes Runs(std::initializer_list<std::pair<int, std::uint8_t>> R) {
    Bytes L;
    for (auto [N, V] : R) L.insert(L.end(), std::size_t(N), V);
    return L;
}

// A delay unit is 1024/90 ms, so 60000 ms is 5273 units. Zero and negative times give 0. 61040 ms
// PAL is expected as 60000's 5273, plus 1000's 87, plus 3.
TEST(MsToSpuDelay, QuantisesBelowOneSecondToFrames) {
    struct {
        bool Pal;
        std::int64_t Ms, Units;
    } Cases[] = {
        {true, 1000, 87},  {false, 1000, 87}, {true, 60000, 5273}, {false, 60000, 5273}, {true, 1040, 90},
        {false, 2000, 175}, {true, 39, 0},     {true, 999, 84},     {false, 999, 84},     {false, 34, 2},
        {true, 61040, 5273 + 87 + 3},         {true, 0, 0},        {true, -5, 0},        {true, 25000, 1757 + 439},
    };
    for (const auto& C : Cases) EXPECT_EQ(MsToSpuDelay(C.Pal, C.Ms), C.Units) << C.Ms << (C.Pal ? " PAL" : " NTSC");
}

// Codes follow the DVD subpicture run-length table, and each line ends padded to a byte. Runs of
// 1-3 take 4 bits (nncc), 4-15 take 8, 16-63 take 12 and 64-255 take 16; a 16-bit zero count means
// "to the end of the line". For example, 100 of 1 is 0x0191 (100 shifted left 2, or 1). 300 of 3
// splits into 255 (0x03FF) and 45 (0x0B7 plus a pad nibble) before the rest-of-line code 0x0000.
TEST(RleEncodeLine, CodesRunsAsTheTableSays) {
    struct {
        const char* Name;
        Bytes Line;
        Bytes Code;
    } Cases[] = {
        {"720 of code 0: one rest-of-line code", Runs({{720, 0}}), {0x00, 0x00}},
        {"100 of 1 then 620 of 0", Runs({{100, 1}, {620, 0}}), {0x01, 0x91, 0x00, 0x00}},
        {"300 of 3 then 420 of 0", Runs({{300, 3}, {420, 0}}), {0x03, 0xFF, 0x0B, 0x70, 0x00, 0x00}},
        {"short runs, padded", Runs({{2, 1}, {1, 2}}), {0x96}},
        {"4-15 in 8 bits", Runs({{5, 2}}), {0x16}},
        {"16-63 in 12 bits", Runs({{20, 3}}), {0x05, 0x30}},
        {"a 63 run ending the line is not a rest-of-line code", Runs({{63, 1}}), {0x0F, 0xD0}},
        {"values above 3 count as 0", Runs({{3, 7}}), {0xC0}},
        {"64 at the line's end is the rest-of-line code", Runs({{64, 2}}), {0x00, 0x02}},
    };
    for (const auto& C : Cases) EXPECT_EQ(EncodeLine(C.Line), C.Code) << C.Name;
}

TEST(RleEncodeLine, EndsInColourZeroWhenTheBitBudgetIsSpent) {
    Bytes Line(720);
    for (std::size_t i = 0; i < Line.size(); ++i) Line[i] = std::uint8_t(i & 1 ? 1 : 2);  // 720 runs of one
    // Four bits a pixel would need 360 bytes. After 356 codes (178 bytes), one rest-of-line code
    // of colour 0 covers the other 364 pixels, which turn transparent.
    const Bytes Code = EncodeLine(Line);
    ASSERT_EQ(Code.size(), 180u);  // 356 codes of 4 bits, then 16 bits to the line's end
    EXPECT_EQ(Code[177], 0x65);  // codes 0110 (one of 2) and 0101 (one of 1)
    EXPECT_EQ(Code[178], 0x00);
    EXPECT_EQ(Code[179], 0x00);

    // Even the widest line never takes more than 180 bytes.
    Bytes Wide(1920);
    // i % 3 makes runs of one pixel over codes 0, 1 and 2.
    for (std::size_t i = 0; i < Wide.size(); ++i) Wide[i] = std::uint8_t(i % 3);
    EXPECT_LE(EncodeLine(Wide).size(), std::size_t(MaxSpuLineBytes));
}

TEST(TSPUH, BuildsOneSequenceForAUnitWithoutDuration) {
    TCodes C(4, 2);
    TSPUH Spu;
    TSubPBuildRequest R;
    R.StartMs = 1000;
    R.EndMs = 1000;
    R.Forced = true;
    R.Areas.push_back(C.Area(10, 20));
    // With StartMs equal to EndMs no stop sequence is written, so there is one control header.
    const int Size = Spu.Build(R);
    // 4 + 2 coded lines of 1 byte each + 12 + 12, even.
    ASSERT_EQ(Size, 30);
    EXPECT_EQ(Spu.GetWord(0), 30);
    const std::size_t First = Spu.GetWord(2);
    // The first sequence starts right after the 4-byte header and the two 1-byte lines.
    EXPECT_EQ(First, 6u);
    EXPECT_EQ(Spu.GetWord(First + 2), First);  // the last points at itself
    // Byte 4 of a sequence, after its delay and next offset, is its first command; R.Forced makes
    // it 0x00.
    EXPECT_EQ(Spu.GetByte(First + 4), 0x00);   // forced start
    ASSERT_EQ(Spu.ControlHeaders().size(), 1u);
    const auto& H = *Spu.ControlHeaders()[0];
    EXPECT_TRUE(H.Forced);
    EXPECT_EQ(H.X1, 10);
    EXPECT_EQ(H.X2, 13);
    EXPECT_EQ(H.Y1, 20);
    EXPECT_EQ(H.Y2, 21);
    // Lines are stored by field: the top field's data starts at byte 4 and the bottom field's at
    // byte 5.
    EXPECT_EQ(H.TopOffset, 4);
    EXPECT_EQ(H.BottomOffset, 5);
    // In codes mode without a palette, the codes keep the indices 3, 2, 1, 0, read from code 3
    // down to code 0.
    EXPECT_EQ(H.Colors, 0x3210);
}

TEST(TSPUH, StopDelayHasTheStandardsMinimum) {
    struct {
        bool Pal;
        std::int64_t Ms;
        int Delay;
    } Cases[] = {{false, 2000, 175}, {false, 10, 2}, {true, 10, 3}, {true, 1040, 90}};
    for (const auto& C : Cases) {
        TCodes Pic(8, 4);
        TSPUH Spu;
        TSubPBuildRequest R;
        R.StartMs = 500;
        // 10 ms is raised to a minimum of 2 units for NTSC and 3 for PAL. Longer times give
        // MsToSpuDelay's values (2000 ms NTSC is 175, 1040 ms PAL is 90).
        R.EndMs = 500 + C.Ms;
        R.Pal = C.Pal;
        R.Areas.push_back(Pic.Area());
        ASSERT_GT(Spu.Build(R), 0);
        ASSERT_EQ(Spu.ControlHeaders().size(), 2u);
        const auto& Stop = *Spu.ControlHeaders()[1];
        EXPECT_EQ(Stop.DelayUnits, C.Delay) << C.Ms;
        EXPECT_EQ(Stop.State, SPU_STATE_STOPPED);
        // The stop sequence is the last, so its next offset points at itself, and the start
        // sequence points at it.
        EXPECT_EQ(Stop.NextOffset, Stop.Offset());
        EXPECT_EQ(Spu.ControlHeaders()[0]->NextOffset, Stop.Offset());
        EXPECT_EQ(Spu.Size() % 2, 0u);
    }
}

TEST(TSPUH, ContrastAndColoursComeFromTheFirstAreasColours) {
    TDVDPalette Pal;
    for (std::uint32_t C : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu}) Pal.Add(C);
    // Class colours: background fully transparent, shadow at 128, outline opaque, text opaque.
    const std::uint32_t Colors[4] = {0xFF000000u, 0x80000000u, 0x000000FEu, 0x00F0F0F0u};
    TCodes Pic(8, 2);
    TSPUH Spu(&Pal);
    TSubPBuildRequest R;
    R.EndMs = 100;
    R.Areas.push_back(Pic.Area(0, 2, SPU_CM_COLORS4, Colors));
    ASSERT_GT(Spu.Build(R), 0);
    // Contrast runs from 15 at transparency 0 down to 0 at 255, with 128 giving 7. Colours are the
    // nearest palette entries by RGB: 0xF0F0F0 is white (1), 0x0000FE is blue (4) and both blacks
    // are 0.
    const auto& H = *Spu.ControlHeaders()[0];
    EXPECT_EQ(H.Contrast, 0xFF70);   // 15, 15, 7, 0 from code 3 down to code 0
    EXPECT_EQ(H.Colors, 0x1400);     // nearest: white, blue, black, black
    // PaletteIndices lists code 0 first, the reverse of the nibble order in Colors.
    EXPECT_EQ(Spu.PaletteIndices, (std::array<std::uint8_t, 4>{0, 0, 4, 1}));
}

TEST(TSPUH, DecodesWhatItBuilt) {
    struct {
        int W, H, RunMax, X, Y;
    } Cases[] = {{87, 12, 40, 100, 300}, {64, 7, 300, 5, 40}, {720, 3, 12, 0, 0}, {1, 1, 1, 719, 575}};
    unsigned Seed = 1;
    for (const auto& C : Cases) {
        TCodes A = RandomCodes(C.W, C.H, Seed++, C.RunMax);
        TSPUH Spu;
        TSubPBuildRequest R;
        R.StartMs = 2500;
        R.EndMs = 4500;
        R.Pal = true;
        R.Areas = {A.Area(C.X, C.Y)};
        ASSERT_GT(Spu.Build(R), 0);

        TSPUH Back;
        ASSERT_EQ(Back.Parse(Spu.Bytes(), Spu.Size()), int(Spu.Size()));
        // The caller sets StartUs after Parse, and D.StartMs comes from it.
        Back.StartUs = 2500000;
        TSubPBitmaps D;
        Back.DecodeBitmaps(D);
        EXPECT_EQ(D.StartMs, 2500);
        EXPECT_EQ(D.EndMs, 2500 + (175 * 1024) / 90);  // 2000 ms as 175 delay units
        ASSERT_EQ(D.Areas.size(), 1u);
        const auto& Area = D.Areas[0];
        EXPECT_EQ(Area.X, C.X);
        EXPECT_EQ(Area.Y, C.Y);
        ASSERT_EQ(Area.Width, C.W);
        ASSERT_EQ(Area.Height, C.H);
        // Decoded areas get their own stride, a multiple of 16, so codes are compared through Code
        // rather than raw bytes.
        EXPECT_EQ(Area.Stride % 16, 0);
        // Built without a palette, code 1 decodes to StandardSpuPalette's entry 1.
        EXPECT_EQ(Area.ColorOfCode(1), StandardSpuPalette()[1]);
        for (int y = 0; y < Area.Height; ++y)
            for (int x = 0; x < Area.Width; ++x) ASSERT_EQ(Area.Code(x, y), A.At(x, y)) << C.W << " " << x << "," << y;
    }
}

TEST(TSPUH, RefusesUnitsTooLargeForADvdPlayer) {
    // Alternating pixels code at 180 bytes a line: 300 lines need 54,000 bytes.
    TCodes Big(720, 300);
    for (int y = 0; y < Big.H; ++y)
        for (int x = 0; x < Big.W; ++x) Big.At(x, y) = std::uint8_t(1 + (x & 1));
    TSPUH Spu;
    TSubPBuildRequest R;
    R.EndMs = 1000;
    R.Areas.push_back(Big.Area());
    // A unit too large fails as a whole: Build returns 0 and leaves no bytes or headers behind.
    EXPECT_EQ(Spu.Build(R), 0);
    EXPECT_EQ(Spu.Size(), 0u);
    EXPECT_TRUE(Spu.ControlHeaders().empty());

    // 576 such lines would even overflow the 16-bit size word.
    TCodes Huge(720, 576);
    for (int y = 0; y < Huge.H; ++y)
        for (int x = 0; x < Huge.W; ++x) Huge.At(x, y) = std::uint8_t(1 + (x & 1));
    R.Areas = {Huge.Area()};
    EXPECT_EQ(Spu.Build(R), 0);

    TCodes Fits(720, 290);
    for (int y = 0; y < Fits.H; ++y)
        for (int x = 0; x < Fits.W; ++x) Fits.At(x, y) = std::uint8_t(1 + (x & 1));
    R.Areas = {Fits.Area()};
    // 290 such lines make a unit of 52234 bytes, so the size limit lies between this unit and the
    // 300-line one.
    EXPECT_EQ(Spu.Build(R), 4 + 290 * 180 + 12 + 12 + 6);
}

TEST(TSPUH, ClampsADisplayTimeBeyondTheLongestDelay) {
    TCodes Pic(4, 2);
    TSPUH Spu;
    TSubPBuildRequest R;
    R.EndMs = 13 * 60000;  // 68,549 units
    R.Pal = true;
    R.Areas.push_back(Pic.Area());
    ASSERT_GT(Spu.Build(R), 0);
    // 13 minutes exceed the 16-bit delay limit of 65535 units, so the stop delay is clamped and
    // DurationClamped is set. 12 minutes (63276 units) fit, and rebuilding clears the flag.
    EXPECT_TRUE(Spu.DurationClamped);
    EXPECT_EQ(Spu.ControlHeaders()[1]->DelayUnits, 0xFFFF);
    R.EndMs = 12 * 60000;
    ASSERT_GT(Spu.Build(R), 0);
    EXPECT_FALSE(Spu.DurationClamped);
    EXPECT_EQ(Spu.ControlHeaders()[1]->DelayUnits, 12 * 5273);
}

TEST(TSPUH, ParseOfShortOrEmptyUnitsYieldsNothing) {
    TSPUH Spu;
    const std::uint8_t Three[3] = {0, 10, 0};
    // Three bytes are shorter than the 4-byte header. A size word of 0 and a null pointer also
    // give 0.
    EXPECT_EQ(Spu.Parse(Three, 3), 0);
    EXPECT_TRUE(Spu.ControlHeaders().empty());
    const std::uint8_t ZeroSize[8] = {0, 0, 0, 4, 0, 0, 0, 4};
    EXPECT_EQ(Spu.Parse(ZeroSize, 8), 0);
    EXPECT_EQ(Spu.Parse(nullptr, 100), 0);
}

// A unit of 20 bytes with one DCSQ at 4 whose next offset is given.
Bytes UnitWithNext(std::uint16_t Next) {
    // Layout: size 20 and first sequence at 4, then delay 0 and the next offset. Then come start
    // display (0x01), colours 0x1234 (0x03), an area of zeros (0x05 plus six bytes) and end
    // (0xFF). No pixel-data offsets are given.
    Bytes U = {0, 20, 0, 4, /*DCSQ*/ 0, 0, std::uint8_t(Next >> 8), std::uint8_t(Next), 0x01, 0x03, 0x12, 0x34,
               0x05, 0, 0, 0, 0, 0, 0, 0xFF};
    return U;
}

TEST(TSPUH, BrokenSequenceChainsEndTheParse) {
    struct {
        const char* Name;
        std::uint16_t Next;
    } Cases[] = {{"backwards", 2}, {"outside", 400}, {"at the size", 20}, {"own offset", 4}};
    for (const auto& C : Cases) {
        TSPUH Spu;
        const Bytes U = UnitWithNext(C.Next);
        // Each bad next offset ends the chain after the one sequence, yet Parse still returns the
        // unit's declared size.
        ASSERT_EQ(Spu.Parse(U.data(), U.size()), 20) << C.Name;
        ASSERT_EQ(Spu.ControlHeaders().size(), 1u) << C.Name;
        EXPECT_EQ(Spu.ControlHeaders()[0]->Colors, 0x1234) << C.Name;
        EXPECT_EQ(Spu.ControlHeaders()[0]->State, SPU_STATE_SHOWN) << C.Name;
        TSubPBitmaps D;
        Spu.DecodeBitmaps(D);
        EXPECT_TRUE(D.Areas.empty());
    }
    // Two sequences pointing at each other are read once each.
    Bytes Loop = {0, 24, 0, 4, 0, 0, 0, 12, 0x01, 0xFF, 0xFF, 0xFF, 0, 9, 0, 4, 0x02, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    TSPUH Spu;
    ASSERT_EQ(Spu.Parse(Loop.data(), Loop.size()), 24);
    // The start sequence points at 12, and the stop sequence there (delay 9) points back at 4.
    // Each is read once, and the duration comes from the stop's delay: 102 ms.
    EXPECT_EQ(Spu.ControlHeaders().size(), 2u);
    EXPECT_EQ(Spu.DurationMs, (9 * 1024) / 90);
}

TEST(TSPUH, SkipsChangeCommandsAndUnknownOpcodes) {
    // After delay 0 and a next offset pointing at itself come the unknown 0x08 and then the change
    // command 0x07. Its size word 5 counts itself and the three bytes after it. Then come contrast
    // 0x1234 (0x04), stop (0x02) and end.
    Bytes U = {0, 26, 0, 4, 0, 0, 0, 4, 0x08, 0x07, 0x00, 0x05, 0xAA, 0xBB, 0xCC, 0x04, 0x12, 0x34, 0x02, 0xFF,
               0, 0, 0, 0, 0, 0};
    TSPUH Spu;
    ASSERT_EQ(Spu.Parse(U.data(), U.size()), 26);
    ASSERT_EQ(Spu.ControlHeaders().size(), 1u);
    EXPECT_EQ(Spu.ControlHeaders()[0]->Contrast, 0x1234);
    EXPECT_EQ(Spu.ControlHeaders()[0]->State, SPU_STATE_STOPPED);
}

TEST(TSPUH, TruncatedAndClampedAreasDecodeWithinTheirBuffers) {
    // A unit claiming 4000 bytes of which 40 arrive, with an area larger than the picture.
    Bytes U(40, 0);
    // The size word 0x0FA0 claims 4000 bytes, and the first sequence sits at 20; bytes 4-19 hold
    // pixel data 0x55.
    U[0] = 0x0F, U[1] = 0xA0, U[2] = 0, U[3] = 20;
    // 0x05 sets every coordinate to 0xFFF, beyond the picture, and 0x06 points the two fields at
    // bytes 4 and 12.
    const Bytes Dcsq = {0, 0, 0, 20, 0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0, 4, 0, 12, 0xFF};
    std::copy(Dcsq.begin(), Dcsq.end(), U.begin() + 20);
    for (int i = 4; i < 20; ++i) U[std::size_t(i)] = 0x55;
    TSPUH Spu;
    // Parse returns the declared size even though only 40 bytes are present.
    ASSERT_EQ(Spu.Parse(U.data(), U.size()), 4000);
    TSubPBitmaps D;
    Spu.DecodeBitmaps(D);
    ASSERT_EQ(D.Areas.size(), 1u);
    // The area is pulled back to the picture's last column and row.
    EXPECT_EQ(D.Areas[0].X, 719);
    EXPECT_EQ(D.Areas[0].Y, 575);
    EXPECT_EQ(D.Areas[0].Width, 1);  // x2 - x1 + 1 = 1
    EXPECT_EQ(D.Areas[0].Height, 1);
}

// A unit of the largest size made of thousands of short sequences, each naming the whole
// picture: decoding stops after MaxSpuDecodedAreas areas instead of allocating an area
// of the full picture per sequence (gigabytes), and re-coding makes a unit of those.
TEST(TSPUH, ThousandsOfSequencesDecodeABoundedNumberOfAreas) {
    // From byte 8, 18-byte sequences fill the 65534 bytes, 3640 of them. Each has pixel-data
    // offsets at byte 4, where the bytes are zero.
    constexpr std::size_t Size = 65534, Step = 18, First = 8;
    Bytes U(Size, 0);
    U[0] = Size >> 8, U[1] = Size & 0xFF, U[2] = 0, U[3] = First;
    std::size_t Sequences = 0;
    for (std::size_t Pos = First; Pos + Step <= Size; Pos += Step, ++Sequences) {
        const std::size_t Next = Pos + 2 * Step <= Size ? Pos + Step : Pos;  // the last points at itself
        const Bytes Dcsq = {0, 0, std::uint8_t(Next >> 8), std::uint8_t(Next), 0x05, 0x00, 0x02, 0xCF, 0x00, 0x02,
                            0x3F, 0x06, 0, 4, 0, 4, 0xFF};  // area 0-719 x 0-575, fields at byte 4
        std::copy(Dcsq.begin(), Dcsq.end(), U.begin() + std::ptrdiff_t(Pos));
    }
    TSPUH Spu;
    ASSERT_EQ(Spu.Parse(U.data(), U.size()), int(Size));
    EXPECT_EQ(Spu.ControlHeaders().size(), Sequences);
    TSubPBitmaps D;
    Spu.DecodeBitmaps(D);
    // Decoding stops at the cap even though every sequence names a full 720 by 576 area.
    ASSERT_EQ(D.Areas.size(), MaxSpuDecodedAreas);
    EXPECT_EQ(D.Areas[0].Width, 720);
    EXPECT_EQ(D.Areas[0].Height, 576);
    // Re-coding from 576 to 480 lines keeps the result within MaxSpuSize and parseable in full.
    const Bytes Recoded = RecodeSpuToHeight(U.data(), U.size(), 0, 576, 480);
    ASSERT_FALSE(Recoded.empty());
    EXPECT_LE(Recoded.size(), std::size_t(MaxSpuSize));
    TSPUH Back;
    EXPECT_EQ(Back.Parse(Recoded.data(), Recoded.size()), int(Recoded.size()));
}

TEST(TSPUH, SurvivesArbitraryBytes) {
    std::mt19937 Rng(7);
    // A valid unit to mutate.
    TCodes Pic = RandomCodes(50, 9, 4);
    TSPUH Good;
    TSubPBuildRequest R;
    R.EndMs = 900;
    R.Areas.push_back(Pic.Area(3, 3));
    ASSERT_GT(Good.Build(R), 0);
    const Bytes Valid(Good.Bytes(), Good.Bytes() + Good.Size());
    for (int Round = 0; Round < 3000; ++Round) {
        Bytes U;
        // Odd rounds change 1 to 5 bytes of the valid unit, then cut it or pad it with 0xFF to 1
        // to size + 8 bytes. Even rounds use 0 to 119 random bytes.
        if (Round % 2) {
            U = Valid;
            for (int k = 0; k < 1 + Round % 5; ++k) U[Rng() % U.size()] = std::uint8_t(Rng());
            U.resize(1 + Rng() % (U.size() + 8), 0xFF);
        } else {
            U.resize(Rng() % 120);
            for (auto& B : U) B = std::uint8_t(Rng());
        }
        TSPUH Spu;
        const int Size = Spu.Parse(U.data(), U.size());
        if (Size == 0) continue;
        TSubPBitmaps D;
        Spu.DecodeBitmaps(D);
        for (const auto& A : D.Areas) {
            // Any decoded area must own Stride * (Height + 1) bytes and be no wider than its
            // stride.
            ASSERT_EQ(A.Pixels.size(), std::size_t(A.Stride) * (A.Height + 1u));
            ASSERT_LE(A.Width, A.Stride);
        }
    }
}

TEST(ScaleSpuRows, ShrinksFrom576To480ByDroppingEverySixthRow) {
    const int W = 3;
    // Dst has 16 guard bytes of 0xEE after the 480 target rows. Each source row is filled with y %
    // 251 so rows can be told apart.
    Bytes Src(std::size_t(W) * 576), Dst(std::size_t(W) * 480 + 16, 0xEE);
    for (int y = 0; y < 576; ++y) std::fill_n(Src.begin() + y * W, W, std::uint8_t(y % 251));
    std::fill_n(Dst.begin(), W * 480, 0);
    ASSERT_TRUE(ScaleSpuRows(Src.data(), W, 576, Dst.data(), W, 480, W));
    // Row 0 is overwritten by row 1; rows 6, 12, ... by their successors.
    EXPECT_EQ(Dst[0], 1);
    // Target row 4 holds source row 5, and target row 5 holds source row 7, since source 6 is
    // dropped; the last target row holds source 575.
    EXPECT_EQ(Dst[4 * W], 5);
    EXPECT_EQ(Dst[5 * W], 7);
    EXPECT_EQ(Dst[479 * W], 575 % 251);
    for (int i = W * 480; i < int(Dst.size()); ++i) ASSERT_EQ(Dst[std::size_t(i)], 0xEE);
}

TEST(ScaleSpuRows, NeverWritesPastTheTargetRows) {
    // Heights that stretch by 1.2 and would need one row more than the target holds.
    for (int S : {337, 7, 47, 100, 300, 476, 480}) {
        // For example, 337 * 1.2 = 404.4 rounds to 404 and 7 * 1.2 = 8.4 rounds to 8. 64 guard
        // bytes follow the target rows.
        const int T = int(RoundHalfEven(S * 1.2));
        const int W = 5;
        Bytes Src(std::size_t(W) * S, 3);
        Bytes Dst(std::size_t(W) * T + 64, 0xEE);
        std::fill_n(Dst.begin(), W * T, 0);
        ASSERT_TRUE(ScaleSpuRows(Src.data(), W, S, Dst.data(), W, T, W)) << S;
        for (std::size_t i = std::size_t(W) * T; i < Dst.size(); ++i) ASSERT_EQ(Dst[i], 0xEE) << S;
        // Blank rows after rows 0, k, 2k, ...: the second target row is blank.
        EXPECT_EQ(Dst[std::size_t(W)], 0) << S;
        EXPECT_EQ(Dst[0], 3) << S;
    }
}

TEST(ScaleSpuRows, StretchesBeyondTwiceWithoutDividingByZero) {
    const int W = 2, S = 4, T = 10;
    Bytes Src = {0, 0, 1, 1, 2, 2, 3, 3};
    Bytes Dst(std::size_t(W) * T, 9);
    ASSERT_TRUE(ScaleSpuRows(Src.data(), W, S, Dst.data(), W, T, W));
    // Stretching 2.5 times repeats rows: sources 1 and 3 take two rows each, and source 2 takes
    // three.
    const Bytes Expected = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
    EXPECT_EQ(Dst, Expected);
    // A source height of 0 is refused.
    EXPECT_FALSE(ScaleSpuRows(Src.data(), W, 0, Dst.data(), W, T, W));
    EXPECT_FALSE(ScaleSpuRows(Src.data(), W, S, Dst.data(), W, T, 3));  // rows narrower than the width
}

// Builds a unit of one area of the given height and time stamp.
Bytes UnitOfHeight(int Y, int H, bool Pal, std::int64_t StartMs = 1000) {
    // Codes cycle 1, 2, 3 down the rows, so every line has visible pixels; the unit displays for
    // 2000 ms.
    TCodes Pic(16, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 16; ++x) Pic.At(x, y) = std::uint8_t(1 + y % 3);
    TSPUH Spu;
    TSubPBuildRequest R;
    R.StartMs = StartMs;
    R.EndMs = StartMs + 2000;
    R.Pal = Pal;
    R.Areas.push_back(Pic.Area(8, Y));
    const int Size = Spu.Build(R);
    return Bytes(Spu.Bytes(), Spu.Bytes() + Size);
}

TEST(RescaleSpu, RecodesTowardsEitherStandard) {
    struct {
        int Y, H;
        bool ToPal;
        int NewY, NewH;
    } Cases[] = {{0, 576, false, 0, 480}, {10, 100, true, 12, 120}, {400, 170, true, 480, 96}, {2, 337, true, 2, 404}};
    for (const auto& C : Cases) {
        // The source is built for the other standard: NTSC timing when re-coding towards PAL.
        const Bytes U = UnitOfHeight(C.Y, C.H, !C.ToPal);
        TSubPacket P;
        P.Pts = 90000;
        P.Data = U.data();
        P.Size = int(U.size());
        ASSERT_TRUE(RescaleSpu(P, C.ToPal)) << C.H;
        // The re-coded unit belongs to the packet, and Data now points into Owned.
        ASSERT_TRUE(P.Owned) << C.H;
        ASSERT_EQ(P.Data, P.Owned.get());
        TSPUH Back;
        ASSERT_EQ(Back.Parse(P.Data, std::size_t(P.Size)), P.Size);
        TSubPBitmaps D;
        Back.DecodeBitmaps(D);
        ASSERT_EQ(D.Areas.size(), 1u);
        EXPECT_EQ(D.Areas[0].Y, C.NewY) << C.H;
        EXPECT_EQ(D.Areas[0].Height, C.NewH) << C.H;  // the last case stops at the 576-line picture
        EXPECT_EQ(D.Areas[0].X, 8);
        EXPECT_EQ(D.Areas[0].Width, 16);
        // Colours and both the start and stop sequences survive re-coding.
        EXPECT_EQ(Back.ControlHeaders()[0]->Colors, 0x3210);
        EXPECT_EQ(Back.ControlHeaders().size(), 2u);
    }
}

TEST(RescaleSpu, LeavesAPacketWithoutAUnitAlone) {
    TSubPacket P;
    // A packet with no data, and one whose 3 bytes are no unit, are both refused, and Data is left
    // as it was.
    EXPECT_FALSE(RescaleSpu(P, true));
    const std::uint8_t Junk[3] = {1, 2, 3};
    P.Data = Junk;
    P.Size = 3;
    EXPECT_FALSE(RescaleSpu(P, true));
    EXPECT_EQ(P.Data, Junk);
}

TEST(RecodeSpuToHeight, PassesAreasWithinTenPercentAndScalesOthers) {
    const Bytes U = UnitOfHeight(100, 50, true, 3000);
    struct {
        int Old, New, Y, H;
    } Cases[] = {{572, 572, 100, 50}, {572, 600, 100, 50}, {572, 476, 83, 42}, {476, 572, 120, 60}};
    for (const auto& C : Cases) {
        // The Pts argument is in 90 kHz ticks, here 3000 ms.
        const Bytes R = RecodeSpuToHeight(U.data(), U.size(), 3000 * 90, C.Old, C.New);
        ASSERT_FALSE(R.empty());
        TSPUH Back;
        ASSERT_GT(Back.Parse(R.data(), R.size()), 0);
        TSubPBitmaps D;
        Back.DecodeBitmaps(D);
        ASSERT_EQ(D.Areas.size(), 1u);
        EXPECT_EQ(D.Areas[0].Y, C.Y) << C.New;
        EXPECT_EQ(D.Areas[0].Height, C.H) << C.New;
    }
    // An old height of 0 gives an empty result.
    EXPECT_TRUE(RecodeSpuToHeight(U.data(), U.size(), 0, 0, 480).empty());
}

}  // namespace
}  // namespace orv
