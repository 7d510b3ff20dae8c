/*
 * Finds the per-user folder for instance locks and claims the lowest free slot with flock. A lock
 * lasts as long as its descriptor stays open, so Release and the destructor give slots back by
 * closing. Acquire releases any earlier hold first, so one object holds at most one slot.
 */
#include "ui/remote/U_Instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/base/U_PrintableText.h"

namespace orv {

std::string InstancesFolder() {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder is used; otherwise a folder named with the user id under
    // /tmp.
    if (Runtime && Runtime[0] == '/') return std::string(Runtime) + "/orvandel";
    return "/tmp/orvandel-" + std::to_string(::getuid());
}

TInstanceSlots::~TInstanceSlots() { Release(); }

namespace {

int OpenLockFile(const std::string& Path) {
    // O_NOFOLLOW refuses a lock file that is a symlink; O_CLOEXEC keeps started programs from
    // inheriting the descriptor and with it the lock.
    return ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool Lock(int Fd, int Operation) {
    // Retries only when a signal interrupted the call; any other error returns false.
    while (::flock(Fd, Operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

int TInstanceSlots::Acquire(const std::string& Folder, int Max) {
    Release();
    Error_.clear();
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Error_ = OneLineValue(Folder) + ": " + std::strerror(errno);
        return -1;
    }
    struct stat St {};
    // lstat so a symlinked folder fails S_ISDIR; a folder of another owner is refused as well.
    if (::lstat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::getuid()) {
        Error_ = OneLineValue(Folder) + ": not a folder of this user";
        return -1;
    }
    RunningFd_ = OpenLockFile(Folder + "/running.lock");
    // A running flag that cannot be opened or locked is ignored; the slot search goes on without
    // it.
    if (RunningFd_ >= 0) Lock(RunningFd_, LOCK_SH);
    for (int i = 0; i < Max; ++i) {
        const int Fd = OpenLockFile(Folder + "/slot-" + std::to_string(i) + ".lock");
        if (Fd < 0) {
            Error_ = OneLineValue(Folder) + ": " + std::strerror(errno);
            // A slot file that cannot be opened is skipped, keeping its error, and the next index
            // is tried.
            continue;
        }
        // Non-blocking, so a held slot fails at once and is closed; with slots 0 and 1 held the
        // result is 2.
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            SlotFd_ = Fd;
            Index_ = i;
            return i;
        }
        ::close(Fd);
    }
    return -1;
}

void TInstanceSlots::Release() {
    if (SlotFd_ >= 0) ::close(SlotFd_);
    if (RunningFd_ >= 0) ::close(RunningFd_);
    // Reset to -1 so a second Release, or the destructor after one, closes nothing twice.
    SlotFd_ = RunningFd_ = -1;
    Index_ = -1;
}

}  // namespace orv
