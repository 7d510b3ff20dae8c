// Pulldown: rates and fractions, the field distribution, the bit rewrites of
// hand-made headers, and a film-rate clip made by ffmpeg rewritten for NTSC and
// PAL and judged by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/convert/U_pulldown.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

using namespace orv;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The Rates table shows kNtsc, the rounded 29.97, and kNtscExact both resolving to 30000/1001,
// while kFilm is exactly 24000/1001.
constexpr double kFilm = 24000.0 / 1001.0;
constexpr double kNtsc = 29.97;
constexpr double kNtscExact = 30000.0 / 1001.0;
constexpr double kPal = 25.0;

// ---- hand-made MPEG-2 headers ----

void Append(Bytes& B, std::initializer_list<int> V) {
    // Each value is cast to its low byte, so callers can pass shifted or or-ed expressions such as
    // TemporalRef >> 2 without masking them first.
    for (int x : V) B.push_back(static_cast<std::uint8_t>(x));
}
// 352 x 240, aspect 1, frame rate code 3.
void SequenceHeader(Bytes& B) { Append(B, {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18}); }
// Main profile, progressive_sequence 1, 4:2:0.
void SequenceExtension(Bytes& B) { Append(B, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}); }
// Bytes 4 to 7 are the time code that ProcessFrame rewrites and ReadTimeCode decodes; tests index
// them directly, so this header must keep its 8-byte length.
void GopHeader(Bytes& B, int LastByte = 0x40) { Append(B, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, LastByte}); }
void PictureHeader(Bytes& B, int TemporalRef, int Type = 1) {
    // The temporal reference is split: its high bits fill byte 4, its low two bits the top of byte
    // 5, with Type shifted in below them; TemporalRef 6 with Type 2 gives 0x01 and 0x90.
    Append(B, {0, 0, 1, 0x00, TemporalRef >> 2, ((TemporalRef & 3) << 6) | (Type << 3), 0xFF, 0xF8});
}
// Frame picture; Flags is the byte holding top_field_first and repeat_first_field.
void PictureCodingExtension(Bytes& B, int Flags = 0x7D, int Progressive = 0x00) {
    // 0x7D leaves both 0x80 and 0x02 clear, so the tests' expected value 0x7D | flags shows the
    // rewrite sets only those two bits and keeps the rest; Flags and Progressive sit 12 and 11
    // bytes before a packet's end once the 10-byte Slice follows.
    Append(B, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, Flags, Progressive});
}
void Slice(Bytes& B) { Append(B, {0, 0, 1, 0x01, 0x12, 0x34, 0x56, 0x00, 0x00, 0x00}); }

// The 57 bytes are laid out as sequence header at 0, sequence extension at 12, GOP header at 22,
// picture header at 30, picture coding extension at 38 and slice at 47; the offsets below count
// into this.
Bytes IPacket() {
    Bytes B;
    SequenceHeader(B);
    SequenceExtension(B);
    GopHeader(B);
    PictureHeader(B, 0);
    PictureCodingExtension(B);
    Slice(B);
    return B;
}
// A type 2 picture; with WithGop the 8-byte GOP header comes first, moving the temporal-reference
// bytes from 4 and 5 to 12 and 13, as GopTimeCodes uses.
Bytes PicturePacket(int TemporalRef, bool WithGop = false) {
    Bytes B;
    if (WithGop) GopHeader(B);
    PictureHeader(B, TemporalRef, 2);
    PictureCodingExtension(B);
    Slice(B);
    return B;
}

// Offsets into IPacket().
constexpr std::size_t kAspectRate = 7;
// Each offset is a segment start plus its place after the start code: 12 + 5 in the sequence
// extension, 22 + 4 for the first time-code byte, 38 + 7 for the flags, with the progressive byte
// following at 46.
constexpr std::size_t kProgressiveSeq = 17;
constexpr std::size_t kTimeCode = 26;
constexpr std::size_t kPictFlags = 45;

// Drop is printed as ';' before the frames, the same notation ffprobe uses for drop-frame codes.
struct TTimeCode {
    int Hours, Minutes, Seconds, Frames;
    bool Drop;
    bool operator==(const TTimeCode&) const = default;
};
std::ostream& operator<<(std::ostream& O, const TTimeCode& T) {
    return O << T.Hours << ':' << T.Minutes << ':' << T.Seconds << (T.Drop ? ';' : ':') << T.Frames;
}
// The four bytes pack a drop flag in the top bit of byte 0, then five bits of hours, six of
// minutes, a marker bit 0x08 in byte 1, six of seconds and six of frames ending in the top bit of
// byte 3.
TTimeCode ReadTimeCode(const std::uint8_t* P) {
    EXPECT_EQ(P[1] & 0x08, 0x08) << "marker bit";
    return {(P[0] >> 2) & 0x1F, ((P[0] & 3) << 4) | (P[1] >> 4), ((P[1] & 7) << 3) | (P[2] >> 5),
            ((P[2] & 0x1F) << 1) | (P[3] >> 7), (P[0] & 0x80) != 0};
}

