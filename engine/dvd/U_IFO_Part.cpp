/*
 * Implements the byte block that every IFO table view builds on. A part either borrows bytes from
 * its owner's block through Attach or AttachAt, or owns a zeroed buffer made by Resize. Every
 * typed accessor goes through Ptr, which checks offset and length against Avail_ before handing
 * out a pointer. Multi-byte values are stored most significant byte first. Detach ends by calling
 * the virtual Attach(nullptr, 0) so overriding tables can reset their own state. Colours are
 * converted between RGB and video-range Y, Cr, Cb here too.
 */
#include "engine/dvd/U_IFO_Part.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"

namespace orv {

std::uint64_t IfoIndex(int i) {
    // Throwing before the cast keeps -1 from becoming a huge unsigned factor that later offset
    // arithmetic could wrap around.
    if (i < 0) throw std::runtime_error(Format("Invalid IFO table index %d", {i}));
    return static_cast<std::uint64_t>(i);
}

TIfoPart::TIfoPart(TIfoPart* Owner) : Owner_(Owner) {}

void TIfoPart::Attach(std::uint8_t* Block, std::size_t Avail) {
    // A buffer of our own that is not the block itself is released first.
    if (Owns_ && Block != Buffer_.data()) {
        Buffer_.clear();
        Buffer_.shrink_to_fit();
    }
    // After Attach the part never owns, even when Block is its own buffer, so a later Resize takes
    // the assign path and zeroes it.
    Owns_ = false;
    Data_ = Block;
    // A null block forces Avail_ to 0, so every access fails InBounds. Size_ is left for
    // overriding Attach methods to set through SetSizeField.
    Avail_ = Block ? Avail : 0;
}

void TIfoPart::SetFrameRate(int Rate) {
    if (Rate != 25 && Rate != 30)
        throw std::runtime_error(Format("Invalid Frame Per Second value %d - Only 25 or 30 allowed", {Rate}));
    FrameRate_ = Rate;
}

void TIfoPart::LoadFromStream(TStream& Stream) {
    const std::uint32_t N = GetSize();
    // Without this early return, Ptr(0, 0) on an empty part would throw, because InBounds requires
    // non-null data. Ptr also throws when GetSize() exceeds the addressable bytes.
    if (N == 0) return;
    Stream.ReadBuffer(Ptr(0, N), N);
}

void TIfoPart::SaveToStream(TStream& Stream) const {
    const std::uint32_t N = GetSize();
    if (N == 0) return;
    Stream.WriteBuffer(Ptr(0, N), N);
}

void TIfoPart::Resize(std::uint32_t N) {
    if (Owns_) {
        // resize keeps the first min(old, N) bytes and zero-fills any growth.
        Buffer_.resize(N, 0);
    } else {
        // The old view is dropped; the bytes it showed belong to someone else.
        Buffer_.assign(N, 0);
    }
    // N of 0 leaves the part empty and not owning, whatever the empty vector's data() returns.
    Data_ = N ? Buffer_.data() : nullptr;
    Owns_ = Data_ != nullptr;
    Avail_ = N;
    Size_ = N;
}

void TIfoPart::Detach() {
    Buffer_.clear();
    Buffer_.shrink_to_fit();
    Owns_ = false;
    Data_ = nullptr;
    Avail_ = 0;
    Size_ = 0;
    // The fields are already cleared, so the base Attach does nothing more; the call reaches
    // overriding Attach methods so they clear their own state.
    Attach(nullptr, 0);  // lets a container drop the views it holds
}

void TIfoPart::AttachAt(std::uint64_t Offset, std::size_t MaxBytes) {
    Detach();
    // Offset 0 marks an absent table.
    if (Offset == 0) return;
    if (!Owner_ || Owner_->IsEmpty() || Offset >= Owner_->Avail())
        throw std::runtime_error(Format("IFO table at byte %d lies outside the file (%d bytes)",
                                        {Offset, Owner_ ? Owner_->Avail() : std::size_t{0}}));
    // Example: owner Avail 10000 and Offset 4096 with the default MaxBytes give a view of 5904
    // bytes. Detach ran first, so a throw leaves the part empty.
    const std::size_t Left = Owner_->Avail() - static_cast<std::size_t>(Offset);
    Attach(Owner_->GetData() + Offset, std::min(Left, MaxBytes));
}

void TIfoPart::Require(std::uint64_t Off, std::uint64_t Len, const char* What) const {
    if (!InBounds(Off, Len))
        throw std::runtime_error(Format("Damaged IFO table %s: %d bytes at byte %d lie outside its %d bytes",
                                        {What, Len, Off, Avail_}));
}

// InBounds tests Off <= Avail_ before computing Avail_ - Off, so the subtraction cannot wrap.
// Example: with Avail 100, Off 98 and Len 4, Len exceeds 2, so Ptr throws.
std::uint8_t* TIfoPart::Ptr(std::uint64_t Off, std::uint64_t Len) const {
    if (!InBounds(Off, Len))
        throw std::runtime_error(Format("IFO access of %d bytes at byte %d lies outside the table (%d bytes)",
                                        {Len, Off, Avail_}));
    return Data_ + Off;
}

std::uint8_t TIfoPart::GetByte(std::uint64_t Off) const { return *Ptr(Off, 1); }

void TIfoPart::SetByte(std::uint64_t Off, std::uint32_t Value) {
    *Ptr(Off, 1) = static_cast<std::uint8_t>(Value);
}

std::uint16_t TIfoPart::GetWord(std::uint64_t Off) const {
    const std::uint8_t* P = Ptr(Off, 2);
    // Bytes 0x12 0x34 read as 0x1234.
    return static_cast<std::uint16_t>((P[0] << 8) | P[1]);
}

void TIfoPart::SetWord(std::uint64_t Off, std::uint32_t Value) {
    std::uint8_t* P = Ptr(Off, 2);
    // Only the low 16 bits of Value are stored.
    P[0] = static_cast<std::uint8_t>(Value >> 8);
    P[1] = static_cast<std::uint8_t>(Value);
}

std::uint32_t TIfoPart::GetDWord(std::uint64_t Off) const {
    const std::uint8_t* P = Ptr(Off, 4);
    return (std::uint32_t{P[0]} << 24) | (std::uint32_t{P[1]} << 16) | (std::uint32_t{P[2]} << 8) | P[3];
}

void TIfoPart::SetDWord(std::uint64_t Off, std::uint32_t Value) {
    std::uint8_t* P = Ptr(Off, 4);
    P[0] = static_cast<std::uint8_t>(Value >> 24);
    P[1] = static_cast<std::uint8_t>(Value >> 16);
    P[2] = static_cast<std::uint8_t>(Value >> 8);
    P[3] = static_cast<std::uint8_t>(Value);
}

void TIfoPart::SetTime(std::uint64_t Off, std::int64_t Frames) {
    // The rate passed on is 25 or 30, as SetFrameRate allows.
    WriteDvdTime(Ptr(Off, 4), Frames, static_cast<unsigned>(FrameRate_));
}

double TIfoPart::GetTime(std::uint64_t Off) const { return DvdTimeToDays(Ptr(Off, 4)); }

std::string TIfoPart::GetLang(std::uint64_t Off) const {
    const std::uint8_t* P = Ptr(Off, 2);
    std::string S(reinterpret_cast<const char*>(P), 2);
    auto Keep = [](char C) { return static_cast<unsigned char>(C) >= 33; };
    const auto B = std::find_if(S.begin(), S.end(), Keep);
    // Two zero bytes contain no kept character, so B reaches the end and the result is empty. A
    // leading space, as in " f", yields "f".
    const auto E = std::find_if(S.rbegin(), S.rend(), Keep).base();
    return B < E ? std::string(B, E) : std::string();
}

void TIfoPart::SetLang(std::uint64_t Off, const std::string& Text) {
    std::uint8_t* P = Ptr(Off, 2);
    if (Text.size() < 2) {
        P[0] = P[1] = 0;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const char C = Text[static_cast<std::size_t>(i)];
        // Only the first two characters are used, and ASCII capitals are lowered by 32, so "EN" is
        // stored as "en".
        P[i] = static_cast<std::uint8_t>((C >= 'A' && C <= 'Z') ? C + 32 : C);
    }
}

// ---- colour conversion -------------------------------------------------------

namespace {

// Rows of the RGB -> (luma, red difference, blue difference) matrix used when writing.
constexpr double kToYCC[3][3] = {
    {0.2989, 0.5866, 0.1145},
    {0.5, -0.41869, -0.08131},
    {-0.16874, -0.33126, 0.5},
};

using TMatrix = std::array<std::array<double, 3>, 3>;

// The inverse of kToYCC, so that reading back undoes writing exactly (up to rounding).
TMatrix InverseOfToYCC() {
    const auto& m = kToYCC;
    // The determinant is expanded along the first row.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    TMatrix inv{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cofactor of element (c, r), transposed into (r, c).
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            // The cyclic row and column choice gives the signed cofactor directly, so no
            // (-1)^(r+c) factor is needed.
            inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return inv;
}

int ClampInt(std::int64_t V, int Lo, int Hi) {
    // The clamp is done in 64 bits before narrowing to int.
    return static_cast<int>(std::clamp<std::int64_t>(V, Lo, Hi));
}

}  // namespace

std::uint32_t ColorToYCrCb(std::uint32_t Color) {
    const double R = (Color >> 16) & 0xFF, G = (Color >> 8) & 0xFF, B = Color & 0xFF;
    const auto& m = kToYCC;
    // Rows 1 and 2 of kToYCC sum to 0 and row 0 to 1. So white (255, 255, 255) gives Y = 219 + 16
    // = 235 and Cr = Cb = 128, while black gives Y = 16.
    const int Y = ClampInt(RoundHalfEven(219.0 / 255.0 * (m[0][0] * R + m[0][1] * G + m[0][2] * B) + 16), 16, 235);
    const int Cr = ClampInt(RoundHalfEven(223.0 / 255.0 * (m[1][0] * R + m[1][1] * G + m[1][2] * B)) + 128, 16, 239);
    const int Cb = ClampInt(RoundHalfEven(223.0 / 255.0 * (m[2][0] * R + m[2][1] * G + m[2][2] * B)) + 128, 16, 239);
    return (static_cast<std::uint32_t>(Y) << 16) | (static_cast<std::uint32_t>(Cr) << 8) |
           static_cast<std::uint32_t>(Cb);
}

std::uint32_t YCrCbToColor(std::uint32_t Entry) {
    // The inverse is computed once, on first use.
    static const TMatrix Inv = InverseOfToYCC();
    // This undoes the write scaling, so Y 235 maps to 255 and Y 16 maps to 0. Because of the row
    // sums, column 0 of Inv is (1, 1, 1), and Y 235 with Cr = Cb = 128 reads back as 0xFFFFFF.
    const double y = (static_cast<double>((Entry >> 16) & 0xFF) - 16.0) * 255.0 / 219.0;
    const double cr = (static_cast<double>((Entry >> 8) & 0xFF) - 128.0) * 255.0 / 223.0;
    const double cb = (static_cast<double>(Entry & 0xFF) - 128.0) * 255.0 / 223.0;
    std::uint32_t Out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const double v = Inv[ch][0] * y + Inv[ch][1] * cr + Inv[ch][2] * cb;
        const auto c = static_cast<std::uint32_t>(ClampInt(RoundHalfEven(v), 0, 255));
        Out |= c << (16 - 8 * ch);  // red, green, blue
    }
    return Out;
}

}  // namespace orv
