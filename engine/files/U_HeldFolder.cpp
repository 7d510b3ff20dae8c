/*
 * Implements a folder held by one open descriptor: Open opens the parent without following a link,
 * then the folder's last component inside it, and every later call (OpenFile, Remove, Rename,
 * Names, IsFolder) works relative to that descriptor. These calls take a single name, never a
 * path. An empty name, ".", ".." or a name holding a '/' fails with EINVAL before any system call.
 * OpenFolderAt is used both for the parent and for the folder itself. The descriptor is closed
 * when the last shared owner releases the folder.
 */
#include "engine/files/U_HeldFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/base/U_Format.h"
#include "engine/files/U_OutputFolder.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

bool SingleComponent(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos;
}

bool IsLinkAt(int Dir, const std::string& Name) {
    struct stat St {};
    return ::fstatat(Dir, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode);
}

}  // namespace

std::shared_ptr<const THeldFolder> THeldFolder::Open(const std::string& Path, std::string& Error) {
    Error.clear();
    const std::string Own = UniExcludeTrailingBackslash(Path);
    const size_t Slash = Own.rfind('/');
    const std::string Name = Slash == std::string::npos ? Own : Own.substr(Slash + 1);
    // Example: "/out/disc" gives Name "disc" and Parent "/out"; "/disc" gives Parent "/"; a bare
    // "disc" gives Parent ".".
    const std::string Parent = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/")
                                                                                         : Own.substr(0, Slash);
    if (!SingleComponent(Name)) {
        Error = Format("Cannot open the output folder %s: not a folder name", {Path});
        return nullptr;
    }
    // The folder holding it is opened without following a link at its own name either.
    const int Above = OpenFolderAt(AT_FDCWD, Parent);
    if (Above < 0) {
        const int Err = errno;
        Error = IsLinkAt(AT_FDCWD, Parent)
                    ? LinkedOutputFolderError(Parent)
                    : Format("Cannot open the output folder %s: %s", {Parent, std::generic_category().message(Err)});
        return nullptr;
    }
    const int Fd = OpenFolderAt(Above, Name);
    // errno is saved at once because IsLinkAt and close may overwrite it, so the message reports
    // why the open itself failed.
    const int Err = errno;
    // The link check needs Above still open, so it comes before closing it.
    const bool Linked = Fd < 0 && IsLinkAt(Above, Name);
    ::close(Above);
    if (Fd < 0) {
        Error = Linked ? LinkedOutputFolderError(Own)
                       : Format("Cannot open the output folder %s: %s", {Own, std::generic_category().message(Err)});
        return nullptr;
    }
    return std::shared_ptr<const THeldFolder>(new THeldFolder(Fd, UniIncludeTrailingBackslash(Own)));
}

THeldFolder::~THeldFolder() {
    if (Fd_ >= 0) ::close(Fd_);
}

std::string THeldFolder::NameOf(const std::string& FileName) {
    const size_t Slash = FileName.rfind('/');
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

int THeldFolder::OpenFile(const std::string& Name, int Flags, mode_t Mode) const {
    if (!SingleComponent(Name)) {
        errno = EINVAL;
        return -1;
    }
    int Fd;
    // Retried while a signal interrupts the open; O_NOFOLLOW makes the open fail when Name is a
    // symbolic link, so a link placed at the name is never followed.
    do {
        Fd = ::openat(Fd_, Name.c_str(), Flags | O_NOFOLLOW | O_CLOEXEC, Mode);
    } while (Fd < 0 && errno == EINTR);
    return Fd;
}

bool THeldFolder::Remove(const std::string& Name) const {
    if (!SingleComponent(Name)) {
        errno = EINVAL;
        return false;
    }
    // A missing file counts as removed, so removing twice, or removing a file never written,
    // succeeds; flag 0 makes unlinkat refuse a folder.
    return ::unlinkat(Fd_, Name.c_str(), 0) == 0 || errno == ENOENT;
}

bool THeldFolder::Rename(const std::string& From, const std::string& To) const {
    if (!SingleComponent(From) || !SingleComponent(To)) {
        errno = EINVAL;
        return false;
    }
    return ::renameat(Fd_, From.c_str(), Fd_, To.c_str()) == 0;
}

bool THeldFolder::Names(std::vector<std::string>& Out) const {
    Out.clear();
    // A descriptor of its own for the listing: the held one keeps no read position.
    const int Fd = OpenFolderAt(Fd_, ".");
    if (Fd < 0) return false;
    DIR* List = ::fdopendir(Fd);
    if (!List) {
        ::close(Fd);
        return false;
    }
    // readdir returns null both at the end and on failure, so errno is cleared before each call
    // and only a nonzero errno after the loop marks a failed read; fdopendir takes over Fd, which
    // closedir then closes.
    errno = 0;
    while (const dirent* Entry = ::readdir(List)) {
        const std::string Name = Entry->d_name;
        if (Name != "." && Name != "..") Out.push_back(Name);
        errno = 0;
    }
    const bool Ok = errno == 0;
    ::closedir(List);
    return Ok;
}

bool THeldFolder::IsFolder(const std::string& Name) const {
    struct stat St {};
    // The name is checked before fstatat so that fstatat never sees a path; with
    // AT_SYMLINK_NOFOLLOW a link to a folder reports as a link, so the result is false.
    return SingleComponent(Name) && ::fstatat(Fd_, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
}

int OpenFolderAt(int Dir, const std::string& Name) {
    int Fd;
    do {
        Fd = ::openat(Dir, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (Fd < 0 && errno == EINTR);
    return Fd;
}

}  // namespace orv
