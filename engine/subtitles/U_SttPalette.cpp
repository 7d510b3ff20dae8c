/*
 * Keeps up to 16 colours in the order they were added, dropping repeats by red, green and blue
 * only, so two colours that differ only in the top byte share one entry. SetColors overwrites all
 * 16 entries and sets the count to 16; after that Add appends nothing, and IndexOf and
 * NearestIndex search every entry.
 */
#include "engine/subtitles/U_SttPalette.h"

namespace orv {

void TDVDPalette::Add(TSttColor Color) {
    if (count_ < MaxColors && IndexOf(Color) < 0) colors_[static_cast<std::size_t>(count_++)] = Color;
}

TSttColor TDVDPalette::GetColor(int Index) const {
    return Index >= 0 && Index < MaxColors ? colors_[static_cast<std::size_t>(Index)] : 0;
}

int TDVDPalette::IndexOf(TSttColor Color) const {
    for (int i = 0; i < count_; ++i)
        if (((colors_[static_cast<std::size_t>(i)] ^ Color) & 0x00FFFFFFu) == 0) return i;
    return -1;
}

int TDVDPalette::NearestIndex(TSttColor Color) const {
    long long best = 2147483647;
    int bestIndex = 0;
    for (int i = 0; i < count_; ++i) {
        const TSttColor e = colors_[static_cast<std::size_t>(i)];
        const long long dr = static_cast<long long>(SttRed(e)) - SttRed(Color);
        const long long dg = static_cast<long long>(SttGreen(e)) - SttGreen(Color);
        const long long db = static_cast<long long>(SttBlue(e)) - SttBlue(Color);
        // Squared distance in red, green and blue; the strict comparison below keeps the lowest
        // index among equals.
        const long long d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void TDVDPalette::SetColors(const std::array<TSttColor, MaxColors>& Colors) {
    colors_ = Colors;
    count_ = MaxColors;
}

void TDVDPalette::SetColors(const std::uint8_t* Block64) {
    if (!Block64) return;
    std::array<TSttColor, MaxColors> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::uint8_t* b = Block64 + 4 * i;
        // Byte 0 is the lowest byte of each word, so 01 02 03 04 gives 0x04030201.
        c[i] = static_cast<TSttColor>(b[0]) | (static_cast<TSttColor>(b[1]) << 8) |
               (static_cast<TSttColor>(b[2]) << 16) | (static_cast<TSttColor>(b[3]) << 24);
    }
    SetColors(c);
}

}  // namespace orv
