// Drawing of a text subtitle into a picture of pixel classes (0 background, 1 shadow,
// 2 outline, 3 text), with outline, shadow and opaque box, and the area handed to the
// sub-picture coder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttRleCodec.h"
#include "engine/subtitles/U_SubtitleMap.h"
#include "platform/TextPicture.h"

namespace orv {

// A 32-bit picture, 0xAARRGGBB per pixel, row 0 at the top.
struct TSubtitleBitmap32 {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// One outline pass: every class-0 pixel of Source touching a pixel of another class
// (4 or, with FullConnexity, 8 neighbours inside the picture) becomes class 2 in Dest.
void SubtitleOutlinePass(const std::uint8_t* Source, std::uint8_t* Dest, int Width, int Height, bool FullConnexity);
// Every class-0 pixel of Source lying at (DX, DY) from a pixel of another class becomes class 1 in Dest.
void SubtitleShadowPass(const std::uint8_t* Source, std::uint8_t* Dest, int Width, int Height, int DX, int DY);
// The shadow's offset for a direction and distance; false for STTA_MIDDLE_CENTER (no shadow).
bool SubtitleShadowOffset(E_Subtitle_Align Direction, int Distance, int& DX, int& DY);

class TSubtitleMap8 : public TSubtitleMap {
public:
    // Engine: the text engine to draw with; the FreeType engine when none is given.
    TSubtitleMap8(TDVDPalette* Palette, const TTypeSettingEntry* Style,
                  std::unique_ptr<TTextEngine> Engine = nullptr);
    ~TSubtitleMap8() override;

    void AssignTypeSetting(const TTypeSettingEntry* Style) override;
    // Extent of the text in the selected font, Spacing added per character.
    TTextSize GetTextExtent(const std::u32string& Text) override;
    void Render() override;
    // Hands the finished picture to the 32-bit bitmap (when there is one) in the colours of
    // the picture's colour table.
    virtual void Deliver();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const TPicture8& Picture() const { return picture_; }
    const TSubtitleBitmap32* Bitmap32() const { return bitmap32_.get(); }
    // The picture as the sub-picture coder takes it (x 0, y 2, colour mode 4, the colours of
    // classes 0-3: CBackground, CShadow, COutline, CText). Valid after Prepare, while the map
    // lives and is not prepared again.
    const TSubPArea& Area() const { return area_; }
    TTextEngine& Engine() { return *engine_; }

protected:
    int LineBreakForFont(const TTextFont& Font) override;
    int CharAdvance(char32_t C, std::uint32_t FontStyle) override;
    TPicture8& PictureRef() { return picture_; }
    TSubtitleBitmap32* Bitmap32Ref() { return bitmap32_.get(); }

private:
    void RenderLeftToRight();
    void RenderRightToLeft();
    void OutlineAndShadow();
    void BuildArea();
    std::uint8_t ClassOf(TSttColor Color) const;

    std::unique_ptr<TTextEngine> engine_;
    int width_ = 0;
    int height_ = 0;
    TPicture8 picture_;
    std::unique_ptr<TSubtitleBitmap32> bitmap32_;
    std::vector<std::uint8_t> work_[2];
    TSubPArea area_;
    std::array<TSttColor, 4> areaColors_{};
};

// Characters per line for a font: 3300 / the width of "none" in it, 60 when that is below 1.
int DefaultLineBreakForFont(const TTextFont& Font, TTextEngine* Engine = nullptr);
int DefaultLineBreak(const std::string& Name, int Size, bool Bold, bool Italic, TTextEngine* Engine = nullptr);

}  // namespace orv
