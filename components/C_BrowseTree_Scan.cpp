// Making the entries of the source-file copier: from a folder and from a list of paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "components/C_BrowseTree.h"
#include "components/C_BrowseTree_Files.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Adds a "/" only when Dir does not already end with one: "a" and "a/" both give "a/b" for Name
// "b"; an empty Dir gives "/b".
std::string Joined(const std::string& Dir, const std::string& Name) {
    if (!Dir.empty() && Dir.back() == '/') return Dir + Name;
    return Dir + "/" + Name;
}

// Digits of Count in base ten, at least one: 0 and 9 give 1, 10 gives 2, 120 gives 3.
int DecimalDigits(size_t Count) {
    int N = 1;
    while (Count >= 10) {
        Count /= 10;
        ++N;
    }
    return N;
}

}  // namespace

std::string TFileEntry::SourcePath() const {
    // A list file keeps its whole path in Name, so the chain stops there; folder entries join onto
    // the parent's path, up to the root, whose Name is the scanned folder.
    if (!IsListFile && ParentEntry) return Joined(ParentEntry->SourcePath(), Name);
    return Name;
}

std::string TFileEntry::TargetPath() const {
    // Always built from TargetName, so a list file lands under the root's target with its numbered
    // name.
    if (ParentEntry) return Joined(ParentEntry->TargetPath(), TargetName);
    return TargetName;
}

TFileEntry& TFileEntry::Add() {
    // Each child is held by unique_ptr, so the returned reference stays valid when Children_
    // grows.
    Children_.push_back(std::make_unique<TFileEntry>(Tree, this));
    return *Children_.back();
}

void TBrowseTree::Clear() {
    if (Busy_) return;
    Current_ = nullptr;
    Root_.Clear();
    CopiedSize_ = 0;
    TotalSize_ = 0;
}

bool TBrowseTree::ScanFolder(const std::string& Folder, bool Recursive) {
    // Refused (false) while a scan or a copy runs; otherwise true, even when the folder cannot be
    // opened and the root stays empty.
    if (Scanning_ || Busy_) return false;
    Current_ = nullptr;
    Root_.Clear();
    Root_.Name = UniExcludeTrailingBackslash(Folder);
    Scanning_ = true;
    if (auto H = OnScanStarted) H(this);
    int Fd = -1;
    if (!Root_.Name.empty()) {
        do {
            // Retried while open is interrupted by a signal.
            Fd = ::open(Root_.Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (Fd < 0 && errno == EINTR);
    }
    TFd Dir(Fd);
    if (Dir.Valid()) ScanChildren(Root_, Dir.Get(), Recursive);
    Scanning_ = false;
    if (auto H = OnScanFinished) H(this);
    return true;
}

// The folder's entries in the order the file system gives them. Dot-named folders are
// skipped; links are never followed (a link to a folder could lead out of the tree or round
// in a circle), and only regular files and folders become entries.
void TBrowseTree::ScanChildren(TFileEntry& Entry, int Dir, bool Recursive) {
    TUniFindData Found;
    TUniFindHandle Search = UniFindFirstFileAt(Dir, "*", Found);
    if (!Search.Valid()) return;
    do {
        const std::string& Name = Found.Name;
        if (Name == "." || Name == "..") continue;
        // Only folders are hidden by a leading dot; dot-named files are kept.
        if (Found.FileType == S_IFDIR && Name[0] == '.') continue;
        if (Found.FileType != S_IFDIR && Found.FileType != S_IFREG) {
            // A throwaway entry hung on the parent only to build the path for the warning; it is
            // never added.
            TFileEntry Probe(this, &Entry);
            Probe.Name = Name;
            LogFmt(EVT_WARNING, "COPY ORIGINAL: Skipping \"%s\" (not a regular file or folder)", Probe.SourcePath());
            continue;
        }
        TFileEntry& Child = Entry.Add();
        TakeFindData(Found, Child);
        Child.Name = Name;
        Child.TargetName = Name;
        // Folder entries add their own Size too.
        TotalSize_ += Child.Size;
        if (Found.FileType == S_IFDIR && Recursive) {
            // Opened relative to the parent's descriptor, so the walk never rebuilds full paths.
            TFd Sub(OpenBelow(Dir, Name, true));
            if (Sub.Valid()) ScanChildren(Child, Sub.Get(), Recursive);
        }
    } while (UniFindNextFile(Search, Found));
}

bool TBrowseTree::AddFileList(const std::vector<std::string>& Paths) {
    if (Paths.empty() || Busy_) return false;
    // The index is zero-padded to the width of the count: 120 paths give "%.3d - %s", so the 7th
    // path becomes "007 - name".
    const std::string Fmt = "%." + std::to_string(DecimalDigits(Paths.size())) + "d - %s";
    bool Added = false;
    for (size_t I = 0; I < Paths.size(); ++I) {
        const std::string& Path = Paths[I];
        const std::string FileName = UniExtractFileName(Path);
        // Entries whose file name is not a single path component are skipped.
        if (!IsSingleComponent(FileName)) continue;
        TFd File(OpenListFile(Path));
        if (!File.Valid()) continue;
        TFileEntry& Child = Root_.Add();
        Child.IsListFile = true;
        Child.Name = Path;
        TUniFindData Status;
        // Status is read from the open descriptor itself; when that fails, mode 0644, no
        // attributes and a size read by path are used.
        if (UniFileInfoAt(File.Get(), "", AT_EMPTY_PATH, Status)) {
            TakeFindData(Status, Child);
        } else {
            Child.Attributes = 0;
            Child.Mode = 0644;
            Child.Size = static_cast<std::uint64_t>(UniFileSize(Path));
        }
        // Numbers are one-based: I = 0 gives "1 - name" for a list under ten.
        Child.TargetName = FormatVerbatim(Fmt, {TFmtArg(static_cast<int>(I + 1)), TFmtArg(FileName)});
        TotalSize_ += Child.Size;
        Added = true;
    }
    // True when at least one path became an entry.
    return Added;
}

}  // namespace orv
