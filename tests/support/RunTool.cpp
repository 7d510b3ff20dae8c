/*
 * Starts a program with posix_spawnp and waits for it: options become file actions on descriptors
 * 0 to 2, captured streams go to files in a temporary folder that are read back after the exit,
 * and the environment is the test's own with Options.Env entries replacing or adding variables.
 */
#include "tests/support/RunTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>

#include "tests/support/TempDir.h"

extern char** environ;

namespace orv::test {

namespace {

// The part before the first '='; the whole entry when there is none.
std::string NameOf(const std::string& Entry) { return Entry.substr(0, Entry.find('=')); }

// Sets up descriptor Fd of the child as Stream asks; CapturePath is used for Capture.
void Redirect(posix_spawn_file_actions_t& Actions, int Fd, TToolStream Stream, const std::string& File,
              const std::string& CapturePath) {
    const int Write = O_WRONLY | O_CREAT | O_TRUNC;
    switch (Stream) {
        case TToolStream::Inherit:
            break;
        case TToolStream::Null:
            posix_spawn_file_actions_addopen(&Actions, Fd, "/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY, 0);
            break;
        case TToolStream::Capture:
            posix_spawn_file_actions_addopen(&Actions, Fd, CapturePath.c_str(), Write, 0600);
            break;
        case TToolStream::File:
            if (Fd == 0)
                posix_spawn_file_actions_addopen(&Actions, Fd, File.c_str(), O_RDONLY, 0);
            else
                posix_spawn_file_actions_addopen(&Actions, Fd, File.c_str(), Write, 0644);
            break;
    }
}

}  // namespace

TToolRun RunProgram(const std::vector<std::string>& Args, const TToolOptions& Options) {
    TToolRun R;
    if (Args.empty()) return R;

    // Captured output goes to files, not pipes, so nothing has to read while the test waits; the
    // folder goes when Capture leaves scope, after the files are read.
    std::unique_ptr<TempDir> Capture;
    if (Options.Out == TToolStream::Capture || Options.Err == TToolStream::Capture)
        Capture = std::make_unique<TempDir>();
    const std::string OutPath = Capture ? Capture->file("out") : "";
    const std::string ErrPath = Capture ? Capture->file("err") : "";

    std::vector<char*> Argv;
    // Argv borrows the strings of Args, which stay alive until posix_spawnp returns; the null
    // entry ends the list.
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);

    std::vector<char*> Envp;
    // An inherited entry is dropped when any Env entry has the same name; the Env entries follow,
    // so "PATH=/x" replaces PATH.
    for (char** E = environ; E && *E; ++E) {
        bool Replaced = false;
        for (const std::string& Set : Options.Env) Replaced = Replaced || NameOf(Set) == NameOf(*E);
        if (!Replaced) Envp.push_back(*E);
    }
    for (const std::string& Set : Options.Env) Envp.push_back(const_cast<char*>(Set.c_str()));
    Envp.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // Capture is not offered for standard input and falls back to Inherit.
    Redirect(Actions, 0, Options.In == TToolStream::Capture ? TToolStream::Inherit : Options.In, Options.InFile, "");
    Redirect(Actions, 1, Options.Out, Options.OutFile, OutPath);
    Redirect(Actions, 2, Options.Err, Options.ErrFile, ErrPath);
    pid_t Pid = 0;
    // A nonzero Rc means no child was started, and R keeps Started false.
    const int Rc = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0) return R;
    R.Started = true;

    int Status = 0;
    int Waited;
    // waitpid is retried after EINTR so that a signal caught by the test does not lose the child's
    // status.
    while ((Waited = ::waitpid(Pid, &Status, 0)) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves Exited false and ExitCode -1.
    if (Waited >= 0 && WIFEXITED(Status)) {
        R.Exited = true;
        R.ExitCode = WEXITSTATUS(Status);
    }
    if (Options.Out == TToolStream::Capture) R.Out = ReadFile(OutPath);
    if (Options.Err == TToolStream::Capture) R.Err = ReadFile(ErrPath);
    return R;
}

int RunForOutput(const std::vector<std::string>& Args, std::string* Out, TToolStream Err) {
    TToolOptions O;
    O.Err = Err;
    TToolRun R = RunProgram(Args, O);
    if (!R.Started) return -1;
    if (Out) *Out = std::move(R.Out);
    return R.ExitCode;
}

std::vector<std::string> OutputLines(const std::vector<std::string>& Args) {
    std::string Out;
    // The exit status is ignored; a program that could not start yields no lines.
    RunForOutput(Args, &Out, TToolStream::Null);
    std::vector<std::string> Lines;
    std::istringstream In(Out);
    for (std::string L; std::getline(In, L);)
        if (!L.empty()) Lines.push_back(L);
    return Lines;
}

bool ProgramOnPath(const std::string& Name) { return !FindOnPath(Name).empty(); }

std::string FindOnPath(const std::string& Name) {
    const char* Path = std::getenv("PATH");
    // An empty entry, as in "/usr/bin::/bin", is skipped.
    std::stringstream Dirs(Path ? Path : "/usr/bin:/bin");
    std::string Dir;
    while (std::getline(Dirs, Dir, ':'))
        if (!Dir.empty() && ::access((Dir + "/" + Name).c_str(), X_OK) == 0) return Dir + "/" + Name;
    return {};
}

}  // namespace orv::test
