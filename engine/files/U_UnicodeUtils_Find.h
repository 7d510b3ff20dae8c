// Searching a folder by name pattern, the status of one entry as a find record, and setting
// a file's attributes.
//
// The attributes of this platform are the permission bits (mode & 07777); a find record
// carries them in Mode, and Attributes holds the flags the rest of the program tests
// (folder, read-only, hidden for dot names, archive for everything else). Symbolic links are
// reported as links and never followed.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace orv {

// Attribute flags of a find record.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;
inline constexpr std::uint32_t faSymLink = 0x400;

// One entry found by a search.
struct TUniFindData {
    std::uint32_t Attributes = 0;
    std::uint32_t Mode = 0;      // permission bits
    std::uint32_t FileType = 0;  // the S_IFMT bits of the entry itself
    // 100-nanosecond intervals since 1601-01-01 UTC; the creation time is the birth time
    // where the file system keeps one, else the last write time.
    std::int64_t CreationTime = 0;
    std::int64_t LastAccessTime = 0;
    std::int64_t LastWriteTime = 0;
    std::uint64_t Size = 0;  // regular files only
    std::uint64_t Device = 0, Inode = 0;
    std::string Name;  // the entry's own name
};

// A running search; closes itself. Not valid when the search could not start.
class TUniFindHandle {
public:
    TUniFindHandle() = default;
    ~TUniFindHandle();
    TUniFindHandle(TUniFindHandle&& O) noexcept;
    TUniFindHandle& operator=(TUniFindHandle&& O) noexcept;
    TUniFindHandle(const TUniFindHandle&) = delete;
    TUniFindHandle& operator=(const TUniFindHandle&) = delete;

    bool Valid() const { return Dir_ != nullptr || Single_; }
    void Close();

private:
    friend TUniFindHandle UniFindFirstFileAt(int Dir, const std::string& Pattern, TUniFindData& Data);
    friend TUniFindHandle UniFindFirstFile(const std::string& Name, TUniFindData& Data);
    friend bool UniFindNextFile(TUniFindHandle& Handle, TUniFindData& Data);

    DIR* Dir_ = nullptr;
    std::string Pattern_;
    bool Single_ = false;  // a name without wildcards: one entry, already given
};

// Starts a search for Name: a folder and a last component that may hold '*' and '?' ("*.*"
// matches every name, as "*" does; "." and ".." are found like other entries). Data gets the
// first match; the handle is not valid when the folder cannot be read or nothing matches.
TUniFindHandle UniFindFirstFile(const std::string& Name, TUniFindData& Data);
// The same within the folder open as the descriptor Dir, which stays the caller's (the search
// never leaves that folder, so a link swapped in on the way cannot lead it elsewhere).
TUniFindHandle UniFindFirstFileAt(int Dir, const std::string& Pattern, TUniFindData& Data);
// The next match; false at the end (the handle then stays valid until closed).
bool UniFindNextFile(TUniFindHandle& Handle, TUniFindData& Data);

// The status of Name below the folder Dir (statx flags: AT_SYMLINK_NOFOLLOW, or AT_EMPTY_PATH
// with "" for the descriptor Dir itself) as a find record; false when it cannot be read.
bool UniFileInfoAt(int Dir, const std::string& Name, int Flags, TUniFindData& Data);

// Sets the attributes (permission bits) of the file Name; a symbolic link is not followed.
bool UniFileSetAttr(const std::string& Name, std::uint32_t Mode);
// The same for Name below the folder open as Dir.
bool UniFileSetAttrAt(int Dir, const std::string& Name, std::uint32_t Mode);

// One number for a device's major and minor numbers.
inline std::uint64_t DeviceNumber(std::uint64_t Major, std::uint64_t Minor) { return (Major << 32) | Minor; }
// 100-nanosecond intervals since 1601 from seconds and nanoseconds since 1970, and back.
std::int64_t UnixToFileTime(std::int64_t Sec, std::int64_t Nsec);
struct timespec FileTimeToTimespec(std::int64_t FileTime);

}  // namespace orv
