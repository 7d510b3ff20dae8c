// The source-file copier: what it copies and how it names it, how a copy ends (copied,
// failed, cancelled) and what it logs, links on either side, and its end after being freed.
#include "components/C_BrowseTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "tests/support/TempDir.h"

using namespace orv;
using orv::test::ReadFile;
using orv::test::TempDir;
using orv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// The owner's thread for the tests: tasks wait in a queue until the test runs them.
class TTaskQueue {
public:
    TBrowseTreeExecutor Executor() {
        // The callable can be called from any thread, and notify_all wakes a waiting RunUntil or
        // WaitQueued. It captures this, so the queue must outlive whatever holds the executor.
        return [this](std::function<void()> Task) {
            std::lock_guard L(M_);
            Q_.push_back(std::move(Task));
            Cv_.notify_all();
        };
    }
    // Runs tasks (waiting for new ones) until Done holds; false when nothing came for a minute.
    bool RunUntil(const std::function<bool()>& Done) {
        while (!Done()) {
            std::function<void()> Task;
            {
                std::unique_lock L(M_);
                // Gives up after 60 seconds without a task, so a stuck worker fails the test
                // instead of hanging it.
                if (!Cv_.wait_for(L, std::chrono::seconds(60), [this] { return !Q_.empty(); })) return false;
                Task = std::move(Q_.front());
                Q_.pop_front();
            }
            // The task runs outside the lock, so it may post further tasks without deadlocking.
            Task();
        }
        return true;
    }
    // Waits until at least N tasks are queued, without running them.
    bool WaitQueued(size_t N) {
        std::unique_lock L(M_);
        // Only looks at the queue size. It never runs or removes a task.
        return Cv_.wait_for(L, std::chrono::seconds(60), [&] { return Q_.size() >= N; });
    }
    // Drains the queue, including tasks posted by the tasks it runs. It never waits, and it
    // returns how many ran.
    size_t RunAll() {
        size_t N = 0;
        for (;;) {
            std::function<void()> Task;
            {
                std::lock_guard L(M_);
                if (Q_.empty()) return N;
                Task = std::move(Q_.front());
                Q_.pop_front();
            }
            Task();
            ++N;
        }
    }

private:
    std::mutex M_;
    std::condition_variable Cv_;
    std::deque<std::function<void()>> Q_;
};

// The log, filled from the worker.
class TLockedLog {
public:
    explicit TLockedLog(TLoggingObject& Object) {
        // The log handler may be called from the worker thread, so each append takes the mutex.
        // The text is formatted when the line arrives.
        Object.OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
            std::lock_guard L(M_);
            Lines_.push_back({S, Format(Fmt, Args)});
        };
    }
    bool Contains(TSeverity S, const std::string& Text) const {
        std::lock_guard L(M_);
        for (const auto& [Sev, Line] : Lines_)
            if (Sev == S && Line.find(Text) != std::string::npos) return true;
        return false;
    }
    bool AnyOf(TSeverity S) const {
        std::lock_guard L(M_);
        for (const auto& [Sev, Line] : Lines_)
            if (Sev == S) return true;
        return false;
    }
    std::string All() const {
        std::lock_guard L(M_);
        std::string R;
        // Used as the failure message, so each line shows its severity number.
        for (const auto& [Sev, Line] : Lines_) R += std::to_string(Sev) + " " + Line + "\n";
        return R;
    }

private:
    mutable std::mutex M_;
    std::vector<std::pair<TSeverity, std::string>> Lines_;
};

std::string RandomBytes(size_t N, unsigned Seed) {
    // Each seed gives the same bytes on every run. Each character keeps the low 8 bits of a 32-bit
    // draw.
    std::mt19937 G(Seed);
    std::string S(N, '\0');
    for (auto& C : S) C = static_cast<char>(G());
    return S;
}

// Starts a copy and runs the owner's queue until its end has been handled.
struct TCopyRun {
    TTaskQueue Queue;
    // Members initialise in declaration order: the queue first, then the tree built with its
    // executor, then the log attached to the tree. They are destroyed in reverse, so the tree goes
    // before the queue it posts to.
    std::unique_ptr<TBrowseTree> Tree = std::make_unique<TBrowseTree>(Queue.Executor());
    TLockedLog Log{*Tree};
    int Started = 0, Finished = 0;

    TCopyRun() {
        // These counters are read by RunUntil's predicate on the test's thread between tasks.
        Tree->OnCopyStarted = [this](TObject*) { ++Started; };
        Tree->OnCopyFinished = [this](TObject*) { ++Finished; };
    }
    bool CopyInto(const std::string& Target) {
        // False either when Start refuses or when the end does not arrive within a minute.
        if (!Tree->Start(Target)) return false;
        return Queue.RunUntil([this] { return Finished > 0; });
    }
};

