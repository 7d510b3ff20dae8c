/*
 * Runs a tool as a child process through posix_spawn, with standard input from /dev/null and
 * standard output and error both sent to the file "output" in the object's own temporary folder. A
 * test can then poll that file, signal the child and collect its exit status. Ended polls waitpid
 * without blocking and keeps the raw status in Status_, and WaitForOutput, Signal, Wait and the
 * destructor all go through it, so the child is reaped at most once. When Args is empty or
 * spawning fails, Pid_ stays -1 and every method treats the process as already ended.
 */
#include "tests/engine/dvd/E2E_ToolProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace orv::e2e {

namespace {

// No tool may hang a test: one still running after this long is killed.
constexpr auto Patience = std::chrono::seconds(120);

}  // namespace

TToolProcess::TToolProcess(const std::vector<std::string>& Args) {
    if (Args.empty()) return;
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const std::string Out = Dir_.file("output");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in order, so this dup2 comes after fd 1 is opened and makes fd 2 share the
    // same open file.
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    // The child starts with the default handling of the signals a test sends.
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t Default;
    sigemptyset(&Default);
    for (int S : {SIGINT, SIGTERM, SIGXFSZ}) sigaddset(&Default, S);
    sigset_t None;
    sigemptyset(&None);
    posix_spawnattr_setsigdefault(&Attr, &Default);
    // An empty mask, so that signals blocked in the test process are not still blocked in the
    // child.
    posix_spawnattr_setsigmask(&Attr, &None);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t Pid = -1;
    // Argv[0] is taken as a path, since posix_spawn does not search PATH. Pid_ is set only on
    // success.
    if (posix_spawn(&Pid, Argv[0], &Actions, &Attr, Argv.data(), environ) == 0) Pid_ = Pid;
    posix_spawnattr_destroy(&Attr);
    posix_spawn_file_actions_destroy(&Actions);
}

TToolProcess::~TToolProcess() {
    if (Pid_ > 0 && !Ended()) {
        ::kill(Pid_, SIGKILL);
        // Wait reaps the killed child, so none is left behind as a zombie.
        Wait();
    }
}

bool TToolProcess::Ended() {
    // Once Status_ is set the child is already reaped, and calling waitpid again would fail.
    if (Pid_ <= 0 || Status_ != -1) return true;
    int S = 0;
    const pid_t R = ::waitpid(Pid_, &S, WNOHANG);
    if (R == Pid_) Status_ = S;
    // R is 0 while the child runs. ECHILD means it can no longer be waited for: it counts as
    // ended, but Status_ stays -1.
    return R == Pid_ || (R < 0 && errno == ECHILD);
}

bool TToolProcess::WaitForOutput(const std::string& Text) {
    const auto Until = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < Until) {
        if (Output().find(Text) != std::string::npos) return true;
        // Checked once more after the end, because text written just before exit may have come
        // after the last check.
        if (Ended()) return Output().find(Text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void TToolProcess::Signal(int Signal) {
    if (Pid_ > 0 && !Ended()) ::kill(Pid_, Signal);
}

int TToolProcess::Wait() {
    if (Pid_ <= 0) return -1;
    const auto Until = std::chrono::steady_clock::now() + Patience;
    while (!Ended()) {
        // After the deadline the kill is repeated every 5 ms until waitpid sees the end.
        if (std::chrono::steady_clock::now() > Until) ::kill(Pid_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (Status_ == -1) return -1;
    if (WIFEXITED(Status_)) return WEXITSTATUS(Status_);
    // Follows the shell's convention: SIGTERM (15) gives 143.
    if (WIFSIGNALED(Status_)) return 128 + WTERMSIG(Status_);
    return -1;
}

// Reads the whole file on each call, and WaitForOutput calls it every 5 ms.
std::string TToolProcess::Output() const { return test::ReadFile(Dir_.file("output")); }

}  // namespace orv::e2e
