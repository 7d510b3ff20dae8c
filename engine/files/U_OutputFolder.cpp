#include "engine/files/U_OutputFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return S;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "VTS_nn_k" followed by Ext (upper case), nn from 01 to 99, k a digit; the part digit.
bool TitleSetName(const std::string& N, const std::string& Ext, char& Part) {
    if (N.size() != 8 + Ext.size() || N.compare(0, 4, "VTS_") != 0 || N[6] != '_') return false;
    if (!Digit(N[4]) || !Digit(N[5]) || (N[4] == '0' && N[5] == '0') || !Digit(N[7])) return false;
    Part = N[7];
    return N.compare(8, std::string::npos, Ext) == 0;
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

std::string SystemText(int Err) { return std::generic_category().message(Err); }

// The names of the run's files in the held folder, navigation files first; entries that
// are folders are left alone.
std::vector<std::string> RunFiles(const THeldFolder& Held, std::string& Error) {
    std::vector<std::string> Navigation, Others, Names;
    if (!Held.Names(Names)) Error = Format("Cannot read the output folder %s: %s", {Held.Path(), SystemText(errno)});
    for (const std::string& Name : Names) {
        if (Held.IsFolder(Name)) continue;
        if (IsNavigationFileName(Name))
            Navigation.push_back(Name);
        else if (IsVideoObjectFileName(Name) || IsRunTemporaryFileName(Name))
            Others.push_back(Name);
    }
    Navigation.insert(Navigation.end(), Others.begin(), Others.end());
    return Navigation;
}

// The lock file still bears its name in the held folder.
bool LockNamed(const THeldFolder& Held, int Fd) {
    struct stat Opened {}, Named {};
    return ::fstat(Fd, &Opened) == 0 &&
           ::fstatat(Held.Fd(), OutputFolderLockName, &Named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(Opened, Named);
}

bool IsSymbolicLink(const std::string& Path) {
    struct stat St {};
    return !Path.empty() && ::lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

}  // namespace

bool IsNavigationFileName(const std::string& Name) {
    const std::string N = Upper(Name);
    if (N == "VIDEO_TS.IFO" || N == "VIDEO_TS.BUP") return true;
    char Part = 0;
    return (TitleSetName(N, ".IFO", Part) || TitleSetName(N, ".BUP", Part)) && Part == '0';
}

bool IsVideoObjectFileName(const std::string& Name) {
    const std::string N = Upper(Name);
    char Part = 0;
    return N == "VIDEO_TS.VOB" || TitleSetName(N, ".VOB", Part);
}

bool IsRunTemporaryFileName(const std::string& Name) {
    const std::string N = Upper(Name);
    if (N == "MUXER.TMP") return true;
    return N.size() > 4 && N.compare(N.size() - 4, 4, ".TMP") == 0 && IsNavigationFileName(N.substr(0, N.size() - 4));
}

std::string LinkedOutputFolder(const std::string& DiscFolder, const std::vector<std::string>& More) {
    const std::string Disc = UniExcludeTrailingBackslash(DiscFolder);
    for (const std::string& Path : {Disc, Disc + "/VIDEO_TS", Disc + "/AUDIO_TS"})
        if (IsSymbolicLink(Path)) return Path;
    for (const std::string& Name : More)
        if (IsSymbolicLink(Disc + "/" + Name)) return Disc + "/" + Name;
    return {};
}

std::string LinkedOutputFolderError(const std::string& Folder) {
    return Format("Cannot use the output folder %s: it is a symbolic link", {Folder});
}

std::string InputInOutputFolder(const std::string& Folder, const std::vector<std::string>& Files) {
    namespace fs = std::filesystem;
    std::error_code Ec;
    const fs::path Out(UniExcludeTrailingBackslash(Folder));
    if (!fs::is_directory(Out, Ec)) return {};
    for (const std::string& File : Files) {
        const fs::path P(File);
        const std::string Name = P.filename().string();
        if (!IsNavigationFileName(Name) && !IsVideoObjectFileName(Name) && !IsRunTemporaryFileName(Name)) continue;
        const fs::path Parent = P.has_parent_path() ? P.parent_path() : fs::path(".");
        if (fs::equivalent(Parent, Out, Ec)) return File;
    }
    return {};
}

bool TOutputFolder::Claim(const std::string& Folder, std::string& Error) {
    Release();
    Error.clear();
    if (Folder.empty()) {
        Error = "No output folder was given";
        return false;
    }
    Folder_ = UniIncludeTrailingBackslash(Folder);
    // Neither the folder nor its disc folder may lead elsewhere: checked before the folder
    // chain is made, so nothing is created through a link either.
    const std::string Own = UniExcludeTrailingBackslash(Folder_);
    for (const std::string& Path : {Own, fs::path(Own).parent_path().string()})
        if (IsSymbolicLink(Path)) {
            Error = LinkedOutputFolderError(Path);
            Folder_.clear();
            return false;
        }
    if (!UniForceDirectories(Folder_) || !UniDirectoryExists(Folder_)) {
        // The reason is the failed call's, before a later look at the name overwrites it.
        const int Made = errno;
        const int Err = UniFileExists(UniExcludeTrailingBackslash(Folder_)) ? ENOTDIR : Made;
        Error = Format("Cannot create the output folder %s: %s", {Folder_, SystemText(Err)});
        return false;
    }

    // From here on the folder is the one opened now, whatever its name leads to later.
    Held_ = THeldFolder::Open(Folder_, Error);
    if (!Held_) return false;

    // The lock file may be removed by the run releasing it between our opening and our
    // lock; a lock on a file that no longer has the name is no lock, so try again.
    for (int Attempt = 0; Attempt < 16 && Fd_ < 0; ++Attempt) {
        const int Fd = Held_->OpenFile(OutputFolderLockName, O_RDWR | O_CREAT, 0644);
        if (Fd < 0) {
            Error = Format("Cannot lock the output folder %s: %s", {Folder_, SystemText(errno)});
            Held_.reset();
            return false;
        }
        int R;
        do {
            R = ::flock(Fd, LOCK_EX | LOCK_NB);
        } while (R != 0 && errno == EINTR);
        if (R != 0) {
            const int Err = errno;
            ::close(Fd);
            Error = Err == EWOULDBLOCK ? Format("%s: output folder in use", {Folder_})
                                       : Format("Cannot lock the output folder %s: %s", {Folder_, SystemText(Err)});
            Held_.reset();
            return false;
        }
        if (LockNamed(*Held_, Fd))
            Fd_ = Fd;
        else
            ::close(Fd);
    }
    if (Fd_ < 0) {
        Error = Format("%s: output folder in use", {Folder_});
        Held_.reset();
        return false;
    }

    // An earlier disc goes before anything is written: a folder holding new VOB files
    // beside old IFO files would be taken for a disc that is not there.
    if (!RemoveDiscFiles(Error)) {
        Release();
        return false;
    }
    return true;
}

bool TOutputFolder::RemoveDiscFiles(std::string& Error) {
    Error.clear();
    if (!Held_) return true;
    const std::vector<std::string> Names = RunFiles(*Held_, Error);
    bool Ok = Error.empty();
    for (const std::string& Name : Names) {
        if (Held_->Remove(Name)) continue;
        const int Err = errno;
        if (Ok) Error = Format("Cannot remove %s: %s", {Folder_ + Name, SystemText(Err)});
        Ok = false;
    }
    return Ok;
}

void TOutputFolder::Release() {
    if (Fd_ < 0) {
        Held_.reset();
        return;
    }
    // The name goes first, while the lock is still held, so that nobody locks a file
    // that is about to lose its name.
    if (Held_ && LockNamed(*Held_, Fd_)) Held_->Remove(OutputFolderLockName);
    ::close(Fd_);
    Fd_ = -1;
    Held_.reset();
}

}  // namespace orv