// File sizes in the tests are multiples of this, so the byte counts passed to OnCopyBlock can be
// predicted.
constexpr size_t Block = TBrowseTree::CopyBlockSize;

}  // namespace

TEST(BrowseTree, CopiesAScannedTreeByteForByteWithTimesAndPermissions) {
    TempDir Dir;
    const std::string Src = Dir.file("src"), Dst = Dir.file("dvd/ORIGINAL/");
    // Two full blocks and a partial third.
    const std::string Big = RandomBytes(Block * 2 + 1234, 1);
    WriteFile(Src + "/a.bin", Big);
    WriteFile(Src + "/sub/b.txt", "bee");
    WriteFile(Src + "/sub/deeper/empty", "");
    WriteFile(Src + "/.hidden", "dot file");
    // A dot file is copied, but a dot folder is skipped with everything inside it.
    WriteFile(Src + "/.dotdir/x", "skipped with its folder");
    fs::create_directories(Src + "/emptydir");
    ::chmod((Src + "/sub/b.txt").c_str(), 0640);
    // The pair is access time, then modification time. The nanoseconds of the modification time
    // are checked on the copy.
    const struct timespec Old[2] = {{1000000000, 5000}, {1100000000, 123456700}};
    ::utimensat(AT_FDCWD, (Src + "/a.bin").c_str(), Old, 0);

    TCopyRun Run;
    int Scans = 0;
    Run.Tree->OnScanFinished = [&](TObject*) { ++Scans; };
    // Nothing has been scanned, so Start refuses.
    EXPECT_FALSE(Run.Tree->Start(Dst)) << "nothing to copy yet";
    ASSERT_TRUE(Run.Tree->ScanFolder(Src + "/", true));
    EXPECT_EQ(Scans, 1);
    // The root keeps the scanned folder's name without the trailing slash it was given.
    EXPECT_EQ(Run.Tree->Root().Name, Src);
    // Only regular files count: a.bin, 3 bytes of b.txt and 8 of .hidden. The empty file adds 0,
    // and the dot folder's file is not counted.
    EXPECT_EQ(Run.Tree->TotalSize(), Big.size() + 3 + 8);

    ASSERT_TRUE(Run.Tree->Start(Dst));
    EXPECT_TRUE(Run.Tree->Busy());
    // A second Start while busy is refused, and Started stays 1.
    EXPECT_FALSE(Run.Tree->Start(Dst)) << "a second start while copying";
    ASSERT_TRUE(Run.Queue.RunUntil([&] { return Run.Finished > 0; }));
    EXPECT_EQ(Run.Started, 1);
    EXPECT_FALSE(Run.Tree->Busy());
    EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Copied) << Run.Log.All();
    // After a full copy, the copied counter equals the total.
    EXPECT_EQ(Run.Tree->CopiedSize(), Run.Tree->TotalSize());

    EXPECT_EQ(ReadFile(Dst + "a.bin"), Big);
    EXPECT_EQ(ReadFile(Dst + "sub/b.txt"), "bee");
    EXPECT_EQ(ReadFile(Dst + ".hidden"), "dot file");
    EXPECT_TRUE(fs::is_regular_file(Dst + "sub/deeper/empty"));
    EXPECT_TRUE(fs::is_directory(Dst + "emptydir"));
    EXPECT_FALSE(fs::exists(Dst + ".dotdir"));
    struct stat St {};
    ASSERT_EQ(::stat((Dst + "a.bin").c_str(), &St), 0);
    EXPECT_EQ(St.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(St.st_mtim.tv_nsec, 123456700);
    ASSERT_EQ(::stat((Dst + "sub/b.txt").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);
    // The log names the target without its trailing slash and joins the relative path with "/".
    EXPECT_TRUE(Run.Log.Contains(EVT_INFO, "Copying \"" + Src + "/sub/b.txt\" -> \"" + Dir.file("dvd/ORIGINAL") +
                                               "/sub/b.txt\""))
        << Run.Log.All();
    EXPECT_FALSE(Run.Log.AnyOf(EVT_ERROR)) << Run.Log.All();
}

TEST(BrowseTree, WithoutRecursionSubfoldersAreCopiedEmptyAndRescansAddUp) {
    TempDir Dir;
    WriteFile(Dir.file("src/top"), "12345");
    WriteFile(Dir.file("src/sub/inner"), "not copied");
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->ScanFolder(Dir.file("src"), false));
    ASSERT_TRUE(Run.Tree->ScanFolder(Dir.file("src"), false));
    // Each scan adds the 5 bytes of "top". The file inside sub is not counted without recursion.
    EXPECT_EQ(Run.Tree->TotalSize(), 10u) << "a second scan without Clear adds its sizes again";
    // The root still has two entries, top and sub, although the sizes were added twice.
    EXPECT_EQ(Run.Tree->Root().Count(), 2u);
    ASSERT_TRUE(Run.CopyInto(Dir.file("dst")));
    EXPECT_EQ(ReadFile(Dir.file("dst/top")), "12345");
    EXPECT_TRUE(fs::is_directory(Dir.file("dst/sub")));
    // Without recursion, a subfolder is created in the target but stays empty.
    EXPECT_TRUE(fs::is_empty(Dir.file("dst/sub")));
    Run.Tree->Clear();
    EXPECT_EQ(Run.Tree->TotalSize(), 0u);
    EXPECT_EQ(Run.Tree->CopiedSize(), 0u);
    // Clear resets both counters and the current entry.
    EXPECT_EQ(Run.Tree->Current(), nullptr);
}

