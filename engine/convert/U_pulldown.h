// Pulldown flags for film-rate MPEG-2 video: pictures are coded at the source
// rate, and the headers of each coded picture are rewritten in place so that a
// player shows some pictures for three fields and the stream displays at the
// target rate (25 or 29.97 frames per second on a DVD).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

// Pictures the pattern table holds: 12 hours at 30 pictures per second. Pictures
// beyond it continue the same distribution.
inline constexpr std::int64_t PulldownPatternSize = 1296000;

// Bits of a pattern entry.
inline constexpr std::uint8_t PulldownRepeatFirstField = 0x01;
inline constexpr std::uint8_t PulldownTopFirst = 0x02;

class TPulldown {
public:
    // Target: the display rate; Source: the coded rate. Raises std::runtime_error
    // when the target is not an MPEG-2 frame rate or the target/source ratio lies
    // outside [1.0, 1.5].
    TPulldown(double Target, double Source);

    // Builds the field distribution, the first picture's field order given by
    // TopFieldFirst (non-zero: top field first), and clears every counter.
    bool InitPattern(int TopFieldFirst);

    // Rewrites one coded picture in place (the packet keeps its size). True when a
    // picture coding extension was found and rewritten; otherwise the packet and
    // every counter stay as they were (also before InitPattern). Never reads or
    // writes outside [Data, Data + Size).
    bool ProcessFrame(std::uint8_t* Data, std::size_t Size);
    bool ProcessFrame(std::span<std::uint8_t> Packet) { return ProcessFrame(Packet.data(), Packet.size()); }

    // The flags (PulldownRepeatFirstField, PulldownTopFirst) of the picture with
    // display index Index (>= 0); 0 before InitPattern.
    std::uint8_t PatternEntry(std::int64_t Index) const;

    double Target() const { return Target_; }
    double Source() const { return Source_; }
    std::int64_t TargetNum() const { return TargetNum_; }
    std::int64_t TargetDen() const { return TargetDen_; }
    std::int64_t SourceNum() const { return SourceNum_; }
    std::int64_t SourceDen() const { return SourceDen_; }
    std::uint8_t RateCode() const { return RateCode_; }
    std::uint8_t TimeCodeBase() const { return TimeCodeBase_; }
    std::uint8_t DropFrame() const { return DropFrame_; }
    std::int32_t FrameTicks() const { return FrameTicks_; }
    std::int32_t TopFieldFirst() const { return TopFieldFirst_; }
    bool PatternReady() const { return PatternReady_; }

    std::int32_t TemporalReference() const { return TemporalReference_; }
    std::int32_t GopBase() const { return GopBase_; }
    std::int32_t GopPictures() const { return GopPictures_; }
    std::int32_t TimeCodeFrames() const { return TcFrames_; }
    std::int32_t TimeCodeSeconds() const { return TcSeconds_; }
    std::int32_t TimeCodeMinutes() const { return TcMinutes_; }
    std::int32_t TimeCodeHours() const { return TcHours_; }
    std::int32_t TotalFields() const { return TotalFields_; }
    std::int32_t FieldOffset() const { return FieldOffset_; }
    std::int32_t PictureFields() const { return PictureFields_; }
    std::int32_t GopFields() const { return GopFields_; }

private:
    // Scans for start codes up to the first complete picture coding extension and
    // returns the offset of its code byte, or Size when there is none. With Apply
    // the headers met on the way are rewritten and the counters updated.
    std::size_t Scan(std::uint8_t* Data, std::size_t Size, bool Apply);
    void RewriteGopHeader(std::uint8_t* TimeCode);
    void RewritePicture(std::uint8_t* Extension);
    // Pictures among display indices 0..Index that repeat a field (Index >= -1).
    std::int64_t RepeatsThrough(std::int64_t Index) const;

    std::vector<std::uint8_t> Pattern_;
    double Target_ = 0;
    double Source_ = 0;
    std::int64_t TargetNum_ = 0;
    std::int64_t TargetDen_ = 1;
    std::int64_t SourceNum_ = 0;
    std::int64_t SourceDen_ = 1;
    std::int64_t Step_ = 0;  // accumulator step of the distribution, 0..SourceNum
    std::uint8_t RateCode_ = 0;
    std::uint8_t TimeCodeBase_ = 0;
    std::uint8_t DropFrame_ = 0;
    std::int32_t FrameTicks_ = 0;
    std::int32_t TopFieldFirst_ = 0;
    bool PatternReady_ = false;

    std::int32_t TemporalReference_ = 0;
    std::int32_t GopBase_ = 0;
    std::int32_t GopPictures_ = 0;
    std::int32_t TcFrames_ = 0;
    std::int32_t TcSeconds_ = 0;
    std::int32_t TcMinutes_ = 0;
    std::int32_t TcHours_ = 0;
    std::int32_t TotalFields_ = 0;
    std::int32_t FieldOffset_ = 0;
    std::int32_t PictureFields_ = 0;
    std::int32_t GopFields_ = 0;
};

// The fraction nearest to Value whose numerator and denominator are at most Max
// (0/1 for values that are not positive and finite).
void ClosestFraction(double Value, std::int64_t Max, std::int64_t& Num, std::int64_t& Den);

}  // namespace orv
