/*
 * Bus-free rules of remote control: service names, packing the instance index into wParam,
 * decoding a command message, the caller check and making handed-over paths absolute.
 */
#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace orv {

std::string RemoteServiceName(int Index) { return RemoteServicePrefix + std::to_string(Index); }

// Example: index 3 with code 1 gives 3 x 256 + 1 = 769.
std::int32_t RemoteWParam(int Index, int Code) { return static_cast<std::int32_t>(Index * 256 + Code); }

int CommandOfMessage(int Index, std::int64_t WParam, std::int64_t LParam) {
    if (Index < 0 || WParam != static_cast<std::int64_t>(Index) * 256 + RemoteCommandCode) return -1;
    // Example: index 1, WParam 257, LParam 0x10F gives low byte 15; only the upper bound needs
    // checking since the byte is never negative.
    const int Command = static_cast<int>(LParam & 0xFF);
    return Command <= RemoteLastCommand ? Command : -1;
}

bool IsRemoteNotification(int Code) { return Code >= RN_CONVERSION_STARTED && Code <= RN_BURN_ENDED; }

bool RemoteCallerAllowed(std::optional<std::uint32_t> CallerUid, std::uint32_t OwnUid) {
    return CallerUid.has_value() && *CallerUid == OwnUid;
}

std::vector<std::string> AbsoluteHandOverArgs(const std::vector<std::string>& Args, const std::string& Cwd) {
    std::vector<std::string> R;
    R.reserve(Args.size());
    for (const std::string& A : Args) {
        if (A.empty()) continue;
        // Example: Cwd "/home/u/" or "/home/u" with "a.mkv" both give "/home/u/a.mkv".
        if (A.front() == '/' || Cwd.empty())
            R.push_back(A);
        else if (Cwd.back() == '/')
            R.push_back(Cwd + A);
        else
            R.push_back(Cwd + "/" + A);
    }
    return R;
}

}  // namespace orv