TEST(BrowseTree, ListEntriesAreNumberedToTheWidthOfTheListAndUnreadablePathsAreDropped) {
    struct TCase {
        int Paths;
        std::vector<int> Missing;  // 0-based indexes of paths that do not exist
        std::string First, Last;
    };
    // The number's width is the digit count of the number of paths: 9 gives 1 digit, 10 gives 2,
    // 100 gives 3. Numbers follow list positions, so with 100 paths and index 0 missing, the first
    // entry is "002".
    const TCase Cases[] = {
        {9, {}, "1 - f0.avi", "9 - f8.avi"},
        {10, {}, "01 - f0.avi", "10 - f9.avi"},
        {3, {1}, "1 - f0.avi", "3 - f2.avi"},  // numbering is not compacted
        {100, {0}, "002 - f1.avi", "100 - f99.avi"},
    };
    for (const auto& C : Cases) {
        TempDir Dir;
        std::vector<std::string> Paths;
        for (int I = 0; I < C.Paths; ++I) {
            Paths.push_back(Dir.file("in/f" + std::to_string(I) + ".avi"));
            if (std::find(C.Missing.begin(), C.Missing.end(), I) == C.Missing.end()) WriteFile(Paths.back(), "x");
        }
        TCopyRun Run;
        ASSERT_TRUE(Run.Tree->AddFileList(Paths));
        const TFileEntry& Root = Run.Tree->Root();
        ASSERT_EQ(Root.Count(), static_cast<size_t>(C.Paths) - C.Missing.size()) << C.Paths;
        EXPECT_EQ(Root.Item(0).TargetName, C.First);
        EXPECT_EQ(Root.Item(Root.Count() - 1).TargetName, C.Last);
        EXPECT_TRUE(Root.Item(0).IsListFile);
        // A list entry's Name is the full source path.
        EXPECT_EQ(Root.Item(0).SourcePath(), Root.Item(0).Name);
        // Each existing file holds one byte, so the total equals the entry count.
        EXPECT_EQ(Run.Tree->TotalSize(), Root.Count());
    }
    TempDir Dir;
    fs::create_directories(Dir.file("folder"));
    ASSERT_EQ(::mkfifo(Dir.file("fifo").c_str(), 0600), 0);
    TCopyRun Run;
    // An empty list is refused, and so is a list in which no path is a regular file.
    EXPECT_FALSE(Run.Tree->AddFileList({}));
    EXPECT_FALSE(Run.Tree->AddFileList({Dir.file("folder"), Dir.file("fifo"), Dir.file("nothing")}))
        << "folders, FIFOs and missing files are no list entries";
}

