// A folder held open by a descriptor for as long as something writes into it.
//
// Every file is made, opened, renamed and removed relative to the descriptor (openat,
// renameat, unlinkat; never following a link at the file's name), so a folder renamed away
// and replaced by a symbolic link meanwhile carries no write and no removal elsewhere: they
// all stay inside the folder that was opened.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {

class THeldFolder {
public:
    // Opens Path, a folder that must exist, without following a link at it or at the folder
    // holding it (the path above is the user's own, links included). Null with the reason in
    // Error: "Cannot use the output folder PATH: it is a symbolic link", or the system's.
    static std::shared_ptr<const THeldFolder> Open(const std::string& Path, std::string& Error);
    ~THeldFolder();
    THeldFolder(const THeldFolder&) = delete;
    THeldFolder& operator=(const THeldFolder&) = delete;

    int Fd() const { return Fd_; }
    // The path it was opened by, with a trailing '/' (for messages and for names).
    const std::string& Path() const { return Path_; }

    // The last component of FileName: the name files are made under in this folder.
    static std::string NameOf(const std::string& FileName);

    // A descriptor of the file Name in the folder, or -1 with errno set. Flags are open's;
    // O_NOFOLLOW and O_CLOEXEC are always added, and Name must be a single component.
    int OpenFile(const std::string& Name, int Flags, mode_t Mode = 0666) const;
    // Removes the file Name (never a folder); true when it is gone (also when it was missing).
    bool Remove(const std::string& Name) const;
    // Renames From onto To inside the folder; false with errno set.
    bool Rename(const std::string& From, const std::string& To) const;
    // The names of the folder's entries ("." and ".." left out); false when it cannot be read.
    bool Names(std::vector<std::string>& Out) const;
    // True when the entry Name is a folder (a link to one is not).
    bool IsFolder(const std::string& Name) const;

private:
    THeldFolder(int Fd, std::string Path) : Fd_(Fd), Path_(std::move(Path)) {}
    int Fd_ = -1;
    std::string Path_;
};

using THeldFolderPtr = std::shared_ptr<const THeldFolder>;

// Opens the folder Name inside the open folder Dir (or AT_FDCWD) without following a link
// at Name; a descriptor, or -1 with errno set.
int OpenFolderAt(int Dir, const std::string& Name);

}  // namespace orv
