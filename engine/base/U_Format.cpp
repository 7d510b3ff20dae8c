/*
 * Formats printf-like directives against typed TFmtArg values. FormatInto scans the pattern and
 * reads an optional argument index, a left-justify flag, a width and a precision (each may come
 * from an integer argument via '*'). It then hands the directive and the next argument to One,
 * which renders by type letter, and Pad applies the width. A malformed directive, a missing
 * argument or a kind mismatch fails the whole call: Format and FormatVerbatim then return the
 * pattern unchanged, and TryFormat returns false.
 */
#include "engine/base/U_Format.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/base/U_PrintableText.h"

namespace orv {

// Unsigned and pointer bits are reinterpreted as signed, so a UInt64 above INT64_MAX comes out
// negative; non-integer kinds give 0.
std::int64_t TFmtArg::asInt64() const {
    switch (kind_) {
        case Kind::Int32:
        case Kind::Int64: return i_;
        case Kind::UInt32:
        case Kind::UInt64:
        case Kind::Pointer: return static_cast<std::int64_t>(u_);
        default: return 0;
    }
}

std::uint64_t TFmtArg::asUInt64() const {
    switch (kind_) {
        // A signed 32-bit value becomes its 32-bit unsigned pattern, so -1 gives 4294967295, not
        // 2^64-1.
        case Kind::Int32: return static_cast<std::uint32_t>(static_cast<std::int32_t>(i_));
        case Kind::Int64: return static_cast<std::uint64_t>(i_);
        case Kind::UInt32:
        case Kind::UInt64:
        case Kind::Pointer: return u_;
        default: return 0;
    }
}

namespace {

// A width or precision of -1 means none was given.
struct Directive {
    bool left = false;
    int width = -1;
    int prec = -1;
    char type = 0;
};

// Pads with spaces only and never truncates; e.g. width 5 with "42" gives "   42", or "42   " when
// left is set.
std::string Pad(std::string body, const Directive& s) {
    if (s.width > 0 && static_cast<int>(body.size()) < s.width) {
        std::string fill(static_cast<size_t>(s.width) - body.size(), ' ');
        if (s.left)
            body.append(fill);
        else
            body.insert(0, fill);
    }
    return body;
}

// Digits with a minimum count of digits (zeros in front), sign kept in front.
std::string IntDigits(bool negative, std::string digits, int prec) {
    // Zeros are counted before the sign goes in front, so -5 with precision 3 gives "-005".
    if (prec > 0 && static_cast<int>(digits.size()) < prec)
        digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
    if (negative) digits.insert(digits.begin(), '-');
    return digits;
}

// conv takes a '*' precision followed by the double; snprintf cuts output past 512 bytes.
std::string CFloat(const char* conv, int prec, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, conv, prec, v);
    return buf;
}

std::string Grouped(const std::string& fixed) {
    // fixed is [-]digits[.frac]; insert ',' every three integer digits.
    size_t start = (fixed[0] == '-') ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    std::string ip = fixed.substr(start, intEnd - start);
    for (size_t i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0) out += ',';
        out += ip[i];
    }
    out += fixed.substr(intEnd);
    return out;
}

std::optional<std::string> One(const Directive& s, const TFmtArg& a, bool Verbatim) {
    using K = TFmtArg::Kind;
    switch (s.type) {
        case 'd': {
            if (!a.isInteger()) return std::nullopt;
            // Unsigned kinds print from the unsigned value, so a large UInt64 never shows as
            // negative.
            if (a.kind() == K::UInt64 || a.kind() == K::UInt32)
                return IntDigits(false, std::to_string(a.asUInt64()), s.prec);
            std::int64_t v = a.asInt64();
            // Negating in unsigned arithmetic gives INT64_MIN a magnitude without signed overflow.
            std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            return IntDigits(v < 0, std::to_string(mag), s.prec);
        }
        case 'u': {
            if (!a.isInteger()) return std::nullopt;
            return IntDigits(false, std::to_string(a.asUInt64()), s.prec);
        }
        case 'x': {
            if (!a.isInteger()) return std::nullopt;
            char buf[32];
            // Hex is upper case with no prefix; a negative Int32 shows its 32-bit pattern, e.g. -1
            // gives FFFFFFFF.
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a.asUInt64()));
            return IntDigits(false, buf, s.prec);
        }
        case 'p': {
            if (a.kind() != K::Pointer) return std::nullopt;
            char buf[32];
            // Zero-padded to two digits per pointer byte, e.g. 16 digits with 8-byte pointers.
            std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(a.asUInt64()));
            return std::string(buf);
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            if (a.kind() != K::Float) return std::nullopt;
            double v = a.asDouble();
            // NaN and infinities ignore the precision but are still padded.
            if (std::isnan(v)) return std::string("NAN");
            if (std::isinf(v)) return std::string(v < 0 ? "-INF" : "INF");
            switch (s.type) {
                case 'e': {
                    // The precision counts significant digits, so %E gets one fewer decimal; e.g.
                    // precision 3 on 1234.5 gives "1.23E+03", widened below to "1.23E+003".
                    int p = s.prec < 0 ? 15 : s.prec;
                    std::string r = CFloat("%.*E", p > 0 ? p - 1 : 0, v);
                    // Three-digit exponent.
                    size_t e = r.find('E');
                    // e + 2 steps past 'E' and the exponent's sign.
                    if (e != std::string::npos && e + 2 < r.size()) {
                        std::string digits = r.substr(e + 2);
                        while (digits.size() < 3) digits.insert(0, "0");
                        r = r.substr(0, e + 2) + digits;
                    }
                    return r;
                }
                case 'f': return CFloat("%.*f", s.prec < 0 ? 2 : s.prec, v);
                case 'g': {
                    // Precision 0 is raised to one significant digit.
                    int p = s.prec < 0 ? 15 : (s.prec == 0 ? 1 : s.prec);
                    std::string r = CFloat("%.*G", p, v);
                    return r;
                }
                // 'n' and 'm' print the same way: fixed, two decimals by default, with thousands
                // separators.
                default: return Grouped(CFloat("%.*f", s.prec < 0 ? 2 : s.prec, v));
            }
        }
        case 's': {
            if (a.kind() != K::String) return std::nullopt;
            // The precision counts the value's own bytes.
            std::string_view Text = a.asString();
            if (s.prec >= 0 && static_cast<size_t>(s.prec) < Text.size())
                Text = Text.substr(0, static_cast<size_t>(s.prec));
            // Other strings are passed through OneLineValue; verbatim mode, or a value flagged as
            // the argument's own text, is copied as is.
            if (Verbatim || a.isOwnText()) return std::string(Text);
            return OneLineValue(Text);
        }
        default: return std::nullopt;
    }
}

