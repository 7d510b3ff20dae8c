/*
 * Records what a job wrote under its DVD folder as device and inode pairs, and later removes only
 * the entries whose identity still matches. SetDvdFolder clears all earlier records and takes the
 * folder's identity. RecordFolder calls then add subfolders and their files, merging repeated
 * records of one subfolder. Remove reopens each folder relative to the opened DVD folder
 * descriptor, unlinks the files that still match, removes emptied folders the job made, and
 * reports what was removed, kept or failed. DiscFileNames lists the regular files of a folder
 * whose names the navigation or video-object checks accept.
 */
#include "ui/main_window/F_TrevantoMain_JobFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/files/U_HeldFolder.h"
#include "engine/files/U_OutputFolder.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// An owned descriptor of a folder.
class TDir {
public:
    explicit TDir(int Fd) : Fd_(Fd) {}
    ~TDir() {
        if (Fd_ >= 0) ::close(Fd_);
    }
    // Copying is deleted so each descriptor has a single owner and is closed once.
    TDir(const TDir&) = delete;
    TDir& operator=(const TDir&) = delete;
    int Get() const { return Fd_; }
    bool Valid() const { return Fd_ >= 0; }

private:
    int Fd_;
};

// Fills Device and Inode from fstat of an open descriptor; a negative descriptor (a failed open)
// or a failed fstat returns false and leaves both untouched.
bool Identity(int Fd, std::uint64_t& Device, std::uint64_t& Inode) {
    struct stat St {};
    if (Fd < 0 || ::fstat(Fd, &St) != 0) return false;
    Device = static_cast<std::uint64_t>(St.st_dev);
    Inode = static_cast<std::uint64_t>(St.st_ino);
    return true;
}

// True only when Fd is open and names the same device and inode, so a folder that failed to open
// never counts as a match.
bool Same(int Fd, std::uint64_t Device, std::uint64_t Inode) {
    std::uint64_t D = 0, I = 0;
    return Identity(Fd, D, I) && D == Device && I == Inode;
}

// The entries of the folder Dir, sorted ("." and ".." left out).
std::vector<std::string> Entries(int Dir) {
    std::vector<std::string> Names;
    // Opens "." relative to Dir so that fdopendir takes over a descriptor of its own; closedir
    // then closes that one and leaves Dir open for the caller.
    const int Fd = OpenFolderAt(Dir, ".");
    if (Fd < 0) return Names;
    DIR* List = ::fdopendir(Fd);
    if (!List) {
        ::close(Fd);
        return Names;
    }
    while (const dirent* E = ::readdir(List)) {
        const std::string Name = E->d_name;
        if (Name != "." && Name != "..") Names.push_back(Name);
    }
    ::closedir(List);
    // Sorting makes the order of the Kept lists independent of the order readdir returns.
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The errno text from the generic category, e.g. ENOENT gives "No such file or directory".
std::string Reason(int Err) { return std::generic_category().message(Err); }

}  // namespace

void TJobFiles::SetDvdFolder(const std::string& Folder, bool Made) {
    // Clearing first drops every subfolder recorded for an earlier job.
    Clear();
    Dvd_.Path = UniIncludeTrailingBackslash(Folder);
    Dvd_.Made = Made;
    const TDir D(OpenFolderAt(AT_FDCWD, UniExcludeTrailingBackslash(Dvd_.Path)));
    // If the folder cannot be opened or stat'ed, the path is emptied; Empty() is then true and
    // RecordFolder and Remove do nothing.
    if (!Identity(D.Get(), Dvd_.Device, Dvd_.Inode)) Dvd_.Path.clear();
}

