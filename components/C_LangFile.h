// Language files: a record file (C_LangFile_Store.h) with the signature
// "KVU LANGUAGE FILE", six fixed records (r0 language and format, r1 to r3 names, r4
// information lines, r5 the flag picture), the header records of the file's format
// (0 to 4), then one group of records per translated component.
//
// Texts are kept here as UTF-8; in the file they are bytes of the character set the
// header names. The file is read and written record by record; reading decodes every
// text once the character set is known (for the system's character sets a file with UTF-8
// texts is read as UTF-8, one that is not UTF-8 text by text in the ANSI page with a
// warning; a file without any UTF-8 beyond ASCII in the ANSI page).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {

inline constexpr const char* LangFileSignature = "KVU LANGUAGE FILE";
inline constexpr std::uint32_t LangFileFormat = 4;  // the format this system writes
inline constexpr std::uint32_t LangMinRecords = 6;

// Part types: bit 0x20 marks a translated part, bit 0x10 of a hint part the value of ShowHint.
inline constexpr std::uint32_t LangPartCaption = 1;
inline constexpr std::uint32_t LangPartHint = 2;
inline constexpr std::uint32_t LangPartItems = 3;
inline constexpr std::uint32_t LangPartShowHint = 0x10;
inline constexpr std::uint32_t LangPartTranslated = 0x20;
inline constexpr std::uint32_t LangGroupName = 0x210;   // + the number of parts holding text
inline constexpr std::uint32_t LangGroupFlags = 0x300;

// Header record types as written for format 4.
inline constexpr std::uint32_t LangHdrVersion = 0x200;
inline constexpr std::uint32_t LangHdrInputMethod = 0x201;
inline constexpr std::uint32_t LangHdrFontName = 0x202;
inline constexpr std::uint32_t LangHdrCharset = 0x203;
inline constexpr std::uint32_t LangHdrByteValue = 0x204;
inline constexpr std::uint32_t LangHdrTextA = 0x205;
inline constexpr std::uint32_t LangHdrTextB = 0x206;
inline constexpr std::uint32_t LangHdrMinFontSize = 0x204;

// A language file that cannot be read: missing, not a language file, damaged, or of a
// format above 4 ("Format not supported in this revision").
class TLangFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* LangFormatNotSupported = "Format not supported in this revision";

struct TLangFileHeader {
    std::uint32_t Format = LangFileFormat;
    std::uint16_t LanguageId = 0;
    std::string Name1;         // r1: first part of the display name
    std::string LanguageName;  // r2: shown as the current language
    std::string Name2;         // r3: second part of the display name
    std::vector<std::string> Info;  // r4
    std::string Flag;          // r5: a BMP picture, may be empty
    std::uint32_t Version = 0;  // packed 8.8.6.10
    std::uint8_t ByteValue = 0;
    std::string TextA, TextB;
    std::string InputMethod, FontName;
    std::uint8_t Charset = 1;
    std::uint32_t MinFontSize = 9;  // format 4 only; older formats count as 9

    // r1 " - " r3 for format 0; r1 " [" version "] - " r3 for formats 1 to 4.
    std::string DisplayName() const;
    bool operator==(const TLangFileHeader&) const = default;
};

struct TLangPart {
    std::uint32_t Type = 0;  // 0: absent
    std::string Text;        // item lines are one text, each line ended by CR LF
    bool Translated() const {
        return static_cast<std::int32_t>(Type) > 0 && (Type & LangPartTranslated) != 0;
    }
    bool operator==(const TLangPart&) const = default;
};

// One component's group. Formats 1 to 4: caption, hint and items parts (absent ones of
// type 0); format 0: the parts its name record's type calls for.
struct TLangGroup {
    std::uint32_t NameType = 0;
    std::string Name;  // dotted: owners and the component, joined by "."
    std::uint32_t Flags = 0;  // formats 3 and 4
    std::vector<TLangPart> Parts;
    bool operator==(const TLangGroup&) const = default;
};

struct TLangFileData {
    TLangFileHeader Header;
    std::vector<TLangGroup> Groups;
    bool operator==(const TLangFileData&) const = default;
};

// The number of part records that follow a format-0 name record of this type.
int Format0PartCount(std::uint32_t NameType);

// Reads a whole language file; throws TLangFileError naming the file and the reason.
// HeaderOnly stops after the header records (groups are left empty). Warnings, when given,
// receives what was read but not as written (each naming the file and the text).
TLangFileData ReadLanguageFile(const std::string& FileName, bool HeaderOnly = false,
                               std::vector<std::string>* Warnings = nullptr);
// Writes Data as a new file of its header's format (1 to 4; the fields of that format),
// under a temporary name renamed into place; throws TLangFileError.
void WriteLanguageFile(const std::string& FileName, const TLangFileData& Data);

// Lines joined with CR LF after each; and split back (a last line without CR LF counts). A
// line break inside a line is a bare LF and stays in it; a text with no CR LF at all is split
// at each LF or CR.
std::string JoinLangLines(const std::vector<std::string>& Lines);
std::vector<std::string> SplitLangLines(const std::string& Text);

}  // namespace orv
