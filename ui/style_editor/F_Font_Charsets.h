// The character sets the font dialog lists, with their names and sample texts, and the
// sets a face offers on this platform (from the writing systems the face covers).
#pragma once

#include <QFontDatabase>
#include <QList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct TFontCharset {
    const char* Name;
    std::uint8_t Charset;
    const char* Sample;  // UTF-8
};

// Every character set the dialog knows, in its order.
const std::vector<TFontCharset>& FontCharsets();
// The row of a character set; nullptr when the table lacks it.
const TFontCharset* FindFontCharset(std::uint8_t Charset);
// The name of a character set: the table's, else "Unknown charset %d".
std::string FontCharsetName(std::uint8_t Charset, std::string_view UnknownFormat = "Unknown charset %d");
// The sample text of a character set (the first row's for one the table lacks).
std::string FontCharsetSample(std::uint8_t Charset);

// The character sets of a face covering these writing systems, each once, in table order.
// A symbol face offers SYMBOL_CHARSET alone, a face that covers none of them DEFAULT_CHARSET.
std::vector<std::uint8_t> CharsetsOfWritingSystems(const QList<QFontDatabase::WritingSystem>& Systems);

}  // namespace orv
