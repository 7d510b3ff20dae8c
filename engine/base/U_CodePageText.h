// Text in Windows code pages to Unicode and back, over iconv.
//
// Code page 0 is the system's text. The system's text here is UTF-8, but files written on
// older systems are in the 8-bit ANSI page (1252 unless set): text in code page 0 is read as
// UTF-8 when all of its bytes are valid UTF-8, else in the ANSI page. The decision is taken on
// a whole text (a whole file); callers that convert a file piece by piece decide once with
// IsValidUtf8 and TextCodePage. 1 is the OEM code page that goes with the ANSI page, 2 the
// Macintosh page (10000). A code page iconv cannot convert is read as the ANSI page.
// Bytes that do not decode become U+FFFD; characters a page cannot hold become '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// The system's ANSI code page; SetAnsiCodePage changes it for the whole process (0 restores 1252).
std::uint32_t AnsiCodePage();
void SetAnsiCodePage(std::uint32_t CodePage);
std::uint32_t OemCodePage();
// 0, 1 and 2 resolved to the 8-bit page they stand for; other values unchanged.
std::uint32_t ResolveCodePage(std::uint32_t CodePage);

inline constexpr std::uint32_t SystemCodePage = 0;
inline constexpr std::uint32_t Utf8CodePage = 65001;
// Bytes is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view Bytes);
// The page a text is read in: CodePage itself, but for the system's page UTF-8 when the whole
// text is valid UTF-8 (TextIsUtf8) and the ANSI page otherwise.
std::uint32_t TextCodePage(std::uint32_t CodePage, bool TextIsUtf8);

enum class TTextBom { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
// The byte-order mark at the start of Bytes and its length in bytes (0 for None).
TTextBom DetectBom(std::string_view Bytes, std::size_t* Length = nullptr);

// Bytes of a code page to Unicode; no byte-order mark is looked for. For code page 0 the
// bytes given decide between UTF-8 and the ANSI page.
std::u32string CodePageToUtf32(std::string_view Bytes, std::uint32_t CodePage);
std::string CodePageToUtf8(std::string_view Bytes, std::uint32_t CodePage);
// Bytes of a file: a byte-order mark decides the encoding (and is dropped); otherwise the code page.
std::u32string DecodeTextBytes(std::string_view Bytes, std::uint32_t CodePage);
// Unicode to a code page (0: the ANSI page).
std::string Utf32ToCodePage(std::u32string_view Text, std::uint32_t CodePage);

// UTF-8 <-> UTF-32; malformed UTF-8 and surrogates become U+FFFD.
std::u32string Utf8ToUtf32(std::string_view Text);
// Appends one character as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& Out, char32_t C);
std::string Utf32ToUtf8(std::u32string_view Text);

}  // namespace orv