TEST(BrowseTree, CancelMidFileRemovesThePartialFileLeavesLaterTargetsAndLogsIt) {
    TempDir Dir;
    const std::string Big = RandomBytes(Block * 4, 2);
    WriteFile(Dir.file("in/big.vob"), Big);
    WriteFile(Dir.file("in/later.srt"), "subtitles");
    // A target file that already exists, which the copy never reaches before the cancel.
    WriteFile(Dir.file("out/2 - later.srt"), "an earlier copy");
    TCopyRun Run;
    EXPECT_FALSE(Run.Tree->Cancel(false)) << "nothing runs";
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/big.vob"), Dir.file("in/later.srt")}));
    bool SecondCancel = true;
    // FileBytes is the number of bytes of the current file copied so far. The cancel is asked from
    // inside the worker's callback after two blocks.
    Run.Tree->OnCopyBlock = [&](TObject*, std::uint64_t FileBytes) {
        if (FileBytes == Block * 2) {
            EXPECT_TRUE(Run.Tree->Cancel(true));
            // Asking again is expected to return false once a cancel is pending.
            SecondCancel = Run.Tree->Cancel(true);
        }
    };
    ASSERT_TRUE(Run.CopyInto(Dir.file("out")));
    EXPECT_FALSE(SecondCancel) << "cancel was already asked";
    EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Cancelled);
    EXPECT_FALSE(fs::exists(Dir.file("out/1 - big.vob"))) << "the partial file is removed";
    EXPECT_EQ(ReadFile(Dir.file("out/2 - later.srt")), "an earlier copy") << "later targets are not touched";
    // The two blocks written before the cancel stay counted, although the partial file is removed.
    EXPECT_EQ(Run.Tree->CopiedSize(), Block * 2);
    EXPECT_TRUE(Run.Log.Contains(EVT_WARNING, "Copy of \"" + Dir.file("out") + "/1 - big.vob\" cancelled"))
        << Run.Log.All();
    EXPECT_TRUE(Run.Log.Contains(EVT_WARNING, "COPY ORIGINAL: Copy cancelled"));
    // No info line names the second file, because the copy stopped before it.
    EXPECT_FALSE(Run.Log.Contains(EVT_INFO, "later.srt")) << Run.Log.All();
    EXPECT_FALSE(Run.Tree->Cancel(false)) << "the copy has ended";
}

TEST(BrowseTree, CancelWithWaitingReturnsAfterTheWorkerStopped) {
    TempDir Dir;
    WriteFile(Dir.file("in/big"), RandomBytes(Block * 3, 3));
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/big")}));
    std::promise<void> InCopy;
    std::atomic<bool> Release{false};
    Run.Tree->OnCopyBlock = [&](TObject*, std::uint64_t FileBytes) {
        if (FileBytes != Block) return;
        // Signals that the worker is inside the file after its first block, then holds it there.
        InCopy.set_value();
        while (!Release) std::this_thread::yield();
    };
    ASSERT_TRUE(Run.Tree->Start(Dir.file("out")));
    InCopy.get_future().wait();
    // The worker is released only once the cancel flag is set. The exists check after join
    // therefore depends on Cancel(false) returning only after the worker has ended.
    std::thread Releaser([&] {
        while (!Run.Tree->CancelRequested()) std::this_thread::yield();
        Release = true;
    });
    EXPECT_TRUE(Run.Tree->Cancel(false));
    Releaser.join();
    // The walk is over: no partial file, though its end has not reached the owner yet.
    EXPECT_FALSE(fs::exists(Dir.file("out/1 - big")));
    // The tree stays busy until the owner runs the queued end task.
    EXPECT_TRUE(Run.Tree->Busy());
    EXPECT_TRUE(Run.Queue.RunUntil([&] { return Run.Finished > 0; }));
    EXPECT_FALSE(Run.Tree->Busy());
}

TEST(BrowseTree, FailuresAreLoggedAsSuchAndLeaveNoTarget) {
    struct TCase {
        const char* What;
        std::function<void(const TempDir&)> Break;  // after the list was added
        std::string Target;                          // below the temporary folder
        std::string Expected;                        // an error line holds this
    };
    // Each case breaks something after AddFileList recorded the source. The first cuts the source
    // to 1000 bytes, below the recorded Block + 10. The second removes the source. The third makes
    // the target's parent a regular file.
    const TCase Cases[] = {
        {"source shortened after it was added", [](const TempDir& D) { fs::resize_file(D.file("in/a"), 1000); },
         "out", "COPY ORIGINAL: File \"%IN%/a\" is shorter than when it was added"},
        {"source removed after it was added", [](const TempDir& D) { fs::remove(D.file("in/a")); }, "out",
         "COPY ORIGINAL: Can't open File \"%IN%/a\""},
        {"target folder is a file", [](const TempDir& D) { WriteFile(D.file("plain"), "file"); }, "plain/sub",
         "COPY ORIGINAL: Can't create destination File \"%DIR%/plain/sub/1 - a\""},
    };
    for (const auto& C : Cases) {
        TempDir Dir;
        WriteFile(Dir.file("in/a"), RandomBytes(Block + 10, 4));
        TCopyRun Run;
        ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/a")}));
        C.Break(Dir);
        ASSERT_TRUE(Run.CopyInto(Dir.file(C.Target))) << C.What;
        std::string Expected = C.Expected;
        // The placeholders are replaced with this run's temporary paths.
        if (auto P = Expected.find("%IN%"); P != std::string::npos) Expected.replace(P, 4, Dir.file("in"));
        if (auto P = Expected.find("%DIR%"); P != std::string::npos) Expected.replace(P, 5, Dir.path().string());
        EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Failed) << C.What;
        EXPECT_EQ(Run.Tree->FailedFiles(), 1) << C.What;
        EXPECT_TRUE(Run.Log.Contains(EVT_ERROR, Expected)) << C.What << "\n" << Run.Log.All();
        EXPECT_TRUE(Run.Log.Contains(EVT_ERROR, "COPY ORIGINAL: 1 file(s) not copied")) << C.What;
        // A failed file leaves no target behind.
        EXPECT_FALSE(fs::exists(Dir.file(C.Target + "/1 - a"))) << C.What;
    }
}

