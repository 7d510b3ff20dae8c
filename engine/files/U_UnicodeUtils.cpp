/*
 * Provides file access by UTF-8 name over POSIX calls, name helpers that split paths by '/' or by
 * the Windows delimiters, and a code-page list built from a fixed table. The Uni file functions
 * report failure through their result (-1, false, 0 or empty), never through an exception. Their
 * opens retry after EINTR and set close-on-exec. UniDirectoryIsEmpty and UniFindFileNoCase walk a
 * folder through the search functions of U_UnicodeUtils_Find.
 */
#include "engine/files/U_UnicodeUtils.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "engine/files/U_UnicodeUtils_Find.h"

namespace orv {

std::string LongPathName(const std::string& Path) {
    // A name that does not start with two backslashes gets the plain prefix: C:\a becomes
    // \\?\C:\a.
    if (Path.size() < 2 || Path[0] != '\\' || Path[1] != '\\') return "\\\\?\\" + Path;
    // A name already in long form (\\?...) is returned as it is. Any other name starting with two
    // backslashes is a UNC share, so \\srv\x becomes \\?\UNC\srv\x.
    if (Path.size() >= 3 && Path[2] == '?') return Path;
    return "\\\\?\\UNC\\" + Path.substr(2);
}

int UniFileOpen(const std::string& Name, std::uint32_t Mode) {
    if (Name.empty()) return -1;
    std::uint32_t access = Mode & 3;
    // Bits 4-7 hold the sharing mode, 0 to 4 (fmShareDenyWrite 0x20 gives 2). It is only
    // range-checked; no flag below depends on it.
    std::uint32_t share = (Mode >> 4) & 0xF;
    // Access 3 and a sharing value above 4 are not valid modes, so they fail before any open.
    if (access == 3 || share > 4) return -1;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    if (Mode & fmNoFollow) flags |= O_NOFOLLOW;
    int fd;
    // Never waits in open: a FIFO without a partner would block it for good.
    do {
        fd = ::open(Name.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    // Character and block devices are let through; only folders, FIFOs and sockets are refused
    // after the open.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads and writes wait as usual (a device may need it).
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int UniCreateFile(const std::string& Name) {
    // Names shorter than 3 bytes, such as "a" or "/", are refused without a call; errno is left as
    // it was.
    if (Name.size() < 3) return -1;
    int fd;
    do {
        fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int UniCreateNewFile(const std::string& Name) {
    if (Name.size() < 3) {
        errno = EINVAL;
        return -1;
    }
    int fd;
    do {
        // O_EXCL with O_NOFOLLOW fails on any existing entry, a dangling link included. Nothing is
        // truncated or written through a link.
        fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool UniDeleteFile(const std::string& Name) { return !Name.empty() && ::unlink(Name.c_str()) == 0; }

std::int64_t UniFileSize(const std::string& Name) {
    struct stat st {};
    // Folders and names that cannot be looked at both give 0. stat follows links, so a link gives
    // the size of its target.
    if (Name.empty() || ::stat(Name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::string UniRegularFileProblem(const std::string& Name) {
    struct stat St {};
    if (Name.empty()) return std::strerror(ENOENT);
    // stat follows links, so a link to a regular file is accepted. When nothing can be looked at,
    // errno gives the reason text.
    if (::stat(Name.c_str(), &St) != 0) return std::strerror(errno);
    if (S_ISDIR(St.st_mode)) return "it is a folder";
    if (S_ISFIFO(St.st_mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode)) return "it is a device, not a file";
    if (S_ISSOCK(St.st_mode)) return "it is a socket, not a file";
    if (!S_ISREG(St.st_mode)) return "it is not a regular file";
    return {};
}

bool UniFileExists(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool UniDirectoryExists(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool UniDirectoryIsEmpty(const std::string& Name) {
    if (Name.empty()) return true;
    TUniFindData Found;
    TUniFindHandle Search = UniFindFirstFile(UniIncludeTrailingBackslash(Name) + "*", Found);
    // A folder that cannot be opened or read counts as empty, just as a missing one does.
    if (!Search.Valid()) return true;
    do {
        if (Found.Name != "." && Found.Name != "..") return false;
    } while (UniFindNextFile(Search, Found));
    return true;
}

bool UniForceDirectories(const std::string& Path) {
    if (Path.empty()) return false;
    // Every prefix ending before a '/', then the whole path; a trailing '/' adds no level.
    for (size_t i = 1; i <= Path.size(); ++i) {
        if (i < Path.size() && Path[i] != '/') continue;
        std::string part = Path.substr(0, i);
        if (part.empty() || part.back() == '/') continue;
        if (UniDirectoryExists(part)) continue;
        // EEXIST with a folder now at the name means the folder appeared after the check, and that
        // counts as success. EEXIST for a file fails.
        if (::mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && UniDirectoryExists(part))) return false;
    }
    return true;
}

std::string UniShortPathName(const std::string& Name) { return Name; }

std::string UniFindFileNoCase(const std::string& Dir, const std::string& Name) {
    if (UniFileExists(Dir + Name)) return Dir + Name;
    TUniFindData Found;
    // An empty Dir lists the working folder through "./", while the names returned still get only
    // the empty Dir prefix.
    TUniFindHandle Search = UniFindFirstFile((Dir.empty() ? std::string("./") : Dir) + "*", Found);
    if (!Search.Valid()) return "";
    do {
        // The first matching entry in the folder's listing order is returned, and only when it is
        // not a folder.
        if (strcasecmp(Found.Name.c_str(), Name.c_str()) == 0 && UniFileExists(Dir + Found.Name))
            return Dir + Found.Name;
    } while (UniFindNextFile(Search, Found));
    return "";
}

namespace {

// Windows rules also take ':' as a delimiter, so "C:x" splits after the drive colon.
bool IsDelim(char c, TPathRules R) { return R == TPathRules::Native ? c == '/' : (c == '\\' || c == ':'); }
char Sep(TPathRules R) { return R == TPathRules::Native ? '/' : '\\'; }

// Index of the last delimiter, or npos.
size_t LastDelim(const std::string& P, TPathRules R) {
    for (size_t i = P.size(); i-- > 0;)
        if (IsDelim(P[i], R)) return i;
    return std::string::npos;
}

}  // namespace

std::string UniIncludeTrailingBackslash(const std::string& Path, TPathRules R) {
    if (Path.empty() || Path.back() == Sep(R)) return Path;
    return Path + Sep(R);
}

std::string UniExcludeTrailingBackslash(const std::string& Path, TPathRules R) {
    if (!Path.empty() && Path.back() == Sep(R)) return Path.substr(0, Path.size() - 1);
    return Path;
}

std::string UniExtractFileName(const std::string& Path, TPathRules R) {
    size_t d = LastDelim(Path, R);
    return d == std::string::npos ? Path : Path.substr(d + 1);
}

std::string UniExtractFileDir(const std::string& Path, bool WithTrailing, TPathRules R) {
    size_t d = LastDelim(Path, R);
    if (d == std::string::npos) return "";
    // A drive colon keeps the colon: "C:a.txt" gives "C:", or "C:\" with WithTrailing.
    if (R == TPathRules::Windows && Path[d] == ':') return WithTrailing ? Path.substr(0, d + 1) + "\\" : Path.substr(0, d + 1);
    return WithTrailing ? Path.substr(0, d + 1) : Path.substr(0, d);
}

std::string UniExtractFileExt(const std::string& Path, bool WithoutDot, TPathRules R) {
    for (size_t i = Path.size(); i-- > 0;) {
        if (IsDelim(Path[i], R)) break;
        // The scan stops at the last delimiter, so a dot in a folder name is not an extension.
        // "a.b/c" has none, and "c.tar.gz" gives ".gz", or "gz" with WithoutDot.
        if (Path[i] == '.') return Path.substr(WithoutDot ? i + 1 : i);
    }
    return "";
}

std::string UniExtractFileNameNoExt(const std::string& Path, TPathRules R) {
    std::string n = UniExtractFileName(Path, R);
    // The name is cut at its last dot, so "c.tar.gz" gives "c.tar" and ".profile" gives an empty
    // name.
    size_t dot = n.rfind('.');
    return dot == std::string::npos ? n : n.substr(0, dot);
}

std::string UniChangeFileExt(const std::string& Path, const std::string& NewExt, TPathRules R) {
    for (size_t i = Path.size(); i-- > 0;) {
        if (IsDelim(Path[i], R)) break;
        if (Path[i] == '.') return Path.substr(0, i) + NewExt;
    }
    // With no dot in the last name, NewExt is appended: "a/b" with ".txt" gives "a/b.txt". NewExt
    // must carry its own dot.
    return Path + NewExt;
}

namespace {

struct CodePageRow {
    int CodePage;
    const char* Iconv;
    const char* Text;
};

// Windows code pages with the names Windows gives them and the iconv name that converts them.
const CodePageRow kCodePages[] = {
    {37, "IBM037", "(IBM EBCDIC - U.S./Canada)"},
    {437, "CP437", "(OEM - United States)"},
    {500, "IBM500", "(IBM EBCDIC - International)"},
    {708, "ASMO-708", "(Arabic - ASMO)"},
    {737, "CP737", "(OEM - Greek 437G)"},
    {775, "CP775", "(OEM - Baltic)"},
    {850, "CP850", "(OEM - Multilingual Latin I)"},
    {852, "CP852", "(OEM - Latin II)"},
    {855, "CP855", "(OEM - Cyrillic)"},
    {857, "CP857", "(OEM - Turkish)"},
    {858, "CP858", "(OEM - Multilingual Latin I + Euro)"},
    {860, "CP860", "(OEM - Portuguese)"},
    {861, "CP861", "(OEM - Icelandic)"},
    {862, "CP862", "(OEM - Hebrew)"},
    {863, "CP863", "(OEM - Canadian French)"},
    {864, "CP864", "(OEM - Arabic)"},
    {865, "CP865", "(OEM - Nordic)"},
    {866, "CP866", "(OEM - Russian)"},
    {869, "CP869", "(OEM - Modern Greek)"},
    {874, "CP874", "(ANSI/OEM - Thai)"},
    {875, "IBM875", "(IBM EBCDIC - Modern Greek)"},
    {932, "CP932", "(ANSI/OEM - Japanese Shift-JIS)"},
    {936, "CP936", "(ANSI/OEM - Simplified Chinese GBK)"},
    {949, "CP949", "(ANSI/OEM - Korean)"},
    {950, "BIG5", "(ANSI/OEM - Traditional Chinese Big5)"},
    {1026, "IBM1026", "(IBM EBCDIC - Turkish (Latin-5))"},
    {1047, "IBM1047", "(IBM EBCDIC - Latin-1/Open System)"},
    {1200, "UTF-16LE", "(Unicode UCS-2 Little-Endian)"},
    {1201, "UTF-16BE", "(Unicode UCS-2 Big-Endian)"},
    {1250, "CP1250", "(ANSI - Central Europe)"},
    {1251, "CP1251", "(ANSI - Cyrillic)"},
    {1252, "CP1252", "(ANSI - Latin I)"},
    {1253, "CP1253", "(ANSI - Greek)"},
    {1254, "CP1254", "(ANSI - Turkish)"},
    {1255, "CP1255", "(ANSI - Hebrew)"},
    {1256, "CP1256", "(ANSI - Arabic)"},
    {1257, "CP1257", "(ANSI - Baltic)"},
    {1258, "CP1258", "(ANSI/OEM - Viet Nam)"},
    {1361, "JOHAB", "(Korean - Johab)"},
    {10000, "MACINTOSH", "(MAC - Roman)"},
    {10004, "MAC-ARABIC", "(MAC - Arabic)"},
    {10006, "MAC-GREEK", "(MAC - Greek I)"},
    {10007, "MAC-CYRILLIC", "(MAC - Cyrillic)"},
    {10029, "MAC-CENTRALEUROPE", "(MAC - Latin II)"},
    {10079, "MAC-IS", "(MAC - Icelandic)"},
    {10081, "MAC-TURKISH", "(MAC - Turkish)"},
    {20866, "KOI8-R", "(Russian - KOI8-R)"},
    {20932, "EUC-JP", "(JIS X 0208-1990 & 0212-1990)"},
    {21866, "KOI8-U", "(Ukrainian - KOI8-U)"},
    {28591, "ISO-8859-1", "(ISO 8859-1 Latin I)"},
    {28592, "ISO-8859-2", "(ISO 8859-2 Central Europe)"},
    {28593, "ISO-8859-3", "(ISO 8859-3 Latin 3)"},
    {28594, "ISO-8859-4", "(ISO 8859-4 Baltic)"},
    {28595, "ISO-8859-5", "(ISO 8859-5 Cyrillic)"},
    {28596, "ISO-8859-6", "(ISO 8859-6 Arabic)"},
    {28597, "ISO-8859-7", "(ISO 8859-7 Greek)"},
    {28598, "ISO-8859-8", "(ISO 8859-8 Hebrew: Visual Ordering)"},
    {28599, "ISO-8859-9", "(ISO 8859-9 Latin 5)"},
    {28603, "ISO-8859-13", "(ISO 8859-13 Estonian)"},
    {28605, "ISO-8859-15", "(ISO 8859-15 Latin 9)"},
    {38598, "ISO-8859-8", "(ISO 8859-8 Hebrew: Logical Ordering)"},
    {50220, "ISO-2022-JP", "(ISO-2022 Japanese with no halfwidth Katakana)"},
    {51932, "EUC-JP", "(EUC-Japanese)"},
    {51949, "EUC-KR", "(EUC-Korean)"},
    {54936, "GB18030", "(GB18030 Simplified Chinese)"},
    {65000, "UTF-7", "(UTF-7)"},
    {65001, "UTF-8", "(UTF-8)"},
};

// Conversion always goes toward UTF-8. A code page counts as usable when iconv on this system can
// open a conversion from it.
bool IconvCanOpen(const char* Name) {
    iconv_t cd = iconv_open("UTF-8", Name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

std::vector<TCodePageEntry> BuildCodePageList() {
    std::vector<TCodePageEntry> list;
    for (const auto& row : kCodePages)
        if (IconvCanOpen(row.Iconv)) list.push_back({row.Text, row.CodePage});
    // stable_sort keeps table order between texts that differ only in case. "(No code page)" is
    // inserted only after sorting, so it always stays first.
    std::stable_sort(list.begin(), list.end(), [](const TCodePageEntry& a, const TCodePageEntry& b) {
        return strcasecmp(a.Text.c_str(), b.Text.c_str()) < 0;
    });
    list.insert(list.begin(), TCodePageEntry{"(No code page)", 0});
    return list;
}

}  // namespace

const std::vector<TCodePageEntry>& CodePageList() {
    // A function-local static builds the list once, on the first call; C++ makes that
    // initialisation thread-safe.
    static const std::vector<TCodePageEntry> list = BuildCodePageList();
    return list;
}

std::string CodePageToIconvName(int CodePage) {
    for (const auto& row : kCodePages)
        if (row.CodePage == CodePage) return IconvCanOpen(row.Iconv) ? row.Iconv : "";
    return "";
}

}  // namespace orv
