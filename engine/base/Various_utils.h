// Small shared helpers: byte counts and times for display, version comparison,
// subtitle line cutting, drive space, file size, shell open, alignment and byte order.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/base/U_DateTime.h"

namespace orv {

// Never set on this platform: the old-system path of the file layer does not exist here.
inline constexpr bool IsWin9x = false;
inline bool DetectWin9x() { return IsWin9x; }

std::string FormatByteSize(std::int64_t Size);
std::string FormatMegaBytes(std::int64_t Size);
// "%.2d%s%.2d": total minutes of the time of day, the separator, seconds.
std::string FormatMinSec(char Separator, TDateTime Time);
int CompareVersions(const std::string& A, const std::string& B);

// Break characters: a set of 8-bit codes, tested against the low 8 bits of a character.
using TBreakChars = std::bitset<256>;
TBreakChars MakeBreakChars(const std::string& Chars);
// Cut one line off the front of Text for word wrap (N: wanted length, Max: hard limit).
void CutLine(std::u32string& Text, const TBreakChars& BreakChars, int N, std::u32string& Line, int Max);
void CutLineBalanced(std::u32string& Text, const TBreakChars& BreakChars, int N, std::u32string& Line, int Max);
// Text with blanks and control characters (codes up to 32) removed at both ends.
std::u32string TrimControls(const std::u32string& Text);

inline char LowerAsciiChar(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }
// S with the capitals A-Z made small; every other byte unchanged.
std::string LowerAscii(std::string_view S);
// S without blanks and control characters (codes up to 32) at both ends.
std::string TrimBlanks(const std::string& S);

// Bytes available to the user on the file system holding Path (the current folder when empty); -1 on failure.
std::int64_t DiskFreeSpace(const std::string& Path);
// Size of the named file, 0 when it does not exist.
std::int64_t GetFileSize64(const std::string& FileName);
// How the desktop's opener (xdg-open) ended.
struct TShellOpenExit {
    enum TKind : std::uint8_t {
        seOpened,      // exit status 0
        seNotStarted,  // it could not be started; Code: the errno value
        seFailed,      // a failing exit status, in Code (xdg-open: 1 bad arguments, 2 no such file,
                       // 3 a tool it needs is missing, 4 no program could open the target)
        seSignalled,   // ended by the signal in Code
        seUnknown,     // its end could not be collected
    };
    TKind Kind = seUnknown;
    int Code = 0;
    // Whether the opener reported a failure (an end that could not be collected is none).
    bool Failed() const { return Kind == seNotStarted || Kind == seFailed || Kind == seSignalled; }
};
using TShellOpenDone = std::function<void(const TShellOpenExit&)>;
// Starts the desktop's handler for a document, folder or web address (no shell involved) and
// returns at once. Done is called once with how the opener ended: when it exits, however late,
// on a thread of its own (which also collects it, so no zombie is left); before the return, on
// the caller's thread, when it cannot be started.
void ShellOpenAsync(const std::string& Target, TShellOpenDone Done);
// How long ShellOpen waits for the opener's exit status.
inline constexpr std::chrono::milliseconds ShellOpenStatusWait{1500};
// ShellOpenAsync waited for at most StatusWait: false when the opener could not be started or
// reported a failure (a missing file, no handler for the kind of target) by then; an opener
// still running then counts as started. For callers that cannot take a late answer.
bool ShellOpen(const std::string& Target);
bool ShellOpen(const std::string& Target, std::chrono::milliseconds StatusWait);
// The user's documents folder (XDG), not created; empty when it cannot be told.
std::string GetMyDocumentsFolder();

inline std::uint32_t AlignUp(std::uint32_t Value, std::uint32_t Alignment) {
    return (Value + Alignment - 1) & ~(Alignment - 1);
}
inline std::int64_t AlignUp64(std::uint32_t Alignment, std::int64_t Value) {
    return (Value + Alignment - 1) & ~static_cast<std::int64_t>(Alignment - 1);
}
std::int64_t MinInt64(std::initializer_list<std::int64_t> Values);
inline std::uint32_t SwapBytes32(std::uint32_t V) { return __builtin_bswap32(V); }
inline std::uint32_t SwapBytes16(std::uint32_t V) {
    return (V & 0xFFFF0000u) | ((V & 0xFFu) << 8) | ((V >> 8) & 0xFFu);
}

}  // namespace orv
