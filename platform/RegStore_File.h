// File access of the registry store: whole-file reads, the writers' lock and the
// replacement of a file by a temporary file and a rename.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Files larger than this are refused (read and write), never cut.
inline constexpr size_t RegFileLimit = 16 * 1024 * 1024;

// The whole file; *Exists false (and "") when there is no file of that name.
// Throws TRegStoreError when it exists but cannot be read.
std::string ReadRegFile(const std::string& Path, bool* Exists);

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
// old file. Throws TRegStoreError with the system's reason; the old file is then unchanged.
void ReplaceRegFile(const std::string& Path, std::string_view Bytes);

}  // namespace orv
