// The rules of the convert action that need neither a driver nor a window: the output
// folder's name and when a folder may be erased, the conversion priority, the progress
// value and its texts, the size lines of the built folder and the originals budget.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/U_DateTime.h"
#include "engine/base/U_LogConsts.h"
#include "engine/convert/U_av_convert_50.h"

namespace orv {

// The application's title, shown in captions.
inline constexpr const char* ConvertAppTitle = "Orvandel";
// The output folder's name when the first file's name gives none (only blanks and dots).
inline constexpr const char* FallbackOutputName = "DVD";
// The full range of the progress value.
inline constexpr int ProgressRange = 65536;
inline constexpr int ProgressMax = ProgressRange - 1;
// Below this video budget the originals are left off the disc.
inline constexpr std::int64_t MinVideoBudget = 1073741824LL;
inline constexpr std::int64_t BytesPerMb = 1048576LL;

// The output folder's name from the first file of the first title: its name without
// folder and extension, trimmed, without trailing dots; FallbackOutputName when nothing
// is left, so the DVD folder is never the working folder itself.
std::string ConvertOutputName(const std::string& FirstFile);

// Whether Folder may be erased with everything in it: never the root, a path of fewer
// than two components, the home folder, the working folder, or a folder holding either
// of them (compared as written and with symbolic links resolved).
bool SafeToEraseFolder(const std::string& Folder, const std::string& WorkingFolder, const std::string& HomeFolder);

// Path lies inside Folder (or is it), compared as written, made absolute.
bool PathInsideFolder(const std::string& Path, const std::string& Folder);

// The worker's priority: a requested 1 to 7 is idle to time critical; anything else
// takes the setting.
TThreadPriority ConversionPriority(int Requested, TThreadPriority Setting);

// round(Done / Total * 65536) in single precision, within 0 .. 65535; 0 when Total is
// not positive.
int ProgressValue(std::int64_t Done, std::int64_t Total);
// The percentage a progress value stands for (Value * 100 / 65536).
double ProgressPercent(int Value);
// "Orvandel - 12.5%".
std::string ProgressCaption(int Value);
// "<project> - Building DVD, 12.5% completed" (the format translated).
std::string ProgressTrayHint(int Value, const std::string& ProjectName, const TTranslate& Translate);

// A time span (days) as hours, minutes and seconds "hh:nn:ss"; hours go on past 24.
std::string FormatElapsed(TDateTime Span);

// The medium a target size in MB stands for: "CD", "DVD5", "DVD9" or "Blu Ray" (untranslated).
std::string MediaWordOf(std::int32_t TargetMb);

// The log line on the size of a built folder: the information line, or the warning with
// the overflow when the folder is larger than the target.
struct TBuiltSizeLine {
    TSeverity Severity = EVT_INFO;
    std::string Text;
};
TBuiltSizeLine BuiltFolderSizeLine(std::int64_t TotalBytes, std::int32_t TargetMb, const TTranslate& Translate,
                                   std::string_view DecimalPoint = ".");
// Bytes of the regular files below Folder (links are not followed).
std::int64_t FolderBytes(const std::string& Folder);

// Whether the originals still go on the disc with the given video budget.
inline bool OriginalsFit(std::int64_t VideoBudget) { return VideoBudget >= MinVideoBudget; }

// The text through Translate, or unchanged without one.
inline std::string Tr(const TTranslate& Translate, const std::string& English) {
    return Translate ? Translate(English) : English;
}

}  // namespace orv
