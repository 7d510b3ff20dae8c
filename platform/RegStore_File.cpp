/*
 * Reads a store file whole and stamps it so a later check can tell whether it changed, holds the
 * writers' lock on a separate lock file, and replaces a file through a temporary file and a
 * rename. The stamp from ReadRegFile or StampRegFile is what the store compares before reading
 * again. ReplaceRegFile follows a symbolic link to its file, refuses results that are oversized or
 * would overwrite a read-only file, then writes, flushes, renames and flushes the folder. Every
 * system failure becomes a TRegStoreError carrying the strerror text.
 */
#include "platform/RegStore_File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/files/U_ReplaceTarget.h"
#include "platform/RegStore.h"

namespace orv {

namespace {

// The message reads "<What> <Path>: <system reason>"; being noreturn, callers need no code after
// it.
[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Err) {
    throw TRegStoreError(What + " " + Path + ": " + std::strerror(Err));
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "name" gives ".", which always exists and so ends
// MakeFolders.
std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Makes the folder and its missing parents, private to the user.
void MakeFolders(const std::string& Folder) {
    // Recursion stops at the first path that exists, so parents are made before children; EEXIST
    // is accepted because another process may make the folder between the stat and the mkdir.
    struct stat St;
    if (Folder.empty() || ::stat(Folder.c_str(), &St) == 0) return;
    MakeFolders(FolderOf(Folder));
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot make the folder", Folder, errno);
}

// Owns one descriptor and closes it on every exit, including a throw; release hands it over so it
// is not closed twice.
class TFd {
public:
    explicit TFd(int Fd) : Fd_(Fd) {}
    ~TFd() {
        if (Fd_ >= 0) ::close(Fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return Fd_; }
    int release() {
        const int F = Fd_;
        Fd_ = -1;
        return F;
    }

private:
    int Fd_;
};

}  // namespace

namespace {

// Times become nanoseconds, e.g. 5 s and 7 ns give 5000000007, so two writes within one second
// still differ.
TRegFileStamp StampOf(const struct stat& St) {
    TRegFileStamp S;
    S.Exists = true;
    S.Device = St.st_dev;
    S.Inode = St.st_ino;
    S.Size = static_cast<unsigned long long>(St.st_size);
    S.ModifiedNs = static_cast<long long>(St.st_mtim.tv_sec) * 1000000000LL + St.st_mtim.tv_nsec;
    S.ChangedNs = static_cast<long long>(St.st_ctim.tv_sec) * 1000000000LL + St.st_ctim.tv_nsec;
    return S;
}

}  // namespace

// A missing file gives a stamp with Exists false, equal to any other missing-file stamp; any other
// stat error gives nullopt.
std::optional<TRegFileStamp> StampRegFile(const std::string& Path) {
    struct stat St;
    if (::stat(Path.c_str(), &St) == 0) return StampOf(St);
    if (errno == ENOENT) return TRegFileStamp{};
    return std::nullopt;
}

std::string ReadRegFile(const std::string& Path, bool* Exists, TRegFileStamp* Stamp) {
    *Exists = false;
    if (Stamp) *Stamp = TRegFileStamp{};
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check then
    // refuses it.
    TFd F(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (F.get() < 0) {
        const int Err = errno;
        // A link whose file is gone is no missing store: what it held is not there to be read,
        // and a write would replace the link.
        struct stat Link;
        if (Err == ENOENT && ::lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode))
            throw TRegStoreError("cannot read " + Path + ": it is a symbolic link to a file that does not exist");
        if (Err == ENOENT) return {};
        Fail("cannot read", Path, Err);
    }
    struct stat St;
    if (::fstat(F.get(), &St) != 0) Fail("cannot read", Path, errno);
    if (Stamp) *Stamp = StampOf(St);
    if (!S_ISREG(St.st_mode)) throw TRegStoreError("cannot read " + Path + ": not a regular file");
    // Checked before reading and again while reading, since the file may grow after the fstat.
    if (static_cast<unsigned long long>(St.st_size) > RegFileLimit)
        throw TRegStoreError("cannot read " + Path + ": larger than " + std::to_string(RegFileLimit) + " bytes");
    std::string Bytes;
    char Buf[65536];
    for (;;) {
        const ssize_t N = ::read(F.get(), Buf, sizeof Buf);
        if (N < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", Path, errno);
        }
        if (N == 0) break;
        Bytes.append(Buf, static_cast<size_t>(N));
        if (Bytes.size() > RegFileLimit)
            throw TRegStoreError("cannot read " + Path + ": larger than " + std::to_string(RegFileLimit) + " bytes");
    }
    *Exists = true;
    return Bytes;
}

// Made with O_NOFOLLOW, so a symbolic link at the lock path fails instead of being followed; flock
// waits until every other holder lets go and is retried when a signal interrupts it.
TRegFileLock::TRegFileLock(const std::string& Path) {
    MakeFolders(FolderOf(Path));
    const std::string LockPath = Path + ".lock";
    TFd F(::open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (F.get() < 0) Fail("cannot open the lock file", LockPath, errno);
    while (::flock(F.get(), LOCK_EX) != 0)
        if (errno != EINTR) Fail("cannot lock", LockPath, errno);
    Fd_ = F.release();
}

TRegFileLock::~TRegFileLock() {
    if (Fd_ >= 0) ::close(Fd_);  // closing releases the lock
}

// Nothing at Path changes until the rename, so a failure at any earlier step leaves the old file
// whole.
void ReplaceRegFile(const std::string& Path, std::string_view Bytes) {
    // A file the reader would refuse is never written: the store would be lost to every later run.
    if (Bytes.size() > RegFileLimit)
        throw TRegStoreError("cannot write " + Path + ": it would be " + std::to_string(Bytes.size()) +
                             " bytes, larger than the " + std::to_string(RegFileLimit) + " bytes it can be read at");
    std::string Target = Path;
    struct stat St;
    // The link's file is replaced and the link stays; when realpath fails, Target stays Path.
    if (::lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
        char Real[PATH_MAX];
        if (::realpath(Path.c_str(), Real)) Target = Real;
    }
    // A non-empty reason from ReplaceRefusal stops the write before any file is made.
    if (std::string Why = ReplaceRefusal(Target); !Why.empty())
        throw TRegStoreError("cannot replace " + Target + ": " + Why);
    // A file its owner made read-only stays as it is, even where the folder would let a rename
    // replace it (or the user is the superuser).
    struct stat Old;
    // Read-only means no write bit for anyone, or access denying writing to this process.
    if (::stat(Target.c_str(), &Old) == 0 && ((Old.st_mode & 0222) == 0 || ::access(Target.c_str(), W_OK) != 0))
        throw TRegStoreError("cannot write " + Target + ": the file is read-only");
    const std::string Folder = FolderOf(Target);
    MakeFolders(Folder);
    const size_t Slash = Target.rfind('/');
    // E.g. "/h/KVU/registry.reg" gives "/h/KVU/.registry.reg.XXXXXX" in the same folder, so the
    // rename never crosses file systems.
    std::string Temp = Folder + "/." + Target.substr(Slash == std::string::npos ? 0 : Slash + 1) + ".XXXXXX";
    TFd F(::mkostemp(Temp.data(), O_CLOEXEC));
    if (F.get() < 0) Fail("cannot make a temporary file in", Folder, errno);

    // Removes the temporary file before throwing; the descriptor is still closed by F's
    // destructor.
    auto Abandon = [&](const std::string& What, int Err) {
        ::unlink(Temp.c_str());
        Fail(What, Temp, Err);
    };
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(F.get(), Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0) {
            if (errno == EINTR) continue;
            Abandon("cannot write", errno);
        }
        Done += static_cast<size_t>(N);
    }
    // The old file's mode is taken now, including the setuid, setgid and sticky bits; a new file
    // gets 0600.
    const mode_t Mode = ::stat(Target.c_str(), &Old) == 0 ? (Old.st_mode & 07777) : 0600;
    if (::fchmod(F.get(), Mode) != 0) Abandon("cannot set the permissions of", errno);
    // Flushing before the rename keeps the new name from pointing at content that never reached
    // the disk.
    if (::fsync(F.get()) != 0) Abandon("cannot flush", errno);
    // close can report a delayed write error; release first so F does not close the descriptor
    // again.
    if (::close(F.release()) != 0) Abandon("cannot write", errno);
    if (::rename(Temp.c_str(), Target.c_str()) != 0) {
        const int Err = errno;
        ::unlink(Temp.c_str());
        Fail("cannot replace", Target, Err);
    }
    // The rename itself reaches the disk with the folder.
    TFd D(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure here is ignored, since the file has already been replaced.
    if (D.get() >= 0) ::fsync(D.get());
}

}  // namespace orv
