#include "ui/main_window/U_TermSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, the one thing the handler touches (a signal handler can reach
// nothing else).
volatile sig_atomic_t WriteFd = -1;
int ReadFd = -1;

extern "C" void OnTermSignal(int Signal) {
    const int Saved = errno;
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    if (WriteFd >= 0) [[maybe_unused]] const ssize_t N = ::write(WriteFd, &Byte, 1);
    errno = Saved;
}

}  // namespace

TTermSignals::TTermSignals(QObject* Parent) : QObject(Parent) {
    if (WriteFd >= 0) return;  // one object per process
    int Fds[2];
    if (::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ReadFd = Fds[0];
    WriteFd = Fds[1];
    struct sigaction Action {};
    Action.sa_handler = OnTermSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int S : Signals) ::sigaction(S, &Action, nullptr);
    Notifier_ = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(Notifier_, &QSocketNotifier::activated, this, [this] { ReadPipe(); });
}

TTermSignals::~TTermSignals() {
    if (!Notifier_) return;
    for (int S : Signals) ::signal(S, SIG_DFL);
    const int W = WriteFd;
    WriteFd = -1;
    ::close(W);
    ::close(ReadFd);
    ReadFd = -1;
}

int TTermSignals::TakePending() {
    if (!Notifier_) return 0;
    int First = 0;
    unsigned char Bytes[16];
    for (;;) {
        const ssize_t N = ::read(ReadFd, Bytes, sizeof Bytes);
        if (N <= 0) break;
        if (First == 0) First = Bytes[0];
    }
    return First;
}

void TTermSignals::ReadPipe() {
    unsigned char Bytes[16];
    for (;;) {
        const ssize_t N = ::read(ReadFd, Bytes, sizeof Bytes);
        if (N <= 0) break;
        for (ssize_t I = 0; I < N; ++I) emit Received(Bytes[I]);
    }
}

}  // namespace orv
