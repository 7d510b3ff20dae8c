/*
 * Reads inotify events for one folder into counts per file name: the constructor opens a
 * non-blocking watch, Poll drains the kernel's queue into Counts_ and remembers any overflow, and
 * For drains once more before answering for one name.
 */
#include "tests/support/FolderEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orv::test {

TFolderEvents::TFolderEvents(const std::string& Folder) {
    Fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    if (::inotify_add_watch(Fd_, Folder.c_str(), IN_OPEN | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        // errno is saved first because close may change it before the message is built.
        const int Err = errno;
        ::close(Fd_);
        throw std::runtime_error("inotify " + Folder + ": " + std::strerror(Err));
    }
}

TFolderEvents::~TFolderEvents() {
    if (Fd_ >= 0) ::close(Fd_);
}

bool TFolderEvents::Poll() {
    alignas(inotify_event) char Buf[65536];
    for (;;) {
        const ssize_t N = ::read(Fd_, Buf, sizeof Buf);
        if (N <= 0) break;  // EAGAIN: nothing more queued
        // One read can return several records of varying size; each takes sizeof(inotify_event)
        // plus len bytes, len counting the name with its padding.
        for (ssize_t At = 0; At < N;) {
            const auto* E = reinterpret_cast<const inotify_event*>(Buf + At);
            if (E->mask & IN_Q_OVERFLOW) Overflowed_ = true;
            if (E->len > 0) {
                // Events on the folder itself carry no name (len 0) and are not counted under any
                // name.
                TCounts& C = Counts_[std::string(E->name)];
                if (E->mask & IN_OPEN) ++C.Opened;
                if (E->mask & IN_CREATE) ++C.Created;
                if (E->mask & IN_MOVED_TO) ++C.MovedTo;
                if (E->mask & IN_CLOSE_WRITE) ++C.ClosedAfterWriting;
            }
            At += static_cast<ssize_t>(sizeof(inotify_event) + E->len);
        }
    }
    return !Overflowed_;
}

TFolderEvents::TCounts TFolderEvents::For(const std::string& Name) {
    Poll();
    return Counts_[Name];
}

}  // namespace orv::test
