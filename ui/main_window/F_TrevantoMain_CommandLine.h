// What the program's command line asks for at start-up: the files to add, automatic
// conversion, overwriting, the conversion priority and the end-of-job actions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/U_CommandLine.h"
#include "engine/convert/U_av_convert_50.h"

namespace orv {

struct TStartOptions {
    bool UpdateControlFile = false;  // "co"
    // "file" (else the lines of "fl") and every plain argument that names a file, in order
    std::vector<std::string> Files;
    // The lists of files ("fl") that were read, as full paths.
    std::vector<std::string> Lists;
    bool AutoConvert = false;        // "auto TRUE"
    bool Overwrite = false;          // "overwrite TRUE"
    int RequestedPriority = 0;       // "priority 1..7"; 0: the setting
    bool Shutdown = false;           // "shutdown"
    bool Close = false;              // "close"
    // Every path of the command line that is not added, with why: "\"PATH\": why" ("-file" and
    // "-fl" name their option).
    std::vector<std::string> Refused;
};

struct TStartOptionsFiles {
    // True for an existing file that is not a folder.
    std::function<bool(const std::string& Path)> IsFile;
    // Why Path is no file to add ("no such file", "is a folder", ...); empty for a file.
    // nullptr: IsFile, with a general reason.
    std::function<std::string(const std::string& Path)> Problem;
    // The lines of a list file; nothing when it cannot be read.
    std::function<std::optional<std::vector<std::string>>(const std::string& Path)> ReadLines;
    // The folder the program was started in: paths of the command line are taken from there
    // (the lines of a list from the list's folder). Empty: paths are kept as they are given.
    std::string Cwd;
    // The real file system.
    static TStartOptionsFiles Real();
};

// Path as a full path: a relative one taken from the folder Base (kept as it is when Base is
// empty). "." components go, and "name/.." goes where name is a folder and no link, so the
// path names the same file as before.
std::string AbsoluteStartPath(const std::string& Path, const std::string& Base);

TStartOptions ReadStartOptions(const TCmdLine& CmdLine, const TStartOptionsFiles& Files = TStartOptionsFiles::Real());

// Priority 1..7 from the command line is thread priority Idle..TimeCritical; any other
// value takes Setting.
TThreadPriority PriorityFor(int Requested, TThreadPriority Setting);

}  // namespace orv
