#include "components/C_BrowseTree_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/C_BrowseTree.h"

namespace orv {

namespace {

constexpr std::int64_t UnixEpochInFileTime = 116444736000000000;  // 1970-01-01 in 100 ns since 1601

// Reads and writes wait as usual once the file is open.
int Blocking(int Fd) {
    const int Fl = ::fcntl(Fd, F_GETFL);
    if (Fl < 0 || ::fcntl(Fd, F_SETFL, Fl & ~O_NONBLOCK) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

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
    const int R = ::close(std::exchange(Fd_, -1));
    return R == 0 || errno == EINTR;
}

void TFd::Reset() {
    if (Fd_ >= 0) ::close(std::exchange(Fd_, -1));
}

bool IsSingleComponent(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

bool HasParentComponent(const std::string& Path) {
    size_t Begin = 0;
    while (Begin <= Path.size()) {
        size_t End = Path.find('/', Begin);
        if (End == std::string::npos) End = Path.size();
        if (Path.compare(Begin, End - Begin, "..") == 0 && End - Begin == 2) return true;
        Begin = End + 1;
    }
    return false;
}

int OpenBelow(int Dir, const std::string& Name, bool AsFolder) {
    if (Dir < 0 || !IsSingleComponent(Name)) return -1;
    int Fd;
    do {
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

bool StatInto(int Dir, const char* Name, int Flags, TFileEntry& Entry, std::uint32_t& FileType) {
    struct statx St {};
    if (::statx(Dir, Name, Flags, STATX_BASIC_STATS | STATX_BTIME, &St) != 0) return false;
    FileType = St.stx_mode & S_IFMT;
    const std::string Own = Entry.IsListFile ? std::string() : Entry.Name;
    std::uint32_t Attr = 0;
    if (FileType == S_IFDIR)
        Attr |= faDirectory;
    else
        Attr |= faArchive;
    if (!(St.stx_mode & S_IWUSR)) Attr |= faReadOnly;
    if (!Own.empty() && Own[0] == '.') Attr |= faHidden;
    Entry.Attributes = Attr;
    Entry.Mode = St.stx_mode & 07777;
    Entry.LastAccessTime = UnixToFileTime(St.stx_atime.tv_sec, St.stx_atime.tv_nsec);
    Entry.LastWriteTime = UnixToFileTime(St.stx_mtime.tv_sec, St.stx_mtime.tv_nsec);
    Entry.CreationTime = (St.stx_mask & STATX_BTIME) ? UnixToFileTime(St.stx_btime.tv_sec, St.stx_btime.tv_nsec)
                                                     : Entry.LastWriteTime;
    Entry.Size = FileType == S_IFREG ? St.stx_size : 0;
    Entry.Device = DeviceNumber(St.stx_dev_major, St.stx_dev_minor);
    Entry.Inode = St.stx_ino;
    return true;
}

std::int64_t UnixToFileTime(std::int64_t Sec, std::int64_t Nsec) {
    return Sec * 10000000 + Nsec / 100 + UnixEpochInFileTime;
}

struct timespec FileTimeToTimespec(std::int64_t FileTime) {
    const std::int64_t Since = FileTime - UnixEpochInFileTime;
    std::int64_t Sec = Since / 10000000;
    std::int64_t Rest = Since % 10000000;
    if (Rest < 0) {
        Rest += 10000000;
        --Sec;
    }
    struct timespec T {};
    T.tv_sec = static_cast<time_t>(Sec);
    T.tv_nsec = static_cast<long>(Rest * 100);
    return T;
}

}  // namespace orv