TEST(BrowseTree, LinksAreNeitherFollowedInTheSourceNorWrittenThroughInTheTarget) {
    TempDir Dir;
    WriteFile(Dir.file("secret/key"), "private");
    WriteFile(Dir.file("victim"), "keep me");
    WriteFile(Dir.file("src/film.vob"), "film");
    WriteFile(Dir.file("src/sub/part"), "part");
    fs::create_directory_symlink(Dir.file("secret"), Dir.file("src/linkdir"));
    fs::create_symlink(Dir.file("secret/key"), Dir.file("src/linkfile"));
    // The target already holds links where the copy writes.
    fs::create_directories(Dir.file("out"));
    // Links already sit at the target names. The copy must neither write through the file link nor
    // create files inside the linked folder.
    fs::create_symlink(Dir.file("victim"), Dir.file("out/film.vob"));
    fs::create_directory_symlink(Dir.file("secret"), Dir.file("out/sub"));

    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->ScanFolder(Dir.file("src"), true));
    // Only film.vob and sub become entries. linkdir is logged as skipped, and linkfile is not
    // added.
    EXPECT_EQ(Run.Tree->Root().Count(), 2u) << "links are no entries";
    EXPECT_TRUE(Run.Log.Contains(EVT_WARNING, "COPY ORIGINAL: Skipping \"" + Dir.file("src/linkdir") + "\""));
    ASSERT_TRUE(Run.CopyInto(Dir.file("out")));
    EXPECT_EQ(ReadFile(Dir.file("victim")), "keep me");
    EXPECT_FALSE(fs::is_symlink(Dir.file("out/film.vob")));
    EXPECT_EQ(ReadFile(Dir.file("out/film.vob")), "film");
    EXPECT_FALSE(fs::exists(Dir.file("secret/part"))) << "nothing is written through a linked folder";
    // The copy fails because out/sub links to a folder and sub/part is not created there.
    EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Failed);
    EXPECT_TRUE(Run.Log.Contains(EVT_ERROR, "Can't create destination File \"" + Dir.file("out/sub/part") + "\""))
        << Run.Log.All();

    // A target with a ".." component is refused before anything starts.
    TCopyRun Other;
    ASSERT_TRUE(Other.Tree->AddFileList({Dir.file("src/film.vob")}));
    // A target containing ".." is refused even though it would resolve inside the temporary
    // folder, and no start event is sent.
    EXPECT_FALSE(Other.Tree->Start(Dir.file("out/../elsewhere")));
    EXPECT_EQ(Other.Started, 0);
    EXPECT_FALSE(fs::exists(Dir.file("elsewhere")));
}

TEST(BrowseTree, EmptyFilesAreCopiedAndTheirProgressHasNoDivisionByZero) {
    TempDir Dir;
    WriteFile(Dir.file("in/e1"), "");
    WriteFile(Dir.file("in/e2"), "");
    const struct timespec Old[2] = {{1200000000, 0}, {1300000000, 0}};
    ::utimensat(AT_FDCWD, Dir.file("in/e2").c_str(), Old, 0);
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/e1"), Dir.file("in/e2")}));
    ASSERT_EQ(Run.Tree->TotalSize(), 0u);
    ASSERT_TRUE(Run.Tree->Start(Dir.file("out")));
    // No progress receiver at the start: the only task is the end of the copy.
    ASSERT_TRUE(Run.Queue.WaitQueued(1));
    std::vector<std::pair<std::uint32_t, std::string>> Ticks;
    Run.Tree->OnCopyProgress = [&](TObject*, std::uint32_t Position, const TFileEntry* Current) {
        Ticks.emplace_back(Position, Current->TargetName);
    };
    // ProgressTick calls the receiver directly. With a total of 0 the position is 0, and the
    // current entry is the last one copied.
    Run.Tree->ProgressTick();
    ASSERT_EQ(Ticks.size(), 1u);
    EXPECT_EQ(Ticks[0].first, 0u);
    EXPECT_EQ(Ticks[0].second, "2 - e2");
    ASSERT_TRUE(Run.Queue.RunUntil([&] { return Run.Finished > 0; }));
    EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Copied);
    EXPECT_TRUE(fs::is_regular_file(Dir.file("out/1 - e1")));
    struct stat St {};
    ASSERT_EQ(::stat(Dir.file("out/2 - e2").c_str(), &St), 0);
    EXPECT_EQ(St.st_size, 0);
    EXPECT_EQ(St.st_mtim.tv_sec, 1300000000);
    Run.Tree->ProgressTick();
    // After the end has been handled, a tick calls nothing.
    EXPECT_EQ(Ticks.size(), 1u) << "no progress once the copy has ended";
}

