// The rules of remote control that need no bus.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace orv {
namespace {

// Each instance gets its own bus name, with the index after "i". For instance 2 and code
// RN_BURN_ENDED the expected wParam is 2 * 256 + 10 = 522: the instance sits above the low byte
// and the code sits in it. For instance 0 and RemoteCommandCode this gives 1.
TEST(RemoteRules, ServiceNamesAndWParamsNameTheInstance) {
    EXPECT_EQ(RemoteServiceName(0), "org.orvandel.Orvandel.i0");
    EXPECT_EQ(RemoteServiceName(3), "org.orvandel.Orvandel.i3");
    EXPECT_EQ(RemoteWParam(0, RemoteCommandCode), 1);
    EXPECT_EQ(RemoteWParam(2, RN_BURN_ENDED), 2 * 256 + 10);
}

// As the cases expect, a message is a command only when wParam equals index * 256 + 1 as a whole;
// for instance 1 that is 257. The command is then the low byte of lParam, so 0x0106 gives 6.
// Values up to 16 are kept and 17 is refused. Instance -1 with wParam -255 fits that sum yet is
// still refused.
TEST(RemoteRules, CommandOfMessage) {
    struct TCase {
        int Index;
        long long WParam, LParam;
        int Command;
    } const Cases[] = {
        {0, 1, 6, 6},          {1, 1, 6, -1},          {1, 257, 6, 6},     {0, 1, 0x0106, 6},
        {0, 1, 16, 16},        {0, 1, 17, -1},         {0, 1, 0x0110, 16}, {0, 1, -1, -1},
        {0, 1, 0x100000000LL + 8, 8}, {0, 2, 6, -1},   {0, 0, 6, -1},      {2, 2 * 256 + 1, 0, 0},
        {0, 1LL + 0x100000000LL, 6, -1},  // wParam is compared whole, not only its low bits
        {-1, -255, 6, -1},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(CommandOfMessage(C.Index, C.WParam, C.LParam), C.Command)
            << "instance " << C.Index << " wParam " << C.WParam << " lParam " << C.LParam;
}

// Codes from -1 through 12 are tried, so both edges just outside the range, 1 and 11, are covered.
TEST(RemoteRules, NotificationCodesAreTwoToTen) {
    for (int Code = -1; Code <= 12; ++Code) EXPECT_EQ(IsRemoteNotification(Code), Code >= 2 && Code <= 10) << Code;
}

// A caller is allowed only when its user id is known and equals the program's own, whichever side
// is 0.
TEST(RemoteRules, OnlyTheSameUserMayCall) {
    using U = std::optional<std::uint32_t>;
    EXPECT_TRUE(RemoteCallerAllowed(U(1000), 1000));
    EXPECT_FALSE(RemoteCallerAllowed(U(1001), 1000));
    EXPECT_FALSE(RemoteCallerAllowed(U(0), 1000));  // not even the administrator's programs
    EXPECT_FALSE(RemoteCallerAllowed(U(1000), 0));
    EXPECT_FALSE(RemoteCallerAllowed(U(), 1000));   // a bus that cannot tell
    EXPECT_TRUE(RemoteCallerAllowed(U(0), 0));
}

// Relative items get the working folder and one slash in front, with no doubled slash for "/".
// ".." is not folded away, an item starting with "-" is treated like any path, and empty items are
// dropped.
TEST(RemoteRules, HandedOverArgumentsAreMadeAbsolute) {
    using V = std::vector<std::string>;
    EXPECT_EQ(AbsoluteHandOverArgs({"a.mkv", "/x/b.mkv", "", "sub/../c d.mkv", "-auto", "./e.avi"}, "/home/u"),
              (V{"/home/u/a.mkv", "/x/b.mkv", "/home/u/sub/../c d.mkv", "/home/u/-auto", "/home/u/./e.avi"}));
    EXPECT_EQ(AbsoluteHandOverArgs({"a.mkv"}, "/"), V{"/a.mkv"});
    // Without a known working folder the items stay as they are.
    EXPECT_EQ(AbsoluteHandOverArgs({"a.mkv", "/b"}, ""), (V{"a.mkv", "/b"}));
    EXPECT_TRUE(AbsoluteHandOverArgs({"", ""}, "/home/u").empty());
}

}  // namespace
}  // namespace orv
