// The text of an SSA/ASS event as the lines the subtitle layout takes: override blocks in
// braces are removed, their bold, italic and underline switches become this system's markup
// tags, and the line escapes become line breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Text: one event's text as UTF-8. BaseStyle: the font style bits of the event's style, where
// "\r" and a switch without a value return to.
// - "{...}" goes; in it "\i", "\b" and "\u" (1 or 0, "\b" also a weight: 700 and above is
//   bold) become "<i>", "<!i>" and their closings (likewise b and u), "\r" closes every tag
//   opened so far, "\p1" hides the drawing commands that follow up to "\p0"; every other
//   override ("\pos(..)", "\c&H..&", "\fad(..)", ...) and any comment is dropped.
// - "\N" and "\n" start a new line, "\h" is a blank; "\\" stays for the layout.
// - A "{" without its "}" is text.
// The result has at least one line; tags stay in force across the lines of one event.
std::vector<std::string> SsaTextToTaggedLines(std::string_view Text, std::uint32_t BaseStyle);

}  // namespace orv