TEST(BrowseTree, AStartFromTheFinishedHandlerIsRefusedAndTheTreeStaysUnchangedWhileCopying) {
    TempDir Dir;
    WriteFile(Dir.file("in/a"), RandomBytes(Block + 1, 5));
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/a")}));
    bool Restart = true;
    Run.Tree->OnCopyFinished = [&](TObject*) {
        ++Run.Finished;
        // Start from inside the finished handler is expected to be refused, so Restart ends false
        // and "again" is never created.
        Restart = Run.Tree->Start(Dir.file("again"));
    };
    std::promise<void> InCopy;
    std::atomic<bool> Release{false};
    Run.Tree->OnCopyBlock = [&](TObject*, std::uint64_t) {
        InCopy.set_value();
        while (!Release) std::this_thread::yield();
    };
    ASSERT_TRUE(Run.Tree->Start(Dir.file("out")));
    InCopy.get_future().wait();
    // While the worker reads the entries, nothing may change them.
    EXPECT_FALSE(Run.Tree->ScanFolder(Dir.file("in"), true));
    EXPECT_FALSE(Run.Tree->AddFileList({Dir.file("in/a")}));
    Run.Tree->Clear();
    EXPECT_EQ(Run.Tree->Root().Count(), 1u);
    Release = true;
    ASSERT_TRUE(Run.Queue.RunUntil([&] { return Run.Finished > 0; }));
    EXPECT_FALSE(Restart);
    EXPECT_FALSE(fs::exists(Dir.file("again")));
}

// Freed while the worker copies: the destructor stops and waits for the worker, and the
// end and progress tasks still queued for the owner do nothing once they run.
TEST(BrowseTree, FreeingTheCopierWhileACopyRunsDeliversNoEventAfterwards) {
    TempDir Dir;
    WriteFile(Dir.file("in/big"), RandomBytes(Block * 3, 6));
    TTaskQueue Queue;
    auto Tree = std::make_unique<TBrowseTree>(Queue.Executor());
    TLockedLog Log(*Tree);
    std::atomic<int> Events{0};
    Tree->OnCopyFinished = [&](TObject*) { ++Events; };
    Tree->OnCopyProgress = [&](TObject*, std::uint32_t, const TFileEntry*) { ++Events; };
    ASSERT_TRUE(Tree->AddFileList({Dir.file("in/big")}));
    std::promise<void> InCopy;
    TBrowseTree* Raw = Tree.get();
    // Raw is captured because Tree.reset() nulls the unique_ptr while the worker still calls this
    // handler.
    Tree->OnCopyBlock = [&, Raw](TObject*, std::uint64_t FileBytes) {
        if (FileBytes != Block) return;
        InCopy.set_value();
        // Hold the worker inside the file until the destructor asks it to stop.
        while (!Raw->CancelRequested()) std::this_thread::yield();
    };
    ASSERT_TRUE(Tree->Start(Dir.file("out")));
    InCopy.get_future().wait();
    // The destructor asks for the cancel that releases the worker's loop, then waits for the
    // worker, so the partial file is gone when it returns.
    Tree.reset();
    EXPECT_FALSE(fs::exists(Dir.file("out/1 - big")));
    // Tasks queued for the freed tree still run here, and none of them may call a handler.
    EXPECT_GE(Queue.RunAll(), 1u) << "the worker's end was queued";
    EXPECT_EQ(Events.load(), 0);
    EXPECT_TRUE(Log.Contains(EVT_WARNING, "COPY ORIGINAL: Copy cancelled"));
}

