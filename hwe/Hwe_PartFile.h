// The new file an image is written to beside its target (".NAME.XXXXXXXX.part"), and the ones
// an earlier burn of the same target left when it was killed outright. A writer holds an
// exclusive lock (flock) on its part file for as long as it writes; the lock goes with the
// process, so a part file nobody holds a lock on was left by a burn that is gone.
#pragma once

#include <string>
#include <vector>

namespace hwe {

// True when Name is the name of a part file of the target named Target (file names, no folder):
// "." + Target + "." + 8 hexadecimal digits + ".part".
bool IsPartFileOf(const std::string& Name, const std::string& Target);

// A part file made and locked for one write; removed with the object unless Keep was called.
class TPartFile {
public:
    TPartFile() = default;
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // Makes a new part file beside Target, already locked when its name appears; false with
    // *Error set when none could be made.
    bool Create(const std::string& Target, std::string* Error);
    const std::string& Path() const { return path_; }
    // The file was renamed onto its target: nothing is removed, the lock goes with the object.
    void Keep() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Removes the part files of Target (a path) that no running burn holds: regular files of the
// process's own user only, never through a symbolic link, never one whose lock is held.
// Returns the paths removed.
std::vector<std::string> RemoveStalePartFiles(const std::string& Target);

}  // namespace hwe
