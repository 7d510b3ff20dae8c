// The update checker against a small HTTP server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "components/C_NetUpdater.h"
#include "tests/support/TinyHttpServer.h"
#include "engine/base/U_DateTime.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::TTinyHttpServer;

// Builds an HTTP/1.0 200 reply whose Content-Length matches the body. It also sets a cookie, which
// the updater must not send back.
std::string Ok200(const std::string& Body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: a=b\r\nContent-Length: " +
           std::to_string(Body.size()) + "\r\n\r\n" + Body;
}

// Counts the three callbacks and keeps the last report and failure values; Code stays -1 while no
// failure is seen.
struct TEvents {
    int Requests = 0, Reports = 0, Failures = 0;
    bool Avail = false;
    std::string Reason;
    std::int32_t Code = -1;
};

// Each updater keeps its schedule in a TRegStore backed by two files in the test's temp folder.
// Its clock returns Today, so the schedule never depends on the real date.
class NetUpdater : public ::testing::Test {
protected:
    void SetUp() override {
        Store = std::make_shared<TRegStore>(TRegStorePaths{Dir.file("reg/user.reg"), Dir.file("reg/machine.reg")});
    }
    // Routes every callback into E. The request callback answers with AllowOnline, so a test can
    // refuse the online check. Post, when given, is the executor that carries events to another
    // thread (see the queue test below).
    std::unique_ptr<TNetUpdater> Make(const std::string& Base, TNetUpdater::TExecutor Post = nullptr) {
        auto U = std::make_unique<TNetUpdater>(Store, std::move(Post));
        U->WebBaseForUpdateFiles = Base;
        U->ControlFile = "update/orvandel.htm";
        U->SaveKey = "Software\\KVU\\Orvandel\\NetUpdate";
        U->DaysBetweenCheck = 5;
        U->SetCurrentVersion("2.1.0.110");
        U->Clock = [this] { return Today; };
        U->Limits.ConnectTimeoutMs = 5000;
        U->Limits.TotalTimeoutMs = 20000;
        U->OnUpdateCheckRequest = [this](TNetUpdater&, bool& Can) {
            ++E.Requests;
            Can = AllowOnline;
        };
        U->OnUpdateCheckReport = [this](TNetUpdater&, bool Avail) {
            ++E.Reports;
            E.Avail = Avail;
        };
        U->OnUpdateCheckFailure = [this](TNetUpdater&, const std::string& Reason, std::int32_t Code) {
            ++E.Failures;
            E.Reason = Reason;
            E.Code = Code;
        };
        return U;
    }
    // Waits for the worker, so every callback has fired before the test looks at E.
    void Run(TNetUpdater& U, bool Force = false) {
        U.CheckForUpdate(Force);
        U.WaitForWorker();
    }
    // Writes the last-check time as the 8 raw bytes of a double in a binary value, the form the
    // first test reads back, together with the version the check was made from.
    void StoreLastCheck(double When, const std::string& Version) {
        std::string Bytes(8, '\0');
        std::memcpy(Bytes.data(), &When, 8);
        Store->WriteValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastCheck", TRegValue::Binary(Bytes));
        Store->WriteValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastVersion", TRegValue::String(Version));
    }
    TempDir Dir;
    std::shared_ptr<TRegStore> Store;
    TEvents E;
    bool AllowOnline = true;
    double Today = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);
    const std::string Key = "Software\\KVU\\Orvandel\\NetUpdate";
};

