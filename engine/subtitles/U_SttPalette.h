// The 16-entry colour table of a program chain while a title set or the menus are built.
#pragma once

#include <array>
#include <cstdint>

#include "engine/subtitles/U_SttColor.h"

namespace orv {

class TDVDPalette {
public:
    static constexpr int MaxColors = 16;

    TDVDPalette() = default;

    int Count() const { return count_; }
    const std::array<TSttColor, MaxColors>& Colors() const { return colors_; }

    // Appends the colour when fewer than 16 are in use and its red, green and blue are not present yet.
    void Add(TSttColor Color);
    // The entry point subtitle preparation uses; the same as Add.
    void AddColor(TSttColor Color) { Add(Color); }
    // The colour at 0-15 (0 for an index outside).
    TSttColor GetColor(int Index) const;
    // First index with the same red, green and blue; -1 when none.
    int IndexOf(TSttColor Color) const;
    // Index of the entry nearest in red, green and blue (the lowest of equals); 0 when empty.
    int NearestIndex(TSttColor Color) const;
    // All 16 entries from 16 colour words; count becomes 16.
    void SetColors(const std::array<TSttColor, MaxColors>& Colors);
    // The same from a 64-byte block of 16 little-endian colour words.
    void SetColors(const std::uint8_t* Block64);

private:
    int count_ = 0;
    std::array<TSttColor, MaxColors> colors_{};
};

}  // namespace orv
