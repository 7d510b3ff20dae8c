// Checked printf-style formatting with typed arguments.
//
// The directive syntax is:  "%" [index ":"] ["-"] [width] ["." precision] type
// with width and precision either digits or "*" (taken from the next integer
// argument). Types: d u x e f g n m p s (upper case accepted), plus "%%".
// Hex digits are upper case; "%.Nd" pads with zeros to N digits.
//
// A format that does not match its arguments (a missing argument, a type that
// does not fit the directive, an unknown directive) yields the format text
// unchanged: outside text can never be misread as directives because it is
// only ever passed as an argument.
//
// A text argument is an outside value quoted into a message (a file name, a volume
// name, a stored value): its line feeds and carriage returns come out as \x0a and
// \x0d (OneLineValue), so that no value starts a line of its own. A finished text
// of the program's own, whose line breaks are meant, goes in as TFmtArg::OwnText.
// FormatVerbatim takes every argument as it is, for what is no message (the file
// names of a disc, the name of a copy).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orv {

class TFmtArg {
public:
    enum class Kind { Int32, Int64, UInt32, UInt64, Float, String, Pointer };

    TFmtArg(int v) : kind_(Kind::Int32), i_(v) {}
    TFmtArg(short v) : kind_(Kind::Int32), i_(v) {}
    TFmtArg(signed char v) : kind_(Kind::Int32), i_(v) {}
    TFmtArg(unsigned char v) : kind_(Kind::UInt32), u_(v) {}
    TFmtArg(unsigned short v) : kind_(Kind::UInt32), u_(v) {}
    TFmtArg(unsigned v) : kind_(Kind::UInt32), u_(v) {}
    TFmtArg(long v) : kind_(sizeof(long) == 8 ? Kind::Int64 : Kind::Int32), i_(v) {}
    TFmtArg(long long v) : kind_(Kind::Int64), i_(v) {}
    TFmtArg(unsigned long v) : kind_(sizeof(long) == 8 ? Kind::UInt64 : Kind::UInt32), u_(v) {}
    TFmtArg(unsigned long long v) : kind_(Kind::UInt64), u_(v) {}
    TFmtArg(double v) : kind_(Kind::Float), f_(v) {}
    TFmtArg(float v) : kind_(Kind::Float), f_(v) {}
    TFmtArg(std::string v) : kind_(Kind::String), s_(std::move(v)) {}
    TFmtArg(std::string_view v) : kind_(Kind::String), s_(v) {}
    TFmtArg(const char* v) : kind_(Kind::String), s_(v ? v : "") {}
    TFmtArg(char c) : kind_(Kind::String), s_(1, c) {}
    TFmtArg(const void* p) : kind_(Kind::Pointer), u_(reinterpret_cast<std::uintptr_t>(p)) {}
    TFmtArg(bool) = delete;  // a flag is never a format argument by accident

    // A finished text of the program's own: quoted as it stands, line breaks and all.
    static TFmtArg OwnText(std::string v) {
        TFmtArg a(std::move(v));
        a.own_ = true;
        return a;
    }

    Kind kind() const { return kind_; }
    bool isInteger() const {
        return kind_ == Kind::Int32 || kind_ == Kind::Int64 || kind_ == Kind::UInt32 ||
               kind_ == Kind::UInt64;
    }
    std::int64_t asInt64() const;    // integers only
    std::uint64_t asUInt64() const;  // integers and pointers: the two's complement bits
    double asDouble() const { return f_; }
    const std::string& asString() const { return s_; }
    bool isOwnText() const { return own_; }

private:
    Kind kind_;
    union {
        std::int64_t i_;
        std::uint64_t u_;
        double f_;
    };
    std::string s_;
    bool own_ = false;
};

using TFmtArgs = std::vector<TFmtArg>;

// Formats into Out; false (and Out untouched) when the format does not match.
bool TryFormat(std::string_view Fmt, std::span<const TFmtArg> Args, std::string& Out);

// The formatted text, or the format text unchanged when it does not match.
std::string Format(std::string_view Fmt, std::span<const TFmtArg> Args);
inline std::string Format(std::string_view Fmt, std::initializer_list<TFmtArg> Args) {
    return Format(Fmt, std::span<const TFmtArg>(Args.begin(), Args.size()));
}
inline std::string Format(std::string_view Fmt, const TFmtArgs& Args) {
    return Format(Fmt, std::span<const TFmtArg>(Args.data(), Args.size()));
}

// As Format, with every text argument exactly as given.
std::string FormatVerbatim(std::string_view Fmt, std::span<const TFmtArg> Args);
inline std::string FormatVerbatim(std::string_view Fmt, std::initializer_list<TFmtArg> Args) {
    return FormatVerbatim(Fmt, std::span<const TFmtArg>(Args.begin(), Args.size()));
}

}  // namespace orv
