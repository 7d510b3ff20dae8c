#include "ui/main_window/F_TrevantoMain_CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/U_PrintableText.h"
#include "engine/base/Various_utils.h"
#include "engine/files/U_UnicodeUtils.h"
#include "platform/TextCase.h"

namespace orv {

TStartOptionsFiles TStartOptionsFiles::Real() {
    TStartOptionsFiles F;
    F.IsFile = [](const std::string& Path) { return UniFileExists(Path); };
    F.Problem = [](const std::string& Path) -> std::string {
        if (Path.empty()) return "no file named";
        return UniRegularFileProblem(Path);
    };
    F.ReadLines = [](const std::string& Path) -> std::optional<std::vector<std::string>> {
        struct stat St {};
        if (::stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return std::nullopt;
        std::ifstream In(Path, std::ios::binary);
        if (!In) return std::nullopt;
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);) {
            // A list saved with a byte-order mark, and blanks around a name, as on the command line.
            if (Lines.empty() && Line.rfind("\xEF\xBB\xBF", 0) == 0) Line.erase(0, 3);
            // Blanks and control characters (the line's CR too) off both ends.
            Line = TrimBlanks(Line);
            if (!Line.empty()) Lines.push_back(Line);
        }
        return Lines;
    };
    std::error_code Ec;
    F.Cwd = std::filesystem::current_path(Ec).string();
    if (Ec) F.Cwd.clear();
    return F;
}

std::string AbsoluteStartPath(const std::string& Path, const std::string& Base) {
    if (Path.empty() || (Path.front() != '/' && Base.empty())) return Path;
    const std::string Joined = Path.front() == '/' ? Path : Base + "/" + Path;
    const bool Relative = Joined.front() != '/';
    // The path built so far, and where each of its components starts with whether it may be
    // taken back by a "..": Q/c/.. is Q exactly when c is a folder that is no link.
    std::string Out;
    struct TKept {
        std::size_t Start;
        bool Folder;
    };
    std::vector<TKept> Kept;
    std::size_t Begin = 0;
    while (Begin <= Joined.size()) {
        std::size_t End = Joined.find('/', Begin);
        if (End == std::string::npos) End = Joined.size();
        const std::string Name = Joined.substr(Begin, End - Begin);
        Begin = End + 1;
        if (Name.empty() || Name == ".") continue;
        if (Name == "..") {
            if (!Kept.empty() && Kept.back().Folder) {
                Out.resize(Kept.back().Start);
                Kept.pop_back();
                continue;
            }
            if (Kept.empty() && !Relative) continue;  // the root's parent is the root
        }
        const std::size_t Start = Out.size();
        Out += (Out.empty() && Relative) ? Name : "/" + Name;
        struct stat St {};
        Kept.push_back({Start, Name != ".." && ::lstat(Out.c_str(), &St) == 0 && S_ISDIR(St.st_mode)});
    }
    if (Out.empty()) return Relative ? std::string(".") : std::string("/");
    return Out;
}

namespace {

bool IsTrue(const std::string& Value) { return SameTextNoCase(Value, "TRUE"); }

}  // namespace

