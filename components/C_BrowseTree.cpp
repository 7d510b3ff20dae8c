#include "components/C_BrowseTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "components/C_BrowseTree_Files.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Reads up to Size bytes, going on after short reads; the count read, or -1 with errno.
ssize_t ReadFull(int Fd, char* Buffer, size_t Size) {
    size_t Done = 0;
    while (Done < Size) {
        const ssize_t N = ::read(Fd, Buffer + Done, Size - Done);
        if (N < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (N == 0) break;
        Done += static_cast<size_t>(N);
    }
    return static_cast<ssize_t>(Done);
}

bool WriteFull(int Fd, const char* Buffer, size_t Size) {
    size_t Done = 0;
    while (Done < Size) {
        const ssize_t N = ::write(Fd, Buffer + Done, Size - Done);
        if (N < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (N == 0) {
            errno = ENOSPC;
            return false;
        }
        Done += static_cast<size_t>(N);
    }
    return true;
}

}  // namespace

TBrowseTree::TBrowseTree(TBrowseTreeExecutor Executor)
    : Executor_(std::move(Executor)), Alive_(std::make_shared<TAlive>()), Root_(this, nullptr) {
    Alive_->Tree = this;
}

TBrowseTree::~TBrowseTree() {
    Cancel(false);
    JoinWorker();
    StopTimer();
    // Tasks still queued for the owner's thread find the tree gone and do nothing.
    Alive_->Tree = nullptr;
}

bool TBrowseTree::Start(const std::string& TargetFolder) {
    if (Root_.Count() == 0 || Busy_ || !Executor_) return false;
    const std::string Target = UniExcludeTrailingBackslash(TargetFolder);
    if (Target.empty() || HasParentComponent(Target)) {
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't copy into \"%s\"", TargetFolder);
        return false;
    }
    JoinWorker();
    if (CopyBuffer_.size() != CopyBlockSize) CopyBuffer_.assign(CopyBlockSize, 0);
    Root_.TargetName = Target;
    Current_ = nullptr;
    CopiedSize_ = 0;
    Failed_ = 0;
    Result_ = TCopyResult::None;
    Made_.clear();
    Busy_ = true;
    Cancel_ = false;
    {
        std::lock_guard L(DoneMutex_);
        Done_ = false;
    }
    SourceFiles_.clear();
    CollectSources(Root_);
    // The worker starts before the started event, so a cancel with waiting from there returns.
    try {
        Worker_ = std::thread([this] { Execute(); });
    } catch (const std::system_error& E) {
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't start the copy (%s)", std::string(E.what()));
        SetDone();
        Busy_ = false;
        return false;
    }
    const std::shared_ptr<TAlive> Alive = Alive_;
    if (auto H = OnCopyStarted) H(this);
    if (!Alive->Tree.load()) return true;
    if (OnCopyProgress) StartTimer();
    return true;
}

bool TBrowseTree::Cancel(bool NoWait) {
    if (!Busy_ || Cancel_.exchange(true)) return false;
    if (!NoWait) {
        std::unique_lock L(DoneMutex_);
        DoneCv_.wait(L, [this] { return Done_; });
    }
    return true;
}

void TBrowseTree::CollectSources(const TFileEntry& Entry) {
    for (size_t I = 0; I < Entry.Count(); ++I) {
        const TFileEntry& Child = Entry.Item(I);
        if (Child.IsFolder())
            CollectSources(Child);
        else if (Child.Inode != 0)
            SourceFiles_.insert({Child.Device, Child.Inode});
    }
}

void TBrowseTree::SetDone() {
    {
        std::lock_guard L(DoneMutex_);
        Done_ = true;
    }
    DoneCv_.notify_all();
}

void TBrowseTree::JoinWorker() {
    if (Worker_.joinable()) Worker_.join();
}

void TBrowseTree::StartTimer() {
    {
        std::lock_guard L(TimerMutex_);
        TimerStop_ = false;
    }
    TickQueued_ = false;
    const std::shared_ptr<TAlive> Alive = Alive_;
    try {
        Timer_ = std::thread([this, Alive] {
            std::unique_lock L(TimerMutex_);
            while (!TimerCv_.wait_for(L, std::chrono::milliseconds(ProgressIntervalMs), [this] { return TimerStop_; })) {
                // One tick at a time waits on the owner's thread; a busy owner gets no pile.
                if (TickQueued_.exchange(true)) continue;
                Executor_([Alive] {
                    if (TBrowseTree* Tree = Alive->Tree.load()) {
                        Tree->TickQueued_ = false;
                        Tree->ProgressTick();
                    }
                });
            }
        });
    } catch (const std::system_error&) {
        // No progress display; the copy goes on.
    }
}

void TBrowseTree::StopTimer() {
    {
        std::lock_guard L(TimerMutex_);
        TimerStop_ = true;
    }
    TimerCv_.notify_all();
    if (Timer_.joinable()) Timer_.join();
}

void TBrowseTree::ProgressTick() {
    if (!Busy_ || !OnCopyProgress) return;
    const TFileEntry* Entry = Current_.load();
    if (!Entry) return;
    const std::uint64_t Total = TotalSize_;
    const std::uint64_t Copied = std::min(CopiedSize_.load(), Total);
    // Only empty files: nothing to measure, the position stays at 0.
    std::uint64_t Position = 0;
    if (Total > 0)
        Position = static_cast<std::uint64_t>(static_cast<unsigned __int128>(Copied) * 65535u / Total);
    auto H = OnCopyProgress;
    H(this, static_cast<std::uint32_t>(Position), Entry);
}

// The worker: the whole walk, then the end handed to the owner's thread.
void TBrowseTree::Execute() {
    const std::shared_ptr<TAlive> Alive = Alive_;
    try {
        // Every copy is made below the held target folder, never through a name that could
        // have become a link meanwhile.
        TTargetFolder Target;
        std::string Why;
        if (!OpenTargetFolder(Root_.TargetName, Target, Why))
            LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't copy into \"%s\" (%s)", Root_.TargetName, Why);
        int Fd;
        TFd Source;
        if (!Root_.Name.empty()) {
            do {
                Fd = ::open(Root_.Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            } while (Fd < 0 && errno == EINTR);
            Source = TFd(Fd);
        }
        CopyEntries(Root_, Source.Get(), Target.Folder.Get());
        // A folder swapped for another (or a link) during the copy no longer holds the copies
        // under the target's name.
        const bool Moved = Target.Folder.Valid() && !TargetFolderInPlace(Target);
        if (Moved)
            LogFmt(EVT_ERROR, "COPY ORIGINAL: Folder \"%s\" was replaced during the copy", Root_.TargetName);
        if (Cancel_) {
            Result_ = TCopyResult::Cancelled;
            Log(EVT_WARNING, "COPY ORIGINAL: Copy cancelled");
        } else if (Moved) {
            Result_ = TCopyResult::Failed;
        } else if (Failed_ > 0) {
            Result_ = TCopyResult::Failed;
            LogFmt(EVT_ERROR, "COPY ORIGINAL: %d file(s) not copied", Failed_.load());
        } else {
            Result_ = TCopyResult::Copied;
        }
    } catch (...) {
        // A failing log receiver or a lack of memory: the copy ends as failed.
        Result_ = TCopyResult::Failed;
    }
    SetDone();
    try {
        Executor_([Alive] {
            if (TBrowseTree* Tree = Alive->Tree.load()) Tree->CopyEnded();
        });
    } catch (...) {
    }
}

// On the owner's thread, once the worker has finished its walk.
void TBrowseTree::CopyEnded() {
    const std::shared_ptr<TAlive> Alive = Alive_;
    StopTimer();
    JoinWorker();
    if (auto H = OnCopyFinished) H(this);
    if (Alive->Tree.load()) Busy_ = false;
}

bool TBrowseTree::CopyEntries(const TFileEntry& Entry, int SourceDir, int TargetDir) {
    bool Result = true;
    for (size_t I = 0; I < Entry.Count(); ++I) {
        // A cancelled copy leaves the remaining entries and whatever their targets hold.
        if (Cancel_) return false;
        const TFileEntry& Child = Entry.Item(I);
        if (Child.IsFolder()) {
            if (TargetDir >= 0 && IsSingleComponent(Child.TargetName))
                ::mkdirat(TargetDir, Child.TargetName.c_str(), 0777);
            // Opened without following links: a link placed there cannot lead out of the target.
            TFd SubTarget(OpenBelow(TargetDir, Child.TargetName, true));
            TFd SubSource(Child.IsListFile ? -1 : OpenBelow(SourceDir, Child.Name, true));
            if (!CopyEntries(Child, SubSource.Get(), SubTarget.Get())) Result = false;
        } else if (!CopyEntry(Child, SourceDir, TargetDir)) {
            Result = false;
            ++Failed_;
        }
    }
    return Result;
}

bool TBrowseTree::CopyEntry(const TFileEntry& Entry, int SourceDir, int TargetDir) {
    Current_ = &Entry;
    const std::string TargetPath = Entry.TargetPath();
    const std::string SourcePath = Entry.SourcePath();
    LogFmt(EVT_INFO, "Copying \"%s\" -> \"%s\"", SourcePath, TargetPath);

    const bool TargetNameOk = TargetDir >= 0 && IsSingleComponent(Entry.TargetName);
    // A file of the set in the target's place (the target folder is a source folder, or a
    // listed file lies there under this name) is never removed: that would lose the source.
    if (TargetNameOk) {
        struct stat St {};
        if (::fstatat(TargetDir, Entry.TargetName.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode) &&
            SourceFiles_.count({DeviceNumber(major(St.st_dev), minor(St.st_dev)), St.st_ino})) {
            LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't create destination File \"%s\" (it is a file being copied)",
                   TargetPath);
            return false;
        }
    }
    // An earlier copy goes first; a link in its place is removed, never followed.
    if (TargetNameOk) ::unlinkat(TargetDir, Entry.TargetName.c_str(), 0);

    TFd Source(Entry.IsListFile ? OpenListFile(Entry.Name) : OpenBelow(SourceDir, Entry.Name, false));
    if (!Source.Valid()) {
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't open File \"%s\"", SourcePath);
        return false;
    }
    int Fd = -1;
    if (TargetNameOk) {
        do {
            Fd = ::openat(TargetDir, Entry.TargetName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
        } while (Fd < 0 && errno == EINTR);
    }
    TFd Target(Fd);
    if (!Target.Valid()) {
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't create destination File \"%s\"", TargetPath);
        return false;
    }

    std::uint64_t Remaining = Entry.Size;
    std::uint64_t Written = 0;
    bool Cancelled = false;
    int ReadError = 0, WriteError = 0;
    bool EndedEarly = false;
    while (Remaining > 0) {
        if (Cancel_) {
            Cancelled = true;
            break;
        }
        const size_t Block = static_cast<size_t>(std::min<std::uint64_t>(Remaining, CopyBlockSize));
        const ssize_t Got = ReadFull(Source.Get(), CopyBuffer_.data(), Block);
        if (Got < 0) {
            ReadError = errno;
            break;
        }
        if (Got > 0 && !WriteFull(Target.Get(), CopyBuffer_.data(), static_cast<size_t>(Got))) {
            WriteError = errno;
            break;
        }
        Written += static_cast<std::uint64_t>(Got);
        if (static_cast<size_t>(Got) < Block) {
            EndedEarly = true;
            break;
        }
        Remaining -= Block;
        CopiedSize_ += Block;
        if (auto& H = OnCopyBlock) H(this, Written);
    }
    bool Ok = Written == Entry.Size && !Cancelled && !ReadError && !WriteError && !EndedEarly;

    if (Ok) {
        const struct timespec Times[2] = {FileTimeToTimespec(Entry.LastAccessTime),
                                          FileTimeToTimespec(Entry.LastWriteTime)};
        if (::futimens(Target.Get(), Times) != 0)
            LogFmt(EVT_WARNING, "COPY ORIGINAL: Can't set file time to file \"%s\"", TargetPath);
    }
    // The copy's identity, recorded while it is surely ours.
    struct stat Made {};
    const bool Known = ::fstat(Target.Get(), &Made) == 0;
    // A failed close is a write that never reached the disc.
    if (!Target.Close() && Ok) {
        WriteError = errno;
        Ok = false;
    }
    if (Ok && !UniFileSetAttrAt(TargetDir, Entry.TargetName, Entry.Mode & 0777))
        LogFmt(EVT_WARNING, "COPY ORIGINAL: Can't set file attributes to file \"%s\"", TargetPath);
    Source.Reset();
    if (Ok) {
        if (Known && Entry.ParentEntry == &Root_)
            Made_.push_back({Entry.TargetName, static_cast<std::uint64_t>(Made.st_dev),
                             static_cast<std::uint64_t>(Made.st_ino)});
        return true;
    }

    ::unlinkat(TargetDir, Entry.TargetName.c_str(), 0);
    if (Cancelled)
        LogFmt(EVT_WARNING, "COPY ORIGINAL: Copy of \"%s\" cancelled, the partial file removed", TargetPath);
    else if (ReadError)
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't read File \"%s\" (%s)", SourcePath,
               std::string(std::strerror(ReadError)));
    else if (WriteError)
        LogFmt(EVT_ERROR, "COPY ORIGINAL: Can't write destination File \"%s\" (%s)", TargetPath,
               std::string(std::strerror(WriteError)));
    else
        LogFmt(EVT_ERROR, "COPY ORIGINAL: File \"%s\" is shorter than when it was added", SourcePath);
    return false;
}

}  // namespace orv
