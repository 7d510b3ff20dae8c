// The tag parser: recognises tags at the head of a text, strips tags, counts font colours.
//
// A parser keeps state (the font colour tag remembers its last colour, the state stack), so
// every user has a parser of its own; the free functions below make a private one per call
// and are safe to call from several threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subtitles/U_SrtTag.h"

namespace orv {

class TSrtTagFactory {
public:
    // Registers the seven pairs: i, u, b, font colour, !i, !u, !b.
    TSrtTagFactory();
    TSrtTagFactory(const TSrtTagFactory&) = delete;
    TSrtTagFactory& operator=(const TSrtTagFactory&) = delete;

    // The first open tag, then the first close tag, that Text begins with, removed from Text;
    // nullptr (Text unchanged) when none. The tag belongs to the factory.
    TSrtTag* ParseTag(std::u32string& Text);
    // The same on a view, which only moves on: walking a text this way costs time in
    // proportion to its length.
    TSrtTag* ParseTag(std::u32string_view& Text);

    TSrtTagStateStack& States() { return states_; }
    const std::vector<std::unique_ptr<TSrtTag>>& OpenTags() const { return open_; }
    const std::vector<std::unique_ptr<TSrtTag>>& CloseTags() const { return close_; }

private:
    std::vector<std::unique_ptr<TSrtTag>> open_;
    std::vector<std::unique_ptr<TSrtTag>> close_;
    TSrtTagStateStack states_;
};

// Removes and returns the first character; a space for an empty text.
char32_t TakeChar(std::u32string& Text);
char32_t TakeChar(std::u32string_view& Text);

// Text without its recognised tags.
std::u32string StripSubtitleTags(const std::u32string& Text);
std::u32string StripSubtitleTags(const std::u32string& Text, TSrtTagFactory& Parser);
// Every line stripped in place.
void StripSubtitleTagsList(std::vector<std::u32string>& Lines);

// The number of font colours (1 to 3) rendering Text needs, the colours in First, Second and
// Third; the caller fills all three with the style's text colour first.
int CountFontColors(const std::u32string& Text, TSttColor& First, TSttColor& Second, TSttColor& Third);
int CountFontColors(const std::u32string& Text, TSttColor& First, TSttColor& Second, TSttColor& Third,
                    TSrtTagFactory& Parser);

}  // namespace orv
