#include "engine/files/U_FileFog_Parts.h"

#include <cctype>
#include <limits>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// The decimal digits at the end of Text, counted; 0 when it does not end in one.
std::size_t TrailingDigits(const std::string& Text) {
    std::size_t n = 0;
    while (n < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Text.size() - 1 - n]))) ++n;
    return n;
}

// The number written by Digits; 0 when it does not fit.
std::int64_t ReadNumber(const std::string& Digits) {
    std::int64_t v = 0;
    for (char c : Digits) {
        if (v > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

std::optional<TNumberedPartName> ParseNumberedPart(const std::string& FileName) {
    const std::string dir = UniExtractFileDir(FileName, true);
    const std::string name = UniExtractFileName(FileName);
    const std::string ext = UniExtractFileExt(name, false);
    const std::string base = name.substr(0, name.size() - ext.size());

    // name.001.avi: digits after a dot at the end of the name without its extension.
    const std::size_t d = TrailingDigits(base);
    if (d > 0 && d < base.size() && base[base.size() - 1 - d] == '.') {
        TNumberedPartName p;
        p.Prefix = dir + base.substr(0, base.size() - d);
        p.Suffix = ext;
        p.Number = ReadNumber(base.substr(base.size() - d));
        p.Digits = static_cast<int>(d);
        return p;
    }
    // name.avi.001: the extension is the number.
    if (ext.size() > 1 && !base.empty() && TrailingDigits(ext) == ext.size() - 1) {
        TNumberedPartName p;
        p.Prefix = dir + base + ".";
        p.Number = ReadNumber(ext.substr(1));
        p.Digits = static_cast<int>(ext.size() - 1);
        return p;
    }
    return std::nullopt;
}

std::string NumberedPartName(const TNumberedPartName& Part, std::int64_t Number) {
    return Part.Prefix + Format("%." + std::to_string(Part.Digits) + "d", {Number}) + Part.Suffix;
}

std::string FirstNumberedPart(const std::string& FileName) {
    const std::optional<TNumberedPartName> part = ParseNumberedPart(FileName);
    if (!part) return FileName;
    std::int64_t first = part->Number;
    while (first > 0 && UniFileExists(NumberedPartName(*part, first - 1))) --first;
    // Only a row that begins where split parts begin is a set; film.2019.mkv beside
    // film.2018.mkv, or clip.265 beside clip.264, are files of their own.
    if (first > 1) return FileName;
    if (part->NumberIsExtension() && first == 1) {
        const std::string whole = part->Prefix.substr(0, part->Prefix.size() - 1);
        if (UniFileExists(whole)) return whole;
    }
    return first == part->Number ? FileName : NumberedPartName(*part, first);
}

}  // namespace orv