namespace {

// The options of the program; those of the first list take a value.
const char* const ValueOptions[] = {"file", "fl", "auto", "overwrite", "priority"};
const char* const PlainOptions[] = {"co", "shutdown", "close"};

bool IsOptionName(const std::string& Item, bool& TakesValue) {
    for (const char* N : ValueOptions)
        if (SameTextNoCase(Item, N)) return TakesValue = true;
    for (const char* N : PlainOptions)
        if (SameTextNoCase(Item, N)) {
            TakesValue = false;
            return true;
        }
    return false;
}

std::string ProblemOf(const TStartOptionsFiles& Files, const std::string& Path) {
    if (Files.Problem) return Files.Problem(Path);
    return Files.IsFile(Path) ? std::string() : "no such file, or not a file";
}

// The value after option Name; "" when there is none, or when the item after it was given as
// an option itself. A path option's value that was given starting with "/" is that path, even
// where it names nothing (then it is refused as a missing file, not taken for an option).
std::string ValueOf(const TCmdLine& CmdLine, std::size_t I, bool IsPath) {
    if (I + 1 >= CmdLine.Items().size()) return {};
    if (!CmdLine.IsSwitch(I + 1)) return CmdLine.Items()[I + 1];
    const std::string& Given = CmdLine.Given(I + 1);
    return IsPath && !Given.empty() && Given[0] == '/' ? Given : std::string();
}

std::string Refusal(const std::string& Option, const std::string& Path, const std::string& Why) {
    return (Option.empty() ? std::string() : Option + " ") + "\"" + OneLineValue(Path) + "\": " + Why;
}

// The lines of list file List as files to add; a relative line names a file beside the list,
// wherever the program was started.
void ReadListFile(TStartOptions& O, const TStartOptionsFiles& Files, const std::string& List) {
    if (auto Lines = Files.ReadLines(List)) {
        const std::size_t Slash = List.rfind('/');
        const std::string ListFolder =
            Slash == std::string::npos ? Files.Cwd : Slash == 0 ? std::string("/") : List.substr(0, Slash);
        for (const std::string& Line : *Lines) O.Files.push_back(AbsoluteStartPath(Line, ListFolder));
        O.Lists.push_back(List);
        return;
    }
    std::string Why = List.empty() ? std::string("no file named") : ProblemOf(Files, List);
    if (Why.empty()) Why = "it cannot be read as a list of files";
    O.Refused.push_back(Refusal("-fl", List, Why));
}

}  // namespace

TStartOptions ReadStartOptions(const TCmdLine& CmdLine, const TStartOptionsFiles& Files) {
    TStartOptions O;
    O.UpdateControlFile = CmdLine.HasOption("co");
    // "file" names a file to add, else "fl" a list of them; every plain argument besides is a
    // file to add too, in the order given.
    const bool HasFile = CmdLine.HasOption("file");
    const std::vector<std::string>& Items = CmdLine.Items();
    for (std::size_t I = 0; I < Items.size(); ++I) {
        bool TakesValue = false;
        if (IsOptionName(Items[I], TakesValue)) {
            if (!TakesValue) continue;
            const bool IsFile = SameTextNoCase(Items[I], "file");
            const bool IsList = SameTextNoCase(Items[I], "fl");
            const std::string Value = ValueOf(CmdLine, I, IsFile || IsList);
            // The item after the name is its value, unless it is an option itself.
            if (I + 1 < Items.size() && (!CmdLine.IsSwitch(I + 1) || !Value.empty())) ++I;
            if (IsFile) {
                if (!Value.empty())
                    O.Files.push_back(AbsoluteStartPath(Value, Files.Cwd));
                else
                    O.Refused.push_back(Refusal("-file", Value, "no file named"));
            } else if (IsList && !HasFile) {
                ReadListFile(O, Files, AbsoluteStartPath(Value, Files.Cwd));
            } else if (IsList) {
                O.Refused.push_back(Refusal("-fl", Value, "not read, since -file names the file to add"));
            }
            continue;
        }
        // A switch that is none of the program's options is not taken for a file name.
        if (CmdLine.IsSwitch(I)) {
            O.Refused.push_back(OneLineValue(CmdLine.Given(I)) + ": unknown option");
            continue;
        }
        const std::string Path = AbsoluteStartPath(Items[I], Files.Cwd);
        const std::string Why = ProblemOf(Files, Path);
        if (Why.empty())
            O.Files.push_back(Path);
        else
            O.Refused.push_back(Refusal("", Path, Why));
    }
    O.AutoConvert = IsTrue(CmdLine.GetValue("auto"));
    O.Overwrite = IsTrue(CmdLine.GetValue("overwrite"));
    const std::string P = CmdLine.GetValue("priority");
    if (P.size() == 1 && P[0] >= '1' && P[0] <= '7') O.RequestedPriority = P[0] - '0';
    O.Shutdown = CmdLine.HasOption("shutdown");
    O.Close = CmdLine.HasOption("close");
    return O;
}

TThreadPriority PriorityFor(int Requested, TThreadPriority Setting) {
    if (Requested >= 1 && Requested <= 7) return static_cast<TThreadPriority>(Requested - 1);
    return Setting;
}

}  // namespace orv
