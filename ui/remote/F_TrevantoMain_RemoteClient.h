// The sending side of remote control, for a further start of the program and for the
// command-line client: a command to one instance, an argument list to the first running one
// that takes it.
// Calls block for at most TimeoutMs; they never run inside a window.
#pragma once

#include <QDBusConnection>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct TRemoteSendResult {
    bool Reached = false;  // the instance answered
    bool Taken = false;    // it took the command (for it, and a known command)
    std::string Error;     // why it was not reached or refused
};

// Sends the command message (WParam, LParam) to the service of instance Instance.
TRemoteSendResult SendRemoteMessage(const QDBusConnection& Bus, int Instance, std::int32_t WParam,
                                    std::int32_t LParam, int TimeoutMs = 5000);
// Sends Command to instance Instance (wParam Instance x 256 + 1, lParam Command).
TRemoteSendResult SendRemoteCommand(const QDBusConnection& Bus, int Instance, int Command, int TimeoutMs = 5000);

// Hands Args, made absolute against Cwd, to the first running instance (in index order) that
// takes them; the others are not asked. The number of instances that took the list: 1, or 0
// when none did.
int HandOver(const QDBusConnection& Bus, const std::vector<std::string>& Args, const std::string& Cwd,
             int TimeoutMs = 5000);
// The same on the session bus from the current working folder.
int HandOver(const std::vector<std::string>& Args);

}  // namespace orv
