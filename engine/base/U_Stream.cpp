/*
 * Implements the stream helpers on top of the virtual Read, Write and Seek. Whole-buffer transfers
 * and copies loop over those calls. TMemoryStream keeps its bytes in a vector, with a position
 * that Seek never lets fall below zero.
 */
#include "engine/base/U_Stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orv {

std::int64_t TStream::GetSize() {
    // Finds the size by seeking to the end and back, for streams that know no size of their own;
    // the position is restored before returning.
    std::int64_t pos = Seek(0, soCurrent);
    std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) {}

void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
    auto* p = static_cast<std::uint8_t*>(Buffer);
    while (Count > 0) {
        std::int64_t n = Read(p, Count);
        // A short but nonzero read is followed by another call for the rest; only a call that
        // moves nothing throws.
        if (n <= 0) throw std::runtime_error("Stream read error");
        p += n;
        Count -= n;
    }
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
    const auto* p = static_cast<const std::uint8_t*>(Buffer);
    while (Count > 0) {
        std::int64_t n = Write(p, Count);
        if (n <= 0) throw std::runtime_error("Stream write error");
        p += n;
        Count -= n;
    }
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    // The buffer holds at most 1 MiB, so copying 2.5 MiB takes chunks of 1, 1 and 0.5 MiB.
    std::vector<std::uint8_t> buf(static_cast<size_t>(std::min<std::int64_t>(Count, 1 << 20)));
    std::int64_t left = Count;
    while (left > 0) {
        std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size()));
        Source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return Count;
}

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
    if (Count <= 0 || Pos_ >= GetSize()) return 0;
    std::int64_t n = std::min(Count, GetSize() - Pos_);
    std::memcpy(Buffer, Data_.data() + Pos_, static_cast<size_t>(n));
    Pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0 || Pos_ < 0) return 0;
    // Writing after a seek past the end fills the gap with zeros, since resize value-initializes
    // the new bytes.
    if (Pos_ + Count > GetSize()) Data_.resize(static_cast<size_t>(Pos_ + Count));
    std::memcpy(Data_.data() + Pos_, Buffer, static_cast<size_t>(Count));
    Pos_ += Count;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case soBeginning: Pos_ = Offset; break;
        case soCurrent: Pos_ += Offset; break;
        case soEnd: Pos_ = GetSize() + Offset; break;
    }
    // Seek may move past the end, where Read then returns 0, but never before the start.
    if (Pos_ < 0) Pos_ = 0;
    return Pos_;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
    Data_.resize(static_cast<size_t>(std::max<std::int64_t>(NewSize, 0)));
    if (Pos_ > NewSize) Pos_ = NewSize;
}

}  // namespace orv
