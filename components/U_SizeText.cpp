/*
 * Turns a byte count into display text: FormatByteSize or FormatMegaBytes makes the English text,
 * and Localized rewrites it with the given decimal separator and the translated unit.
 */
#include "components/U_SizeText.h"

#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// "1.5 Kb." or "12   b." -> the number with DecimalPoint, one blank, the translated unit.
std::string Localized(const std::string& Formatted, const TTranslate& Translate, std::string_view DecimalPoint) {
    // The first blank ends the number; text without one comes back unchanged. Example: "12   b."
    // with "," keeps "12", skips the run of blanks and gives "12 " plus Translate("b.").
    const std::size_t Blank = Formatted.find(' ');
    if (Blank == std::string::npos) return Formatted;
    std::string Number;
    for (char C : Formatted.substr(0, Blank)) {
        if (C == '.')
            Number += DecimalPoint;
        else
            Number += C;
    }
    const std::size_t UnitAt = Formatted.find_first_not_of(' ', Blank);
    const std::string Unit = UnitAt == std::string::npos ? std::string() : Formatted.substr(UnitAt);
    return Number + " " + (Translate ? Translate(Unit) : Unit);
}

}  // namespace

const std::vector<std::string>& ByteSizeUnits() {
    static const std::vector<std::string> Units = {"b.", "Kb.", "Mb.", "Gb.", "Tb."};
    return Units;
}

std::string ByteSizeText(std::int64_t Size, const TTranslate& Translate, std::string_view DecimalPoint) {
    return Localized(FormatByteSize(Size), Translate, DecimalPoint);
}

std::string MegaBytesText(std::int64_t Size, const TTranslate& Translate, std::string_view DecimalPoint) {
    return Localized(FormatMegaBytes(Size), Translate, DecimalPoint);
}

}  // namespace orv
