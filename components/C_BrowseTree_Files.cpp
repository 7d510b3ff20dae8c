/*
 * Opens files and folders for the copier so that a link or a special file cannot redirect it.
 * Names below a held folder are opened without following links, a file must be regular before it
 * is used, and the non-blocking flag used while opening is cleared before any read.
 * OpenTargetFolder makes the target folder and holds it and its parent as descriptors, and
 * TargetFolderInPlace later compares them with what the names show. TFd owns each descriptor and
 * closes it once.
 */
#include "components/C_BrowseTree_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "components/C_BrowseTree.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Reads and writes wait as usual once the file is open.
int Blocking(int Fd) {
    const int Fl = ::fcntl(Fd, F_GETFL);
    // On failure the descriptor is closed here, so the caller gets -1 and owns nothing.
    if (Fl < 0 || ::fcntl(Fd, F_SETFL, Fl & ~O_NONBLOCK) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

// Takes ownership of Fd: a folder, FIFO or device found under the name is closed and turned into
// -1.
int RegularOnly(int Fd) {
    if (Fd < 0) return -1;
    struct stat St {};
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return -1;
    }
    return Blocking(Fd);
}

}  // namespace

bool TFd::Close() {
    if (Fd_ < 0) return true;
    // std::exchange empties the object before the close, so neither Reset nor the destructor
    // closes it again; EINTR counts as closed and the call is not repeated.
    const int R = ::close(std::exchange(Fd_, -1));
    return R == 0 || errno == EINTR;
}

void TFd::Reset() {
    if (Fd_ >= 0) ::close(std::exchange(Fd_, -1));
}

bool IsSingleComponent(const std::string& Name) {
    // "", ".", "..", "a/b" or a name cut short by an embedded NUL could name something outside the
    // folder.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

bool HasParentComponent(const std::string& Path) {
    size_t Begin = 0;
    // Each component between slashes is tested. For "a/..": "a" (0..1), then ".." (2..4) matches;
    // "..y" has length 3 and does not.
    while (Begin <= Path.size()) {
        size_t End = Path.find('/', Begin);
        if (End == std::string::npos) End = Path.size();
        if (Path.compare(Begin, End - Begin, "..") == 0 && End - Begin == 2) return true;
        Begin = End + 1;
    }
    return false;
}

int OpenBelow(int Dir, const std::string& Name, bool AsFolder) {
    // A folder that failed to open passes -1, so each entry below it fails here.
    if (Dir < 0 || !IsSingleComponent(Name)) return -1;
    int Fd;
    do {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check follows.
        Fd = ::openat(Dir, Name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (AsFolder ? O_DIRECTORY : 0));
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) return -1;
    return AsFolder ? Blocking(Fd) : RegularOnly(Fd);
}

int OpenListFile(const std::string& Path) {
    if (Path.empty()) return -1;
    int Fd;
    do {
        Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (Fd < 0 && errno == EINTR);
    return RegularOnly(Fd);
}

namespace {

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Why a folder could not be opened at Name below Dir (Err from the opening).
std::string FolderProblem(int Dir, const char* Name, int Err) {
    struct stat St {};
    if (::fstatat(Dir, Name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode)) return "it is a symbolic link";
    return std::generic_category().message(Err);
}

}  // namespace

bool OpenTargetFolder(const std::string& Path, TTargetFolder& Target, std::string& Why) {
    Target = TTargetFolder();
    const std::string Own = UniExcludeTrailingBackslash(Path);
    const size_t Slash = Own.rfind('/');
    Target.Name = Slash == std::string::npos ? Own : Own.substr(Slash + 1);
    // "/srv/out" gives "/srv" and "out", "/out" gives "/" and "out", "out" gives "." and "out".
    Target.ParentPath = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Own.substr(0, Slash);
    if (!IsSingleComponent(Target.Name)) {
        Why = "not a folder name";
        return false;
    }
    // The folders above the holding folder are the user's path, links included.
    const size_t Above = Target.ParentPath.rfind('/');
    // For "/a/b/c/out" only "/a/b" is made here, links followed; "/a/b/c" and "out" are made and
    // opened below. "/x/out" and "x/out" make nothing here.
    if (Above != std::string::npos && Above > 0) UniForceDirectories(Target.ParentPath.substr(0, Above));
    int Fd;
    // Step 1 opens the name relative to the parent held by step 0, so a later change to the
    // parent's path cannot change which folder is held.
    for (int Step = 0; Step < 2; ++Step) {
        const bool IsParent = Step == 0;
        const int Dir = IsParent ? AT_FDCWD : Target.Parent.Get();
        const std::string& Name = IsParent ? Target.ParentPath : Target.Name;
        // mkdir never follows a link at the name: a link there stays and the opening refuses it.
        ::mkdirat(Dir, Name.c_str(), 0777);
        do {
            Fd = ::openat(Dir, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (Fd < 0 && errno == EINTR);
        if (Fd < 0) {
            // errno is read before FolderProblem calls fstatat, which could change it.
            Why = FolderProblem(Dir, Name.c_str(), errno);
            if (IsParent) Why = Target.ParentPath + ": " + Why;
            return false;
        }
        (IsParent ? Target.Parent : Target.Folder) = TFd(Fd);
    }
    return true;
}

bool TargetFolderInPlace(const TTargetFolder& Target) {
    struct stat HeldParent {}, NamedParent {}, Held {}, Named {};
    // Any failed status call counts as not in place.
    return ::fstat(Target.Parent.Get(), &HeldParent) == 0 &&
           ::fstatat(AT_FDCWD, Target.ParentPath.c_str(), &NamedParent, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(HeldParent, NamedParent) && ::fstat(Target.Folder.Get(), &Held) == 0 &&
           ::fstatat(Target.Parent.Get(), Target.Name.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(Held, Named);
}

void TakeFindData(const TUniFindData& Data, TFileEntry& Entry) {
    Entry.Attributes = Data.Attributes;
    Entry.Mode = Data.Mode;
    Entry.LastAccessTime = Data.LastAccessTime;
    Entry.LastWriteTime = Data.LastWriteTime;
    Entry.CreationTime = Data.CreationTime;
    Entry.Size = Data.Size;
    Entry.Device = Data.Device;
    Entry.Inode = Data.Inode;
}

}  // namespace orv
