// The standard streams of a program whose output may go into a pipe that nobody reads any
// more (`| head`, a reader that quit) or that was started with one of them closed. Called
// first thing in a program's main, before any thread starts (the signal disposition is the
// process's): SIGPIPE is ignored, so a write into a pipe without a reader fails with EPIPE
// and its words are lost, nothing else; and a standard descriptor that is not open is opened
// on /dev/null, so no file the program opens later takes its number and receives what is
// meant for the terminal. Child processes that the program starts get SIGPIPE back to its
// default (ChildSignalDefaults), since an ignored signal stays ignored across exec.
#pragma once

#include <signal.h>

namespace orv {

void GuardStandardStreams();

// The signals a child process must start with at their default action: SIGPIPE (a tool
// writing into a pipe that closed ends, as it expects).
sigset_t ChildSignalDefaults();

}  // namespace orv
