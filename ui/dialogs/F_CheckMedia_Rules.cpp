/*
 * Turns the settings' speed text into the engine's speed value and picks the matching entry of a
 * fastest-first speed list; tells whether an image path is one of the job's inputs, by file
 * identity, or lies under the DVD folder, by resolved path components.
 */
#include "ui/dialogs/F_CheckMedia_Rules.h"

#include <filesystem>

#include <charconv>

#include "engine/base/U_Round.h"

namespace orv {

// Every separator becomes '.', so "x2,4" reads as 2.4 and gives 3348, while "1.2.3" leaves
// from_chars stopping early and yields -1. No '-' survives, so the result is never below -1.
int32_t WantedSpeedValue(const std::string& SpeedText) {
    std::string Number;
    for (char C : SpeedText) {
        if (C >= '0' && C <= '9')
            Number += C;
        else if (C == ',' || C == '.')
            Number += '.';
    }
    if (Number.empty()) return -1;
    double Value = 0;
    const auto [End, Error] = std::from_chars(Number.data(), Number.data() + Number.size(), Value);
    if (Error != std::errc() || End != Number.data() + Number.size()) return -1;
    const std::int64_t Rounded = RoundHalfEven(Value * SpeedValuePerX);
    // Clamped so a long digit run cannot wrap the cast.
    if (Rounded > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(Rounded);
}

// Example with speeds 11160, 5580, 3348: wanted 8000 gives 1, wanted 1000 finds none at or below
// it and gives 2.
int SpeedIndexFor(const TEngineLines& Speeds, int32_t Wanted) {
    if (Speeds.empty()) return -1;
    if (Wanted <= 0) return 0;
    for (size_t I = 0; I < Speeds.size(); ++I)
        if (Speeds[I].Object <= Wanted) return static_cast<int>(I);
    return static_cast<int>(Speeds.size()) - 1;
}

TImageFileClash ImageFileClash(const std::string& Image, const std::vector<std::string>& Inputs,
                               const std::string& DvdFolder) {
    namespace fs = std::filesystem;
    std::error_code Ec;
    for (const std::string& Input : Inputs)
        if (!Input.empty() && fs::equivalent(Image, Input, Ec)) return TImageFileClash::Input;
    if (DvdFolder.empty()) return TImageFileClash::None;
    // Compared with links resolved as far as the paths exist.
    const fs::path P = fs::weakly_canonical(fs::absolute(Image, Ec), Ec);
    const fs::path F = fs::weakly_canonical(fs::absolute(DvdFolder, Ec), Ec);
    // A failed resolution leaves an empty path, which is never taken as a clash.
    if (P.empty() || F.empty()) return TImageFileClash::None;
    auto Pi = P.begin();
    // Whole components are compared, so "/a/dvd/x.iso" lies in "/a/dvd" but "/a/dvdx.iso" does
    // not; the folder itself also counts as inside.
    for (const auto& Part : F) {
        if (Part.empty()) continue;  // the trailing "/" of a folder name
        if (Pi == P.end() || *Pi != Part) return TImageFileClash::None;
        ++Pi;
    }
    return TImageFileClash::InDvdFolder;
}

}  // namespace orv