// A buffer whose last byte is followed by an inaccessible page: a read past its
// end stops the test program.
class TGuardedBuffer {
public:
    // Maps the content size rounded up to whole pages plus one more page, makes that last page
    // inaccessible and places the content so it ends exactly where the guard page begins.
    explicit TGuardedBuffer(const Bytes& Content) {
        Page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // With 4096-byte pages, 50 bytes of content give 8192: one page for the data and one for
        // the guard; empty content gets only the guard page, with Data_ pointing at it and Size_
        // zero.
        Length_ = ((Content.size() + Page_ - 1) / Page_ + 1) * Page_;
        void* M = mmap(nullptr, Length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (M == MAP_FAILED) throw std::runtime_error("mmap");
        Base_ = static_cast<std::uint8_t*>(M);
        std::uint8_t* Guard = Base_ + Length_ - Page_;
        mprotect(Guard, Page_, PROT_NONE);
        // Putting the data flush against the guard means the first byte past Size_ faults, while
        // reads before Data_ stay inside the mapping and go unnoticed.
        Data_ = Guard - Content.size();
        if (!Content.empty()) std::memcpy(Data_, Content.data(), Content.size());
        Size_ = Content.size();
    }
    ~TGuardedBuffer() { munmap(Base_, Length_); }
    // Copying is deleted because two objects would unmap the same mapping in their destructors.
    TGuardedBuffer(const TGuardedBuffer&) = delete;
    TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;
    std::uint8_t* Data() { return Data_; }
    std::size_t Size() const { return Size_; }
    // Returns the bytes as they stand after ProcessFrame, so a test can compare them with the
    // input to see that nothing was written.
    Bytes Copy() const { return Bytes(Data_, Data_ + Size_); }

private:
    std::size_t Page_ = 0, Length_ = 0, Size_ = 0;
    std::uint8_t* Base_ = nullptr;
    std::uint8_t* Data_ = nullptr;
};

// Field order continuity: a picture shown for an odd number of fields hands the
// other field parity to the next one.
void ExpectContinuousFields(const TPulldown& P, std::int64_t From, std::int64_t To) {
    // Checks each adjacent pair in [From, To); To may run past PulldownPatternSize, as
    // Distributions does.
    for (std::int64_t i = From; i + 1 < To; ++i) {
        const int E = P.PatternEntry(i), N = P.PatternEntry(i + 1);
        // A repeated first field makes an odd count and flips parity: entry 3, top first and
        // repeated, shows top, bottom, top, so the next picture starts bottom first, while entry 2
        // hands on top first.
        const bool NextTop = ((E & PulldownTopFirst) != 0) != ((E & PulldownRepeatFirstField) != 0);
        ASSERT_EQ((N & PulldownTopFirst) != 0, NextTop) << "picture " << i + 1;
    }
}

}  // namespace

// ---- rates ----

TEST(PulldownFraction, Closest) {
    struct Row {
        double Value;
        std::int64_t Num, Den;
    };
    // Results are bounded by 60001: 1e9 clamps to 60001/1, and zero, negative, tiny, NaN and
    // infinite inputs all give 0/1; 23.976 stays exactly 2997/125 instead of snapping to
    // 24000/1001.
    const Row Rows[] = {
        {kFilm, 24000, 1001}, {30000.0 / 1001, 30000, 1001}, {25.0, 25, 1},  {23.976, 2997, 125},
        {1.0 / 3, 1, 3},      {0.0, 0, 1},                    {-5.0, 0, 1},   {1e-9, 0, 1},
        {1e9, 60001, 1},      {NAN, 0, 1},                    {INFINITY, 0, 1},
    };
    for (const Row& R : Rows) {
        // N and D start at -1 so a call that fails to write either output shows up as a mismatch.
        std::int64_t N = -1, D = -1;
        ClosestFraction(R.Value, 60001, N, D);
        EXPECT_EQ(N, R.Num) << R.Value;
        EXPECT_EQ(D, R.Den) << R.Value;
    }
    // Limited terms: the nearest fraction within the bound, not a truncated one.
    std::int64_t N = 0, D = 0;
    // The 1e9 row shows the bound limits the numerator: 355/113 fits under 1000, while under 300
    // the convergent 333/106 is too large and 289/92 is closer to pi than the truncated 22/7.
    ClosestFraction(std::numbers::pi, 1000, N, D);
    EXPECT_EQ(N, 355);
    EXPECT_EQ(D, 113);
    ClosestFraction(std::numbers::pi, 300, N, D);
    EXPECT_EQ(N, 289);
    EXPECT_EQ(D, 92);
}

TEST(PulldownCreate, Rates) {
    struct Row {
        double Target, Source;
        int RateCode, TimeCodeBase, DropFrame;
        std::int64_t TNum, TDen, SNum, SDen;
        int FrameTicks;
    };
    // Both rates end up over one common denominator, doubled when a numerator would be odd: 25 and
    // 24000/1001 become 25025/1001 and 24000/1001, then 50050/2002 and 48000/2002. FrameTicks is
    // 90000 × TDen / TNum truncated, e.g. 90000 × 1001 / 24000 = 3753.75 gives 3753; only rate
    // code 4 carries the 0x80 drop flag.
    const Row Rows[] = {
        {kNtsc, kFilm, 4, 30, 0x80, 30000, 1001, 24000, 1001, 3003},
        {kPal, kFilm, 3, 25, 0, 50050, 2002, 48000, 2002, 3600},
        {kPal, 24.0, 3, 25, 0, 50, 2, 48, 2, 3600},
        {kNtsc, 24.0, 4, 30, 0x80, 30000, 1001, 24024, 1001, 3003},
        {kNtsc, kPal, 4, 30, 0x80, 60000, 2002, 50050, 2002, 3003},
        {kNtscExact, kNtscExact, 4, 30, 0x80, 30000, 1001, 30000, 1001, 3003},
        {23.976, 16.0, 1, 24, 0, 24000, 1001, 16016, 1001, 3753},
        {23.98, 20.0, 1, 24, 0, 24000, 1001, 20020, 1001, 3753},
        {24.0, 20.0, 2, 24, 0, 24, 1, 20, 1, 3750},
        {30.0, 24.0, 5, 30, 0, 30, 1, 24, 1, 3000},
        {50.0, 40.0, 6, 50, 0, 50, 1, 40, 1, 1800},
        {59.94, 48.0, 7, 60, 0, 60000, 1001, 48048, 1001, 1501},
        {60.0, 50.0, 8, 60, 0, 60, 1, 50, 1, 1500},
        {25.0009, 24.0, 3, 25, 0, 50, 2, 48, 2, 3600},
        // Source fraction 2997/125: a denominator of 250250 whose ticks overflow 32 bits.
        {kNtsc, 23.976, 4, 30, 0x80, 7500000, 250250, 5999994, 250250, 3003},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(testing::Message() << R.Target << " <- " << R.Source);
        const TPulldown P(R.Target, R.Source);
        EXPECT_EQ(P.RateCode(), R.RateCode);
        EXPECT_EQ(P.TimeCodeBase(), R.TimeCodeBase);
        EXPECT_EQ(P.DropFrame(), R.DropFrame);
        EXPECT_EQ(P.TargetNum(), R.TNum);
        EXPECT_EQ(P.TargetDen(), R.TDen);
        EXPECT_EQ(P.SourceNum(), R.SNum);
        EXPECT_EQ(P.SourceDen(), R.SDen);
        EXPECT_EQ(P.FrameTicks(), R.FrameTicks);
        // Target() and Source() return the values passed in, not the snapped fractions, so 25.0009
        // stays 25.0009.
        EXPECT_EQ(P.Target(), R.Target);
        EXPECT_EQ(P.Source(), R.Source);
        // A fresh object has no pattern yet; InitPattern must be called before ProcessFrame
        // changes anything.
        EXPECT_FALSE(P.PatternReady());
    }
}

