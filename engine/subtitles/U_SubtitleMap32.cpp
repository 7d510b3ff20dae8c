/*
 * Copies the class picture drawn by the 8-bit renderer into a 32-bit preview bitmap. Deliver sizes
 * the bitmap to the picture and gives each class pixel the matching style colour, with alpha taken
 * from that colour's transparency.
 */
#include "engine/subtitles/U_SubtitleMap32.h"

#include <array>

namespace orv {

TSubtitleMap32::TSubtitleMap32(TDVDPalette* Palette, const TTypeSettingEntry* Style,
                               std::unique_ptr<TTextEngine> Engine)
    : TSubtitleMap8(Palette, Style, std::move(Engine)) {}

void TSubtitleMap32::Deliver() {
    const TPicture8& Pic = Picture();
    bitmap_.SetSize(Pic.Width(), Pic.Height());
    if (bitmap_.Empty() || Pic.Empty()) return;
    const TTypeSettingEntry& St = Style();
    const std::array<TColor32, 4> ByClass = {SttColorToColor32(St.CBackground()), SttColorToColor32(St.CShadow()),
                                             SttColorToColor32(St.COutline()), SttColorToColor32(St.CText())};
    const std::uint8_t* Src = Pic.Bits();
    TColor32* Dst = bitmap_.Bits();
    const std::size_t N = Pic.Pixels().size();
    // Values 0 to 3 index the four style colours. Any higher value falls back to the picture's
    // colour table.
    for (std::size_t I = 0; I < N; ++I) Dst[I] = Src[I] < 4 ? ByClass[Src[I]] : Picture8TableColor(Src[I]);
}

}  // namespace orv
