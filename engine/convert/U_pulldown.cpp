#include "engine/convert/U_pulldown.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/base/U_Format.h"

namespace orv {

namespace {

// Largest numerator and denominator of the source fraction.
constexpr std::int64_t kMaxFractionTerm = 60001;

// Frames of a drop-frame time code: 10 minutes hold 17982 frames, and every
// minute but each tenth skips two frame numbers.
constexpr std::int64_t kDropFramesPer10Min = 17982;
constexpr std::int64_t kDropFramesPerMin = 1798;

constexpr std::uint8_t kPictureStart = 0x00;
constexpr std::uint8_t kSequenceHeader = 0xB3;
constexpr std::uint8_t kExtension = 0xB5;
constexpr std::uint8_t kGopHeader = 0xB8;
constexpr std::uint8_t kSequenceExtensionId = 1;
constexpr std::uint8_t kPictureCodingExtensionId = 8;

struct TRateEntry {
    double Rate;
    double Tolerance;
    std::uint8_t RateCode;
    std::uint8_t TimeCodeBase;
    std::uint8_t DropFrame;
    std::int64_t Num;
    std::int64_t Den;
};

// The MPEG-2 frame rates. Drop-frame time code exists only for 29.97: MPEG-2
// allows the flag at that rate alone, and its frame-skipping rule counts 30
// frames a second, so 23.976 counts its time code without drops.
constexpr TRateEntry kRates[] = {
    {23.976, 0.01, 1, 24, 0x00, 24000, 1001}, {24.0, 0.001, 2, 24, 0x00, 24, 1},
    {25.0, 0.001, 3, 25, 0x00, 25, 1},        {29.97, 0.001, 4, 30, 0x80, 30000, 1001},
    {30.0, 0.001, 5, 30, 0x00, 30, 1},        {50.0, 0.001, 6, 50, 0x00, 50, 1},
    {59.94, 0.001, 7, 60, 0x00, 60000, 1001}, {60.0, 0.001, 8, 60, 0x00, 60, 1},
};

// Floor division for a positive divisor.
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    std::int64_t Q = A / B;
    if ((A % B) != 0 && A < 0) --Q;
    return Q;
}

// Bytes each header needs after its start code byte to be handled.
constexpr std::size_t kPictureBytes = 2;          // temporal reference
constexpr std::size_t kSequenceHeaderBytes = 4;   // sizes, aspect and rate
constexpr std::size_t kSequenceExtBytes = 2;      // id, progressive_sequence
constexpr std::size_t kPictureCodingExtBytes = 5; // id .. progressive_frame
constexpr std::size_t kGopBytes = 4;              // time code, closed GOP, broken link

}  // namespace

void ClosestFraction(double Value, std::int64_t Max, std::int64_t& Num, std::int64_t& Den) {
    Num = 0;
    Den = 1;
    if (!(Value > 0) || !std::isfinite(Value) || Max < 1) return;
    if (Value >= static_cast<double>(Max)) {
        Num = Max;
        return;
    }
    // Continued fraction convergents h/k; when the next one exceeds Max, the
    // best semiconvergent within Max is weighed against the last convergent.
    std::int64_t H0 = 0, H1 = 1, K0 = 1, K1 = 0;
    double R = Value;
    for (int i = 0; i < 64; ++i) {
        const double Af = std::floor(R);
        const std::int64_t A = Af > static_cast<double>(Max) ? Max + 1 : static_cast<std::int64_t>(Af);
        const std::int64_t H2 = A * H1 + H0;
        const std::int64_t K2 = A * K1 + K0;
        if (H2 > Max || K2 > Max) {
            std::int64_t T = A;
            if (H1 > 0) T = std::min(T, (Max - H0) / H1);
            if (K1 > 0) T = std::min(T, (Max - K0) / K1);
            if (T > 0) {
                const std::int64_t Hs = T * H1 + H0;
                const std::int64_t Ks = T * K1 + K0;
                const double Ds = std::fabs(Value - static_cast<double>(Hs) / static_cast<double>(Ks));
                const double Dc = std::fabs(Value - static_cast<double>(H1) / static_cast<double>(K1));
                if (Ds < Dc) {
                    H1 = Hs;
                    K1 = Ks;
                }
            }
            break;
        }
        H0 = H1;
        H1 = H2;
        K0 = K1;
        K1 = K2;
        const double Frac = R - Af;
        if (Frac <= 0 || static_cast<double>(H1) / static_cast<double>(K1) == Value) break;
        R = 1.0 / Frac;
    }
    Num = H1;
    Den = K1;
}