TEST(PulldownCreate, RejectedRates) {
    struct Row {
        double Target, Source;
        const char* Message;
    };
    // Target legality is checked before the ratio: 28 from 100 reports the rate, not a ratio below
    // 1.0. Zero and negative sources fail with the "> 1.5" message, and 25.002 and 23.987 fall
    // outside the tolerance that lets 25.0009 and 23.98 through.
    const Row Rows[] = {
        {kNtsc, 15.0, "Target/Source rate (29.970 / 15.000 ) must not be > 1.5."},
        {kPal, kNtsc, "Target/Source rate (25.000 / 29.970 ) must not be < 1.0."},
        {28.0, 23.976, "Target rate (28.000 fps) is not a legal MPEG2 rate."},
        {25.002, 24.0, "Target rate (25.002 fps) is not a legal MPEG2 rate."},
        {23.987, 20.0, "Target rate (23.987 fps) is not a legal MPEG2 rate."},
        {28.0, 100.0, "Target rate (28.000 fps) is not a legal MPEG2 rate."},
        {kPal, 0.0, "Target/Source rate (25.000 / 0.000 ) must not be > 1.5."},
        {kPal, -24.0, "Target/Source rate (25.000 / -24.000 ) must not be > 1.5."},
    };
    for (const Row& R : Rows) {
        try {
            TPulldown P(R.Target, R.Source);
            // Reached only when the constructor returns, meaning a rate pair expected to fail was
            // accepted.
            ADD_FAILURE() << "accepted " << R.Target << " <- " << R.Source;
        } catch (const std::runtime_error& E) {
            EXPECT_STREQ(E.what(), R.Message);
        }
    }
    // Non-finite inputs must throw as well, though their message text is not checked.
    EXPECT_THROW(TPulldown(kPal, NAN), std::runtime_error);
    EXPECT_THROW(TPulldown(NAN, kFilm), std::runtime_error);
    EXPECT_THROW(TPulldown(kPal, INFINITY), std::runtime_error);
}

// ---- the field distribution ----

TEST(PulldownPattern, NtscCycle) {
    struct Row {
        int TopFieldFirst;
        std::uint8_t Cycle[4];
    };
    // Top first: top-first with repeat, bottom-first, bottom-first with repeat, top-first.
    const Row Rows[] = {{1, {3, 0, 1, 2}}, {0, {1, 2, 3, 0}}};
    for (const Row& R : Rows) {
        TPulldown P(kNtsc, kFilm);
        EXPECT_TRUE(P.InitPattern(R.TopFieldFirst));
        EXPECT_TRUE(P.PatternReady());
        // Four thousand pictures, far beyond one cycle, must follow the same four-entry period
        // with no drift.
        for (int i = 0; i < 4000; ++i) ASSERT_EQ(P.PatternEntry(i), R.Cycle[i % 4]) << i;
        ExpectContinuousFields(P, 0, PulldownPatternSize);
    }
}

TEST(PulldownPattern, Distributions) {
    struct Row {
        double Target, Source;
        int Period, RepeatsPerPeriod;
    };
    // Repeats per picture come to 2 × (TNum − SNum) / SNum: for 25 from film, 2 × 2050 = 4100 of
    // 48000, i.e. 41 in 480; for 25 from 24, 4 of 48, one in 12; equal rates repeat nothing.
    const Row Rows[] = {
        {kPal, kFilm, 480, 41},  // 4100 of 48000 per picture: about one in 12
        {kPal, 24.0, 12, 1},
        {kNtsc, 24.0, 1001, 498},  // 11952 of 24024 per picture
        {kPal, kPal, 1, 0},
        {kNtscExact, kNtscExact, 1, 0},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(testing::Message() << R.Target << " <- " << R.Source);
        for (int Tff : {1, 0}) {
            TPulldown P(R.Target, R.Source);
            P.InitPattern(Tff);
            // The first entry carries the requested parity whatever the distribution.
            EXPECT_EQ((P.PatternEntry(0) & PulldownTopFirst) != 0, Tff != 0);
            int Repeats = 0;
            // Summing the masked entries counts repeats directly because the repeat flag is the
            // value 1.
            for (int i = 0; i < R.Period; ++i) Repeats += P.PatternEntry(i) & PulldownRepeatFirstField;
            EXPECT_EQ(Repeats, R.RepeatsPerPeriod);
            ExpectContinuousFields(P, 0, 20000);
            // Past the 12-hour table the distribution goes on unchanged.
            ExpectContinuousFields(P, PulldownPatternSize - 5000, PulldownPatternSize + 5000);
            // Entries repeat only after two periods: an odd count such as 41 repeats leaves parity
            // inverted at the end of one period, so the next period starts on the other field.
            const std::int64_t Cycle = 2 * R.Period;
            // Each entry past the table must equal the one a whole number of cycles earlier,
            // inside the table.
            for (std::int64_t i = PulldownPatternSize; i < PulldownPatternSize + 3000; ++i)
                ASSERT_EQ(P.PatternEntry(i), P.PatternEntry(i - (PulldownPatternSize / Cycle) * Cycle)) << i;
        }
    }
}

