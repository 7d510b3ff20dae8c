/*
 * Works out what the program does at start-up from its command line. The files to open come from
 * the `file` option's value, else from the lines of the list file named by `fl`, else from the
 * plain items that name existing non-directories. The remaining fields are set from the `auto`,
 * `overwrite`, `priority`, `shutdown`, `close` and `co` options. All file-system checks go through
 * the function members of `TStartOptionsFiles`, and `Real` fills them with `stat` and `ifstream`
 * versions. `PriorityFor` turns the requested priority into a thread priority, or keeps the
 * setting.
 */
#include "ui/F_TrevantoMain_CommandLine.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/TextCase.h"

namespace orv {

namespace {

// Blanks and control characters (the line's CR too) off both ends.
std::string TrimListLine(const std::string& Line) {
    // Every byte at or below space counts as blank, so tabs and a trailing CR from a CRLF file are
    // cut; an all-blank line comes back empty.
    std::size_t B = 0, E = Line.size();
    while (B < E && static_cast<unsigned char>(Line[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(Line[E - 1]) <= ' ') --E;
    return Line.substr(B, E - B);
}

}  // namespace

TStartOptionsFiles TStartOptionsFiles::Real() {
    TStartOptionsFiles F;
    F.IsFile = [](const std::string& Path) {
        struct stat St {};
        // Accepts anything that exists and is not a directory, so non-regular entries such as
        // devices also pass.
        return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
    };
    F.ReadLines = [](const std::string& Path) -> std::optional<std::vector<std::string>> {
        struct stat St {};
        // `ReadLines` is stricter than `IsFile`: only regular files are read, and anything else
        // gives `nullopt`.
        if (::stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return std::nullopt;
        std::ifstream In(Path, std::ios::binary);
        if (!In) return std::nullopt;
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);) {
            // A list saved with a byte-order mark, and blanks around a name, as on the command line.
            if (Lines.empty() && Line.rfind("\xEF\xBB\xBF", 0) == 0) Line.erase(0, 3);
            Line = TrimListLine(Line);
            // Blank lines are dropped, so a list with only blanks yields an empty vector rather
            // than `nullopt`.
            if (!Line.empty()) Lines.push_back(Line);
        }
        return Lines;
    };
    return F;
}

namespace {

bool IsTrue(const std::string& Value) { return SameTextNoCase(Value, "TRUE"); }

}  // namespace

TStartOptions ReadStartOptions(const TCmdLine& CmdLine, const TStartOptionsFiles& Files) {
    TStartOptions O;
    O.UpdateControlFile = CmdLine.HasOption("co");
    // Precedence is `file`, then `fl`, then plain items. An empty `file` value gives no files at
    // all, and the other two sources are not consulted.
    if (CmdLine.HasOption("file")) {
        const std::string Path = CmdLine.GetValue("file");
        if (!Path.empty()) O.Files.push_back(Path);
    } else if (CmdLine.HasOption("fl")) {
        // An unreadable or non-regular list file leaves `Files` empty.
        if (auto Lines = Files.ReadLines(CmdLine.GetValue("fl"))) O.Files = std::move(*Lines);
    } else {
        for (const std::string& Item : CmdLine.Items())
            if (Files.IsFile(Item)) O.Files.push_back(Item);
    }
    // Only a case-insensitive `TRUE` switches these on; "1" or "yes" leave them off.
    O.AutoConvert = IsTrue(CmdLine.GetValue("auto"));
    O.Overwrite = IsTrue(CmdLine.GetValue("overwrite"));
    const std::string P = CmdLine.GetValue("priority");
    // Only a single digit 1 to 7 is taken, so "07", "8" or "" leave `RequestedPriority` unchanged.
    if (P.size() == 1 && P[0] >= '1' && P[0] <= '7') O.RequestedPriority = P[0] - '0';
    O.Shutdown = CmdLine.HasOption("shutdown");
    O.Close = CmdLine.HasOption("close");
    return O;
}

TThreadPriority PriorityFor(int Requested, TThreadPriority Setting) {
    // The request is shifted to the zero-based enum: 1 gives value 0, and 7 gives value 6.
    if (Requested >= 1 && Requested <= 7) return static_cast<TThreadPriority>(Requested - 1);
    return Setting;
}

}  // namespace orv