void TJobFiles::RecordFolder(const std::string& Sub, bool Made, const std::vector<std::string>& Names) {
    if (Dvd_.Path.empty()) return;
    const TDir D(OpenFolderAt(AT_FDCWD, UniExcludeTrailingBackslash(Dvd_.Path)));
    // The DVD folder is reopened and checked on every call; if it was replaced since SetDvdFolder,
    // nothing is recorded.
    if (!Same(D.Get(), Dvd_.Device, Dvd_.Inode)) return;
    const TDir S(OpenFolderAt(D.Get(), Sub));
    if (!S.Valid()) return;
    std::vector<TFile> Files;
    for (const std::string& Name : Names) {
        struct stat St {};
        // AT_SYMLINK_NOFOLLOW stats a link itself, so a link or a folder fails S_ISREG and is left
        // out; a missing name fails fstatat and is skipped.
        if (::fstatat(S.Get(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
            Files.push_back({Name, static_cast<std::uint64_t>(St.st_dev), static_cast<std::uint64_t>(St.st_ino)});
    }
    // Passes the identities taken here to the other overload, which reopens both folders before
    // storing anything.
    RecordFolder(Sub, Made, Files);
}

void TJobFiles::RecordFolder(const std::string& Sub, bool Made, const std::vector<TFile>& Files) {
    if (Dvd_.Path.empty()) return;
    const TDir D(OpenFolderAt(AT_FDCWD, UniExcludeTrailingBackslash(Dvd_.Path)));
    if (!Same(D.Get(), Dvd_.Device, Dvd_.Inode)) return;
    const TDir S(OpenFolderAt(D.Get(), Sub));
    TFolder F;
    F.Path = Sub;
    F.Made = Made;
    // A subfolder that cannot be opened fails Identity, so nothing is recorded for it.
    if (!Identity(S.Get(), F.Device, F.Inode)) return;
    F.Files = Files;
    // A folder recorded again (the originals after the disc) keeps what was recorded first.
    for (TFolder& Old : Subs_)
        if (Old.Path == Sub) {
            F.Made = F.Made || Old.Made;
            // Earlier files go first: recording VIDEO_TS with [a] and then [b] gives [a, b], and
            // Made stays true if either call said so; a name in both lists appears twice, and
            // Remove skips the second copy because that name no longer stats by then.
            F.Files.insert(F.Files.begin(), Old.Files.begin(), Old.Files.end());
            Old = std::move(F);
            return;
        }
    Subs_.push_back(std::move(F));
}

TJobFiles::TRemoval TJobFiles::Remove() const {
    TRemoval R;
    // With nothing recorded, the result is empty and both flags are false.
    if (Dvd_.Path.empty()) return R;
    const std::string Own = UniExcludeTrailingBackslash(Dvd_.Path);
    const TDir D(OpenFolderAt(AT_FDCWD, Own));
    // D.Valid() separates a replaced folder from one that failed to open; for a failed open, errno
    // from that open supplies the reason.
    if (!Same(D.Get(), Dvd_.Device, Dvd_.Inode)) {
        // Replaced (or made a link) since the job wrote it: nothing there is the job's.
        R.Failed.push_back({Dvd_.Path, D.Valid() ? "it is not the folder this job wrote" : Reason(errno)});
        R.FolderKept = true;
        return R;
    }
    std::vector<std::string> SubNames;
    for (const TFolder& Sub : Subs_) {
        // Every recorded name goes into SubNames, including one skipped below, so the final scan
        // of the DVD folder never lists it again.
        SubNames.push_back(Sub.Path);
        const TDir S(OpenFolderAt(D.Get(), Sub.Path));
        // A replaced subfolder is reported once as "Sub/" and nothing in it is touched; a missing
        // one is not reported at all.
        if (!Same(S.Get(), Sub.Device, Sub.Inode)) {
            if (S.Valid()) R.Kept.push_back(Sub.Path + "/");
            continue;
        }
        for (const TFile& F : Sub.Files) {
            struct stat St {};
            // A file is unlinked only if its name, stat'ed without following a link, still has the
            // recorded device and inode; a replaced or vanished file is skipped here, and a
            // replacement shows up in Kept from the listing below.
            if (::fstatat(S.Get(), F.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 ||
                static_cast<std::uint64_t>(St.st_dev) != F.Device || static_cast<std::uint64_t>(St.st_ino) != F.Inode)
                continue;
            if (::unlinkat(S.Get(), F.Name.c_str(), 0) == 0)
                R.Removed.push_back(Dvd_.Path + Sub.Path + "/" + F.Name);
            else
                R.Failed.push_back({Dvd_.Path + Sub.Path + "/" + F.Name, Reason(errno)});
        }
        // Whatever is left, including files whose unlink failed, is reported as Kept with its
        // subfolder prefix and keeps the folder.
        const std::vector<std::string> Left = Entries(S.Get());
        for (const std::string& Name : Left) R.Kept.push_back(Sub.Path + "/" + Name);
        if (!Left.empty()) continue;
        // An empty folder goes only when the job made it.
        if (!Sub.Made) {
            R.Kept.push_back(Sub.Path + "/");
        } else if (::unlinkat(D.Get(), Sub.Path.c_str(), AT_REMOVEDIR) == 0) {
            R.Removed.push_back(Dvd_.Path + Sub.Path);
        } else {
            R.Failed.push_back({Dvd_.Path + Sub.Path, Reason(errno)});
        }
    }
    // Whatever else is in the DVD folder is the user's.
    const std::vector<std::string> Left = Entries(D.Get());
    for (const std::string& Name : Left)
        if (std::find(SubNames.begin(), SubNames.end(), Name) == SubNames.end()) R.Kept.push_back(Name);
    // A job-made folder still holding notes.txt stays with the "holds files" reason; a folder that
    // existed before stays even when empty, and that reason takes precedence.
    if (!Left.empty() || !Dvd_.Made) {
        R.FolderKept = true;
        R.KeptWhy = !Dvd_.Made ? "it was there before this job" : "it holds files this job did not write";
        return R;
    }
    // rmdir takes only an empty folder and never a link; the name must still be the folder held.
    struct stat Named {};
    std::string Why;
    if (::lstat(Own.c_str(), &Named) != 0)
        Why = Reason(errno);
    else if (!S_ISDIR(Named.st_mode) || static_cast<std::uint64_t>(Named.st_dev) != Dvd_.Device ||
             static_cast<std::uint64_t>(Named.st_ino) != Dvd_.Inode)
        Why = "it is not the folder this job wrote";
    else if (::rmdir(Own.c_str()) != 0)
        Why = Reason(errno);
    // Why is empty only if lstat succeeded, the name is still a directory with the recorded
    // identity, and rmdir succeeded; any other outcome puts the DVD path in Failed and keeps the
    // folder.
    if (Why.empty()) {
        R.FolderRemoved = true;
        R.Removed.push_back(Dvd_.Path);
    } else {
        R.Failed.push_back({Dvd_.Path, Why});
        R.FolderKept = true;
    }
    return R;
}

// A folder that cannot be opened gives an empty list; the names come back sorted because Entries
// sorts them.
std::vector<std::string> DiscFileNames(const std::string& Folder) {
    std::vector<std::string> Names;
    const TDir D(OpenFolderAt(AT_FDCWD, UniExcludeTrailingBackslash(Folder)));
    if (!D.Valid()) return Names;
    for (const std::string& Name : Entries(D.Get())) {
        struct stat St {};
        // The name test runs first so that fstatat is called only for candidate names; a link or
        // folder with such a name fails S_ISREG.
        if ((IsNavigationFileName(Name) || IsVideoObjectFileName(Name)) &&
            ::fstatat(D.Get(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
            Names.push_back(Name);
    }
    return Names;
}

}  // namespace orv