TEST(PulldownPattern, RatiosAtTheEdges) {
    // 29.97 is 1.5 x 19.98 as given, but the fractions ask for a little more than
    // one repeat per picture: every picture repeats, and no more.
    TPulldown Most(kNtsc, 19.98);
    // The indices run far out, to 1296001, so saturation is checked beyond the start of the table
    // too.
    Most.InitPattern(1);
    for (std::int64_t i : {0, 1, 2, 3, 1000, 1296001})
        EXPECT_EQ(Most.PatternEntry(i) & PulldownRepeatFirstField, 1) << i;
    ExpectContinuousFields(Most, 0, 10000);
    // 25.0009 is 25 as a rate code but below the source as a fraction: no repeats.
    TPulldown Least(25.0009, 25.0005);
    Least.InitPattern(1);
    // With no repeats parity never flips, so every entry is PulldownTopFirst alone.
    for (std::int64_t i : {0, 1, 1000, 1296001}) EXPECT_EQ(Least.PatternEntry(i), PulldownTopFirst) << i;
}

// ---- rewriting headers ----

TEST(PulldownProcess, HeadersOfAnIPicture) {
    struct Row {
        double Target;
        int Tff;
        std::uint8_t AspectRate, TimeCode0, PictFlags;
    };
    // The aspect byte's low nibble becomes the rate code, 4 or 3 as in the Rates table; time-code
    // byte 0 takes DropFrame's 0x80; flags get 0x80 for top first and 0x02 for a repeat, which
    // only the NTSC cycle has on its first picture.
    const Row Rows[] = {
        {kNtsc, 1, 0x14, 0x80, 0x7D | 0x82},  // drop-frame, first picture top first and repeated
        {kNtsc, 0, 0x14, 0x80, 0x7D | 0x02},
        {kPal, 1, 0x13, 0x00, 0x7D | 0x80},  // first picture not repeated
        {kPal, 0, 0x13, 0x00, 0x7D},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(testing::Message() << R.Target << " tff " << R.Tff);
        TPulldown P(R.Target, kFilm);
        P.InitPattern(R.Tff);
        Bytes B = IPacket();
        Bytes Want = B;
        Want[kAspectRate] = R.AspectRate;
        // 0x8A becomes 0x82: only bit 0x08 of this sequence extension byte is cleared, turning
        // progressive_sequence off.
        Want[kProgressiveSeq] = 0x82;
        Want[kTimeCode] = R.TimeCode0;
        Want[kPictFlags] = R.PictFlags;
        // The progressive_frame byte goes from 0x00 to 0x80 for every rewritten picture.
        Want[kPictFlags + 1] = 0x80;
        EXPECT_TRUE(P.ProcessFrame(B));
        EXPECT_EQ(B, Want);
        // After one picture all counters agree: it is both the first coded and the first displayed
        // of its GOP, so its offset is 0.
        EXPECT_EQ(P.TotalFields(), P.PictureFields());
        EXPECT_EQ(P.GopFields(), P.PictureFields());
        EXPECT_EQ(P.FieldOffset(), 0);
        EXPECT_EQ(P.GopPictures(), 1);
    }
}

TEST(PulldownProcess, NtscGopInCodingOrder) {
    struct Row {
        int TemporalRef;
        bool Gop;
        std::uint8_t Flags;  // top_field_first and repeat_first_field written
        int Fields, Offset, Total;
    };
    // Display order flags 3, 0, 1, 2 repeating; the second GOP starts at display 7.
    const Row Rows[] = {
        {0, true, 0x82, 3, 0, 3},   {3, false, 0x80, 2, 8, 5},  {1, false, 0x00, 2, 3, 7},
        {2, false, 0x02, 3, 5, 10}, {6, false, 0x02, 3, 15, 13}, {4, false, 0x82, 3, 10, 16},
        {5, false, 0x00, 2, 13, 18}, {0, true, 0x80, 2, 0, 20},  {2, false, 0x00, 2, 5, 22},
        {1, false, 0x82, 3, 2, 25},
    };
    // For the second GOP, 20 fields precede its header and Base becomes 7; temporal reference 0 is
    // display 7, cycle position 3, value 2: top first, two fields. Offsets count from the GOP
    // start, so temporal reference 2 (display 9) follows displays 7 and 8: 2 + 3 = 5 fields.
    TPulldown P(kNtsc, kFilm);
    P.InitPattern(1);
    int Base = 0, Pictures = 0;
    for (const Row& R : Rows) {
        SCOPED_TRACE(testing::Message() << "temporal reference " << R.TemporalRef);
        const int TotalBefore = P.TotalFields();
        // A GOP header adds the previous GOP's pictures to the base, so entries are looked up at
        // GopBase plus the temporal reference.
        if (R.Gop) Base += Pictures, Pictures = 0;
        Bytes B = PicturePacket(R.TemporalRef, R.Gop);
        Bytes Want = B;
        // The flags byte sits before the progressive byte and the 10-byte slice.
        const std::size_t Flags = B.size() - 10 - 2;
        Want[Flags] = static_cast<std::uint8_t>(0x7D | R.Flags);
        Want[Flags + 1] = 0x80;
        if (R.Gop) {
            // GOP start at TotalBefore fields: frame TotalBefore / 2, below one second.
            Want[4] = 0x80;
            Want[5] = 0x08;
            Want[6] = static_cast<std::uint8_t>((TotalBefore / 2) >> 1);
            Want[7] = static_cast<std::uint8_t>(((TotalBefore / 2) & 1) << 7 | 0x40);
        }
        ASSERT_TRUE(P.ProcessFrame(B));
        EXPECT_EQ(B, Want);
        ++Pictures;
        EXPECT_EQ(P.TemporalReference(), R.TemporalRef);
        EXPECT_EQ(P.GopBase(), Base);
        EXPECT_EQ(P.GopPictures(), Pictures);
        EXPECT_EQ(P.PictureFields(), R.Fields);
        EXPECT_EQ(P.FieldOffset(), R.Offset);
        // TotalFields grows in coding order by each picture's field count, while FieldOffset
        // follows display order inside the GOP.
        EXPECT_EQ(P.TotalFields(), R.Total);
    }
    // GopFields sums the second GOP's three pictures: 2 + 2 + 3.
    EXPECT_EQ(P.GopFields(), 7);
}

