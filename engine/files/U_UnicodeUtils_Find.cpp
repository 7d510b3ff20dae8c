/*
 * Provides folder search and file information over POSIX. A pattern with no '*' or '?' is looked
 * up directly as one name. Any other pattern reads a duplicate of the folder's descriptor with
 * readdir and keeps the entries fnmatch accepts. TUniFindHandle owns the open DIR and the pattern,
 * can be moved but not copied, and closes on destruction; UniFindNextFile continues its walk.
 * UniFileInfoAt fills TUniFindData from statx without following links.
 */
#include "engine/files/U_UnicodeUtils_Find.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orv {

namespace {

constexpr std::int64_t UnixEpochInFileTime = 116444736000000000;  // 1970-01-01 in 100 ns since 1601

bool HasWildcards(const std::string& S) { return S.find_first_of("*?") != std::string::npos; }

// The next entry of an open search whose name matches its pattern.
bool NextMatch(DIR* D, const std::string& Pattern, TUniFindData& Data) {
    while (const dirent* Found = ::readdir(D)) {
        // fnmatch with no flags lets '*' match a leading dot, so "*" also yields hidden files and
        // the "." and ".." entries.
        if (::fnmatch(Pattern.c_str(), Found->d_name, 0) != 0) continue;
        // An entry removed since the folder was read is passed over.
        if (UniFileInfoAt(::dirfd(D), Found->d_name, AT_SYMLINK_NOFOLLOW, Data)) return true;
    }
    return false;
}

}  // namespace

TUniFindHandle::~TUniFindHandle() { Close(); }

TUniFindHandle::TUniFindHandle(TUniFindHandle&& O) noexcept
    : Dir_(std::exchange(O.Dir_, nullptr)), Pattern_(std::move(O.Pattern_)), Single_(std::exchange(O.Single_, false)) {}

TUniFindHandle& TUniFindHandle::operator=(TUniFindHandle&& O) noexcept {
    if (this != &O) {
        Close();
        Dir_ = std::exchange(O.Dir_, nullptr);
        Pattern_ = std::move(O.Pattern_);
        Single_ = std::exchange(O.Single_, false);
    }
    return *this;
}

void TUniFindHandle::Close() {
    if (Dir_) ::closedir(std::exchange(Dir_, nullptr));
    Single_ = false;
}

TUniFindHandle UniFindFirstFileAt(int Dir, const std::string& Pattern, TUniFindData& Data) {
    TUniFindHandle H;
    // A pattern names one entry of one folder, so an empty pattern or one holding '/' returns a
    // handle with no search.
    if (Pattern.empty() || Pattern.find('/') != std::string::npos) return H;
    if (!HasWildcards(Pattern)) {
        // Single_ records whether the one name was found. The handle holds no DIR, so
        // UniFindNextFile on it returns false.
        H.Single_ = UniFileInfoAt(Dir, Pattern, AT_SYMLINK_NOFOLLOW, Data);
        return H;
    }
    // The descriptor is duplicated because closedir also closes the descriptor given to fdopendir,
    // and the caller keeps its own.
    const int Own = ::fcntl(Dir, F_DUPFD_CLOEXEC, 0);
    if (Own < 0) return H;
    DIR* D = ::fdopendir(Own);
    if (!D) {
        ::close(Own);
        return H;
    }
    // A duplicate shares its position with the caller's descriptor: start from the beginning.
    ::rewinddir(D);
    H.Dir_ = D;
    H.Pattern_ = Pattern == "*.*" ? "*" : Pattern;
    // A search with no first match is closed at once, so the handle comes back without a DIR.
    if (!NextMatch(D, H.Pattern_, Data)) H.Close();
    return H;
}

TUniFindHandle UniFindFirstFile(const std::string& Name, TUniFindData& Data) {
    const size_t Slash = Name.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Name.substr(0, Slash);
    const std::string Pattern = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
    if (Pattern.empty()) return {};
    int Fd;
    do {
        Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) return {};
    TUniFindHandle H = UniFindFirstFileAt(Fd, Pattern, Data);
    ::close(Fd);
    return H;
}

bool UniFindNextFile(TUniFindHandle& Handle, TUniFindData& Data) {
    if (!Handle.Dir_) return false;
    return NextMatch(Handle.Dir_, Handle.Pattern_, Data);
}

bool UniFileInfoAt(int Dir, const std::string& Name, int Flags, TUniFindData& Data) {
    struct statx St {};
    if (::statx(Dir, Name.c_str(), Flags, STATX_BASIC_STATS | STATX_BTIME, &St) != 0) return false;
    Data.FileType = St.stx_mode & S_IFMT;
    std::uint32_t Attr = 0;
    if (Data.FileType == S_IFDIR)
        Attr |= faDirectory;
    else
        Attr |= faArchive;
    if (Data.FileType == S_IFLNK) Attr |= faSymLink;
    if (!(St.stx_mode & S_IWUSR)) Attr |= faReadOnly;
    const size_t Slash = Name.rfind('/');
    const std::string Own = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
    if (!Own.empty() && Own[0] == '.' && Own != "." && Own != "..") Attr |= faHidden;
    Data.Attributes = Attr;
    Data.Mode = St.stx_mode & 07777;
    Data.LastAccessTime = UnixToFileTime(St.stx_atime.tv_sec, St.stx_atime.tv_nsec);
    Data.LastWriteTime = UnixToFileTime(St.stx_mtime.tv_sec, St.stx_mtime.tv_nsec);
    // When statx gives no birth time, the last write time is used as the creation time.
    Data.CreationTime = (St.stx_mask & STATX_BTIME) ? UnixToFileTime(St.stx_btime.tv_sec, St.stx_btime.tv_nsec)
                                                    : Data.LastWriteTime;
    // Only regular files report a size; folders, links and all other kinds give 0.
    Data.Size = Data.FileType == S_IFREG ? St.stx_size : 0;
    Data.Device = DeviceNumber(St.stx_dev_major, St.stx_dev_minor);
    Data.Inode = St.stx_ino;
    Data.Name = Own;
    return true;
}

bool UniFileSetAttrAt(int Dir, const std::string& Name, std::uint32_t Mode) {
    if (Name.empty()) return false;
    return ::fchmodat(Dir, Name.c_str(), static_cast<mode_t>(Mode & 07777), AT_SYMLINK_NOFOLLOW) == 0;
}

bool UniFileSetAttr(const std::string& Name, std::uint32_t Mode) { return UniFileSetAttrAt(AT_FDCWD, Name, Mode); }

std::int64_t UnixToFileTime(std::int64_t Sec, std::int64_t Nsec) {
    // For example, Sec 1 and Nsec 500 give 10000005 + UnixEpochInFileTime. Nanoseconds are cut to
    // whole 100 ns steps.
    return Sec * 10000000 + Nsec / 100 + UnixEpochInFileTime;
}

struct timespec FileTimeToTimespec(std::int64_t FileTime) {
    const std::int64_t Since = FileTime - UnixEpochInFileTime;
    std::int64_t Sec = Since / 10000000;
    std::int64_t Rest = Since % 10000000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. For example,
    // Since -1 becomes Sec -1 with tv_nsec 999999900.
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
