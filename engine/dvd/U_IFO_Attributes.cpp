/*
 * Maps audio and sub-picture stream numbers to byte offsets in the attribute block, rewrites
 * single bit fields of a byte, and derives picture size and stream languages from those fields.
 * The offset helpers throw std::runtime_error for an out-of-range stream, so each per-stream
 * accessor throws rather than read a neighbouring entry.
 */
#include "engine/dvd/U_IFO_Attributes.h"

#include <stdexcept>

#include "engine/base/U_Format.h"

namespace orv {

std::uint64_t TIFOVideoAttributes::Audio(int a) {
    if (a < 0 || a >= AudioEntries) throw std::runtime_error(Format("No audio attribute entry %d", {a}));
    // Entries are 8 bytes each from byte 4, so entry 2 starts at byte 20.
    return 4 + 8 * static_cast<std::uint64_t>(a);
}

std::uint64_t TIFOVideoAttributes::Subpicture(int s) {
    if (s < 0 || s >= SubpictureEntries) throw std::runtime_error(Format("No sub-picture attribute entry %d", {s}));
    return 0x56 + 6 * static_cast<std::uint64_t>(s);
}

void TIFOVideoAttributes::SetBits(std::uint64_t Off, int Shift, int Mask, int Value) {
    // Value is masked too: SetTVSystem(5) gives (5 << 4) & 0x30 = 0x10, which writes 1 into bits
    // 5-4 and leaves bits 3-0 untouched.
    const auto M = static_cast<std::uint32_t>(Mask) << Shift;
    const auto V = (static_cast<std::uint32_t>(Value) << Shift) & M;
    SetByte(Off, (GetByte(Off) & ~M) | V);
}

int TIFOVideoAttributes::GetPictureWidth() const {
    if (GetTVSystem() >= 2) return 0;
    switch (GetPictureSize()) {
        case 0: return 720;
        case 1: return 704;
        default: return 352;
    }
}

int TIFOVideoAttributes::GetPictureHeight() const {
    const bool Half = GetPictureSize() == 3;
    switch (GetTVSystem()) {
        case IfoTv525_60: return Half ? 240 : 480;
        case IfoTv625_50: return Half ? 288 : 576;
        default: return 0;
    }
}

std::string TIFOVideoAttributes::GetAudioLanguage(int a) const {
    if ((GetByte(Audio(a)) & 0x04) == 0) return std::string();
    return GetLang(Audio(a) + 2);
}

std::string TIFOVideoAttributes::GetSubpictureLanguage(int s) const {
    if ((GetByte(Subpicture(s)) & 0x03) == 0) return " ";
    return GetLang(Subpicture(s) + 2);
}

}  // namespace orv