TEST(PulldownProcess, GopTimeCodes) {
    struct Row {
        double Target, Source;
        int Pictures;  // processed before the GOP header checked
        TTimeCode Want;
    };
    // For 1440 film pictures at 2.5 fields each, 3600 fields are 1800 frames, one minute at base
    // 30, so frames 00 and 01 are skipped and the code reads 00:01:00;02; at kFilm with base 24,
    // 1800 frames are 75 seconds, 00:01:15:00.
    const Row Rows[] = {
        {kNtsc, kFilm, 0, {0, 0, 0, 0, true}},
        {kNtsc, kFilm, 12, {0, 0, 0, 15, true}},         // 30 fields
        {kNtsc, kFilm, 1440, {0, 1, 0, 2, true}},        // 3600 fields: frames 00 and 01 skipped
        {kNtsc, kFilm, 14386, {0, 10, 0, 0, true}},      // 17982 frames: the tenth minute keeps them
        {kNtscExact, kNtscExact, 1800, {0, 1, 0, 2, true}},        // no repeats, 3600 fields
        {kNtscExact, kNtscExact, 1799, {0, 0, 59, 29, true}},
        {kPal, kPal, 1500, {0, 1, 0, 0, false}},
        {kPal, kPal, 90000, {1, 0, 0, 0, false}},
        {kPal, 24.0, 24, {0, 0, 1, 0, false}},           // 50 fields
        {kFilm, kFilm, 1800, {0, 1, 15, 0, false}},       // no drop-frame count at 24
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(testing::Message() << R.Target << " <- " << R.Source << ", " << R.Pictures);
        TPulldown P(R.Target, R.Source);
        P.InitPattern(1);
        const Bytes Plain = PicturePacket(0, false);
        const Bytes WithGop = PicturePacket(0, true);
        for (int i = 0; i < R.Pictures; ++i) {
            Bytes B = (i % 12 == 0) ? WithGop : Plain;
            // Temporal reference i mod 12 keeps each GOP of 12 in display order, so the field
            // total follows display exactly; 0x10 is type 2 shifted by 3, as PictureHeader writes
            // it.
            B[(i % 12 == 0) ? 12 : 4] = static_cast<std::uint8_t>((i % 12) >> 2);
            B[(i % 12 == 0) ? 13 : 5] = static_cast<std::uint8_t>(((i % 12) & 3) << 6 | 0x10);
            ASSERT_TRUE(P.ProcessFrame(B));
        }
        Bytes B = WithGop;
        // The test expects the low seven bits of this byte to survive while the time code is
        // written around them.
        B[7] = 0x60;  // closed GOP and broken link stay
        ASSERT_TRUE(P.ProcessFrame(B));
        EXPECT_EQ(ReadTimeCode(&B[4]), R.Want);
        EXPECT_EQ(B[7] & 0x7F, 0x60);
        EXPECT_EQ(P.TimeCodeHours(), R.Want.Hours);
        EXPECT_EQ(P.TimeCodeMinutes(), R.Want.Minutes);
        EXPECT_EQ(P.TimeCodeSeconds(), R.Want.Seconds);
        EXPECT_EQ(P.TimeCodeFrames(), R.Want.Frames);
        // GopBase counts every picture coded before this last GOP, the row's Pictures.
        EXPECT_EQ(P.GopBase(), R.Pictures);
    }
}

TEST(PulldownProcess, TimeCodeBytes) {
    // 00:01:00;02 with the drop-frame flag.
    TPulldown P(kNtscExact, kNtscExact);
    P.InitPattern(1);
    // Every picture carries its own GOP header and none repeats, so after 1800 pictures the next
    // header stands at frame 1800.
    for (int i = 0; i < 1800; ++i) {
        Bytes B = PicturePacket(0, true);
        ASSERT_TRUE(P.ProcessFrame(B));
    }
    Bytes B = PicturePacket(0, true);
    ASSERT_TRUE(P.ProcessFrame(B));
    // 00:01:00;02 packs as 0x80 for the drop flag and zero hours, 0x18 for minute 1 in the high
    // nibble plus the marker, 0x01 for zero seconds and frames 2 >> 1, and 0x40 with frame bit 0
    // clear.
    EXPECT_EQ(Bytes(B.begin() + 4, B.begin() + 8), (Bytes{0x80, 0x18, 0x01, 0x40}));
}

TEST(PulldownProcess, PacketsWithoutPictureCodingExtensionStayUnchanged) {
    // None of these packets holds a complete picture coding extension: empty, a bare or cut start
    // code, a picture without it, a different extension, one missing its last byte, and a sequence
    // end code.
    std::vector<Bytes> Packets;
    Packets.push_back({});
    Packets.push_back({0, 0, 1});
    Packets.push_back({0, 0, 1, 0xB5});
    {
        Bytes B;
        SequenceHeader(B);
        SequenceExtension(B);
        GopHeader(B);
        PictureHeader(B, 5);
        Slice(B);
        Packets.push_back(B);  // MPEG-1 style picture
    }
    {
        Bytes B;
        PictureHeader(B, 1);
        Append(B, {0, 0, 1, 0xB5, 0x23, 0x06, 0x0A, 0x04, 0x1E});  // sequence display extension
        Slice(B);
        Packets.push_back(B);
    }
    {
        Bytes B;
        GopHeader(B);
        PictureHeader(B, 1);
        PictureCodingExtension(B);
        B.pop_back();  // progressive_frame byte missing
        Packets.push_back(B);
    }
    Packets.push_back({0, 0, 1, 0xB7});  // sequence end

    TPulldown P(kNtsc, kFilm);
    // Before InitPattern nothing is touched either.
    Bytes First = IPacket();
    EXPECT_FALSE(P.ProcessFrame(First));
    EXPECT_EQ(First, IPacket());

    P.InitPattern(1);
    Bytes I = IPacket();
    ASSERT_TRUE(P.ProcessFrame(I));
    Bytes Next = PicturePacket(3);
    ASSERT_TRUE(P.ProcessFrame(Next));
    for (const Bytes& Packet : Packets) {
        SCOPED_TRACE(testing::Message() << "packet of " << Packet.size() << " bytes");
        // Each packet sits against a guard page, so reading a byte past its end stops the test
        // instead of passing unseen.
        TGuardedBuffer G(Packet);
        EXPECT_FALSE(P.ProcessFrame(G.Data(), G.Size()));
        EXPECT_EQ(G.Copy(), Packet);
        // The values are what the two earlier pictures left, showing a refused packet changes no
        // counter.
        EXPECT_EQ(P.TemporalReference(), 3);
        EXPECT_EQ(P.GopBase(), 0);
        EXPECT_EQ(P.GopPictures(), 2);
        EXPECT_EQ(P.TotalFields(), 5);
        EXPECT_EQ(P.PictureFields(), 2);
        EXPECT_EQ(P.FieldOffset(), 8);
        EXPECT_EQ(P.GopFields(), 5);
    }
    // A null pointer with zero size is refused as well.
    EXPECT_FALSE(P.ProcessFrame(nullptr, 0));
}

