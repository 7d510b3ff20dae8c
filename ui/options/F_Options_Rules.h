// The options dialog's conversions between the settings' values and what its lists and
// fields show: target size, write speed, encoding quality, DVD languages, writers and the
// chapter spinners. No widgets here; the dialog applies these to its controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/C_EngineBase.h"
#include "engine/dvd/U_IFO_Languages.h"

namespace orv {

// --- Target size (MiB) ---
inline constexpr std::int32_t MinTargetSize = 330;
inline constexpr std::int32_t MaxTargetSize = 8500;
inline constexpr std::int32_t DefaultTargetSizeMB = 4400;
inline constexpr std::array<std::string_view, 3> TargetSizeEntries = {
    "DVD-5 (4400 MB)", "DVD-9 (8200 MB)", "Custom (enter value in MB)"};
inline constexpr int TargetSizeCustomEntry = 2;
// What choosing the custom entry puts into the field.
inline constexpr std::string_view TargetSizeCustomText = "4400";

// How a size shows: an entry (Text empty), or no entry and Text ("%d MB" of the clamped value).
struct TTargetSizeShown {
    int Entry = -1;
    std::string Text;
};
TTargetSizeShown TargetSizeToForm(std::int32_t Value);
// The size a shown text stands for: the entries give 8100 (DVD-9) or 4400; other texts
// their digits gathered from the start (blanks skipped anywhere, other characters skipped
// before the first digit, ending the number after it), 4400 without digits; clamped.
std::int32_t TargetSizeFromText(std::string_view Text);
// The number the digits of a typed size make before the clamp (4400 without digits;
// saturates far above the range).
std::int64_t TargetSizeDigits(std::string_view Text);

// --- Write speed ---
inline constexpr std::array<std::string_view, 10> SpeedEntries = {"Max", "16x", "12x", "10x", "8x",
                                                                  "6x",  "4x",  "2.4x", "2x", "1x"};
// The entry of a stored speed: its text, also in the engine's form "x8" or any case; "Max" (0) otherwise.
int SpeedEntryOf(std::string_view Stored);
// The stored text of an entry; "Max" for none (-1) or out of range.
std::string SpeedOfEntry(int Entry);

// --- Encoding quality (lowest quantiser) ---
inline constexpr std::array<std::string_view, 3> QualityEntries = {
    "High quality / Slow encoding", "Medium quality / encoding speed (Recommended)", "Low quality / Fast encoding"};
int QualityEntryOfQmin(std::int32_t Qmin);   // 1 -> 0, 3 -> 2, else 1
std::int32_t QminOfQualityEntry(int Entry);  // 0 -> 1, 2 -> 3, else 2

// --- Conversion priority, TV format, audio format lists (entry = ordinal) ---
inline constexpr std::array<std::string_view, 7> PriorityEntries = {
    "Idle", "Lowest", "Below normal", "Normal", "Above normal", "Highest", "TimeCritical"};
inline constexpr std::array<std::string_view, 3> VideoStandardEntries = {"Automatic", "PAL (Europe)",
                                                                         "NTSC (US, Asia)"};
inline constexpr std::array<std::string_view, 3> TvScreenEntries = {"Automatic", "4:3 (Fullscreen)",
                                                                    "16:9 (Widescreen)"};
inline constexpr std::array<std::string_view, 4> AudioFormatEntries = {
    "Automatic", "AC-3 (up to 6 Ch.)", "MPEG (up to 2 Ch.)", "PCM (lossless, up to 6 Ch.)"};

// --- DVD languages ---
// The entry whose row has Code; a code no entry has selects the "Unspecified" row (or entry
// 0 when the list lacks it); -1 for an empty list.
int LanguageEntryOfCode(const TDvdLanguageList& List, std::string_view Code);
// The two-letter code of an entry (entry 0 when none is selected); "" for an empty list.
std::string CodeOfLanguageEntry(const TDvdLanguageList& List, int Entry);

// --- Writers (lines of the engine's ListWriters: the object is the drive letter) ---
// The first entry whose letter equals Letter without regard to case, else 0; -1 for none.
int WriterEntryOfLetter(const TEngineLines& Writers, std::uint8_t Letter);
// The letter of an entry (entry 0 when none is selected); 0 for an empty list.
std::uint8_t WriterLetterOfEntry(const TEngineLines& Writers, int Entry);

// --- Chapter spinners (seconds) and the settings' milliseconds ---
inline constexpr double MinChapterIntervalSeconds = 15;
inline constexpr double ChapterSpinStep = 15;
inline constexpr double MaxChapterSpinSeconds = 2147483647.0;
// Milliseconds div 1000, within 0 .. MaxChapterSpinSeconds.
double ChapterMsToSpin(std::int64_t Ms);
// Seconds (rounded to whole ones) × 1000.
std::int64_t ChapterSpinToMs(double Seconds);

}  // namespace orv
