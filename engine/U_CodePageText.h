// Text in Windows code pages to Unicode and back, over iconv.
//
// Code page 0 is the ANSI code page (1252 unless set), 1 the OEM code page that goes with it,
// 2 the Macintosh page (10000). A code page iconv cannot convert is read as the ANSI page.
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
// 0, 1 and 2 resolved to the page they stand for; other values unchanged.
std::uint32_t ResolveCodePage(std::uint32_t CodePage);

enum class TTextBom { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
// The byte-order mark at the start of Bytes and its length in bytes (0 for None).
TTextBom DetectBom(std::string_view Bytes, std::size_t* Length = nullptr);

// Bytes of a code page to Unicode; no byte-order mark is looked for.
std::u32string CodePageToUtf32(std::string_view Bytes, std::uint32_t CodePage);
std::string CodePageToUtf8(std::string_view Bytes, std::uint32_t CodePage);
// Bytes of a file: a byte-order mark decides the encoding (and is dropped); otherwise the code page.
std::u32string DecodeTextBytes(std::string_view Bytes, std::uint32_t CodePage);
// Unicode to a code page.
std::string Utf32ToCodePage(std::u32string_view Text, std::uint32_t CodePage);

// UTF-8 <-> UTF-32; malformed UTF-8 and surrogates become U+FFFD.
std::u32string Utf8ToUtf32(std::string_view Text);
std::string Utf32ToUtf8(std::u32string_view Text);

}  // namespace orv
