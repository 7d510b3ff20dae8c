#include "components/C_Logger_Crash.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace orv {

namespace {

// The path lives in one of two buffers; the handler reads the one Current points at, so a
// change never shows the handler a half-written path.
constexpr size_t PathMax = 4096;
char PathBuf[2][PathMax];
std::atomic<int> Current{-1};
// Offset of local time from UTC at the last change, in seconds (localtime is not async-signal-safe).
std::atomic<long> UtcOffset{0};
std::atomic<bool> Installed{false};

const int Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* SignalName(int Sig) {
    switch (Sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

// Appends to a fixed buffer without any library call that might allocate.
struct Line {
    char b[256];
    size_t n = 0;
    void Put(const char* s) {
        while (*s && n < sizeof b) b[n++] = *s++;
    }
    void Num(long v, int Width) {
        char t[24];
        int k = 0;
        bool Neg = v < 0;
        unsigned long u = Neg ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            t[k++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0 && k < 23);
        while (k < Width && k < 23) t[k++] = '0';
        if (Neg && n < sizeof b) b[n++] = '-';
        while (k > 0 && n < sizeof b) b[n++] = t[--k];
    }
};

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long z, long& y, long& m, long& d) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

void OnFault(int Sig) {
    int Saved = errno;
    int Which = Current.load();
    if (Which >= 0) {
        int Fd = ::open(PathBuf[Which], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (Fd >= 0) {
            struct timespec Ts {};
            ::clock_gettime(CLOCK_REALTIME, &Ts);
            long Secs = static_cast<long>(Ts.tv_sec) + UtcOffset.load();
            long Days = Secs >= 0 ? Secs / 86400 : (Secs - 86399) / 86400;
            long Sod = Secs - Days * 86400;
            long y, m, d;
            CivilFromDays(Days, y, m, d);
            Line L;
            L.Num(y, 4); L.Put("-"); L.Num(m, 2); L.Put("-"); L.Num(d, 2); L.Put(" ");
            L.Num(Sod / 3600, 2); L.Put(":"); L.Num(Sod / 60 % 60, 2); L.Put(":"); L.Num(Sod % 60, 2);
            L.Put("\tcritical\tThe program stopped on signal ");
            L.Put(SignalName(Sig));
            L.Put(" (");
            L.Num(Sig, 1);
            L.Put(")\r\n");
            ssize_t Ignored = ::write(Fd, L.b, L.n);
            (void)Ignored;
            ::close(Fd);
        }
    }
    errno = Saved;
    // Let the default action end the process (with its core dump where enabled).
    ::signal(Sig, SIG_DFL);
    ::raise(Sig);
}

long LocalUtcOffset() {
    time_t t = ::time(nullptr);
    struct tm Lt {};
    if (::localtime_r(&t, &Lt) == nullptr) return 0;
    return Lt.tm_gmtoff;
}

}  // namespace

void CrashHandlerSetFile(const std::string& Path) {
    int Next = Current.load() == 0 ? 1 : 0;
    size_t n = Path.size() < PathMax - 1 ? Path.size() : PathMax - 1;
    std::memcpy(PathBuf[Next], Path.data(), n);
    PathBuf[Next][n] = '\0';
    UtcOffset.store(LocalUtcOffset());
    Current.store(Next);
    if (!Installed.exchange(true)) {
        struct sigaction Sa {};
        Sa.sa_handler = OnFault;
        sigemptyset(&Sa.sa_mask);
        Sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (int s : Signals) ::sigaction(s, &Sa, nullptr);
    }
}

void CrashHandlerClearFile(const std::string& Path) {
    int Which = Current.load();
    if (Which >= 0 && Path == PathBuf[Which]) Current.store(-1);
}

}  // namespace orv
