// File access of the registry store: whole-file reads, the writers' lock and the
// replacement of a file by a temporary file and a rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Files larger than this are refused (read and write), never cut.
inline constexpr size_t RegFileLimit = 16 * 1024 * 1024;

// What tells one version of a file from another: a rewrite by a rename gives a new inode,
// an edit in place a new size or time of change.
struct TRegFileStamp {
    bool Exists = false;
    unsigned long long Device = 0, Inode = 0, Size = 0;
    long long ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TRegFileStamp&) const = default;
};

// The stamp of the file at Path now; nullopt when it cannot be taken (the file is then read).
std::optional<TRegFileStamp> StampRegFile(const std::string& Path);

// The whole file; *Exists false (and "") when there is no file of that name (a symbolic link
// to no file is an error). Stamp, when
// given, receives the stamp of the file that was read.
// Throws TRegStoreError when it exists but cannot be read.
std::string ReadRegFile(const std::string& Path, bool* Exists, TRegFileStamp* Stamp = nullptr);

// Holds an exclusive flock on "<Path>.lock" (made with its folder when missing) while it lives.
class TRegFileLock {
public:
    explicit TRegFileLock(const std::string& Path);
    ~TRegFileLock();
    TRegFileLock(const TRegFileLock&) = delete;
    TRegFileLock& operator=(const TRegFileLock&) = delete;

private:
    int Fd_ = -1;
};

// Writes Bytes to a new file beside Path (beside the file a symbolic link at Path names),
// flushes it to the disk, gives it the old file's permissions and renames it over the
// old file. Throws TRegStoreError with the system's reason, or when Bytes are more than
// RegFileLimit (the file could not be read again); the old file is then unchanged.
void ReplaceRegFile(const std::string& Path, std::string_view Bytes);

}  // namespace orv