TPulldown::TPulldown(double Target, double Source) : Target_(Target), Source_(Source) {
    ClosestFraction(Source, kMaxFractionTerm, SourceNum_, SourceDen_);

    const TRateEntry* Match = nullptr;
    for (const TRateEntry& E : kRates)
        if (std::fabs(Target - E.Rate) <= E.Tolerance) {
            Match = &E;
            break;
        }
    if (!Match) throw std::runtime_error(Format("Target rate (%.3f fps) is not a legal MPEG2 rate.", {Target}));
    RateCode_ = Match->RateCode;
    TimeCodeBase_ = Match->TimeCodeBase;
    DropFrame_ = Match->DropFrame;
    TargetNum_ = Match->Num;
    TargetDen_ = Match->Den;

    // Both fractions over one denominator.
    if (SourceDen_ != TargetDen_) {
        if (SourceDen_ == 1) {
            SourceNum_ *= TargetDen_;
            SourceDen_ = TargetDen_;
        } else if (TargetDen_ == 1) {
            TargetNum_ *= SourceDen_;
            TargetDen_ = SourceDen_;
        } else {
            TargetNum_ *= SourceDen_;
            SourceNum_ *= TargetDen_;
            TargetDen_ *= SourceDen_;
            SourceDen_ = TargetDen_;
        }
    }
    if ((TargetNum_ % 2) != 0 || (SourceNum_ % 2) != 0) {
        TargetNum_ *= 2;
        TargetDen_ *= 2;
        SourceNum_ *= 2;
        SourceDen_ *= 2;
    }

    // Written so that a source that is not a number fails too.
    if (!(Target <= 1.5 * Source))
        throw std::runtime_error(
            Format("Target/Source rate (%.3f / %.3f ) must not be > 1.5.", {Target, Source}));
    if (!(Target >= Source))
        throw std::runtime_error(
            Format("Target/Source rate (%.3f / %.3f ) must not be < 1.0.", {Target, Source}));

    // 64-bit: the denominator times 90000 exceeds 32 bits for unusual sources.
    FrameTicks_ = static_cast<std::int32_t>(90000 * TargetDen_ / TargetNum_);
}

bool TPulldown::InitPattern(int TopFieldFirst) {
    TopFieldFirst_ = TopFieldFirst;
    // The rates are checked as given, the fractions are near them: a step
    // outside 0..SourceNum would ask for fewer than none or more than one
    // repeated field per picture, which the flags cannot express.
    Step_ = std::clamp<std::int64_t>((TargetNum_ - SourceNum_) * 2, 0, SourceNum_);

    Pattern_.assign(static_cast<std::size_t>(PulldownPatternSize), 0);
    std::int64_t Acc = SourceNum_ / 2;
    std::uint8_t Parity = 0;
    for (std::uint8_t& Entry : Pattern_) {
        Acc += Step_;
        const bool Repeat = Acc >= SourceNum_;
        if (Repeat) Acc -= SourceNum_;
        if (TopFieldFirst != 0) {
            if (Repeat) {
                Parity ^= PulldownTopFirst;
                Entry = static_cast<std::uint8_t>(Parity + 1);
            } else {
                Entry = Parity ^ PulldownTopFirst;
            }
        } else {
            if (Repeat) {
                Entry = static_cast<std::uint8_t>(Parity + 1);
                Parity ^= PulldownTopFirst;
            } else {
                Entry = Parity;
            }
        }
    }

    TemporalReference_ = 0;
    GopBase_ = 0;
    GopPictures_ = 0;
    TcFrames_ = TcSeconds_ = TcMinutes_ = TcHours_ = 0;
    TotalFields_ = 0;
    FieldOffset_ = 0;
    PictureFields_ = 0;
    GopFields_ = 0;
    PatternReady_ = true;
    return true;
}

std::int64_t TPulldown::RepeatsThrough(std::int64_t Index) const {
    // The accumulator starts at SourceNum / 2 and gains Step per picture, losing
    // SourceNum at each repeat while staying below SourceNum.
    return FloorDiv(SourceNum_ / 2 + (Index + 1) * Step_, SourceNum_);
}

std::uint8_t TPulldown::PatternEntry(std::int64_t Index) const {
    if (!PatternReady_ || Index < 0) return 0;
    if (Index < PulldownPatternSize) return Pattern_[static_cast<std::size_t>(Index)];
    // Past the table: the same distribution, continued.
    const std::int64_t Before = RepeatsThrough(Index - 1);
    const bool Repeat = RepeatsThrough(Index) > Before;
    std::uint8_t Parity = (Before % 2) != 0 ? PulldownTopFirst : 0;
    if (TopFieldFirst_ != 0) Parity ^= PulldownTopFirst;
    return static_cast<std::uint8_t>(Parity | (Repeat ? PulldownRepeatFirstField : 0));
}

bool TPulldown::ProcessFrame(std::uint8_t* Data, std::size_t Size) {
    if (!PatternReady_ || Data == nullptr) return false;
    // A first pass without changes: a packet without a whole picture coding
    // extension keeps its bytes and leaves the counters alone.
    if (Scan(Data, Size, false) >= Size) return false;
    Scan(Data, Size, true);
    return true;
}