TEST(PulldownProcess, BuffersEndingMidHeaderAreNotReadPastTheirEnd) {
    Bytes Full = IPacket();
    // That is 47 bytes: flags at 45 and progressive_frame at 46 must both be present before
    // anything is written.
    const std::size_t NeedAll = kPictFlags + 2;  // through the progressive_frame byte
    for (std::size_t L = 0; L <= Full.size(); ++L) {
        SCOPED_TRACE(testing::Message() << "first " << L << " bytes");
        const Bytes Prefix(Full.begin(), Full.begin() + static_cast<std::ptrdiff_t>(L));
        TPulldown P(kNtsc, kFilm);
        P.InitPattern(1);
        TGuardedBuffer G(Prefix);
        const bool Done = P.ProcessFrame(G.Data(), G.Size());
        // Only a prefix holding the whole extension is processed; every shorter one returns false
        // without writing bytes or counting fields.
        EXPECT_EQ(Done, L >= NeedAll);
        if (!Done) {
            EXPECT_EQ(G.Copy(), Prefix);
            EXPECT_EQ(P.TotalFields(), 0);
            EXPECT_EQ(P.GopPictures(), 0);
        }
    }
    // Start codes cut inside the last bytes of a buffer.
    for (const Bytes& Tail : {Bytes{0}, Bytes{0, 0}, Bytes{0, 0, 1}, Bytes{0, 0, 1, 0x00, 0x01},
                              Bytes{0, 0, 1, 0xB3, 1, 2, 3}, Bytes{0, 0, 1, 0xB8, 0, 8, 0},
                              Bytes{0, 0, 1, 0xB5}, Bytes{0, 0, 1, 0xB5, 0x14}}) {
        TPulldown P(kNtsc, kFilm);
        P.InitPattern(1);
        Bytes B;
        Slice(B);
        // Each tail leaves a start code or header cut short at the very end, against the guard
        // page.
        B.insert(B.end(), Tail.begin(), Tail.end());
        TGuardedBuffer G(B);
        EXPECT_FALSE(P.ProcessFrame(G.Data(), G.Size()));
        EXPECT_EQ(G.Copy(), B);
    }
}

// ---- a clip encoded by ffmpeg, judged by ffprobe and ffmpeg ----

namespace {

// Runs a program with an argument vector (no shell); standard output and error go
// to files. Returns the exit code, or -1 when it could not run.
int RunTool(const std::vector<std::string>& Args, const std::string& OutFile, const std::string& ErrFile) {
    // Standard input is the null stream, so a tool never waits on input.
    test::TToolOptions O;
    O.In = test::TToolStream::Null;
    O.Out = O.Err = test::TToolStream::File;
    O.OutFile = OutFile;
    O.ErrFile = ErrFile;
    return test::RunProgram(Args, O).ExitCode;
}

Bytes ReadBytes(const std::string& Path) {
    const std::string S = test::ReadFile(Path);
    return Bytes(S.begin(), S.end());
}

// The elementary stream cut into coded pictures: each piece holds the sequence
// and GOP headers in front of its picture; the end code stays with the last.
std::vector<Bytes> SplitPictures(const Bytes& Es) {
    std::vector<Bytes> Out;
    auto At = [&](std::size_t i) { return Es.begin() + static_cast<std::ptrdiff_t>(i); };
    std::size_t Start = 0;
    bool HasPicture = false;
    // The bound leaves room for the code byte after 00 00 01.
    for (std::size_t i = 0; i + 3 < Es.size(); ++i) {
        if (Es[i] != 0 || Es[i + 1] != 0 || Es[i + 2] != 1) continue;
        const std::uint8_t Code = Es[i + 3];
        // A sequence header, GOP header or picture start closes the current piece only once it
        // holds a picture, so headers in front of a picture travel with it.
        if ((Code == 0xB3 || Code == 0xB8 || Code == 0x00) && HasPicture) {
            Out.emplace_back(At(Start), At(i));
            Start = i;
            HasPicture = false;
        }
        if (Code == 0x00) HasPicture = true;
        // Skips the rest of the start code; the loop's own increment steps past the code byte.
        i += 3;
    }
    // The rest, including any end code, becomes the last piece; a stream with no picture start
    // comes back whole as a single piece.
    Out.emplace_back(At(Start), Es.end());
    return Out;
}

struct TProbedFrame {
    int RepeatPict = -1, TopFieldFirst = -1, Interlaced = -1;
    std::int64_t Duration = -1;
};
struct TProbe {
    std::string FrameRate;
    std::int64_t TimeBaseNum = 0, TimeBaseDen = 0;
    std::vector<TProbedFrame> Frames;
    std::vector<std::string> TimeCodes;
};

// ffprobe's compact output: "section|key=value|...".
TProbe Probe(const std::string& File, const test::TempDir& Dir) {
    TProbe R;
    const std::string Out = Dir.file("probe.txt"), Err = Dir.file("probe.err");
    // Asks only for the stream rate and time base, per-frame duration, repeat and field flags, and
    // time-code side data, in compact form.
    EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                       "stream=r_frame_rate,time_base:frame=pkt_duration,repeat_pict,top_field_first,interlaced_frame:"
                       "frame_side_data=timecode",
                       "-of", "compact", File},
                      Out, Err),
              0);
    std::istringstream In(test::ReadFile(Out));
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Section, Item;
        // The text before the first '|' names the section.
        std::getline(Fields, Section, '|');
        std::map<std::string, std::string> Kv;
        while (std::getline(Fields, Item, '|')) {
            const auto Eq = Item.find('=');
            // Items without '=' are skipped; a repeated key keeps its last value.
            if (Eq != std::string::npos) Kv[Item.substr(0, Eq)] = Item.substr(Eq + 1);
        }
        if (Section == "frame") {
            TProbedFrame F;
            // std::stoi throws on an empty value, so a frame line lacking one of these keys ends
            // the test with an exception.
            F.RepeatPict = std::stoi(Kv["repeat_pict"]);
            F.TopFieldFirst = std::stoi(Kv["top_field_first"]);
            F.Interlaced = std::stoi(Kv["interlaced_frame"]);
            F.Duration = std::stoll(Kv["pkt_duration"]);
            R.Frames.push_back(F);
        } else if (Section == "stream") {
            R.FrameRate = Kv["r_frame_rate"];
            const std::string Tb = Kv["time_base"];
            // time_base comes as num/den and is split at the '/'.
            R.TimeBaseNum = std::stoll(Tb.substr(0, Tb.find('/')));
            R.TimeBaseDen = std::stoll(Tb.substr(Tb.find('/') + 1));
        } else if (Section == "side_data" && Kv.count("timecode")) {
            R.TimeCodes.push_back(Kv["timecode"]);
        }
    }
    return R;
}