TEST(BrowseTree, FreeingTheCopierInsideItsFinishedHandlerIsSafe) {
    TempDir Dir;
    WriteFile(Dir.file("in/a"), "abc");
    TTaskQueue Queue;
    auto Tree = std::make_unique<TBrowseTree>(Queue.Executor());
    bool Finished = false;
    Tree->OnCopyFinished = [&](TObject*) {
        Finished = true;
        // Frees the tree from inside its own finished handler. The test then checks that the queue
        // run ends and the file was copied.
        Tree.reset();
    };
    ASSERT_TRUE(Tree->AddFileList({Dir.file("in/a")}));
    ASSERT_TRUE(Tree->Start(Dir.file("out")));
    ASSERT_TRUE(Queue.RunUntil([&] { return Finished; }));
    EXPECT_EQ(Tree, nullptr);
    EXPECT_EQ(ReadFile(Dir.file("out/1 - a")), "abc");
}

TEST(BrowseTree, TheProgressTimerSamplesTheCountersOnTheOwnersThread) {
    TempDir Dir;
    WriteFile(Dir.file("in/big"), RandomBytes(Block * 4, 7));
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/big")}));
    const std::thread::id Owner = std::this_thread::get_id();
    std::vector<std::pair<std::uint32_t, std::string>> Ticks;
    bool OnOwner = true;
    Run.Tree->OnCopyProgress = [&](TObject*, std::uint32_t Position, const TFileEntry* Current) {
        OnOwner = OnOwner && std::this_thread::get_id() == Owner;
        Ticks.emplace_back(Position, Current->Name);
    };
    std::atomic<bool> Release{false};
    Run.Tree->OnCopyBlock = [&](TObject*, std::uint64_t FileBytes) {
        if (FileBytes == Block * 2)
            while (!Release) std::this_thread::yield();
    };
    ASSERT_TRUE(Run.Tree->Start(Dir.file("out")));
    // The worker is held after half of the file: the timer's tick reports half.
    ASSERT_TRUE(Run.Queue.RunUntil([&] { return !Ticks.empty() && Ticks.back().first == 65535u / 2; }));
    EXPECT_EQ(Ticks.back().second, Dir.file("in/big"));
    Release = true;
    ASSERT_TRUE(Run.Queue.RunUntil([&] { return Run.Finished > 0; }));
    EXPECT_TRUE(OnOwner);
    // Positions never go down during one copy.
    for (size_t I = 1; I < Ticks.size(); ++I) EXPECT_GE(Ticks[I].first, Ticks[I - 1].first);
    const size_t After = Ticks.size();
    // Runs whatever is still queued. None of it may add a tick.
    Run.Queue.RunAll();
    EXPECT_EQ(Ticks.size(), After) << "no progress after the end";
}

TEST(BrowseTree, ACopyIntoTheScannedFolderItselfNeverRemovesItsSources) {
    TempDir Dir;
    WriteFile(Dir.file("films/a.vob"), "film a");
    WriteFile(Dir.file("films/sub/b.vob"), "film b");
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->ScanFolder(Dir.file("films"), true));
    // Copying a folder into itself makes each target name equal its source. Both files fail and
    // the sources keep their bytes.
    ASSERT_TRUE(Run.CopyInto(Dir.file("films")));
    EXPECT_EQ(ReadFile(Dir.file("films/a.vob")), "film a");
    EXPECT_EQ(ReadFile(Dir.file("films/sub/b.vob")), "film b");
    EXPECT_EQ(Run.Tree->FailedFiles(), 2);
    EXPECT_TRUE(Run.Log.Contains(EVT_ERROR, "Can't create destination File \"" + Dir.file("films/a.vob") + "\""))
        << Run.Log.All();

    // A listed file lying in the target under the name another entry is written as.
    WriteFile(Dir.file("in/x.avi"), "new x");
    WriteFile(Dir.file("out/1 - x.avi"), "listed too");
    TCopyRun List;
    // The second entry is itself "out/1 - x.avi", the name the first entry is written to. The
    // first entry fails, and the listed file keeps its bytes and is copied as "2 - 1 - x.avi".
    ASSERT_TRUE(List.Tree->AddFileList({Dir.file("in/x.avi"), Dir.file("out/1 - x.avi")}));
    ASSERT_TRUE(List.CopyInto(Dir.file("out")));
    EXPECT_EQ(ReadFile(Dir.file("out/2 - 1 - x.avi")), "listed too");
    EXPECT_EQ(ReadFile(Dir.file("out/1 - x.avi")), "listed too");
    EXPECT_EQ(List.Tree->LastResult(), TCopyResult::Failed);
}

