// Catches the faults that end the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and adds a
// line naming the fault to the crash file, using only async-signal-safe calls, then lets the
// default action run. One crash file per process: the logger that switched crash logging on last.
#pragma once

#include <string>

namespace orv {

// Installs the handlers (once) and makes Path the file the handler appends to.
void CrashHandlerSetFile(const std::string& Path);
// The handler writes nowhere after this, when Path is the file it writes to now.
void CrashHandlerClearFile(const std::string& Path);

}  // namespace orv
