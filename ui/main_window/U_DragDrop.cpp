/*
 * Turns the text/uri-list data of a drop into local file paths. The text is split at newlines, and
 * each line is trimmed and checked on its own. Comment lines are skipped, bare absolute paths are
 * kept, and file: URIs are kept only when their host is empty, localhost or this machine's name;
 * their percent escapes are decoded. Any other line is dropped, so the result may be empty.
 */
#include "ui/main_window/U_DragDrop.h"

#include <unistd.h>

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <climits>

namespace orv {

namespace {

constexpr std::string_view UriListMime = "text/uri-list";

// Only ASCII letters are folded to lower case; every other byte must match exactly.
bool SameAsciiNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char X = A[i], Y = B[i];
        if (X >= 'A' && X <= 'Z') X = static_cast<char>(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z') Y = static_cast<char>(Y - 'A' + 'a');
        if (X != Y) return false;
    }
    return true;
}

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// "%hh" sequences to their bytes; a '%' not followed by two hexadecimal digits stays.
std::string PercentDecode(std::string_view S) {
    std::string Out;
    Out.reserve(S.size());
    for (std::size_t i = 0; i < S.size(); ++i) {
        // The bound i + 2 < size makes sure two digits follow: "a%20b" gives "a b", while "%2" at
        // the end or "%zz" stays as it is.
        if (S[i] == '%' && i + 2 < S.size() && HexValue(S[i + 1]) >= 0 && HexValue(S[i + 2]) >= 0) {
            Out.push_back(static_cast<char>(HexValue(S[i + 1]) * 16 + HexValue(S[i + 2])));
            i += 2;
        } else {
            Out.push_back(S[i]);
        }
    }
    return Out;
}

// Stripping the trailing CR lets CRLF-separated lists parse like LF-separated ones.
std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
    return S;
}

// The local path of one line; empty when the line names no local file.
std::string LocalPathOf(std::string_view Line, std::string_view LocalHost) {
    if (Line.empty() || Line.front() == '#') return {};
    if (Line.front() == '/') return std::string(Line);  // a path already, kept as it is
    constexpr std::string_view Scheme = "file:";
    // The scheme is compared without case, so "FILE:" is accepted. Lines shorter than five
    // characters are rejected.
    if (Line.size() < Scheme.size() || !SameAsciiNoCase(Line.substr(0, Scheme.size()), Scheme)) return {};
    std::string_view Rest = Line.substr(Scheme.size());
    // A query or a fragment is no part of the file's name (a '#' or '?' in a name is encoded).
    if (const std::size_t Cut = Rest.find_first_of("?#"); Cut != std::string_view::npos) Rest = Rest.substr(0, Cut);
    if (Rest.substr(0, 2) == "//") {
        Rest.remove_prefix(2);
        const std::size_t Slash = Rest.find('/');
        if (Slash == std::string_view::npos) return {};
        const std::string Host = PercentDecode(Rest.substr(0, Slash));
        if (!Host.empty() && !SameAsciiNoCase(Host, "localhost") &&
            (LocalHost.empty() || !SameAsciiNoCase(Host, LocalHost)))
            return {};
        Rest.remove_prefix(Slash);
    }
    // "file:/tmp/x", with no authority, gives "/tmp/x". A relative rest such as "file:x" is
    // rejected.
    if (Rest.empty() || Rest.front() != '/') return {};
    std::string Path = PercentDecode(Rest);
    // An encoded %00 would cut the path short at the first NUL, so such a line is dropped.
    if (Path.find('\0') != std::string::npos) return {};
    return Path;
}

}  // namespace

std::vector<std::string> ParseUriList(std::string_view Text, std::string_view LocalHost) {
    std::vector<std::string> Paths;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        const std::string_view Line = Trim(Text.substr(0, End));
        // With no newline left, the last line runs to the end and the loop stops.
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        std::string Path = LocalPathOf(Line, LocalHost);
        if (!Path.empty()) Paths.push_back(std::move(Path));
    }
    return Paths;
}

std::vector<std::string> ParseUriList(std::string_view Text) {
    char Host[HOST_NAME_MAX + 1] = {};
    // Passing size - 1 keeps the last byte zero, so even a truncated name stays terminated. If the
    // call fails, only empty or localhost hosts are accepted.
    if (::gethostname(Host, sizeof Host - 1) != 0) Host[0] = '\0';
    return ParseUriList(Text, Host);
}

std::vector<std::string> ReadDroppedFiles(const QMimeData& Data) {
    const QString Mime = QString::fromLatin1(UriListMime.data(), static_cast<int>(UriListMime.size()));
    // Data without the uri-list format yields an empty list.
    if (!Data.hasFormat(Mime)) return {};
    const QByteArray Bytes = Data.data(Mime);
    return ParseUriList(std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size())));
}

}  // namespace orv