TEST(BrowseTree, ACancelWithWaitingFromTheStartedHandlerReturns) {
    TempDir Dir;
    WriteFile(Dir.file("in/a"), RandomBytes(Block * 2, 8));
    TCopyRun Run;
    ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/a")}));
    bool Cancelled = false;
    // Cancel(false) is asked from the started handler on the owner's thread. The worker holds on
    // every block until cancel is requested, so the copy ends only through this cancel.
    Run.Tree->OnCopyStarted = [&](TObject*) { Cancelled = Run.Tree->Cancel(false); };
    TBrowseTree* Raw = Run.Tree.get();
    Run.Tree->OnCopyBlock = [Raw](TObject*, std::uint64_t) {
        while (!Raw->CancelRequested()) std::this_thread::yield();
    };
    ASSERT_TRUE(Run.CopyInto(Dir.file("out")));
    EXPECT_TRUE(Cancelled);
    EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Cancelled);
    EXPECT_FALSE(fs::exists(Dir.file("out/1 - a")));
}

namespace {

// The folder a copy writes into (the DVD folder's ORIGINAL) and the folder holding it are never
// written through when they are links: one left there before the copy is refused with the
// reason, one swapped in while the copy runs finds the copies in the folder held from the start
// and fails the copy. Either way the file of the same name behind the link keeps its bytes.
TEST(BrowseTree, ALinkedTargetFolderIsNeverWrittenThrough) {
    struct TCase {
        const char* What;
        std::function<void(const TempDir&)> Before;  // before the copy starts
        bool SwapDuringCopy;
        std::string Expected;  // an error line holds this
    };
    // Creates the parent folders, then puts a folder link to "victim" at Name.
    const auto LinkAt = [](const std::string& Name) {
        return [Name](const TempDir& D) {
            fs::create_directories(fs::path(D.file(Name)).parent_path());
            fs::create_directory_symlink(D.file("victim"), D.file(Name));
        };
    };
    const TCase Cases[] = {
        {"ORIGINAL a link", LinkAt("dvd/ORIGINAL"), false,
         "COPY ORIGINAL: Can't copy into \"%DIR%/dvd/ORIGINAL\" (it is a symbolic link)"},
        {"ORIGINAL a link to nowhere",
         [](const TempDir& D) {
             fs::create_directories(D.file("dvd"));
             // A link whose target does not exist must be refused in the same way.
             fs::create_directory_symlink(D.file("victim/new"), D.file("dvd/ORIGINAL"));
         },
         false, "COPY ORIGINAL: Can't copy into \"%DIR%/dvd/ORIGINAL\" (it is a symbolic link)"},
        {"the DVD folder a link", LinkAt("dvd"), false,
         "COPY ORIGINAL: Can't copy into \"%DIR%/dvd/ORIGINAL\" (%DIR%/dvd: it is a symbolic link)"},
        {"ORIGINAL swapped for a link during the copy", [](const TempDir&) {}, true,
         "COPY ORIGINAL: Folder \"%DIR%/dvd/ORIGINAL\" was replaced during the copy"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        // Film spans three blocks, so OnCopyBlock runs several times and the swap happens after
        // the first block.
        const std::string Film = RandomBytes(2 * Block + 10, 7), Kept = "the user's own file";
        WriteFile(Dir.file("in/film.avi"), Film);
        WriteFile(Dir.file("victim/1 - film.avi"), Kept);
        C.Before(Dir);
        TCopyRun Run;
        bool Swapped = false;
        if (C.SwapDuringCopy)
            Run.Tree->OnCopyBlock = [&](TObject*, std::uint64_t) {
                // exchange makes the swap happen only once.
                if (std::exchange(Swapped, true)) return;
                fs::rename(Dir.file("dvd/ORIGINAL"), Dir.file("dvd/held"));
                fs::create_directory_symlink(Dir.file("victim"), Dir.file("dvd/ORIGINAL"));
            };
        ASSERT_TRUE(Run.Tree->AddFileList({Dir.file("in/film.avi")}));
        ASSERT_TRUE(Run.CopyInto(Dir.file("dvd/ORIGINAL/")));
        std::string Expected = C.Expected;
        // Replaces every occurrence, since one expected text holds %DIR% twice.
        for (size_t P; (P = Expected.find("%DIR%")) != std::string::npos;) Expected.replace(P, 5, Dir.path().string());
        EXPECT_EQ(Run.Tree->LastResult(), TCopyResult::Failed);
        EXPECT_TRUE(Run.Log.Contains(EVT_ERROR, Expected)) << Run.Log.All();
        EXPECT_EQ(ReadFile(Dir.file("victim/1 - film.avi")), Kept);
        // Nothing else appeared behind the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir.file("victim")), fs::directory_iterator()), 1);
        if (C.SwapDuringCopy) {
            EXPECT_TRUE(Swapped);
            // The copy went on into the folder held from the start, never through the link.
            EXPECT_EQ(ReadFile(Dir.file("dvd/held/1 - film.avi")), Film);
        }
    }
}

}  // namespace
