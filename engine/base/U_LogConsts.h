// The reporting vocabulary shared by the engine and the logger: severities,
// log entries, their orderings, and the base class of reporting engine objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/U_DateTime.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_Object.h"

namespace orv {

enum TSeverity : std::uint8_t {
    EVT_INFO = 0,
    EVT_WARNING = 1,
    EVT_ERROR = 2,
    EVT_CRITICAL = 3,
    EVT_FILE = 4,
    EVT_READ = 5,
    EVT_WRITE = 6,
    EVT_UNKNOWN = 7,
    EVT_DEBUG = 8,
};

// A set over the nine severities.
class TSeveritySet {
public:
    constexpr TSeveritySet() = default;
    constexpr TSeveritySet(std::initializer_list<TSeverity> s) {
        for (auto v : s) Include(v);
    }
    static constexpr TSeveritySet All() { return TSeveritySet(0x1FF); }
    constexpr void Include(TSeverity s) { bits_ |= static_cast<std::uint16_t>(1u << s); }
    constexpr void Exclude(TSeverity s) { bits_ &= static_cast<std::uint16_t>(~(1u << s)); }
    constexpr bool Contains(TSeverity s) const { return s <= EVT_DEBUG && (bits_ >> s) & 1u; }
    constexpr std::uint16_t Bits() const { return bits_; }
    constexpr bool operator==(const TSeveritySet&) const = default;

private:
    constexpr explicit TSeveritySet(std::uint16_t b) : bits_(b) {}
    std::uint16_t bits_ = 0;
};

enum TLogFileMode : std::uint8_t {
    LFM_NORMAL = 0,
    LFM_DECORELOGFILE = 1,
    LFM_INCREMENTAL = 2,
};

// The logger's announcement of an entry it has added.
using TLogAddEvent = std::function<void(TObject* Sender, TSeverity Severity, const std::string& Text)>;

// A report from an engine object: the receiver formats Fmt with Args.
using TLogFmtEvent =
    std::function<void(TObject* Sender, TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args)>;

inline constexpr std::string_view SessionStartedBanner =
    "******************** Report session started ********************";
inline constexpr std::string_view SessionClosedBanner =
    "******************** Report session closed *********************";

// One log entry.
class TLoggedEvent {
public:
    const std::string& Text() const { return Text_; }
    TDateTime Time() const { return Time_; }
    TSeverity Severity() const { return Severity_; }
    std::int32_t Index() const { return Index_; }

    void SetText(std::string V) { Text_ = std::move(V); }
    void SetTime(TDateTime V) { Time_ = V; }
    void SetSeverity(TSeverity V) { Severity_ = V; }
    void SetIndex(std::int32_t V) { Index_ = V; }

    // Date and time, a tab, the severity word, a tab, the text.
    std::string AsString() const;
    std::string_view SeverityName() const { return SeverityWord(Severity_); }

    static std::string_view SeverityWord(TSeverity S);

private:
    std::string Text_;
    TDateTime Time_ = 0;
    TSeverity Severity_ = EVT_INFO;
    std::int32_t Index_ = 0;
};

// Entry orderings: negative when A goes first, positive when B goes first.
using TLogCompare = std::int64_t (*)(const TLoggedEvent& A, const TLoggedEvent& B);
std::int64_t CompareByTimeDesc(const TLoggedEvent& A, const TLoggedEvent& B);
std::int64_t CompareByTimeAsc(const TLoggedEvent& A, const TLoggedEvent& B);
std::int64_t CompareBySeverityAsc(const TLoggedEvent& A, const TLoggedEvent& B);
std::int64_t CompareBySeverityDesc(const TLoggedEvent& A, const TLoggedEvent& B);
std::int64_t CompareByText(const TLoggedEvent& A, const TLoggedEvent& B);
// The ordering with the given number 0 to 4; nullptr for any other number.
TLogCompare LogCompareByNumber(int Number);

// Base of every engine object that reports. Silent until OnLog is assigned.
class TLoggingObject : public TObject {
public:
    TLogFmtEvent OnLog;

    // A finished text: it travels as the argument of "%s", so a '%' in it is never a directive;
    // it is the object's own, so its line breaks stay (the values in it were quoted already).
    void Log(TSeverity Severity, const std::string& Text) {
        if (OnLog) OnLog(this, Severity, "%s", TFmtArgs{TFmtArg::OwnText(Text)});
    }
    void LogFmt(TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args) {
        if (OnLog) OnLog(this, Severity, Fmt, Args);
    }
    template <class... A>
    void LogFmt(TSeverity Severity, const std::string& Fmt, const A&... Args) {
        if (OnLog) OnLog(this, Severity, Fmt, TFmtArgs{TFmtArg(Args)...});
    }
};

}  // namespace orv
