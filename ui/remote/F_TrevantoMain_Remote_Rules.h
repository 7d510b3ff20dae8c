// Remote control of a running instance: the names on the bus, the command and notification
// numbers, and the rules that need no bus (which instance a message is for, who may send it,
// how a handed-over argument list is made absolute). Qt-free, shared by the window and the
// command-line client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// One bus service per instance: RemoteServicePrefix followed by the instance index.
inline constexpr const char* RemoteServicePrefix = "org.orvandel.Orvandel.i";
inline constexpr const char* RemoteObjectPath = "/org/orvandel/Orvandel";
inline constexpr const char* RemoteInterface = "org.orvandel.Orvandel";
// Methods and the signal of RemoteInterface.
inline constexpr const char* RemoteCommandMethod = "Command";         // (i wParam, i lParam) -> b taken
inline constexpr const char* RemoteHandOverMethod = "HandOver";       // (as paths) -> b taken
inline constexpr const char* RemoteNotificationSignal = "Notification";  // (i instance, i code, i lParam)
// The error a caller of another user gets.
inline constexpr const char* RemoteAccessDenied = "org.orvandel.Orvandel.Error.AccessDenied";

// At most this many instances run at once (indexes 0 to 3).
inline constexpr int MaxInstances = 4;

// The low byte of wParam: 1 marks a command, 2 to 10 a notification.
inline constexpr int RemoteCommandCode = 1;

// Commands (the low byte of lParam of a command message).
enum TRemoteCommand : int {
    RC_SHOW_PREVIEW = 0,
    RC_HIDE_PREVIEW = 1,
    RC_SHOW_INFO = 2,
    RC_HIDE_INFO = 3,
    RC_SHOW_LOG = 4,
    RC_HIDE_LOG = 5,
    RC_PAUSE = 6,
    RC_RESUME = 7,
    RC_CLOSE = 8,
    RC_TERMINATE = 9,
    RC_SHUTDOWN_ON = 10,
    RC_SHUTDOWN_OFF = 11,
    RC_CLOSE_ON_TERMINATE_ON = 12,
    RC_CLOSE_ON_TERMINATE_OFF = 13,
    RC_INVISIBLE = 14,
    RC_TRAY_ON = 15,
    RC_TRAY_OFF = 16,
};
inline constexpr int RemoteLastCommand = RC_TRAY_OFF;

// Notifications every instance sends, with their lParam.
enum TRemoteNotification : int {
    RN_CONVERSION_STARTED = 2,   // 0
    RN_CONVERSION_PROGRESS = 3,  // 0 to 65536
    RN_CONVERSION_ENDED = 4,     // 1 success, 0 failure
    RN_COPY_STARTED = 5,         // 0
    RN_COPY_PROGRESS = 6,        // 0 to 65535
    RN_COPY_ENDED = 7,           // 1
    RN_BURN_STARTED = 8,         // 0
    RN_BURN_PROGRESS = 9,        // 0 to 65535
    RN_BURN_ENDED = 10,          // 1 success, 0 failure or abort
};

// The service name of instance Index.
std::string RemoteServiceName(int Index);

// wParam of a message from or to instance Index with the low byte Code.
std::int32_t RemoteWParam(int Index, int Code);

// The command a message (WParam, LParam) carries for instance Index: the low byte of LParam
// when WParam is Index x 256 + 1 and that byte is at most 16; otherwise -1 (not for this
// instance, or no command).
int CommandOfMessage(int Index, std::int64_t WParam, std::int64_t LParam);

// True for the notification codes 2 to 10.
bool IsRemoteNotification(int Code);

// Only the user who runs the instance may steer it: a caller whose user id is unknown is
// refused as well.
bool RemoteCallerAllowed(std::optional<std::uint32_t> CallerUid, std::uint32_t OwnUid);

// The arguments a further start hands over, each made absolute against Cwd (the sender's
// working folder): an empty item is dropped, an absolute one is kept as it is, any other is
// joined to Cwd without resolving "." or "..", so the receiver opens what the sender meant.
std::vector<std::string> AbsoluteHandOverArgs(const std::vector<std::string>& Args, const std::string& Cwd);

}  // namespace orv