// Builds into a local string and assigns Out only on success, so a failed call leaves Out
// unchanged.
bool FormatInto(std::string_view Fmt, std::span<const TFmtArg> Args, bool Verbatim, std::string& Out) {
    std::string r;
    r.reserve(Fmt.size() + 16);
    size_t next = 0;  // next argument index
    size_t i = 0;
    const size_t n = Fmt.size();
    auto digitsAt = [&](size_t& pos) -> int {
        int v = 0;
        bool any = false;
        while (pos < n && Fmt[pos] >= '0' && Fmt[pos] <= '9') {
            v = v * 10 + (Fmt[pos] - '0');
            // Clamped at 100000 so that a long digit run cannot overflow int.
            if (v > 100000) v = 100000;
            ++pos;
            any = true;
        }
        return any ? v : -1;
    };
    auto starArg = [&](int& dst) -> bool {
        if (next >= Args.size() || !Args[next].isInteger()) return false;
        std::int64_t v = Args[next++].asInt64();
        // A negative '*' value means none (-1), so a negative star width does not left-justify.
        dst = v < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(v, 100000));
        return true;
    };
    while (i < n) {
        char c = Fmt[i];
        if (c != '%') {
            r += c;
            ++i;
            continue;
        }
        ++i;
        // A lone '%' at the end fails the whole format.
        if (i >= n) return false;
        if (Fmt[i] == '%') {
            r += '%';
            ++i;
            continue;
        }
        Directive s;
        // Optional "index:" (digits or '*' followed by a colon).
        {
            size_t save = i;
            // '*:' takes the index from the next argument and then moves next to it; e.g. "%1:s
            // %0:s" swaps two strings, and a later plain directive uses the argument after the
            // last one used.
            if (Fmt[i] == '*') {
                size_t p = i + 1;
                if (p < n && Fmt[p] == ':') {
                    int idx;
                    if (!starArg(idx) || idx < 0) return false;
                    next = static_cast<size_t>(idx);
                    i = p + 1;
                }
            } else {
                size_t p = i;
                int idx = digitsAt(p);
                if (idx >= 0 && p < n && Fmt[p] == ':') {
                    next = static_cast<size_t>(idx);
                    i = p + 1;
                } else {
                    // Digits without a colon are re-read below as the width.
                    i = save;
                }
            }
        }
        if (i < n && Fmt[i] == '-') {
            s.left = true;
            ++i;
        }
        if (i < n && Fmt[i] == '*') {
            if (!starArg(s.width)) return false;
            ++i;
        } else {
            s.width = digitsAt(i);
        }
        if (i < n && Fmt[i] == '.') {
            ++i;
            if (i < n && Fmt[i] == '*') {
                if (!starArg(s.prec)) return false;
                ++i;
            } else {
                s.prec = digitsAt(i);
                // A '.' with no digits means precision 0.
                if (s.prec < 0) s.prec = 0;
            }
        }
        if (i >= n) return false;
        char t = Fmt[i++];
        // Type letters are case-insensitive.
        if (t >= 'A' && t <= 'Z') t = static_cast<char>(t - 'A' + 'a');
        s.type = t;
        if (next >= Args.size()) return false;
        auto piece = One(s, Args[next++], Verbatim);
        if (!piece) return false;
        r += Pad(std::move(*piece), s);
    }
    Out = std::move(r);
    return true;
}

}  // namespace

bool TryFormat(std::string_view Fmt, std::span<const TFmtArg> Args, std::string& Out) {
    return FormatInto(Fmt, Args, false, Out);
}

std::string Format(std::string_view Fmt, std::span<const TFmtArg> Args) {
    std::string out;
    if (FormatInto(Fmt, Args, false, out)) return out;
    // On failure the pattern comes back unsubstituted.
    return std::string(Fmt);
}

std::string FormatVerbatim(std::string_view Fmt, std::span<const TFmtArg> Args) {
    std::string out;
    if (FormatInto(Fmt, Args, true, out)) return out;
    return std::string(Fmt);
}

}  // namespace orv
