// Layout and colour choice of a text subtitle: the lines with their tags are stripped,
// wrapped by the style's wrap style, and the tags put back into the wrapped lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Various_utils.h"
#include "engine/subtitles/U_SttBase.h"
#include "engine/subtitles/U_SttPalette.h"
#include "platform/TextEngine.h"

namespace orv {

using TSttLines = std::vector<std::u32string>;

// Where lines may be cut: tab, space, comma, hyphen, full stop, colon, semicolon.
const TBreakChars& SubtitleBreakChars();

// One laid-out line cut into segments at its escapes ("\N", "\n", "\\") for a wrap style.
std::vector<std::u32string> SplitSubtitleEscapes(const std::u32string& Line, E_Wrap_Style Style);
// The lines wrapped by a wrap style with L characters per line. When Origins is given it
// receives, for every wrapped line, the index of the line it came from.
TSttLines WrapSubtitleLines(const TSttLines& Lines, E_Wrap_Style Style, int L,
                            std::vector<int>* Origins = nullptr);

class TSubtitleMap {
public:
    // Palette: the caller's (not owned, may be null); Style copied into a private entry.
    TSubtitleMap(TDVDPalette* Palette, const TTypeSettingEntry* Style);
    virtual ~TSubtitleMap();
    TSubtitleMap(const TSubtitleMap&) = delete;
    TSubtitleMap& operator=(const TSubtitleMap&) = delete;

    // Copies the style into the private entry (a missing style is ignored).
    virtual void AssignTypeSetting(const TTypeSettingEntry* Style);
    virtual TTextSize GetTextExtent(const std::u32string& Text) = 0;
    // Font colours into the private style and the palette.
    virtual void ChooseColors();
    virtual void Render() {}

    void SetLines(const TSttLines& Lines);
    // When dirty: palette colours, ChooseColors, LayoutText, Render.
    void Prepare();
    void LayoutText();

    const TSttLines& SourceLines() const { return sourceLines_; }
    const TSttLines& LaidOutLines() const { return lines_; }
    int ColorCount() const { return colorCount_; }
    bool Dirty() const { return dirty_; }
    const TTypeSettingEntry& Style() const { return *style_; }
    TDVDPalette* Palette() const { return palette_; }

    // Asked between lines while laying out and drawing: once it answers true, the work
    // stops and leaves an empty picture (a conversion being aborted).
    void SetAbortCheck(std::function<bool()> Check) { abortCheck_ = std::move(Check); }
    bool Aborted() const { return abortCheck_ && abortCheck_(); }

protected:
    // Characters per line for a style whose LineBreak is 0.
    virtual int LineBreakForFont(const TTextFont& Font);
    // The advance of one character in the style's font with the style bits FontStyle.
    virtual int CharAdvance(char32_t C, std::uint32_t FontStyle);
    // The width lines may take: the picture less both margins (the picture when they
    // leave nothing).
    int RoomBetweenMargins() const;
    // Cuts laid-out lines wider than the room again at their last break that fits, and a
    // word wider than the room between its characters (every wrap style but
    // WS_NO_WORDWRAP); the tagged source lines follow.
    void FitLinesToRoom();

    TTypeSettingEntry& StyleRef() { return *style_; }

    TBreakChars breakChars_;
    std::unique_ptr<TTypeSettingEntry> style_;
    TDVDPalette* palette_ = nullptr;
    int colorCount_ = 1;
    TSttLines sourceLines_;
    TSttLines lines_;
    bool dirty_ = true;
    std::function<bool()> abortCheck_;
};

}  // namespace orv
