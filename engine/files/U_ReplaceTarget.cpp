/*
 * Decides whether a rename may replace what stands at a name. KindAt looks at the entry through
 * fstatat, and RefusalOf turns its kind into the refusal text, empty for a missing name or a
 * regular file. The path forms look relative to the working folder (AT_FDCWD). The held-folder
 * form looks up THeldFolder::NameOf(Path) inside the held folder's descriptor, so a later change
 * to the folder's path cannot lead the check anywhere else.
 */
#include "engine/files/U_ReplaceTarget.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "engine/files/U_HeldFolder.h"

namespace orv {

namespace {

// Nothing there (or a dangling link): the rename makes a new file. A name that cannot be
// looked at counts the same: the write itself then fails with the system's reason.
TTargetKind KindAt(int Dir, const std::string& Name) {
    struct stat St;
    // Flags 0 follow a symbolic link, so a link to a folder counts as a folder. A dangling link
    // fails here and counts as Missing, like an empty or unreadable name.
    if (::fstatat(Dir, Name.c_str(), &St, 0) != 0) return TTargetKind::Missing;
    if (S_ISREG(St.st_mode)) return TTargetKind::RegularFile;
    if (S_ISDIR(St.st_mode)) return TTargetKind::Folder;
    if (S_ISFIFO(St.st_mode)) return TTargetKind::Fifo;
    if (S_ISCHR(St.st_mode)) return TTargetKind::CharDevice;
    if (S_ISBLK(St.st_mode)) return TTargetKind::BlockDevice;
    if (S_ISSOCK(St.st_mode)) return TTargetKind::Socket;
    return TTargetKind::Other;
}

std::string RefusalOf(TTargetKind Kind) {
    switch (Kind) {
        case TTargetKind::Missing:
        case TTargetKind::RegularFile: return {};
        case TTargetKind::Folder: return "it is a folder";
        case TTargetKind::Fifo: return "it is a FIFO";
        case TTargetKind::CharDevice:
        case TTargetKind::BlockDevice: return "it is a device";
        case TTargetKind::Socket: return "it is a socket";
        case TTargetKind::Other: break;
    }
    return "it is not a regular file";
}

}  // namespace

TTargetKind TargetKind(const std::string& Path) { return KindAt(AT_FDCWD, Path); }

std::string ReplaceRefusal(const std::string& Path) { return RefusalOf(TargetKind(Path)); }

void CheckReplaceable(const std::string& Path) {
    if (std::string Why = ReplaceRefusal(Path); !Why.empty())
        throw std::runtime_error("Cannot replace " + Path + ": " + Why);
}

void CheckReplaceable(const THeldFolder& Folder, const std::string& Path) {
    if (std::string Why = RefusalOf(KindAt(Folder.Fd(), THeldFolder::NameOf(Path))); !Why.empty())
        throw std::runtime_error("Cannot replace " + Path + ": " + Why);
}

}  // namespace orv
