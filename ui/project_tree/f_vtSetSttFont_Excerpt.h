// Text of one stream of a text subtitle file as a style's code page reads it: an excerpt of
// its first entries for the subtitle frame's balloon, and the first entry as the style
// editor's sample text. Without a window.
#pragma once

#include <string>

namespace orv {

class TTypeSettingEntry;

// The file's text frames of stream Stream (0-31), each as a line "***[Entry #n]***" (n its
// position in the file's frames, from 1), its lines decoded with Style's code page and an
// empty line, until the excerpt holds MinLines lines or more. Empty when the file cannot be
// read or the stream has no text.
std::string SubtitleExcerpt(const std::string& FileName, int Stream, const TTypeSettingEntry* Style,
                            int MinLines = 30);

// The lines of the stream's first text frame decoded with Style's code page, one per line;
// empty when there is none.
std::string FirstSubtitleText(const std::string& FileName, int Stream, const TTypeSettingEntry* Style);

}  // namespace orv