// ffmpeg's per-picture checksums of the decoded pictures; empty when it reported errors.
std::vector<std::string> DecodedChecksums(const std::string& File, const test::TempDir& Dir) {
    const std::string Out = Dir.file("md5.txt"), Err = Dir.file("md5.err");
    // passthrough hands on each decoded picture once, so repeated fields do not add duplicate
    // frames and the count matches the coded pictures.
    const int Rc = RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", File, "-fps_mode", "passthrough", "-f",
                            "framemd5", "-"},
                           Out, Err);
    EXPECT_EQ(Rc, 0);
    // Any message on standard error counts as a failure, not only a nonzero exit code.
    EXPECT_EQ(test::ReadFile(Err), "");
    std::vector<std::string> Sums;
    std::istringstream In(test::ReadFile(Out));
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.empty() || Line[0] == '#') continue;
        // The checksum is the last comma-separated column; lines starting with '#' are header
        // comments.
        Sums.push_back(Line.substr(Line.rfind(',') + 1));
    }
    return Sums;
}

// Header fields as ffmpeg's own bitstream reader traces them: name -> values in
// stream order.
std::map<std::string, std::vector<long long>> TracedFields(const std::string& File, const test::TempDir& Dir) {
    const std::string Out = Dir.file("trace.out"), Err = Dir.file("trace.err");
    // With -c copy nothing is decoded; trace_headers logs each parsed header field at debug level
    // to standard error, which is why Err is read below.
    EXPECT_EQ(RunTool({"ffmpeg", "-v", "debug", "-nostdin", "-i", File, "-c", "copy", "-bsf:v", "trace_headers",
                       "-f", "null", "-"},
                      Out, Err),
              0);
    std::map<std::string, std::vector<long long>> R;
    std::istringstream In(test::ReadFile(Err));
    std::string Line;
    while (std::getline(In, Line)) {
        // Only lines from trace_headers count; the rest of the debug log is ignored.
        if (Line.find("[trace_headers") != 0) continue;
        std::istringstream W(Line.substr(Line.find(']') + 1));
        std::string Position, Name, Bits, Eq;
        long long Value = 0;
        // A trace line reads position, name, bit string, '=' and value; lines of any other shape
        // are dropped.
        if (W >> Position >> Name >> Bits >> Eq >> Value && Eq == "=") R[Name].push_back(Value);
    }
    return R;
}

std::string TimeCodeText(int Frame, int Base, bool Drop) {
    char S[32];
    // Plain division with no drop-frame skipping: it agrees with drop-frame numbering only below
    // one minute, as in this clip.
    std::snprintf(S, sizeof S, "%02d:%02d:%02d%c%02d", Frame / Base / 3600, Frame / Base / 60 % 60,
                  Frame / Base % 60, Drop ? ';' : ':', Frame % Base);
    return S;
}

