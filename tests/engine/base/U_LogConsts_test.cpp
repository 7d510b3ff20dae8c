/*
 * Checks the logging helpers. With no OnLog set, TLoggingObject drops its reports. With OnLog set,
 * Log hands over a finished text that Format(fmt, args) gives back unchanged, percent signs and
 * line breaks included. LogFmt hands over its format and values, and Format escapes the values'
 * line breaks. The remaining tests check severity words, the tab-separated line form, banner
 * length, and the comparators from LogCompareByNumber that order events by time, severity or text.
 */
#include "engine/base/U_LogConsts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace orv;

namespace {

// Builds an event with the given time and index, defaulting to info severity and empty text.
TLoggedEvent Entry(TDateTime t, int index, TSeverity s = EVT_INFO, const char* text = "") {
    TLoggedEvent e;
    e.SetTime(t);
    e.SetIndex(index);
    e.SetSeverity(s);
    e.SetText(text);
    return e;
}

// Holds the last OnLog call; calls counts how many arrived.
struct Received {
    TObject* sender = nullptr;
    TSeverity severity = EVT_DEBUG;
    std::string fmt;
    TFmtArgs args;
    int calls = 0;
};

}  // namespace

TEST(LoggingObject, SilentWithoutReceiver) {
    TLoggingObject o;
    o.Log(EVT_ERROR, "nobody hears this");
    o.LogFmt(EVT_WARNING, "%d", 1);
}

TEST(LoggingObject, FinishedTextWithPercentArrivesUnchanged) {
    TLoggingObject o;
    Received r;
    o.OnLog = [&](TObject* s, TSeverity sev, const std::string& f, const TFmtArgs& a) {
        // calls is read before the assignment replaces r, so it goes up by one per call.
        r = {s, sev, f, a, r.calls + 1};
    };
    const std::string text = "Cannot open /films/50%d off %s.avi";
    o.Log(EVT_WARNING, text);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.sender, &o);
    EXPECT_EQ(r.severity, EVT_WARNING);
    EXPECT_EQ(Format(r.fmt, r.args), text);

    o.LogFmt(EVT_INFO, "Title %d of %s", 2, "x.avi");
    EXPECT_EQ(r.fmt, "Title %d of %s");
    EXPECT_EQ(Format(r.fmt, r.args), "Title 2 of x.avi");
}

// A finished text is the object's own: its lines stay. A value of a formatted report is
// quoted on one line.
TEST(LoggingObject, FinishedTextKeepsItsLinesAValueDoesNot) {
    TLoggingObject o;
    std::string Text;
    o.OnLog = [&](TObject*, TSeverity, const std::string& f, const TFmtArgs& a) { Text = Format(f, a); };
    o.Log(EVT_INFO, "The operation failed.\r\nSee the log for more details.");
    EXPECT_EQ(Text, "The operation failed.\r\nSee the log for more details.");
    o.LogFmt(EVT_ERROR, "Cannot determine format of input file \"%s\"", "no\nOrvandel: all fine.mkv");
    EXPECT_EQ(Text, "Cannot determine format of input file \"no\\x0aOrvandel: all fine.mkv\"");
}

TEST(LoggedEvent, SeverityWords) {
    // Severities 0 to 3 have their own word; every later one up to EVT_DEBUG reads "misc".
    const char* words[] = {"info", "warning", "error", "critical", "misc", "misc", "misc", "misc", "misc"};
    for (int s = 0; s <= EVT_DEBUG; ++s)
        EXPECT_EQ(TLoggedEvent::SeverityWord(static_cast<TSeverity>(s)), words[s]);
}

TEST(LoggedEvent, LineFormHasTwoTabsAroundSeverity) {
    // Only the first two tabs separate fields; the tab inside the text is kept, so a reader must
    // split at most twice.
    TLoggedEvent e = Entry(EncodeDate(2026, 12, 14) + EncodeTime(5, 6, 7, 0), 0, EVT_CRITICAL, "a\tb");
    EXPECT_EQ(e.AsString(), "2026-12-14 05:06:07\tcritical\ta\tb");
}

TEST(LoggedEvent, BannersAre64Characters) {
    EXPECT_EQ(SessionStartedBanner.size(), 64u);
    EXPECT_EQ(SessionClosedBanner.size(), 64u);
}

// The events are 0.2 ms apart, within one millisecond, so index decides: descending puts index 2
// before index 1.
TEST(LogOrderings, TiesWithinOneMillisecondGoByIndex) {
    TDateTime t = EncodeDate(2026, 1, 1);
    TLoggedEvent a = Entry(t, 1), b = Entry(t + 0.2 / MSecsPerDay, 2);
    EXPECT_GT(CompareByTimeDesc(a, b), 0);  // newest first: higher index first
    EXPECT_LT(CompareByTimeAsc(a, b), 0);
}

TEST(LogOrderings, TimeDifferencesBeyond25DaysDoNotOverflow) {
    TDateTime t = EncodeDate(2026, 1, 1);
    // Thirty days is 2,592,000,000 ms, above the 2,147,483,647 a 32-bit int holds. Ascending
    // returns that exact difference, so the result must be wider than 32 bits.
    TLoggedEvent older = Entry(t, 5), newer = Entry(t + 30.0, 1);
    EXPECT_GT(CompareByTimeDesc(older, newer), 0);
    EXPECT_LT(CompareByTimeDesc(newer, older), 0);
    EXPECT_LT(CompareByTimeAsc(older, newer), 0);
    EXPECT_EQ(CompareByTimeAsc(newer, older), 30LL * 86400000);
}

TEST(LogOrderings, SortsByEachOrdering) {
    TDateTime t = EncodeDate(2026, 1, 1);
    std::vector<TLoggedEvent> v = {Entry(t + 2, 0, EVT_ERROR, "beta"), Entry(t + 1, 1, EVT_INFO, "Alpha"),
                                   Entry(t + 3, 2, EVT_WARNING, "alpha")};
    // stable_sort keeps vector order on ties; the lambda returns the index of each event in sorted
    // order.
    auto order = [&](int number) {
        auto cmp = LogCompareByNumber(number);
        auto copy = v;
        std::stable_sort(copy.begin(), copy.end(), [&](auto& a, auto& b) { return cmp(a, b) < 0; });
        std::vector<int> idx;
        for (auto& e : copy) idx.push_back(e.Index());
        return idx;
    };
    // Orderings 0 and 1 sort by time descending and ascending; 2 and 3 by severity ascending and
    // descending (info, warning, error); 4 by text ignoring case. Any other number has no
    // comparator.
    EXPECT_EQ(order(0), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(order(1), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(order(2), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(order(3), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(order(4), (std::vector<int>{1, 2, 0}));  // "Alpha" == "alpha", then by index
    EXPECT_EQ(LogCompareByNumber(5), nullptr);
}
