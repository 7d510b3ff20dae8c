// A command-line tool run in the background, for tests that signal it or start another
// run beside it: its standard output and error go to one file the test can watch.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace orv::e2e {

class TToolProcess {
public:
    // Starts Args[0] (a path) with the rest as its arguments; Started() tells whether it ran.
    explicit TToolProcess(const std::vector<std::string>& Args);
    // A program still running is killed.
    ~TToolProcess();
    TToolProcess(const TToolProcess&) = delete;
    TToolProcess& operator=(const TToolProcess&) = delete;

    bool Started() const { return Pid_ > 0; }
    // Waits until the output holds Text: true, or false when the program ended first.
    bool WaitForOutput(const std::string& Text);
    void Signal(int Signal);
    // Waits for the end: the exit code, or 128 + the signal that ended it.
    int Wait();
    std::string Output() const;

private:
    bool Ended();

    test::TempDir Dir_;
    pid_t Pid_ = -1;
    int Status_ = -1;  // the wait status once ended
};

}  // namespace orv::e2e
