#include "tests/gui/main_window/XSessionSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/RunTool.h"

extern char** environ;

namespace orv::test {

namespace {

using Clock = std::chrono::steady_clock;

// How long the server and the window manager may take to answer on a busy machine.
constexpr auto StartLimit = std::chrono::seconds(60);

// The environment of this process with DISPLAY (and, when given, XDG_CONFIG_HOME) replaced.
std::vector<std::string> ChildEnv(const std::string& Display, const std::string& ConfigHome) {
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
        const std::string V = *E;
        if (V.rfind("DISPLAY=", 0) == 0 || (!ConfigHome.empty() && V.rfind("XDG_CONFIG_HOME=", 0) == 0)) continue;
        Env.push_back(V);
    }
    if (!Display.empty()) Env.push_back("DISPLAY=" + Display);
    if (!ConfigHome.empty()) Env.push_back("XDG_CONFIG_HOME=" + ConfigHome);
    return Env;
}

std::vector<char*> Pointers(std::vector<std::string>& Strings) {
    std::vector<char*> P;
    for (std::string& S : Strings) P.push_back(S.data());
    P.push_back(nullptr);
    return P;
}

// Starts Args with standard input from /dev/null and both outputs into Log; Extra: a
// descriptor given to the child as number Target (-1: none).
pid_t Spawn(std::vector<std::string> Args, std::vector<std::string> Env, const std::string& Log, int Extra = -1,
            int Target = -1) {
    posix_spawn_file_actions_t A;
    posix_spawn_file_actions_init(&A);
    posix_spawn_file_actions_addopen(&A, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&A, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&A, 1, 2);
    if (Extra >= 0) posix_spawn_file_actions_adddup2(&A, Extra, Target);
    pid_t Pid = -1;
    std::vector<char*> Argv = Pointers(Args);
    std::vector<char*> Envp = Pointers(Env);
    if (posix_spawnp(&Pid, Argv[0], &A, nullptr, Argv.data(), Envp.data()) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&A);
    return Pid;
}

// Ends a child of ours: SIGTERM, SIGKILL when it is still there after a while.
void Stop(pid_t& Pid) {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    const auto Until = Clock::now() + std::chrono::seconds(10);
    while (waitpid(Pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > Until) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pid = -1;
}

bool Running(pid_t Pid) { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }

// The value after Label on a line of xwininfo's report ("  Absolute upper-left X:  61").
bool Field(const std::string& Report, const std::string& Label, int& Value) {
    const size_t At = Report.find(Label);
    if (At == std::string::npos) return false;
    try {
        Value = std::stoi(Report.substr(At + Label.size()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool Geometry(const TXSession& X, const std::string& Window, TXRect& R) {
    std::string Report;
    TToolOptions O;
    O.Err = TToolStream::Null;
    O.Env = X.ToolEnv();
    const TToolRun Run = RunProgram({"xwininfo", "-id", Window}, O);
    if (!Run.Exited || Run.ExitCode != 0) return false;
    Report = Run.Out;
    return Field(Report, "Absolute upper-left X:", R.X) && Field(Report, "Absolute upper-left Y:", R.Y) &&
           Field(Report, "Width:", R.Width) && Field(Report, "Height:", R.Height);
}

// The window holding Window ("" when that is the root or xwininfo cannot tell).
std::string ParentBelowRoot(const TXSession& X, const std::string& Window) {
    TToolOptions O;
    O.Err = TToolStream::Null;
    O.Env = X.ToolEnv();
    const TToolRun Run = RunProgram({"xwininfo", "-tree", "-id", Window}, O);
    if (!Run.Exited || Run.ExitCode != 0) return "";
    std::istringstream Lines(Run.Out);
    for (std::string Line; std::getline(Lines, Line);) {
        const size_t At = Line.find("Parent window id:");
        if (At == std::string::npos) continue;
        if (Line.find("(the root window)") != std::string::npos) return "";
        std::istringstream Words(Line.substr(At + std::strlen("Parent window id:")));
        std::string Id;
        Words >> Id;
        return Id;
    }
    return "";
}

}  // namespace

std::string MissingXTool(bool WithWindowManager) {
    std::vector<std::string> Tools = {"Xvfb", "xwininfo", "xprop", "xdotool"};
    if (WithWindowManager) Tools.push_back("openbox");
    for (const std::string& T : Tools)
        if (!ProgramOnPath(T)) return T;
    return "";
}

TXSession::TXSession(const std::string& LogFolder, int Width, int Height, bool WithWindowManager) {
    std::filesystem::create_directories(LogFolder);
    if (StartServer(LogFolder, Width, Height) && WithWindowManager) StartWindowManager(LogFolder);
}

TXSession::~TXSession() {
    Stop(Manager_);
    Stop(Server_);
}

bool TXSession::StartServer(const std::string& LogFolder, int Width, int Height) {
    // The server picks a free display number itself and writes it to this pipe once it takes
    // connections (-displayfd), so tests running side by side never meet on one display.
    int Fds[2];
    if (pipe2(Fds, O_CLOEXEC) != 0) {
        Error_ = "pipe: " + std::string(std::strerror(errno));
        return false;
    }
    const int Target = Fds[1] == 9 ? 10 : 9;
    Server_ = Spawn({"Xvfb", "-displayfd", std::to_string(Target), "-screen", "0",
                     std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten", "tcp", "-noreset"},
                    ChildEnv("", ""), LogFolder + "/Xvfb.log", Fds[1], Target);
    close(Fds[1]);
    if (Server_ < 0) {
        close(Fds[0]);
        Error_ = "Xvfb could not be started";
        return false;
    }
    std::string Number;
    const auto Until = Clock::now() + StartLimit;
    while (Number.find('\n') == std::string::npos && Clock::now() < Until) {
        pollfd P{Fds[0], POLLIN, 0};
        if (poll(&P, 1, 200) <= 0) continue;
        char Buf[32];
        const ssize_t N = read(Fds[0], Buf, sizeof Buf);
        if (N <= 0) break;
        Number.append(Buf, static_cast<size_t>(N));
    }
    close(Fds[0]);
    while (!Number.empty() && (Number.back() == '\n' || Number.back() == '\r')) Number.pop_back();
    if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) {
        Error_ = "Xvfb did not say its display (see " + LogFolder + "/Xvfb.log)";
        return false;
    }
    Display_ = ":" + Number;
    return true;
}

bool TXSession::StartWindowManager(const std::string& LogFolder) {
    // Its own configuration folder: openbox's defaults, whatever the user's desktop keeps.
    std::filesystem::create_directories(LogFolder + "/wm-config");
    Manager_ = Spawn({"openbox", "--sm-disable"}, ChildEnv(Display_, LogFolder + "/wm-config"),
                     LogFolder + "/openbox.log");
    if (Manager_ < 0) {
        Error_ = "openbox could not be started";
        return false;
    }
    // A window manager that follows the desktop conventions names its check window on the root.
    TToolOptions O;
    O.Err = TToolStream::Null;
    O.Env = ToolEnv();
    const auto Until = Clock::now() + StartLimit;
    while (Clock::now() < Until) {
        const TToolRun Run = RunProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, O);
        if (Run.Exited && Run.ExitCode == 0 && Run.Out.find("window id") != std::string::npos) return true;
        if (!Running(Manager_)) {
            Manager_ = -1;
            Error_ = "openbox ended at its start (see " + LogFolder + "/openbox.log)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Error_ = "openbox did not take the display";
    return false;
}

TXPlace MeasureWindow(const TXSession& X, const std::string& Window) {
    TXPlace P;
    if (!Geometry(X, Window, P.Inner)) return P;
    // Up to the window just below the root: the frame a window manager put around it.
    std::string Top = Window;
    for (int Depth = 0; Depth < 8; ++Depth) {
        const std::string Parent = ParentBelowRoot(X, Top);
        if (Parent.empty()) break;
        Top = Parent;
    }
    if (!Geometry(X, Top, P.Outer)) return P;
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    TToolOptions O;
    O.Err = TToolStream::Null;
    O.Env = X.ToolEnv();
    const TToolRun Run = RunProgram({"xprop", "-id", Window, "_NET_FRAME_EXTENTS"}, O);
    if (!Run.Exited || Run.ExitCode != 0) return P;
    const size_t Eq = Run.Out.find("= ");
    if (Eq != std::string::npos) {
        int Right = 0;
        char Comma = 0;
        std::istringstream Values(Run.Out.substr(Eq + 2));
        if (!(Values >> P.FrameLeft >> Comma >> Right >> Comma >> P.FrameTop)) return P;
        P.Framed = true;
    }
    P.Ok = true;
    return P;
}

std::vector<std::string> FindWindows(const TXSession& X, pid_t Pid, const std::string& Title) {
    TToolOptions O;
    O.Err = TToolStream::Null;
    O.Env = X.ToolEnv();
    const TToolRun Run =
        RunProgram({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(Pid), "--name", Title}, O);
    std::vector<std::string> Windows;
    std::istringstream Lines(Run.Out);
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.empty()) continue;
        // Inner windows of the program's own windows carry its name and process too: a
        // top-level one sits in the root or in a frame of the window manager.
        const std::string Parent = ParentBelowRoot(X, Line);
        if (!Parent.empty()) {
            const TToolRun Owner = RunProgram({"xprop", "-id", Parent, "_NET_WM_PID"}, O);
            if (Owner.Out.find("= " + std::to_string(Pid)) != std::string::npos) continue;
        }
        Windows.push_back(Line);
    }
    return Windows;
}

}  // namespace orv::test
