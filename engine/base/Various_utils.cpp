#include "engine/base/Various_utils.h"

#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstdlib>
#include <fstream>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "platform/StandardStreams.h"

extern char** environ;

namespace orv {

std::string FormatByteSize(std::int64_t Size) {
    static const char* const kUnits[] = {"Kb.", "Mb.", "Gb.", "Tb."};
    if (Size < 1024) return Format("%-4u %s", {Size, "b."});
    double v = static_cast<double>(Size) / 1024.0;
    int unit = 0;
    while (v >= 1024.0 && unit < 3) {
        v /= 1024.0;
        ++unit;
    }
    if (v >= 1000.0) return Format("%u %s", {static_cast<std::int64_t>(v), kUnits[unit]});
    // Three significant digits would round 999.5 and above to 1E+03: shown as 1000.
    if (v >= 999.5) return Format("%u %s", {std::int64_t{1000}, kUnits[unit]});
    return Format("%.3g %s", {v, kUnits[unit]});
}

std::string FormatMegaBytes(std::int64_t Size) {
    double v = static_cast<double>(Size) / 1048576.0;
    if (Size < 1048576) return Format("%1.2g %s", {v, "Mb."});
    return Format("%u %s", {static_cast<std::int64_t>(v), "Mb."});
}

std::string FormatMinSec(char Separator, TDateTime Time) {
    TDateParts p = DecodeDateTime(Time);
    return Format("%.2d%s%.2d", {p.Hour * 60 + p.Minute, Separator, p.Second});
}

namespace {

// One digit group of CompareVersions, starting at Pos; Pos moves past it.
std::int64_t NextVersionGroup(const std::string& S, size_t& Pos) {
    auto inRun = [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '\t'; };
    while (Pos < S.size() && !inRun(S[Pos])) ++Pos;
    std::string text;
    while (Pos < S.size() && inRun(S[Pos])) {
        if (S[Pos] != ' ') text += S[Pos];
        ++Pos;
    }
    if (text.empty() || text.size() > 18) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;  // a tab makes the group unreadable
    return std::stoll(text);
}

}  // namespace

int CompareVersions(const std::string& A, const std::string& B) {
    size_t i = 0, j = 0;
    do {
        std::int64_t a = NextVersionGroup(A, i);
        std::int64_t b = NextVersionGroup(B, j);
        if (a != b)
            return static_cast<int>(std::clamp<std::int64_t>(a - b, -2147483647, 2147483647));
    } while (i < A.size() || j < B.size());
    return 0;
}

TBreakChars MakeBreakChars(const std::string& Chars) {
    TBreakChars s;
    for (unsigned char c : Chars) s.set(c);
    return s;
}

std::u32string TrimControls(const std::u32string& Text) {
    size_t b = 0, e = Text.size();
    while (b < e && Text[b] <= 32) ++b;
    while (e > b && Text[e - 1] <= 32) --e;
    return Text.substr(b, e - b);
}

std::string LowerAscii(std::string_view S) {
    std::string R(S);
    for (char& C : R) C = LowerAsciiChar(C);
    return R;
}

std::string TrimBlanks(const std::string& S) {
    std::size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return S.substr(B, E - B);
}

namespace {

bool IsBreak(const std::u32string& Text, int Pos1, const TBreakChars& BreakChars) {
    return BreakChars.test(Text[static_cast<size_t>(Pos1 - 1)] & 0xFF);
}

void CutAt(std::u32string& Text, int P, std::u32string& Line, bool Hyphen) {
    size_t p = static_cast<size_t>(std::clamp(P, 0, static_cast<int>(Text.size())));
    if (Hyphen) {
        Line = Text.substr(0, p) + U"-";
    } else {
        Line = TrimControls(Text.substr(0, p));
    }
    Text = TrimControls(Text.substr(p));
}

}  // namespace

void CutLine(std::u32string& Text, const TBreakChars& BreakChars, int N, std::u32string& Line, int Max) {
    const int len = static_cast<int>(Text.size());
    if (len <= N) {
        Line = TrimControls(Text);
        Text.clear();
        return;
    }
    int back = N + 1;  // walks down to 1
    int fwd = N + 2;   // walks up, before the end and not past Max + 1
    bool backOn = true, fwdOn = true;
    while (backOn || fwdOn) {
        if (backOn) {
            if (back >= 1 && back <= len) {
                if (IsBreak(Text, back, BreakChars)) return CutAt(Text, back, Line, false);
                --back;
            }
            if (back < 1) backOn = false;
        }
        if (fwdOn) {
            if (fwd < len && fwd <= Max + 1) {
                if (IsBreak(Text, fwd, BreakChars)) return CutAt(Text, fwd, Line, false);
                ++fwd;
            } else {
                fwdOn = false;
            }
        }
    }
    CutAt(Text, N, Line, true);
}

void CutLineBalanced(std::u32string& Text, const TBreakChars& BreakChars, int N, std::u32string& Line, int Max) {
    const int len = static_cast<int>(Text.size());
    if (len <= Max) {
        Line = TrimControls(Text);
        Text.clear();
        return;
    }
    int low = std::max(1, 2 * N - Max);
    for (int p = std::min(Max, len); p >= low; --p)
        if (IsBreak(Text, p, BreakChars)) return CutAt(Text, p, Line, false);
    CutAt(Text, (N + Max) / 2, Line, true);
}

std::int64_t DiskFreeSpace(const std::string& Path) {
    struct statvfs st {};
    std::string p = Path.empty() ? "." : Path;
    // Walk up to an existing folder: the output folder may not exist yet.
    while (statvfs(p.c_str(), &st) != 0) {
        auto slash = p.find_last_of('/', p.size() > 1 ? p.size() - 2 : 0);
        if (slash == std::string::npos) return -1;
        p = slash == 0 ? "/" : p.substr(0, slash);
    }
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

std::int64_t GetFileSize64(const std::string& FileName) { return UniFileSize(FileName); }

bool ShellOpen(const std::string& Target) { return ShellOpen(Target, ShellOpenStatusWait); }

void ShellOpenAsync(const std::string& Target, TShellOpenDone Done) {
    auto Tell = [&Done](TShellOpenExit::TKind Kind, int Code) {
        if (Done) Done(TShellOpenExit{Kind, Code});
    };
    if (Target.empty()) return Tell(TShellOpenExit::seNotStarted, EINVAL);
    // An argument vector, never a shell: the target cannot become a command.
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(Target.c_str()), nullptr};
    // A session of its own keeps the opener out of the program's terminal signals; the
    // signals the program ignores for itself (SIGPIPE) come back to their default in it.
    posix_spawnattr_t attr;
    if (const int rc = posix_spawnattr_init(&attr); rc != 0) return Tell(TShellOpenExit::seNotStarted, rc);
    const sigset_t Defaults = ChildSignalDefaults();
    posix_spawnattr_setsigdefault(&attr, &Defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return Tell(TShellOpenExit::seNotStarted, rc);
    // The exit is collected on a thread of its own, so no finished opener stays a zombie and
    // an opener that keeps the viewer in the foreground never holds the caller.
    try {
        std::thread([pid, Done] {
            int status = 0;
            pid_t r;
            while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            TShellOpenExit E;
            if (r == pid && WIFEXITED(status)) {
                E.Code = WEXITSTATUS(status);
                E.Kind = E.Code == 0 ? TShellOpenExit::seOpened : TShellOpenExit::seFailed;
            } else if (r == pid && WIFSIGNALED(status)) {
                E.Kind = TShellOpenExit::seSignalled;
                E.Code = WTERMSIG(status);
            }
            if (Done) Done(E);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the opener is still started; it is collected when the program ends.
        Tell(TShellOpenExit::seUnknown, 0);
    }
}

namespace {

// The opener's exit, handed from the thread that collects it to the caller waiting for it.
struct TOpenerExit {
    std::mutex Lock;
    std::condition_variable Exited;
    bool Done = false;
    TShellOpenExit Result;
};

}  // namespace

bool ShellOpen(const std::string& Target, std::chrono::milliseconds StatusWait) {
    auto Exit = std::make_shared<TOpenerExit>();
    ShellOpenAsync(Target, [Exit](const TShellOpenExit& E) {
        const std::lock_guard<std::mutex> Guard(Exit->Lock);
        Exit->Done = true;
        Exit->Result = E;
        Exit->Exited.notify_all();
    });
    // The opener reports a missing file or handler (1 to 4) at once; one still running after
    // the wait has started the viewer.
    std::unique_lock<std::mutex> Guard(Exit->Lock);
    if (!Exit->Exited.wait_for(Guard, StatusWait, [&Exit] { return Exit->Done; })) return true;
    return !Exit->Result.Failed();
}

std::string GetMyDocumentsFolder() {
    const char* home = std::getenv("HOME");
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string cfgDir = (cfg && *cfg) ? cfg : (home ? std::string(home) + "/.config" : std::string());
    if (!cfgDir.empty()) {
        std::ifstream f(cfgDir + "/user-dirs.dirs");
        std::string line;
        while (std::getline(f, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=";
            if (line.compare(0, key.size(), key) != 0) continue;
            std::string v = line.substr(key.size());
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (v.compare(0, 5, "$HOME") == 0) {
                if (!home) return "";
                v = home + v.substr(5);
            }
            // A documents folder equal to home means the user turned it off.
            if (v.empty() || (home && v == home) || v == std::string(home ? home : "") + "/") return "";
            return v;
        }
    }
    if (home && *home) return std::string(home) + "/Documents";
    return "";
}

std::int64_t MinInt64(std::initializer_list<std::int64_t> Values) {
    return Values.size() == 0 ? 0 : std::min(Values);
}

}  // namespace orv
