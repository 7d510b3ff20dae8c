#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

void GuardStandardStreams() {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    ::sigaction(SIGPIPE, &Ignore, nullptr);
    for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd) {
        if (::fcntl(Fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int Null = ::open("/dev/null", Fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (Null < 0) continue;
        // The lowest free number is this one, as the numbers below it are open.
        if (Null != Fd) {
            ::dup2(Null, Fd);
            ::close(Null);
        }
    }
}

sigset_t ChildSignalDefaults() {
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGPIPE);
    return Set;
}

}  // namespace orv
