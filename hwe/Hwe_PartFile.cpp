#include "hwe/Hwe_PartFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hwe {
namespace fs = std::filesystem;

bool IsPartFileOf(const std::string& Name, const std::string& Target) {
    const std::string Head = "." + Target + ".", Tail = ".part";
    if (Target.empty() || Name.size() != Head.size() + 8 + Tail.size() || Name.compare(0, Head.size(), Head) != 0 ||
        Name.compare(Name.size() - Tail.size(), Tail.size(), Tail) != 0)
        return false;
    for (size_t I = Head.size(); I < Head.size() + 8; ++I) {
        const char C = Name[I];
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
            return false;
    }
    return true;
}

namespace {

std::string PartName(const fs::path& Target, unsigned Random) {
    char Suffix[16];
    std::snprintf(Suffix, sizeof Suffix, "%08x", Random);
    return (Target.parent_path() / ("." + Target.filename().string() + "." + Suffix + ".part")).string();
}

}  // namespace

TPartFile::~TPartFile() {
    if (!path_.empty() && !kept_)
        ::unlink(path_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
}

bool TPartFile::Create(const std::string& Target, std::string* Error) {
    const fs::path T(Target);
    const std::string Folder = T.parent_path().empty() ? "." : T.parent_path().string();
    std::random_device Random;
    // An unnamed file, locked, then given its name: no other burn ever sees it unlocked.
    int Fd = ::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (Fd >= 0) {
        if (::flock(Fd, LOCK_EX) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    if (Fd >= 0) {
        const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
        for (int Try = 0; Try < 100; ++Try) {
            const std::string Name = PartName(T, static_cast<unsigned>(Random()));
            if (::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                path_ = Name;
                fd_ = Fd;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        ::close(Fd);
    }
    // A file system without unnamed files: made by name and locked at once.
    for (int Try = 0; Try < 100; ++Try) {
        const std::string Name = PartName(T, static_cast<unsigned>(Random()));
        Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            ::flock(Fd, LOCK_EX);
            path_ = Name;
            fd_ = Fd;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *Error = std::strerror(errno);
    return false;
}

std::vector<std::string> RemoveStalePartFiles(const std::string& Target) {
    std::vector<std::string> Removed;
    const fs::path T(Target);
    const std::string Name = T.filename().string();
    const std::string Folder = T.parent_path().empty() ? "." : T.parent_path().string();
    const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0)
        return Removed;
    DIR* List = ::fdopendir(::dup(Dir));
    if (!List) {
        ::close(Dir);
        return Removed;
    }
    const uid_t Self = ::geteuid();
    while (const dirent* Entry = ::readdir(List)) {
        const std::string Part = Entry->d_name;
        if (!IsPartFileOf(Part, Name))
            continue;
        // A regular file of our own only: never a link, never a device or a FIFO (not even
        // opened), never another user's file (root's burns included: the name is no proof
        // that a burn of ours left it).
        struct stat Before {};
        if (::fstatat(Dir, Part.c_str(), &Before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Before.st_mode) ||
            Before.st_uid != Self)
            continue;
        const int Fd = ::openat(Dir, Part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0)
            continue;
        struct stat Opened {};
        // A burn that still runs holds its lock: its file is left alone.
        const bool Stale = ::fstat(Fd, &Opened) == 0 && Opened.st_dev == Before.st_dev &&
                           Opened.st_ino == Before.st_ino && Opened.st_uid == Self &&
                           ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
        // Still the same file under that name when it goes.
        struct stat Now {};
        if (Stale && ::fstatat(Dir, Part.c_str(), &Now, AT_SYMLINK_NOFOLLOW) == 0 && Now.st_dev == Opened.st_dev &&
            Now.st_ino == Opened.st_ino && ::unlinkat(Dir, Part.c_str(), 0) == 0)
            Removed.push_back((fs::path(Folder) / Part).string());
        ::close(Fd);
    }
    ::closedir(List);
    ::close(Dir);
    return Removed;
}

}  // namespace hwe
