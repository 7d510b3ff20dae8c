#include "components/C_Logger_Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orv {

namespace {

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

bool LockedRewrite(const std::string& Path, const std::function<std::string(const std::string& Old)>& Make) {
    int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd < 0) return false;
    bool Ok = false;
    while (::flock(Fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(Fd);
            return false;
        }
    }
    std::string Old;
    if (ReadAll(Fd, Old)) {
        std::string New = Make(Old);
        Ok = ::lseek(Fd, 0, SEEK_SET) == 0 && ::ftruncate(Fd, 0) == 0 && WriteAll(Fd, New) && ::fsync(Fd) == 0;
    }
    ::flock(Fd, LOCK_UN);
    if (::close(Fd) != 0) Ok = false;
    return Ok;
}

bool WriteFileReplacing(const std::string& Path, const std::string& Bytes) {
    // A temporary name of its own, so writers of the same file never rename each other's half.
    std::string Tmp = Path + ".XXXXXX";
    int Fd = ::mkostemp(Tmp.data(), O_CLOEXEC);
    if (Fd < 0) return false;
    ::fchmod(Fd, 0644);
    bool Ok = WriteAll(Fd, Bytes);
    if (::close(Fd) != 0) Ok = false;
    if (Ok && std::rename(Tmp.c_str(), Path.c_str()) == 0) return true;
    ::unlink(Tmp.c_str());
    return false;
}

}  // namespace orv
