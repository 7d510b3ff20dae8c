// The IFO table base: BCD times, big-endian accessors with their bounds,
// language codes, frame rates, owned and borrowed bytes, and the colour table.
#include "engine/dvd/U_IFO_Part.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace orv;

namespace {

// Copies the part's current bytes for comparison with an expected vector.
std::vector<std::uint8_t> Bytes(const TIfoPart& P) { return {P.GetData(), P.GetData() + P.GetSize()}; }

}  // namespace

TEST(IfoTime, BcdBytesAndFrameRateBits) {
    struct {
        std::int64_t Frames;
        unsigned Rate;
        std::array<std::uint8_t, 4> Want;
    } Cases[] = {
        {(3600 + 2 * 60 + 3) * 25 + 4, 25, {0x01, 0x02, 0x03, 0x44}},
        {(3600 + 2 * 60 + 3) * 30 + 4, 30, {0x01, 0x02, 0x03, 0xC4}},
        {0, 25, {0x00, 0x00, 0x00, 0x40}},
        {0, 30, {0x00, 0x00, 0x00, 0xC0}},
        {(10 * 3600 + 59 * 60 + 59) * 30 + 29, 30, {0x10, 0x59, 0x59, 0xE9}},
        {(12 * 60 + 34) * 25 + 24, 25, {0x00, 0x12, 0x34, 0x64}},
        {-5, 25, {0x00, 0x00, 0x00, 0x40}},  // a negative count is written as zero
    };
    for (const auto& C : Cases) EXPECT_EQ(DvdTimeBytes(C.Frames, C.Rate), C.Want) << C.Frames << " @" << C.Rate;
    // The word packs the same four bytes big-endian.
    EXPECT_EQ(DvdTimeWord((3600 + 2 * 60 + 3) * 25 + 4, 25), 0x01020344u);
}

TEST(IfoTime, ReadBackAsDayFraction) {
    const std::uint8_t Pal[4] = {0x01, 0x02, 0x03, 0x44};
    EXPECT_DOUBLE_EQ(DvdTimeToDays(Pal), (3723.0 + 4.0 / 25.0) / 86400.0);
    // 0xD5 is 0xC0 | 0x15, so 30 fps frame 15 after 10 s.
    const std::uint8_t Ntsc[4] = {0x00, 0x00, 0x10, 0xD5};
    EXPECT_DOUBLE_EQ(DvdTimeToDays(Ntsc), (10.0 + 15.0 / 30.0) / 86400.0);
}

TEST(IfoPart, PartWritesTimesAtItsFrameRate) {
    TIfoPart P;
    P.Resize(8);
    EXPECT_EQ(P.GetFrameRate(), 30);
    // At the default 30 fps, 1832 frames is 61 s and 2 frames, giving 00 01 01 C2; the same time
    // at 25 fps ends in 0x42.
    P.SetTime(0, 30 * 61 + 2);
    P.SetFrameRate(25);
    EXPECT_TRUE(P.IsPAL());
    P.SetTime(4, 25 * 61 + 2);
    EXPECT_EQ(Bytes(P), (std::vector<std::uint8_t>{0x00, 0x01, 0x01, 0xC2, 0x00, 0x01, 0x01, 0x42}));
    EXPECT_DOUBLE_EQ(P.GetTime(4), (61.0 + 2.0 / 25.0) / 86400.0);
}

TEST(IfoPart, InvalidFrameRateIsRefusedAndKeepsTheOldRate) {
    TIfoPart P;
    P.SetFrameRate(25);
    // Each refused value throws before the stored rate changes.
    for (int Rate : {0, 24, 29, 50, -25}) {
        try {
            P.SetFrameRate(Rate);
            ADD_FAILURE() << Rate;
        } catch (const std::runtime_error& E) {
            EXPECT_EQ(std::string(E.what()),
                      "Invalid Frame Per Second value " + std::to_string(Rate) + " - Only 25 or 30 allowed");
        }
        EXPECT_EQ(P.GetFrameRate(), 25);
    }
}

TEST(IfoPart, BigEndianAccessors) {
    TIfoPart P;
    P.Resize(8);
    P.SetWord(0, 0x1234);
    P.SetDWord(2, 0xA1B2C3D4);
    P.SetByte(6, 0x1FF);  // kept to 8 bits
    EXPECT_EQ(Bytes(P), (std::vector<std::uint8_t>{0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF, 0x00}));
    EXPECT_EQ(P.GetWord(0), 0x1234);
    EXPECT_EQ(P.GetDWord(2), 0xA1B2C3D4u);
    // Word reads need no alignment: bytes 5 and 6 hold D4 FF.
    EXPECT_EQ(P.GetWord(5), 0xD4FF);
}

TEST(IfoPart, AccessOutsideTheBytesThrowsInsteadOfReading) {
    TIfoPart P;
    EXPECT_TRUE(P.IsEmpty());
    EXPECT_THROW(P.GetByte(0), std::runtime_error);
    P.Resize(8);
    EXPECT_NO_THROW(P.GetDWord(4));
    // 5 + 4 bytes would pass the 8-byte end.
    EXPECT_THROW(P.GetDWord(5), std::runtime_error);
    EXPECT_THROW(P.SetWord(7, 1), std::runtime_error);
    EXPECT_THROW(P.GetByte(~std::uint64_t{0}), std::runtime_error);
    // The offset-plus-length check must not wrap, so an oversized length still throws.
    EXPECT_THROW(P.Ptr(2, ~std::uint64_t{0}), std::runtime_error);  // no wrap-around
    EXPECT_THROW(IfoIndex(-1), std::runtime_error);
}

