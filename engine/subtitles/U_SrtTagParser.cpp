/*
 * Parses subtitle markup tags at the head of a text and uses that parser to strip tags from lines
 * and to count the font colours a line needs. The factory owns one instance of each tag in two
 * lists, open tags and close tags. ParseTag asks each tag in turn for its match length, lets the
 * matching instance Take the matched span, and moves a view past it. Callers walk a line through
 * ParseTag and handle unmatched characters one at a time. A tag keeps what it last took, so a
 * colour read from a returned tag changes on the next parse with the same factory.
 */
#include "engine/subtitles/U_SrtTagParser.h"

#include <algorithm>

namespace orv {

// ParseTag tries open_ in this order and only then close_, and returns the first tag whose
// MatchLength is above 0.
TSrtTagFactory::TSrtTagFactory() {
    open_.push_back(std::make_unique<TSrtTagI>());
    close_.push_back(std::make_unique<TSrtTagSI>());
    open_.push_back(std::make_unique<TSrtTagU>());
    close_.push_back(std::make_unique<TSrtTagSU>());
    open_.push_back(std::make_unique<TSrtTagB>());
    close_.push_back(std::make_unique<TSrtTagSB>());
    open_.push_back(std::make_unique<TSrtTagColor>());
    close_.push_back(std::make_unique<TSrtTagSColor>());
    open_.push_back(std::make_unique<TSrtTagUI>());
    close_.push_back(std::make_unique<TSrtTagSUI>());
    open_.push_back(std::make_unique<TSrtTagUU>());
    close_.push_back(std::make_unique<TSrtTagSUU>());
    open_.push_back(std::make_unique<TSrtTagUB>());
    close_.push_back(std::make_unique<TSrtTagSUB>());
}

TSrtTag* TSrtTagFactory::ParseTag(std::u32string_view& Text) {
    // A text that does not start with '<' is answered without asking any tag.
    if (Text.empty() || Text[0] != U'<') return nullptr;  // every tag begins with '<'
    for (auto* list : {&open_, &close_})
        for (auto& tag : *list)
            if (const std::size_t n = tag->MatchLength(Text)) {
                // Take sees only the matched span, never the rest of the line.
                tag->Take(Text.substr(0, n));
                Text.remove_prefix(n);
                return tag.get();
            }
    return nullptr;
}

TSrtTag* TSrtTagFactory::ParseTag(std::u32string& Text) {
    std::u32string_view rest = Text;
    TSrtTag* tag = ParseTag(rest);
    // The consumed length is how far the view moved; on no match the string stays as it was.
    if (tag) Text.erase(0, Text.size() - rest.size());
    return tag;
}

// Returns a space for an empty text, so callers need no separate emptiness check.
char32_t TakeChar(std::u32string& Text) {
    if (Text.empty()) return U' ';
    char32_t c = Text[0];
    Text.erase(0, 1);
    return c;
}

char32_t TakeChar(std::u32string_view& Text) {
    if (Text.empty()) return U' ';
    const char32_t c = Text[0];
    Text.remove_prefix(1);
    return c;
}

// Walks a view over Text and appends everything that is not a recognised tag. For example,
// "a<i>b</i>" gives "ab", and "a<x" gives "a<x" because the '<' that starts no tag is copied by
// TakeChar.
std::u32string StripSubtitleTags(const std::u32string& Text, TSrtTagFactory& Parser) {
    std::u32string_view rest = Text;
    std::u32string out;
    out.reserve(Text.size());
    while (!rest.empty()) {
        // Skip the text up to the next '<' in one step: only there can a tag begin.
        if (rest[0] != U'<') {
            // find returns npos when no '<' is left, and min turns that into the whole rest.
            const std::size_t n = std::min(rest.find(U'<'), rest.size());
            out.append(rest.substr(0, n));
            rest.remove_prefix(n);
            continue;
        }
        if (!Parser.ParseTag(rest)) out += TakeChar(rest);
    }
    return out;
}

std::u32string StripSubtitleTags(const std::u32string& Text) {
    TSrtTagFactory parser;
    return StripSubtitleTags(Text, parser);
}

void StripSubtitleTagsList(std::vector<std::u32string>& Lines) {
    TSrtTagFactory parser;
    // One factory is reused for all lines instead of building one per line.
    for (auto& line : Lines) line = StripSubtitleTags(line, parser);
}

// d is the caller's fill colour, saved before First is overwritten. count collects up to three
// distinct colours in the order their font tags appear, and later new colours are dropped. depth
// counts open font tags, so a plain character outside any of them marks the text uncoloured, which
// puts d in front. For example, "a<font color=#FF0000>b</font>" with all three set to W gives
// First = red and count 1; then the uncoloured shift makes First = W, Second = red, and returns 2.
int CountFontColors(const std::u32string& Text, TSttColor& First, TSttColor& Second, TSttColor& Third,
                    TSrtTagFactory& Parser) {
    const TSttColor d = First;
    int count = 0, depth = 0;
    bool uncoloured = false;
    std::u32string_view rest = Text;
    while (!rest.empty()) {
        TSrtTag* tag = Parser.ParseTag(rest);
        // Only characters mark the text uncoloured; tags other than font tags change nothing here.
        if (!tag) {
            TakeChar(rest);
            if (depth == 0) uncoloured = true;
        } else if (auto* color = dynamic_cast<TSrtTagColor*>(tag)) {
            ++depth;
            const TSttColor c = color->Color();
            if (count == 0) {
                First = c;
                count = 1;
            } else if (count == 1 && c != First) {
                Second = c;
                count = 2;
            } else if (count == 2 && c != First && c != Second) {
                Third = c;
                count = 3;
            }
        } else if (dynamic_cast<TSrtTagSColor*>(tag)) {
            --depth;
        }
    }
    // When three colours were found and are shifted down, the old Third is lost and count stays 3.
    if (uncoloured) {
        if (count == 1 && First != d) {
            Second = First;
            First = d;
        } else if ((count == 2 || count == 3) && First != d && Second != d) {
            Third = Second;
            Second = First;
            First = d;
        }
        if (count < 3) ++count;
    }
    // A text with no font tags and no characters still reports 1, with First untouched.
    return count < 1 ? 1 : count;
}

int CountFontColors(const std::u32string& Text, TSttColor& First, TSttColor& Second, TSttColor& Third) {
    TSrtTagFactory parser;
    return CountFontColors(Text, First, Second, Third, parser);
}

}  // namespace orv