// One check sends a single HTTP/1.0 GET for the control file without a Cookie header. It parses
// the version and date from the first line of the reply, reports an update, and stores Today and
// the current version, not the version it found.
TEST_F(NetUpdater, OneHttp10GetWithoutCookiesAndTheReportStoresTheSchedule) {
    TTinyHttpServer S(Ok200("2.2.0.1\t2009/03/14 18:05:00\r\nrest\r\n"));
    auto U = Make(S.Base());
    Run(*U);
    ASSERT_EQ(S.Requests().size(), 1u);
    const std::string Req = S.Requests()[0];
    EXPECT_EQ(Req.substr(0, Req.find("\r\n")), "GET /update/orvandel.htm HTTP/1.0");
    EXPECT_EQ(Req.find("Cookie"), std::string::npos) << Req;
    EXPECT_EQ(E.Requests, 1);
    EXPECT_EQ(E.Reports, 1);
    EXPECT_TRUE(E.Avail);
    EXPECT_EQ(U->LatestVersion(), "2.2.0.1");
    EXPECT_EQ(U->LatestDate(), EncodeDate(2009, 3, 14) + EncodeTime(18, 5, 0, 0));
    EXPECT_FALSE(U->Running());
    const auto Last = Store->ReadValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastCheck");
    ASSERT_TRUE(Last);
    EXPECT_EQ(Last->Type, REG_BINARY);
    double When = 0;
    ASSERT_EQ(Last->Data.size(), 8u);
    std::memcpy(&When, Last->Data.data(), 8);
    EXPECT_EQ(When, Today);
    EXPECT_EQ(Store->ReadValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastVersion")->Text(), "2.1.0.110");

    // Stored today: the next check is not due, and no second request is made.
    Run(*U);
    EXPECT_EQ(E.Requests, 1);
    EXPECT_EQ(S.Requests().size(), 1u);
}

// Each bad reply gives one failure and no report. A body of blank lines fails with code 100, a 404
// with its status line and code, and an oversized body with "larger than" and code 0.
TEST_F(NetUpdater, RepliesThatFail) {
    struct Case {
        const char* Name;
        std::string Reply;
        const char* Reason;
        std::int32_t Code;
    };
    const Case Cases[] = {
        {"blank lines", Ok200("\r\n  \r\n\t\r\n"), "Tx error: Irrelevant update data", 100},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno\n", "HTTP/1.0 404 Not Found", 404},
        {"too large", Ok200(std::string(100000, 'x')), "larger than", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // E is reset for each case; the store is not, but a failure never writes LastCheck, so
        // every case starts with a check due.
        E = {};
        TTinyHttpServer S(C.Reply);
        auto U = Make(S.Base());
        Run(*U);
        EXPECT_EQ(E.Reports, 0);
        ASSERT_EQ(E.Failures, 1);
        EXPECT_NE(E.Reason.find(C.Reason), std::string::npos) << E.Reason;
        EXPECT_EQ(E.Code, C.Code);
        // A failed check leaves the schedule alone.
        EXPECT_FALSE(Store->ReadValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastCheck"));
    }
}

// The server is gone once its scope closes, so its port is expected to refuse the connection; that
// fails with code 0 and a non-empty reason from the client.
TEST_F(NetUpdater, ClosedPortIsAFailureWithTheClientsMessage) {
    int Port;
    {
        TTinyHttpServer S("");
        Port = S.Port();
    }
    auto U = Make("http://127.0.0.1:" + std::to_string(Port));
    Run(*U);
    ASSERT_EQ(E.Failures, 1);
    EXPECT_EQ(E.Code, 0);
    EXPECT_FALSE(E.Reason.empty());
}

// The true flag makes the server stall without replying. With a total limit of 300 ms the check
// fails with a reason containing "timed out".
TEST_F(NetUpdater, StalledServerTimesOut) {
    TTinyHttpServer S("", true);
    auto U = Make(S.Base());
    U->Limits.TotalTimeoutMs = 300;
    Run(*U);
    ASSERT_EQ(E.Failures, 1);
    EXPECT_EQ(E.Code, 0);
    EXPECT_NE(E.Reason.find("timed out"), std::string::npos) << E.Reason;
}

// The limit is ten minutes, so only the destructor aborting the transfer can end the check. No
// callback fires.
TEST_F(NetUpdater, DestroyingWhileTheServerStallsEndsTheCheck) {
    TTinyHttpServer S("", true);
    auto U = Make(S.Base());
    U->Limits.TotalTimeoutMs = 600000;
    U->CheckForUpdate(false);
    while (S.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    U.reset();  // returns once the transfer is aborted, long before any timeout
    EXPECT_EQ(E.Failures, 0);
    EXPECT_EQ(E.Reports, 0);
}

// With DaysBetweenCheck 5: 4.5 days ago is not due, 5.0 days is due, a forced check always goes, a
// stored version other than the current one makes it due, and a stored time 3 days after Today
// counts as due. The server returns the current version, so Avail stays false.
TEST_F(NetUpdater, Schedule) {
    TTinyHttpServer S(Ok200("2.1.0.110\r\n"));
    struct Case {
        const char* Name;
        double DaysAgo;
        const char* StoredVersion;
        bool Force;
        bool Checked;
    };
    const Case Cases[] = {
        {"4 days of 5", 4.5, "2.1.0.110", false, false},
        {"5 days of 5", 5.0, "2.1.0.110", false, true},
        {"forced", 1, "2.1.0.110", true, true},
        {"other version", 1, "2.0.0.1", false, true},
        {"stored in the future", -3, "2.1.0.110", false, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        E = {};
        StoreLastCheck(Today - C.DaysAgo, C.StoredVersion);
        auto U = Make(S.Base());
        Run(*U, C.Force);
        EXPECT_EQ(E.Requests, C.Checked ? 1 : 0);
        EXPECT_EQ(E.Reports, C.Checked ? 1 : 0);
        EXPECT_FALSE(E.Avail);
    }
}

// With AllowOnline false, the request callback runs but no HTTP request is sent. Then a check held
// by WaitIdle keeps Running() true, and a second, forced call made meanwhile adds no request: one
// callback and one HTTP request in all.
TEST_F(NetUpdater, RefusedRequestAndASecondCheckWhileRunningGoNowhere) {
    TTinyHttpServer S(Ok200("9.0\r\n"));
    AllowOnline = false;
    auto U = Make(S.Base());
    Run(*U);
    EXPECT_EQ(E.Requests, 1);
    EXPECT_TRUE(S.Requests().empty());

    AllowOnline = true;
    E = {};
    std::atomic<bool> Release{false};
    // Returns false until Release is set, which keeps the first check running while the second
    // call is made.
    U->WaitIdle = [&Release](int) { return Release.load(); };
    U->CheckForUpdate(false);
    U->CheckForUpdate(true);
    EXPECT_TRUE(U->Running());
    Release = true;
    U->WaitForWorker();
    EXPECT_EQ(E.Requests, 1);
    EXPECT_EQ(S.Requests().size(), 1u);
    EXPECT_TRUE(E.Avail);
}

// Events handed to the owner's thread: here a queue the test runs.
TEST_F(NetUpdater, EventsRunOnTheOwnersThreadAndALateOneDoesNothing) {
    TTinyHttpServer S(Ok200("0202000A=x\r\n"));
    std::mutex M;
    std::deque<std::function<void()>> Queue;
    auto Post = [&](std::function<void()> F) {
        std::lock_guard<std::mutex> L(M);
        Queue.push_back(std::move(F));
    };
    // Runs one queued function outside the lock, so an event that posts another cannot deadlock;
    // returns false when the queue is empty.
    auto Pump = [&] {
        std::function<void()> F;
        {
            std::lock_guard<std::mutex> L(M);
            if (Queue.empty()) return false;
            F = std::move(Queue.front());
            Queue.pop_front();
        }
        F();
        return true;
    };
    const auto Owner = std::this_thread::get_id();
    auto U = Make(S.Base(), Post);
    std::vector<bool> OnOwner;
    U->OnUpdateCheckRequest = [&](TNetUpdater&, bool& Can) {
        OnOwner.push_back(std::this_thread::get_id() == Owner);
        Can = true;
    };
    U->OnUpdateCheckReport = [&](TNetUpdater&, bool Avail) {
        OnOwner.push_back(std::this_thread::get_id() == Owner);
        E.Avail = Avail;
    };
    U->CheckForUpdate(false);
    // Pumps until the worker ends; both the request and the report must have run on this thread.
    while (U->Running())
        if (!Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(OnOwner, (std::vector<bool>{true, true}));
    EXPECT_EQ(U->LatestVersion(), "2.2.0.10");
    EXPECT_EQ(U->LatestDate(), 0);
    EXPECT_TRUE(E.Avail);

    // A check whose request is still queued when the component goes: the destructor does
    // not wait for the owner's thread, and the request, run later, touches nothing.
    Store->DeleteValue(TRegRoot::CurrentUser, Key, "NetUpdate_LastCheck");
    int Asked = 0;
    U->OnUpdateCheckRequest = [&Asked](TNetUpdater&, bool&) { ++Asked; };
    U->CheckForUpdate(false);
    // Spins until the request event is queued.
    for (;;) {
        std::lock_guard<std::mutex> L(M);
        if (!Queue.empty()) break;
    }
    // The updater goes with its request still queued; running it afterwards must not reach the new
    // handler, so Asked stays 0.
    U.reset();
    while (Pump()) {
    }
    EXPECT_EQ(Asked, 0);
}

TEST(NetUpdaterRules, ControlFileForms) {
    struct Case {
        std::vector<std::string> Lines;
        std::string Version;
        bool HasDate;
        TDateTime Date;
    };
    const Case Cases[] = {
        {{"", "  2.2.0.1\t2009/03/14 18:05:00  "}, "2.2.0.1", true, EncodeDate(2009, 3, 14) + EncodeTime(18, 5, 0, 0)},
        {{"0202000A=x"}, "2.2.0.10", true, 0},
        {{"zz=1"}, "0.0.0.0", true, 0},
        {{"2.3\t2009/02/30 10:00:00"}, "2.3", true, 0},  // no 30 February
        {{"2.3\tsoon"}, "2.3", true, 0},
        {{"  3.0 beta "}, "3.0 beta", false, 0},
        {{"", " \t "}, "", false, 0},
    };
    for (const auto& C : Cases) {
        const auto R = ParseControlFile(C.Lines);
        EXPECT_EQ(R.Version, C.Version);
        EXPECT_EQ(R.HasDate, C.HasDate) << C.Version;
        EXPECT_EQ(R.Date, C.Date) << C.Version;
    }
}

TEST(NetUpdaterRules, AddressesAndVersions) {
    EXPECT_EQ(UpdateAddress("www.kvu.example", "update/orvandel.htm"), "http://www.kvu.example/update/orvandel.htm");
    EXPECT_EQ(UpdateAddress("https://www.kvu.example/", "u.htm"), "https://www.kvu.example/u.htm");
    EXPECT_EQ(UpdateAddress("HTTP://a.example", "u.htm"), "HTTP://a.example/u.htm");
    EXPECT_GT(TNetUpdater::CompareVersions("2.1.0.110", "2.1.0.95"), 0);
    EXPECT_EQ(TNetUpdater::CompareVersions("2.1", "2.1.0.0"), 0);
    EXPECT_LT(TNetUpdater::CompareVersions("2.0.9", "2.1"), 0);
}

// Only the https address reaches ShellOpen; file URLs, plain paths and javascript: are refused
// with false and never handed on.
TEST(NetUpdaterRules, OnlyWebAddressesAreOpened) {
    TNetUpdater U(std::make_shared<TRegStore>(TRegStorePaths{"/nonexistent/u.reg", "/nonexistent/m.reg"}));
    std::vector<std::string> Opened;
    U.ShellOpen = [&Opened](const std::string& A) {
        Opened.push_back(A);
        return true;
    };
    EXPECT_TRUE(U.OpenURL("https://www.kvu.example/download"));
    EXPECT_FALSE(U.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(U.OpenURL("/usr/bin/xterm"));
    EXPECT_FALSE(U.OpenURL("javascript:alert(1)"));
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://www.kvu.example/download"}));
}

// The first call writes the current version and the clock's time as version, tab, date and CRLF
// under the given folder. A lower current version leaves the file as it was and shows exactly one
// message.
TEST(NetUpdaterRules, UpdateControlFileAddsTheCurrentVersionOnlyWhenNewer) {
    TempDir Dir;
    TNetUpdater U(std::make_shared<TRegStore>(TRegStorePaths{Dir.file("u.reg"), Dir.file("m.reg")}));
    U.ControlFile = "update/orvandel.htm";
    U.Clock = [] { return EncodeDate(2026, 12, 14) + EncodeTime(9, 5, 7, 0); };
    std::vector<std::string> Messages;
    U.ShowMessage = [&Messages](const std::string& M) { Messages.push_back(M); };
    U.SetCurrentVersion("2.2.0.1");
    U.UpdateControlFile(Dir.str());
    EXPECT_EQ(test::ReadFile(Dir.file("update/orvandel.htm")), "2.2.0.1\t2026/12/14 09:05:07\r\n");
    U.SetCurrentVersion("2.1.9.9");
    U.UpdateControlFile(Dir.str());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Current version (2.1.9.9) is lower or equal to the latest version stored in the update "
                           "file (2.2.0.1) - Update file not modified");
    EXPECT_EQ(test::ReadFile(Dir.file("update/orvandel.htm")), "2.2.0.1\t2026/12/14 09:05:07\r\n");
}

TEST(NetUpdaterRules, AddressesUnderTheReservedExampleDomain) {
    const std::pair<const char*, bool> Cases[] = {
        {TNetUpdater::DefaultSite, true},
        {"http://www.kvu.example/update", true},
        {"WWW.KVU.EXAMPLE:8080/update", true},
        {"http://user@updates.example./x", true},
        {"http://example/", true},
        {"http://127.0.0.1:1", false},
        {"http://www.example.com/update", false},
        {"http://myexample/update", false},
        {"http://x.org/kvu.example", false},
        {"", false},
    };
    // A host of example or one ending in .example counts, in any case and with a port, user info
    // or trailing dot. A host that merely contains "example", or a path that does, does not; nor
    // does an empty address.
    for (const auto& [Address, Reserved] : Cases) EXPECT_EQ(TNetUpdater::UpdateAddressReserved(Address), Reserved) << Address;
    TNetUpdater U;
    // The main window's setup must leave the updater on a reserved address.
    SetupMainWindowNetUpdater(U);
    EXPECT_TRUE(U.AddressReserved());
}

}  // namespace
}  // namespace orv
