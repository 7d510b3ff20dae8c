// The FreeType + fontconfig text engine: monochrome glyphs at 96 dpi, as the Windows text
// output drew them into an 8-bit picture; HarfBuzz and FriBidi for whole lines; anti-aliased
// (gray) coverage of whole lines for 32-bit drawing.
//
// Font families are matched through fontconfig (the character set becomes a fontconfig
// language); characters the matched face lacks are taken from a face that has them; bold
// and italic are synthesised when the family has no such face. The face "Tahoma" is the
// metric-compatible free face from the Wine fonts folder when installed, else DejaVu Sans.
#pragma once

#include <memory>
#include <string>

#include "platform/TextEngine.h"

namespace orv {

class TFreeTypeTextEngine : public TTextEngine {
public:
    TFreeTypeTextEngine();
    ~TFreeTypeTextEngine() override;
    TFreeTypeTextEngine(const TFreeTypeTextEngine&) = delete;
    TFreeTypeTextEngine& operator=(const TFreeTypeTextEngine&) = delete;

    void SelectFont(const TTextFont& Font) override;
    const TTextFont& SelectedFont() const override;
    TTextMetrics Metrics() override;
    TTextSize TextExtent(std::u32string_view Text) override;
    void TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) override;
    TTextSize LineExtent(std::u32string_view Text, bool RightToLeft) override;
    void LineOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, bool RightToLeft,
                 std::uint8_t Class) override;
    void LineCoverage(TPicture8& Coverage, int X, int Y, std::u32string_view Text, bool RightToLeft,
                      bool AntiAlias) override;

    // The file of the face the selected font was matched to (empty when none was found).
    std::string SelectedFaceFile();
    bool SynthesisedBold();
    bool SynthesisedItalic();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// The folder with the Tahoma-compatible face that is added to fontconfig's fonts.
inline constexpr const char* WineFontsFolder = "/usr/share/wine/fonts";

}  // namespace orv