// Encodes two seconds at 24000/1001 with B pictures, rewrites every picture for
// the target, and judges the result with ffprobe and ffmpeg.
void CheckFilmClip(bool Ntsc) {
    const double Target = Ntsc ? kNtsc : kPal;
    test::TempDir Dir;
    const std::string In = Dir.file("film.m2v"), Out = Dir.file("pulldown.m2v");
    // Two seconds of test pattern at 24000/1001 with up to two B pictures, so coding order differs
    // from display order.
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                       "testsrc=size=352x240:rate=24000/1001", "-t", "2", "-c:v", "mpeg2video", "-bf", "2", "-f",
                       "mpeg2video", In},
                      Dir.file("enc.out"), Dir.file("enc.err")),
              0)
        << test::ReadFile(Dir.file("enc.err"));

    const std::vector<std::string> Original = DecodedChecksums(In, Dir);
    // Two seconds at about 23.976 give roughly 48 pictures.
    ASSERT_GT(Original.size(), 40u);

    TPulldown P(Target, kFilm);
    P.InitPattern(1);
    Bytes Result;
    int Rewritten = 0;
    std::vector<int> GopStarts;  // pictures coded before each GOP header
    for (Bytes& Picture : SplitPictures(ReadBytes(In))) {
        // Records how many pictures were coded before each GOP header; the count is later used as
        // a display index into FieldsBefore.
        for (std::size_t i = 0; i + 3 < Picture.size(); ++i)
            if (Picture[i] == 0 && Picture[i + 1] == 0 && Picture[i + 2] == 1 && Picture[i + 3] == 0xB8)
                GopStarts.push_back(Rewritten);
        const std::size_t Size = Picture.size();
        // Each picture is rewritten in place and keeps its size, so the pieces join back into a
        // stream of the same length.
        const bool Done = P.ProcessFrame(Picture);
        EXPECT_TRUE(Done);
        EXPECT_EQ(Picture.size(), Size);
        // Adding Done keeps Rewritten equal to the pictures handled, which must match the decoded
        // picture count.
        Rewritten += Done;
        Result.insert(Result.end(), Picture.begin(), Picture.end());
    }
    ASSERT_EQ(static_cast<std::size_t>(Rewritten), Original.size());
    test::WriteFile(Out, std::string(Result.begin(), Result.end()));

    // Every picture is shown for two or three fields of the target rate: a picture of
    // two fields lasts one frame of 30000/1001 (25/1). ffprobe gives the stream
    // with repeated fields the field rate as its rate.
    const TProbe Pr = Probe(Out, Dir);
    // The rate of one displayed frame, i.e. of two fields.
    const std::int64_t RateNum = Ntsc ? 30000 : 25, RateDen = Ntsc ? 1001 : 1;
    EXPECT_EQ(Pr.FrameRate, Ntsc ? "60000/1001" : "50/1");
    ASSERT_EQ(Pr.Frames.size(), Original.size());
    ASSERT_GT(Pr.TimeBaseDen, 0);
    int Fields = 0;
    std::vector<int> FieldsBefore;  // per display index
    for (std::size_t i = 0; i < Pr.Frames.size(); ++i) {
        const TProbedFrame& F = Pr.Frames[i];
        SCOPED_TRACE(testing::Message() << "display picture " << i);
        EXPECT_EQ(F.Interlaced, 0);
        EXPECT_TRUE(F.RepeatPict == 0 || F.RepeatPict == 1);
        // Duration × TbNum / TbDen seconds must equal (2 + repeat) × RateDen / (2 × RateNum),
        // cross-multiplied to stay in integers; an NTSC repeated picture lasts 3 × 1001 / 60000 s.
        EXPECT_EQ(F.Duration * Pr.TimeBaseNum * 2 * RateNum, (2 + F.RepeatPict) * RateDen * Pr.TimeBaseDen);
        if (Ntsc) {
            // This follows the {3, 0, 1, 2} cycle: even display positions repeat, and top first
            // falls on positions 0 and 3 of each four.
            EXPECT_EQ(F.RepeatPict, i % 2 == 0 ? 1 : 0);
            EXPECT_EQ(F.TopFieldFirst, (i % 4 == 0 || i % 4 == 3) ? 1 : 0);
        }
        if (i == 0) {
            EXPECT_EQ(F.TopFieldFirst, 1);
        }
        if (i > 0) {
            const TProbedFrame& Prev = Pr.Frames[i - 1];
            // The previous parity XOR its repeat flag gives the next parity, as in
            // ExpectContinuousFields.
            EXPECT_EQ(F.TopFieldFirst, Prev.TopFieldFirst ^ Prev.RepeatPict) << "field order continuity";
        }
        FieldsBefore.push_back(Fields);
        Fields += 2 + F.RepeatPict;
    }
    // A final entry holds the total, so FieldsBefore has one more element than there are pictures.
    FieldsBefore.push_back(Fields);
    // The displayed fields match the target rate over the clip, to within one field.
    const double WantFields = 2.0 * static_cast<double>(Pr.Frames.size()) * Target / kFilm;
    EXPECT_LE(std::fabs(Fields - WantFields), 1.0) << Fields;
    // The rewriter's own counter must reach the same total.
    EXPECT_EQ(Fields, P.TotalFields());

    // GOP time codes count the frames displayed before the GOP's first picture; the
    // clip is shorter than a minute, where drop-frame numbering skips nothing.
    std::vector<std::string> WantTimeCodes;
    for (int N : GopStarts)
        WantTimeCodes.push_back(TimeCodeText(FieldsBefore[static_cast<std::size_t>(N)] / 2, Ntsc ? 30 : 25, Ntsc));
    ASSERT_GT(WantTimeCodes.size(), 2u);
    EXPECT_EQ(Pr.TimeCodes, WantTimeCodes);

    // The rewritten header fields, read back bit by bit.
    const auto Traced = TracedFields(Out, Dir);
    // Checks that the field appeared Count times and always with Value.
    auto All = [&](const std::string& Name, long long Value, std::size_t Count) {
        const auto It = Traced.find(Name);
        ASSERT_NE(It, Traced.end()) << Name;
        EXPECT_EQ(It->second.size(), Count) << Name;
        for (long long V : It->second) EXPECT_EQ(V, Value) << Name;
    };
    const auto Headers = Traced.find("frame_rate_code");
    ASSERT_NE(Headers, Traced.end());
    // The number of frame_rate_code entries stands for the sequence headers, so
    // progressive_sequence must appear as often, while progressive_frame appears once per picture.
    All("frame_rate_code", Ntsc ? 4 : 3, Headers->second.size());
    All("progressive_sequence", 0, Headers->second.size());
    All("progressive_frame", 1, Original.size());

    // Same pictures, decoded without errors.
    EXPECT_EQ(DecodedChecksums(Out, Dir), Original);
}

}  // namespace

// Both tests run the external ffmpeg and ffprobe programs on a freshly encoded clip.
TEST(PulldownFfmpeg, FilmClipAtNtscRate) { CheckFilmClip(true); }
TEST(PulldownFfmpeg, FilmClipAtPalRate) { CheckFilmClip(false); }
