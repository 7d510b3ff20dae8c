/*
 * Carries SIGTERM, SIGINT and SIGHUP to the main thread. Install makes a non-blocking,
 * close-on-exec pipe and puts one handler on all three signals. The handler writes the signal's
 * number as one byte into the pipe, and each object's notifier reads the pipe and emits Received
 * once per byte. AnswerLateSignals stores a line for each signal, then sets Late so the handler
 * writes that line to stderr instead, and finally drains the bytes still waiting in the pipe.
 */
#include "ui/main_window/U_TermSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace orv {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SignalCount = sizeof Signals / sizeof Signals[0];

// The process's signal state, the one thing the handler touches (a signal handler can reach
// nothing else): the pipe, and once the program has ended its work, the lines it answers with.
std::atomic<int> WriteFd{-1};
int ReadFd = -1;
std::atomic<bool> Late{false};
// Each signal gets 512 bytes; a longer line is cut off at that length.
char LateLines[SignalCount][512];
std::size_t LateLengths[SignalCount];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler needs lock-free atomics");

// errno is saved and restored because write may change it under the code that the signal
// interrupted.
extern "C" void OnTermSignal(int Signal) {
    const int Saved = errno;
    if (Late.load(std::memory_order_acquire)) {
        for (int I = 0; I < SignalCount; ++I)
            if (Signals[I] == Signal && LateLengths[I] > 0)
                [[maybe_unused]] const ssize_t N = ::write(STDERR_FILENO, LateLines[I], LateLengths[I]);
    } else {
        const unsigned char Byte = static_cast<unsigned char>(Signal);
        const int Fd = WriteFd.load(std::memory_order_acquire);
        if (Fd >= 0) [[maybe_unused]] const ssize_t N = ::write(Fd, &Byte, 1);
    }
    errno = Saved;
}

}  // namespace

bool TTermSignals::Install() {
    // Later calls return true at once, so every object watches the same read end.
    if (WriteFd.load() >= 0) return true;  // once per process
    int Fds[2];
    // With a non-blocking pipe, a full pipe makes the handler's write fail rather than block, and
    // both read loops stop once the pipe is empty.
    if (::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    ReadFd = Fds[0];
    // WriteFd is stored last, with release ordering, so the handler never writes before ReadFd is
    // set.
    WriteFd.store(Fds[1], std::memory_order_release);
    struct sigaction Action {};
    Action.sa_handler = OnTermSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int S : Signals) ::sigaction(S, &Action, nullptr);
    return true;
}

TTermSignals::TTermSignals(QObject* Parent) : QObject(Parent) {
    if (!Install()) return;
    Notifier_ = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(Notifier_, &QSocketNotifier::activated, this, [this] { ReadPipe(); });
}

TTermSignals::~TTermSignals() = default;

std::vector<int> TTermSignals::AnswerLateSignals(const std::function<std::string(int Signal)>& Line) {
    if (!Notifier_) return {};
    // The notifier is turned off first so that ReadPipe cannot take the bytes this call is about
    // to drain.
    Notifier_->setEnabled(false);
    for (int I = 0; I < SignalCount; ++I) {
        const std::string Text = "Orvandel: " + Line(Signals[I]) + "\n";
        LateLengths[I] = std::min(Text.size(), sizeof LateLines[I]);
        std::memcpy(LateLines[I], Text.data(), LateLengths[I]);
    }
    // The lines are written before this release store, so a handler that sees Late true also sees
    // the finished lines.
    Late.store(true, std::memory_order_release);
    // What came before the handler answered by itself is still in the pipe.
    std::vector<int> Pending;
    unsigned char Bytes[16];
    for (;;) {
        const ssize_t N = ::read(ReadFd, Bytes, sizeof Bytes);
        if (N <= 0) break;
        Pending.insert(Pending.end(), Bytes, Bytes + N);
    }
    return Pending;
}

void TTermSignals::ReadPipe() {
    unsigned char Bytes[16];
    for (;;) {
        const ssize_t N = ::read(ReadFd, Bytes, sizeof Bytes);
        if (N <= 0) break;
        // Each byte gives its own emit, so two SIGINTs give two Received signals.
        for (ssize_t I = 0; I < N; ++I) emit Received(Bytes[I]);
    }
}

}  // namespace orv