TEST(IfoPart, LanguageCodes) {
    TIfoPart P;
    P.Resize(2);
    // Codes are lowercased and cut to two characters; shorter input stores two zero bytes, which
    // read back as an empty code.
    struct {
        const char* In;
        std::array<std::uint8_t, 2> Stored;
        const char* Out;
    } Cases[] = {
        {"EN", {'e', 'n'}, "en"},
        {"fr-CA", {'f', 'r'}, "fr"},
        {"e", {0, 0}, ""},
        {"", {0, 0}, ""},
    };
    for (const auto& C : Cases) {
        P.SetLang(0, C.In);
        EXPECT_EQ(P.GetByte(0), C.Stored[0]) << C.In;
        EXPECT_EQ(P.GetByte(1), C.Stored[1]) << C.In;
        EXPECT_EQ(P.GetLang(0), C.Out) << C.In;
    }
    P.SetByte(0, ' ');
    P.SetByte(1, 'x');
    // Spaces are dropped when reading, so ' ' then 'x' reads as "x".
    EXPECT_EQ(P.GetLang(0), "x");
}

TEST(IfoPart, ResizeKeepsOwnedBytesAndZeroesTheRest) {
    TIfoPart P;
    P.Resize(2);
    P.SetWord(0, 0xBEEF);
    // Growing an owned buffer keeps 0xBEEF and zero-fills the new bytes.
    P.Resize(4);
    EXPECT_TRUE(P.OwnsBuffer());
    EXPECT_EQ(Bytes(P), (std::vector<std::uint8_t>{0xBE, 0xEF, 0, 0}));
}

TEST(IfoPart, BorrowedBytesAndAttachAt) {
    TIfoPart Owner;
    Owner.Resize(16);
    Owner.SetDWord(8, 0x01020304);
    // The part borrows Owner's bytes, and AttachAt points it at an offset inside them.
    TIfoPart Part(&Owner);
    Part.Resize(4);
    Part.AttachAt(8);
    EXPECT_FALSE(Part.OwnsBuffer());
    EXPECT_EQ(Part.GetData(), Owner.GetData() + 8);
    // Avail is what remains of the owner past the attach point: 16 − 8.
    EXPECT_EQ(Part.Avail(), 8u);
    EXPECT_EQ(Part.GetDWord(0), 0x01020304u);
    // 6 + 4 passes the 8 bytes available.
    EXPECT_THROW(Part.GetDWord(6), std::runtime_error);  // past the owner's end

    // The second argument caps the view at 2 bytes, too short for a dword.
    Part.AttachAt(8, 2);  // limited view
    EXPECT_THROW(Part.GetDWord(0), std::runtime_error);
    Part.AttachAt(0);  // offset 0 leaves the part empty
    EXPECT_TRUE(Part.IsEmpty());
    EXPECT_EQ(Part.GetSize(), 0u);
    EXPECT_THROW(Part.AttachAt(16), std::runtime_error);
    // Offsets at or beyond the owner's 16 bytes are refused.
    EXPECT_THROW(Part.AttachAt(1u << 31), std::runtime_error);
}

TEST(IfoColor, WhiteAndBlackConvertToVideoRange) {
    // Y sits in bits 16–23 and the two colour differences below it; white gives Y 235 and black
    // gives Y 16, both with 128 differences.
    EXPECT_EQ(ColorToYCrCb(0xFFFFFF), (235u << 16) | (128u << 8) | 128u);
    EXPECT_EQ(ColorToYCrCb(0x000000), (16u << 16) | (128u << 8) | 128u);
    // Saturated colours stay inside 16..239 for the colour differences.
    const std::uint32_t Red = ColorToYCrCb(0xFF0000);
    // Pure red's middle byte is expected to be 239.
    EXPECT_EQ((Red >> 8) & 0xFF, 239u);
}

TEST(IfoColor, ReadBackUndoesTheWriteConversion) {
    // Greys must come back grey: a source disc's palette may not drift when re-authored.
    EXPECT_EQ(YCrCbToColor(ColorToYCrCb(0xFFFFFF)), 0xFFFFFFu);
    EXPECT_EQ(YCrCbToColor(ColorToYCrCb(0x000000)), 0x000000u);
    const std::uint32_t Colors[] = {0x000000, 0x101010, 0x404040, 0x808080, 0xC0C0C0, 0xEBEBEB, 0xFFFFFF,
                                    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x1E90FF,
                                    0x8B4513, 0xFFD700, 0x2E8B57, 0x7F7F00, 0x402060, 0xF0E68C};
    // Each channel must come back within 1 of its original value.
    for (std::uint32_t C : Colors) {
        const std::uint32_t Back = YCrCbToColor(ColorToYCrCb(C));
        for (int Shift : {16, 8, 0}) {
            const int Want = static_cast<int>((C >> Shift) & 0xFF), Got = static_cast<int>((Back >> Shift) & 0xFF);
            EXPECT_LE(std::abs(Want - Got), 1) << std::hex << C << " -> " << Back;
        }
    }
}
