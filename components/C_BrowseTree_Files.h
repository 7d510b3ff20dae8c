// File-system helpers of the source-file copier: descriptors that close themselves, entry
// data from a file's status, and the check that a name is a single path component.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/files/U_UnicodeUtils_Find.h"

namespace orv {

class TFileEntry;

// An owned descriptor; -1 when none.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : Fd_(Fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& O) noexcept : Fd_(std::exchange(O.Fd_, -1)) {}
    TFd& operator=(TFd&& O) noexcept {
        if (this != &O) {
            Reset();
            Fd_ = std::exchange(O.Fd_, -1);
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return Fd_; }
    bool Valid() const { return Fd_ >= 0; }
    // Closes now; false when the close reported an error (a delayed write failure).
    bool Close();
    void Reset();

private:
    int Fd_ = -1;
};

// A name that stands for one entry of its folder: not empty, no '/', not "." or "..".
bool IsSingleComponent(const std::string& Name);
// True when a path has a ".." component.
bool HasParentComponent(const std::string& Path);

// Opens Name below the folder Dir without following a symbolic link at Name: a folder
// (AsFolder) or a regular file for reading; -1 otherwise. Never waits in open.
int OpenBelow(int Dir, const std::string& Name, bool AsFolder);
// Opens a regular file by its full path for reading (links followed); -1 otherwise.
int OpenListFile(const std::string& Path);

// The folder a copy writes into, held open with the folder that holds it. Neither may be a
// symbolic link: a link there (left before, or put in place while the copy runs) would carry
// the copies, and the removal of earlier copies, to wherever it points.
struct TTargetFolder {
    TFd Parent;
    TFd Folder;
    std::string ParentPath;
    std::string Name;
};
// Makes Path (a folder; its missing parents too) and opens it and its parent without following
// a link at either. False with the reason in Why ("it is a symbolic link", or the system's).
bool OpenTargetFolder(const std::string& Path, TTargetFolder& Target, std::string& Why);
// True while both folders still stand under their names (nothing was swapped in).
bool TargetFolderInPlace(const TTargetFolder& Target);

// Fills attributes, permission bits, times and (for a regular file) size from a find record.
void TakeFindData(const TUniFindData& Data, TFileEntry& Entry);

}  // namespace orv
