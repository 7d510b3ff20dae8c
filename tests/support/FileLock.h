#pragma once
// An exclusive lock on a file for the lifetime of the object, so that test processes running side
// by side make a shared fixture once.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace orv::test {

class TFileLock {
public:
    explicit TFileLock(const std::filesystem::path& File) : Fd_(::open(File.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (Fd_ < 0) throw std::runtime_error("cannot create the lock " + File.string());
        ::flock(Fd_, LOCK_EX);
    }
    ~TFileLock() {
        ::flock(Fd_, LOCK_UN);
        ::close(Fd_);
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int Fd_;
};

}  // namespace orv::test