std::size_t TPulldown::Scan(std::uint8_t* Data, std::size_t Size, bool Apply) {
    std::size_t i = 0;
    while (Size >= 4 && i <= Size - 4) {
        if (Data[i] != 0 || Data[i + 1] != 0 || Data[i + 2] != 1) {
            ++i;
            continue;
        }
        const std::size_t Code = i + 3;
        const std::size_t Left = Size - Code - 1;  // bytes after the code byte
        std::uint8_t* P = Data + Code + 1;
        i = Code + 1;
        switch (Data[Code]) {
            case kPictureStart:
                if (Left < kPictureBytes) break;
                if (Apply) {
                    TemporalReference_ = (P[0] << 2) | (P[1] >> 6);
                    ++GopPictures_;
                }
                i += kPictureBytes;
                break;
            case kSequenceHeader:
                if (Left < kSequenceHeaderBytes) break;
                if (Apply) P[3] = static_cast<std::uint8_t>((P[3] & 0xF0) | (RateCode_ & 0x0F));
                i += kSequenceHeaderBytes;
                break;
            case kExtension:
                if (Left < 1) break;
                if ((P[0] >> 4) == kSequenceExtensionId) {
                    if (Left < kSequenceExtBytes) break;
                    if (Apply) P[1] &= static_cast<std::uint8_t>(~0x08);
                    i += kSequenceExtBytes;
                } else if ((P[0] >> 4) == kPictureCodingExtensionId) {
                    if (Left < kPictureCodingExtBytes) break;
                    if (Apply) RewritePicture(P);
                    return Code;
                }
                break;
            case kGopHeader:
                if (Left < kGopBytes) break;
                if (Apply) RewriteGopHeader(P);
                i += kGopBytes;
                break;
            default:
                break;
        }
    }
    return Size;
}

void TPulldown::RewriteGopHeader(std::uint8_t* TimeCode) {
    GopBase_ += GopPictures_;
    GopPictures_ = 0;
    GopFields_ = 0;

    std::int64_t F = TotalFields_ / 2;
    if (DropFrame_ != 0) {
        const std::int64_t Rest = F % kDropFramesPer10Min;
        // Truncating division: the first two frames of each 10 minutes add nothing.
        F += 18 * (F / kDropFramesPer10Min) + 2 * ((Rest - 2) / kDropFramesPerMin);
    }
    std::int64_t Seconds = F / TimeCodeBase_;
    TcFrames_ = static_cast<std::int32_t>(F % TimeCodeBase_);
    std::int64_t Minutes = Seconds / 60;
    TcSeconds_ = static_cast<std::int32_t>(Seconds % 60);
    TcHours_ = static_cast<std::int32_t>((Minutes / 60) % 24);
    TcMinutes_ = static_cast<std::int32_t>(Minutes % 60);

    // drop_frame_flag, hours (5), minutes (6), marker, seconds (6), pictures (6),
    // then closed_gop and broken_link, which stay.
    TimeCode[0] = static_cast<std::uint8_t>(DropFrame_ | (TcHours_ << 2) | (TcMinutes_ >> 4));
    TimeCode[1] = static_cast<std::uint8_t>(((TcMinutes_ & 0x0F) << 4) | 0x08 | (TcSeconds_ >> 3));
    TimeCode[2] = static_cast<std::uint8_t>(((TcSeconds_ & 0x07) << 5) | (TcFrames_ >> 1));
    TimeCode[3] = static_cast<std::uint8_t>(((TcFrames_ & 0x01) << 7) | (TimeCode[3] & 0x7F));
}

void TPulldown::RewritePicture(std::uint8_t* Extension) {
    const std::int64_t Display = static_cast<std::int64_t>(GopBase_) + TemporalReference_;
    const std::uint8_t Entry = PatternEntry(Display);
    const int Repeat = Entry & PulldownRepeatFirstField;

    // Fourth byte: top_field_first (bit 7) and repeat_first_field (bit 1).
    std::uint8_t& Flags = Extension[3];
    Flags = static_cast<std::uint8_t>((Flags & ~0x82) | ((Entry & PulldownTopFirst) ? 0x80 : 0) |
                                      (Repeat ? 0x02 : 0));
    Extension[4] |= 0x80;  // progressive_frame

    PictureFields_ = 2 + Repeat;
    GopFields_ += PictureFields_;
    TotalFields_ += PictureFields_;

    std::int32_t Offset = 0;
    for (std::int64_t d = GopBase_; d < Display; ++d) Offset += 2 + (PatternEntry(d) & PulldownRepeatFirstField);
    FieldOffset_ = Offset;
}

}  // namespace orv
