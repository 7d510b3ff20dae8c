// Files written whole go to a temporary name beside their target and are renamed over it,
// so a reader sees the old or the new file whole. A rename replaces whatever bears the
// name, so every such write first asks here: an existing target that is not a regular file
// (a folder, a FIFO, a device, a socket) is never replaced.
#pragma once

#include <string>

namespace orv {

class THeldFolder;

// What stands at Path (a symbolic link counts as what it names).
enum class TTargetKind { Missing, RegularFile, Folder, Fifo, CharDevice, BlockDevice, Socket, Other };
TTargetKind TargetKind(const std::string& Path);

// Why a file must not be renamed over Path ("it is a folder", "it is a FIFO", "it is a
// device", "it is a socket", "it is not a regular file"); empty when Path is missing or a
// regular file.
std::string ReplaceRefusal(const std::string& Path);

// Throws std::runtime_error "Cannot replace <Path>: <reason>" when Path must not be replaced.
void CheckReplaceable(const std::string& Path);
// The same for the file of Path's name inside the held Folder.
void CheckReplaceable(const THeldFolder& Folder, const std::string& Path);

}  // namespace orv
