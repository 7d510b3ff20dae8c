// The drives the engine offers: optical drives /dev/sr* in scan order, then libburn
// pseudo-drives over image files. Each has a drive letter from 'D' on.
#pragma once

#include <string>
#include <vector>

namespace hwe {

struct TDrive {
    std::string Address;  // "/dev/sr0" or "stdio:/path/image.iso"
    std::string Name;     // shown to the user
    char Letter = 0;
    bool Pseudo = false;
};

// The optical drives found under /dev (sr0, sr1, ... in number order).
std::vector<TDrive> ScanOpticalDrives();
// A pseudo-drive for an image file; Path may carry the "stdio:" prefix.
TDrive PseudoDrive(const std::string& Path);
// The file of a pseudo-drive (its address without "stdio:").
std::string ImageFileOf(const TDrive& Drive);
// What an image file is as a medium: 0 blank (missing or empty), 2 it holds data (a file that
// is not empty, or a symbolic link, which is replaced, never written through), 4 unusable (a
// folder, a device, a FIFO, a socket).
int ImageFileStatus(const std::string& Path);
// True when Path is Folder or lies inside it (links resolved as far as the paths exist).
bool PathInside(const std::string& Path, const std::string& Folder);

// Gives the drives their letters from 'D' on ('Z' the last; later drives get none).
void AssignLetters(std::vector<TDrive>& Drives);

// Tray control through the CD-ROM ioctls; false for pseudo-drives or on failure.
enum class TTrayOp { Eject, Close, Lock, Unlock };
bool TrayControl(const TDrive& Drive, TTrayOp Op);
// CDROM_DRIVE_STATUS of the device (1 no disc, 2 tray open, 3 not ready, 4 disc ok, 0 no info);
// a pseudo-drive answers 4 when its image file exists, else 1.
int DriveStatus(const TDrive& Drive);

}  // namespace hwe
