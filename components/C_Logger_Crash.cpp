#include "components/C_Logger_Crash.h"

#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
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
    char b[1024];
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
    // "0x" and at least eight lower-case hexadecimal digits.
    void Hex(std::uint64_t u) {
        char t[16];
        int k = 0;
        do {
            t[k++] = "0123456789abcdef"[u & 15];
            u >>= 4;
        } while (u != 0);
        while (k < 8) t[k++] = '0';
        Put("0x");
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

// The address of the instruction the signal interrupted; 0 where the machine is not known.
std::uint64_t InstructionAddress(const void* Context) {
    if (!Context) return 0;
    const auto* Uc = static_cast<const ucontext_t*>(Context);
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(Uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uint32_t>(Uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return Uc->uc_mcontext.pc;
#else
    (void)Uc;
    return 0;
#endif
}

// The entry's date and time and the severity word, as every log line begins.
void LineStart(Line& L, long Secs) {
    long Days = Secs >= 0 ? Secs / 86400 : (Secs - 86399) / 86400;
    long Sod = Secs - Days * 86400;
    long y, m, d;
    CivilFromDays(Days, y, m, d);
    L.Num(y, 4); L.Put("-"); L.Num(m, 2); L.Put("-"); L.Num(d, 2); L.Put(" ");
    L.Num(Sod / 3600, 2); L.Put(":"); L.Num(Sod / 60 % 60, 2); L.Put(":"); L.Num(Sod % 60, 2);
    L.Put("\terror\t");
}

// The fault report: the signal as the code with its name and the interrupted instruction's
// address, then the parameters siginfo_t gives: for a fault of the program itself its kind
// (si_code) and the address it touched; for a signal sent by a process, si_code, the
// sender's process id and user id.
void OnFault(int Sig, siginfo_t* Info, void* Context) {
    int Saved = errno;
    int Which = Current.load();
    if (Which >= 0) {
        int Fd = ::open(PathBuf[Which], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (Fd >= 0) {
            struct timespec Ts {};
            ::clock_gettime(CLOCK_REALTIME, &Ts);
            const long Secs = static_cast<long>(Ts.tv_sec) + UtcOffset.load();
            std::uint64_t Params[3] = {};
            int Count = 0;
            if (Info) {
                Params[Count++] = static_cast<std::uint32_t>(Info->si_code);
                if (Info->si_code > 0 && Sig != SIGABRT) {
                    Params[Count++] = reinterpret_cast<std::uintptr_t>(Info->si_addr);
                } else {
                    Params[Count++] = static_cast<std::uint32_t>(Info->si_pid);
                    Params[Count++] = static_cast<std::uint32_t>(Info->si_uid);
                }
            }
            Line L;
            LineStart(L, Secs);
            L.Put("Non Continuable Exception ");
            L.Hex(static_cast<std::uint32_t>(Sig));
            L.Put(" [");
            L.Put(SignalName(Sig));
            L.Put("] raised at address ");
            L.Hex(InstructionAddress(Context));
            L.Put("\r\n");
            if (Count > 0) {
                LineStart(L, Secs);
                L.Put("Number of parameters ");
                L.Num(Count, 1);
                L.Put("\r\n");
                for (int i = 0; i < Count; ++i) {
                    LineStart(L, Secs);
                    L.Put(" ");
                    L.Num(i, 1);
                    L.Put(" - ");
                    L.Hex(Params[i]);
                    L.Put("\r\n");
                }
            }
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
        Sa.sa_sigaction = OnFault;
        sigemptyset(&Sa.sa_mask);
        Sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
        for (int s : Signals) ::sigaction(s, &Sa, nullptr);
    }
}

void CrashHandlerClearFile(const std::string& Path) {
    int Which = Current.load();
    if (Which >= 0 && Path == PathBuf[Which]) Current.store(-1);
}

}  // namespace orv
