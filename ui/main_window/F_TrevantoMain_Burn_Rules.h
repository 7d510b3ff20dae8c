// The rules of burning and of the end of a job that need no window: the volume name, the
// output name of a folder chosen to burn, the texts of the write results, the percentage
// of an engine progress value, when a burned folder may be deleted, folder sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Results of the engine's "finished" event that end a job.
inline constexpr std::int32_t BurnResultFailed = 16;
inline constexpr std::int32_t BurnResultOk = 17;
// The longest volume name a disc carries (ISO 9660 volume identifier).
inline constexpr std::size_t VolumeNameMax = 32;

// The volume name proposed for DvdFolder: its last path component that is not "VIDEO_TS",
// cut to its first 32 characters; empty when nothing is left. With a menu title (not
// empty) the title, cut the same way.
std::string VolumeNameOf(const std::string& DvdFolder, const std::string& MenuTitle = {});

// A folder chosen to burn: the folder that holds VIDEO_TS (the chosen one, or its parent when
// the chosen folder is VIDEO_TS itself), with a trailing '/'.
std::string BurnFolderOf(const std::string& Chosen);
// The output name of a chosen folder: its last name, going up past every "VIDEO_TS";
// "Orvandel" when nothing is left.
std::string BurnOutputNameOf(const std::string& Chosen);
// The folder browser's OK: the folder holds VIDEO_TS.IFO or VIDEO_TS/VIDEO_TS.IFO.
bool FolderHoldsDvdVideo(const std::string& Folder);

// The status texts of the write results 0 to 17 (English, to be translated), then the one of
// any other result; the main window's text table holds them from here.
const std::vector<std::string>& WriteResultTexts();
// The status text of a write result (English, to be translated).
std::string WriteResultText(std::int32_t Result);
// Value * 100 / 65535.
double BurnPercent(std::int32_t Value);

// Whether the burned folder may be deleted: longer than 3 characters, and never the root, the
// home folder, the working folder or a folder holding one of them.
bool BurnedFolderDeletable(const std::string& Folder, const std::string& WorkingFolder, const std::string& HomeFolder);

}  // namespace orv
