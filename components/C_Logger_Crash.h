// Catches the faults that end the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and adds
// the fault report to the crash file (the signal as code and name, the interrupted
// instruction's address, and the parameters of siginfo_t), using only async-signal-safe
// calls, then lets the default action run. One crash file per process: the logger that switched crash logging on last.
#pragma once

#include <string>

namespace orv {

// Installs the handlers (once) and makes Path the file the handler appends to.
void CrashHandlerSetFile(const std::string& Path);
// The handler writes nowhere after this, when Path is the file it writes to now.
void CrashHandlerClearFile(const std::string& Path);

}  // namespace orv
