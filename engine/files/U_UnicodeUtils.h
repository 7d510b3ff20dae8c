// File access by UTF-8 name, the name functions, and the list of code pages.
//
// Names are UTF-8 and use '/' on this platform. The name functions take a rule
// set: Native ('/' only; ':' and '\' are ordinary characters) for real paths,
// Windows ('\' and the drive colon) for names written by or for Windows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// File-mode word: bits 0-1 access, bits 4-7 sharing; 0xFFFF creates.
inline constexpr std::uint32_t fmOpenRead = 0x0000;
inline constexpr std::uint32_t fmOpenWrite = 0x0001;
inline constexpr std::uint32_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint32_t fmShareCompat = 0x0000;
inline constexpr std::uint32_t fmShareExclusive = 0x0010;
inline constexpr std::uint32_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint32_t fmShareDenyRead = 0x0030;
inline constexpr std::uint32_t fmShareDenyNone = 0x0040;
inline constexpr std::uint32_t fmCreate = 0xFFFF;
// Added to a mode: a symbolic link at the name is never followed. With fmCreate only a
// new file is made (an existing entry of that name is an error, never truncated).
inline constexpr std::uint32_t fmNoFollow = 0x10000;

// Always available here.
inline constexpr bool UnicodeFileApi = true;

enum class TPathRules { Native, Windows };

// The long-path form of a Windows name ("\\?\" or "\\?\UNC\"); kept for names handed to Windows tools.
std::string LongPathName(const std::string& Path);

// File operations: failures are reported by the result, never by an exception.
// A descriptor or -1; folders, FIFOs and sockets are refused without waiting in open.
int UniFileOpen(const std::string& Name, std::uint32_t Mode);
// Creates (or truncates) a file for reading and writing; -1 on failure or for a name shorter than 3.
int UniCreateFile(const std::string& Name);
// Creates a new file for reading and writing; -1 (errno set) when the name exists in any
// form, a symbolic link included, or for a name shorter than 3.
int UniCreateNewFile(const std::string& Name);
bool UniDeleteFile(const std::string& Name);
std::int64_t UniFileSize(const std::string& Name);  // 0 when missing
bool UniFileExists(const std::string& Name);        // an entry that is not a folder
// Why Name is no regular file to read, following links: the system's reason when it cannot be
// looked at ("No such file or directory"), "it is a folder", "it is a FIFO, not a file", "it is
// a device, not a file", "it is a socket, not a file"; empty for a regular file.
std::string UniRegularFileProblem(const std::string& Name);
bool UniDirectoryExists(const std::string& Name);
bool UniDirectoryIsEmpty(const std::string& Name);  // true for a missing folder
bool UniForceDirectories(const std::string& Path);
// The name a library taking 8-bit names should be given: the name itself here.
std::string UniShortPathName(const std::string& Name);
// Dir + Name when it exists; otherwise the first entry of Dir whose name equals Name
// without regard to ASCII case; empty when there is none. Dir ends with '/' or is empty.
std::string UniFindFileNoCase(const std::string& Dir, const std::string& Name);

// Name functions.
std::string UniIncludeTrailingBackslash(const std::string& Path, TPathRules R = TPathRules::Native);
std::string UniExcludeTrailingBackslash(const std::string& Path, TPathRules R = TPathRules::Native);
std::string UniExtractFileName(const std::string& Path, TPathRules R = TPathRules::Native);
std::string UniExtractFileDir(const std::string& Path, bool WithTrailing, TPathRules R = TPathRules::Native);
std::string UniExtractFileExt(const std::string& Path, bool WithoutDot, TPathRules R = TPathRules::Native);
std::string UniExtractFileNameNoExt(const std::string& Path, TPathRules R = TPathRules::Native);
std::string UniChangeFileExt(const std::string& Path, const std::string& NewExt, TPathRules R = TPathRules::Native);

// The code pages text can be read in: "(No code page)" with 0 first, then the
// Windows code pages that iconv can open, sorted by their text.
struct TCodePageEntry {
    std::string Text;
    int CodePage;
};
const std::vector<TCodePageEntry>& CodePageList();
// The iconv name of a Windows code page; empty when iconv cannot convert it.
std::string CodePageToIconvName(int CodePage);

}  // namespace orv
