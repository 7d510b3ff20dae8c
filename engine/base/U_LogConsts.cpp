/*
 * Turns log entries into text and orders them. SeverityWord and AsString build a one-line,
 * tab-separated entry. The Compare functions give sort orders in which entries equal on their key
 * fall back to Index, and LogCompareByNumber picks an ordering by its number.
 */
#include "engine/base/U_LogConsts.h"

#include <cmath>

namespace orv {

// Only the four leading severities have a word of their own; EVT_FILE through EVT_DEBUG, and any
// other value, all read "misc".
std::string_view TLoggedEvent::SeverityWord(TSeverity S) {
    switch (S) {
        case EVT_INFO: return "info";
        case EVT_WARNING: return "warning";
        case EVT_ERROR: return "error";
        case EVT_CRITICAL: return "critical";
        default: return "misc";
    }
}

namespace {

// The text with its control characters (but the tab) shown as their pictures: U+2400 plus
// the code (a line feed becomes U+240A), U+2421 for DEL. A file name or a message with a
// line break in it thus stays on its entry's one line (the entry keeps its text).
void AppendOneLine(std::string& r, const std::string& Text) {
    for (const char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            // Every picture lies below U+10000, so three UTF-8 bytes always carry it: a line feed,
            // 0x0A, gives U+240A, written as the bytes E2 90 8A.
            const unsigned Picture = u == 0x7F ? 0x2421u : 0x2400u + u;
            r += static_cast<char>(0xE0 | (Picture >> 12));
            r += static_cast<char>(0x80 | ((Picture >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (Picture & 0x3F));
        } else {
            r += c;
        }
    }
}

}  // namespace

std::string TLoggedEvent::AsString() const {
    std::string r = DateTimeToStr(Time_);
    r += '\t';
    r += SeverityName();
    r += '\t';
    AppendOneLine(r, Text_);
    return r;
}

namespace {

std::int64_t MillisBetween(TDateTime From, TDateTime To) {
    // The difference is taken in whole milliseconds, cut toward zero, so two times less than a
    // millisecond apart compare as equal and Index decides.
    return static_cast<std::int64_t>(std::trunc((To - From) * MSecsPerDay));
}

int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

}  // namespace

std::int64_t CompareByTimeDesc(const TLoggedEvent& A, const TLoggedEvent& B) {
    std::int64_t r = MillisBetween(A.Time(), B.Time());
    // A later A gives a negative difference and goes first; on equal times the higher Index goes
    // first. The Index difference is widened to 64 bits before subtracting, so it cannot overflow.
    return r != 0 ? r : static_cast<std::int64_t>(B.Index()) - A.Index();
}

std::int64_t CompareByTimeAsc(const TLoggedEvent& A, const TLoggedEvent& B) {
    std::int64_t r = MillisBetween(B.Time(), A.Time());
    return r != 0 ? r : static_cast<std::int64_t>(A.Index()) - B.Index();
}

std::int64_t CompareBySeverityAsc(const TLoggedEvent& A, const TLoggedEvent& B) {
    int r = static_cast<int>(A.Severity()) - static_cast<int>(B.Severity());
    return r != 0 ? r : static_cast<std::int64_t>(A.Index()) - B.Index();
}

std::int64_t CompareBySeverityDesc(const TLoggedEvent& A, const TLoggedEvent& B) {
    int r = static_cast<int>(B.Severity()) - static_cast<int>(A.Severity());
    return r != 0 ? r : static_cast<std::int64_t>(B.Index()) - A.Index();
}

std::int64_t CompareByText(const TLoggedEvent& A, const TLoggedEvent& B) {
    const std::string& a = A.Text();
    const std::string& b = B.Text();
    // Only ASCII letters are folded, so "a" and "A" compare equal while other bytes compare by
    // value; a text that is a prefix of the other goes first.
    auto low = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = low(static_cast<unsigned char>(a[i])) - low(static_cast<unsigned char>(b[i]));
        if (d != 0) return Sign(d);
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return static_cast<std::int64_t>(A.Index()) - B.Index();
}

TLogCompare LogCompareByNumber(int Number) {
    switch (Number) {
        case 0: return &CompareByTimeDesc;
        case 1: return &CompareByTimeAsc;
        case 2: return &CompareBySeverityAsc;
        case 3: return &CompareBySeverityDesc;
        case 4: return &CompareByText;
        default: return nullptr;
    }
}

}  // namespace orv
