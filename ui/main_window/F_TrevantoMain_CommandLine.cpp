#include "ui/main_window/F_TrevantoMain_CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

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
    return F;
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
// an option itself.
std::string ValueOf(const TCmdLine& CmdLine, std::string_view Name) {
    const std::vector<std::string>& Items = CmdLine.Items();
    for (std::size_t I = 0; I < Items.size(); ++I)
        if (SameTextNoCase(Items[I], std::string(Name)))
            return I + 1 < Items.size() && !CmdLine.IsSwitch(I + 1) ? Items[I + 1] : std::string();
    return {};
}

std::string Refusal(const std::string& Option, const std::string& Path, const std::string& Why) {
    return (Option.empty() ? std::string() : Option + " ") + "\"" + Path + "\": " + Why;
}

}  // namespace

TStartOptions ReadStartOptions(const TCmdLine& CmdLine, const TStartOptionsFiles& Files) {
    TStartOptions O;
    O.UpdateControlFile = CmdLine.HasOption("co");
    if (CmdLine.HasOption("file")) {
        // An option right after "file" (an empty path is no item at all) is no file name.
        const std::string Path = ValueOf(CmdLine, "file");
        if (!Path.empty())
            O.Files.push_back(Path);
        else
            O.Refused.push_back(Refusal("-file", Path, "no file named"));
    } else if (CmdLine.HasOption("fl")) {
        const std::string List = ValueOf(CmdLine, "fl");
        if (auto Lines = Files.ReadLines(List)) {
            O.Files = std::move(*Lines);
        } else {
            std::string Why = List.empty() ? std::string("no file named") : ProblemOf(Files, List);
            if (Why.empty()) Why = "it cannot be read as a list of files";
            O.Refused.push_back(Refusal("-fl", List, Why));
        }
    } else {
        const std::vector<std::string>& Items = CmdLine.Items();
        for (std::size_t I = 0; I < Items.size(); ++I) {
            bool TakesValue = false;
            if (IsOptionName(Items[I], TakesValue)) {
                if (TakesValue) ++I;
                continue;
            }
            // A switch that is none of the program's options is not taken for a file name.
            if (CmdLine.IsSwitch(I)) {
                O.Refused.push_back("-" + Items[I] + ": unknown option");
                continue;
            }
            const std::string Why = ProblemOf(Files, Items[I]);
            if (Why.empty())
                O.Files.push_back(Items[I]);
            else
                O.Refused.push_back(Refusal("", Items[I], Why));
        }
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
