// The source-file copier: a set of files and folders (scanned from a folder or given as a
// list of paths) copied into a target folder on a worker thread while the owner's thread
// shows progress.
//
// Threads: every member function is called on the owner's thread, the thread the executor
// runs its tasks on (Cancel with its no-wait flag may also be called from any thread). The
// worker updates a 64-bit byte counter and the current entry, which the owner samples
// without a lock. Started, progress and finished reach the owner through the executor; the
// log callback is called on the worker. The executor must queue the task and return at
// once: the destructor and Cancel with waiting wait for the worker on the owner's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "engine/files/U_UnicodeUtils_Find.h"

namespace orv {

class TBrowseTree;


// One file or folder of the set; owns its children, in the order they were added.
class TFileEntry {
public:
    TFileEntry(TBrowseTree* Tree, TFileEntry* ParentEntry) : Tree(Tree), ParentEntry(ParentEntry) {}
    TFileEntry(const TFileEntry&) = delete;
    TFileEntry& operator=(const TFileEntry&) = delete;

    TBrowseTree* const Tree;
    TFileEntry* const ParentEntry;  // none for the root
    std::uint32_t Attributes = 0;
    std::uint32_t Mode = 0;  // permission bits, given to the copy
    // File times: 100-nanosecond intervals since 1601-01-01 UTC. The creation time is the
    // file's birth time where the file system keeps one; it cannot be given to a copy here.
    std::int64_t CreationTime = 0;
    std::int64_t LastAccessTime = 0;
    std::int64_t LastWriteTime = 0;
    std::uint64_t Size = 0;  // 0 for a folder
    std::uint64_t Device = 0, Inode = 0;  // the file's identity when the entry was made
    // A scanned entry's own name; the root's: the scanned folder; a list entry's: the full path.
    std::string Name;
    // The name it is written under (one path component); the root's: the target folder.
    std::string TargetName;
    bool IsListFile = false;

    bool IsFolder() const { return (Attributes & faDirectory) != 0; }
    std::string SourcePath() const;
    std::string TargetPath() const;

    size_t Count() const { return Children_.size(); }
    TFileEntry& Item(size_t Index) const { return *Children_[Index]; }
    TFileEntry& Add();
    void Clear() { Children_.clear(); }

private:
    std::vector<std::unique_ptr<TFileEntry>> Children_;
};

// Runs a task on the owner's thread, later (it queues and returns).
using TBrowseTreeExecutor = std::function<void(std::function<void()>)>;
using TBrowseNotifyEvent = std::function<void(TObject* Sender)>;
// Position 0 to 65535; Current stays valid for the call.
using TCopyProgressEvent = std::function<void(TObject* Sender, std::uint32_t Position, const TFileEntry* Current)>;
// On the worker after each block of a file, with the bytes of that file copied so far.
using TCopyBlockEvent = std::function<void(TObject* Sender, std::uint64_t FileBytes)>;

// How the last copy ended; readable in OnCopyFinished and afterwards.
enum class TCopyResult { None, Copied, Failed, Cancelled };

class TBrowseTree : public TLoggingObject {
public:
    static constexpr std::size_t CopyBlockSize = 0x40000;
    static constexpr int ProgressIntervalMs = 100;

    // Without an executor the tree scans and adds but never copies (Start returns false).
    explicit TBrowseTree(TBrowseTreeExecutor Executor);
    // Cancels a running copy and waits for its worker; no event of it arrives afterwards.
    ~TBrowseTree() override;
    TBrowseTree(const TBrowseTree&) = delete;
    TBrowseTree& operator=(const TBrowseTree&) = delete;

    // Frees every entry and sets both counters to 0; nothing while a copy runs.
    void Clear();
    // Replaces the entries by the folder's content (the counters are kept); false while a scan
    // or a copy runs. Symbolic links, devices, FIFOs and sockets found are left out.
    bool ScanFolder(const std::string& Folder, bool Recursive);
    // Appends one entry per readable regular file, its target named "n - name" with n padded
    // to the digits of the path count; true when one was added. False while a copy runs.
    bool AddFileList(const std::vector<std::string>& Paths);
    // Starts copying into TargetFolder; false without effect when there is nothing to copy,
    // a copy runs, there is no executor, or the folder is empty or has a ".." component.
    bool Start(const std::string& TargetFolder);
    // Asks the worker to stop and, unless NoWait, waits for it; false when no copy runs or
    // cancel was already asked. The file being copied is removed; later files are not touched.
    bool Cancel(bool NoWait);

    std::uint64_t TotalSize() const { return TotalSize_; }
    std::uint64_t CopiedSize() const { return CopiedSize_.load(); }
    // The entry whose data is (or was last) copied; none after Clear and when a copy starts.
    const TFileEntry* Current() const { return Current_.load(); }
    TFileEntry& Root() { return Root_; }
    const TFileEntry& Root() const { return Root_; }
    // True from Start until the end of the copy has been handled on the owner's thread.
    bool Busy() const { return Busy_.load(); }
    bool Scanning() const { return Scanning_; }
    bool CancelRequested() const { return Cancel_.load(); }
    TCopyResult LastResult() const { return Result_.load(); }
    // Files of the last copy that were not copied (failed or cancelled).
    int FailedFiles() const { return Failed_.load(); }
    // The files the last copy made directly in its target folder, with their identity when
    // made (read once the copy has ended).
    struct TMadeFile {
        std::string Name;
        std::uint64_t Device = 0, Inode = 0;
    };
    const std::vector<TMadeFile>& MadeFiles() const { return Made_; }

    // The progress timer's tick (the tree's own timer calls it every 100 ms while copying).
    void ProgressTick();

    TBrowseNotifyEvent OnScanStarted;
    TBrowseNotifyEvent OnScanFinished;
    TBrowseNotifyEvent OnCopyStarted;
    TBrowseNotifyEvent OnCopyFinished;
    TCopyProgressEvent OnCopyProgress;
    TCopyBlockEvent OnCopyBlock;

private:
    // Names this tree while it lives; queued tasks find it empty once the tree is gone.
    struct TAlive {
        std::atomic<TBrowseTree*> Tree;
    };

    void Execute();
    bool CopyEntries(const TFileEntry& Entry, int SourceDir, int TargetDir);
    bool CopyEntry(const TFileEntry& Entry, int SourceDir, int TargetDir);
    void CopyEnded();
    void StartTimer();
    void StopTimer();
    void JoinWorker();
    void ScanChildren(TFileEntry& Entry, int Dir, bool Recursive);
    void SetDone();
    void CollectSources(const TFileEntry& Entry);

    TBrowseTreeExecutor Executor_;
    std::shared_ptr<TAlive> Alive_;
    TFileEntry Root_;
    std::vector<char> CopyBuffer_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> SourceFiles_;  // device and inode of every file entry
    std::uint64_t TotalSize_ = 0;
    bool Scanning_ = false;

    std::atomic<std::uint64_t> CopiedSize_{0};
    std::atomic<const TFileEntry*> Current_{nullptr};
    std::atomic<bool> Busy_{false};
    std::atomic<bool> Cancel_{false};
    std::atomic<TCopyResult> Result_{TCopyResult::None};
    std::vector<TMadeFile> Made_;  // written by the worker while it copies
    std::atomic<int> Failed_{0};

    std::mutex DoneMutex_;
    std::condition_variable DoneCv_;
    bool Done_ = true;
    std::thread Worker_;

    std::mutex TimerMutex_;
    std::condition_variable TimerCv_;
    bool TimerStop_ = false;
    std::atomic<bool> TickQueued_{false};
    std::thread Timer_;
};

}  // namespace orv
