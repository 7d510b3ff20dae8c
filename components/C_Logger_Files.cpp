/*
 * Reads and writes the logger's files through raw descriptors. WriteAll and ReadAll loop over
 * partial transfers and interrupted calls. OpenRegularForWriting admits only regular files, and
 * both LockedRewrite and TCrashJournal open through it. LockedRewrite holds an flock across its
 * read, the Make call and the rewrite. TCrashJournal keeps one O_APPEND descriptor from Start to
 * Close, so each Append lands at the end of the file.
 */
#include "components/C_Logger_Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files/U_ReplaceTarget.h"

namespace orv {

namespace {

// Loops because write may take fewer bytes than asked. An interrupted call is retried; any other
// error returns false, with errno as write left it.
bool WriteAll(int Fd, const std::string& Bytes) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
        ssize_t n = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Done += static_cast<size_t>(n);
    }
    return true;
}

// Appends to Out from the descriptor's current offset until end of file, so right after open it
// yields the whole content. A read error returns false with Out partly filled.
bool ReadAll(int Fd, std::string& Out) {
    char Buf[65536];
    for (;;) {
        ssize_t n = ::read(Fd, Buf, sizeof Buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        Out.append(Buf, static_cast<size_t>(n));
    }
}

}  // namespace

std::string JoinLogLines(const std::vector<std::string>& Lines) {
    std::string r;
    for (const auto& l : Lines) {
        r += l;
        r += "\r\n";
    }
    return r;
}

// Each LF ends a piece, and a CR just before it is dropped: "a\r\n\nb" gives "a", "", "b". The
// loop stops once Start reaches the end, so a final LF adds no empty line and "" gives no lines.
std::vector<std::string> SplitLogLines(const std::string& Text) {
    std::vector<std::string> r;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        size_t Stop = End == std::string::npos ? Text.size() : End;
        size_t Len = Stop - Start;
        if (Len > 0 && Text[Stop - 1] == '\r') --Len;
        r.push_back(Text.substr(Start, Len));
        if (End == std::string::npos) break;
        Start = End + 1;
    }
    return r;
}

namespace {

// Opens Path for writing without waiting on a FIFO; refuses anything but a regular file.
int OpenRegularForWriting(const std::string& Path, int Flags, std::string* Why) {
    if (std::string Refusal = ReplaceRefusal(Path); !Refusal.empty()) {
        if (Why) *Why = Refusal;
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps open from waiting for a reader when Path is a FIFO; the fstat below then
    // refuses it.
    int Fd = ::open(Path.c_str(), Flags | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (Fd < 0) {
        const int Err = errno;
        if (Why) *Why = std::strerror(Err);
        errno = Err;
        return -1;
    }
    struct stat St;
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        if (Why) *Why = ReplaceRefusal(Path).empty() ? "it is not a regular file" : ReplaceRefusal(Path);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return Fd;
}

}  // namespace

bool LockedRewrite(const std::string& Path, const std::function<std::string(const std::string& Old)>& Make,
                   std::string* Why) {
    int Fd = OpenRegularForWriting(Path, O_RDWR, Why);
    if (Fd < 0) return false;
    bool Ok = false;
    // Waits until no other holder of the lock remains and resumes the wait after a signal.
    while (::flock(Fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            if (Why) *Why = std::strerror(errno);
            ::close(Fd);
            return false;
        }
    }
    std::string Old;
    if (ReadAll(Fd, Old)) {
        std::string New = Make(Old);
        // The content is replaced in place: back to offset 0, cut to zero, written, and flushed to
        // disk, all before the lock is released.
        Ok = ::lseek(Fd, 0, SEEK_SET) == 0 && ::ftruncate(Fd, 0) == 0 && WriteAll(Fd, New) && ::fsync(Fd) == 0;
    }
    if (!Ok && Why) *Why = std::strerror(errno);
    ::flock(Fd, LOCK_UN);
    // A close that fails after a successful write still turns the result into a failure.
    if (::close(Fd) != 0 && Ok) {
        Ok = false;
        if (Why) *Why = std::strerror(errno);
    }
    return Ok;
}

bool TCrashJournal::Start(const std::string& Path, const std::string& Bytes, std::string& Why) {
    Close();
    // Appending keeps the fault report that the signal handler adds after every entry.
    int Fd = OpenRegularForWriting(Path, O_WRONLY | O_APPEND, &Why);
    if (Fd < 0) return false;
    // Truncating drops whatever an earlier run left, including the signal handler's report; with
    // O_APPEND every later write goes to the end.
    if (::ftruncate(Fd, 0) != 0 || !WriteAll(Fd, Bytes)) {
        Why = std::strerror(errno);
        ::close(Fd);
        return false;
    }
    Fd_ = Fd;
    Path_ = Path;
    return true;
}

bool TCrashJournal::Append(const std::string& Bytes, std::string& Why) {
    if (Fd_ < 0) {
        Why = "the file is not open";
        return false;
    }
    if (WriteAll(Fd_, Bytes)) return true;
    Why = std::strerror(errno);
    return false;
}

void TCrashJournal::Close() {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    Path_.clear();
}

}  // namespace orv
