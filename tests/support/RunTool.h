// Runs an outside program for a test: an argument vector (no shell), looked up in
// PATH, with each standard stream inherited, silenced, captured or tied to a file.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

// Where one standard stream of the child goes.
enum class TToolStream {
    Inherit,  // the test's own stream
    Null,     // /dev/null
    Capture,  // collected into TToolRun::Out / Err (not for standard input)
    File,     // the file named in TToolOptions (read for input, truncated for output)
};

struct TToolOptions {
    TToolStream In = TToolStream::Inherit;
    std::string InFile;
    TToolStream Out = TToolStream::Capture;
    std::string OutFile;
    TToolStream Err = TToolStream::Capture;
    std::string ErrFile;
    // "NAME=value" entries; each replaces an inherited variable of the same name.
    std::vector<std::string> Env;
};

struct TToolRun {
    bool Started = false;  // false when the program could not be started
    bool Exited = false;   // it ended by exit (not by a signal)
    int ExitCode = -1;     // its exit status when Exited, else -1
    std::string Out, Err;  // what it wrote to the streams set to Capture
};

TToolRun RunProgram(const std::vector<std::string>& Args, const TToolOptions& Options = {});

// Its exit status (-1 when it could not start or did not exit), its standard output
// in *Out (when Out is given and it started); standard error goes where Err says.
int RunForOutput(const std::vector<std::string>& Args, std::string* Out, TToolStream Err);

// The lines of its standard output that are not empty (standard error dropped).
std::vector<std::string> OutputLines(const std::vector<std::string>& Args);

// True when an executable Name is found in PATH (/usr/bin:/bin when PATH is unset).
bool ProgramOnPath(const std::string& Name);

// The full path of the first executable Name in PATH (/usr/bin:/bin when PATH is unset); ""
// when there is none.
std::string FindOnPath(const std::string& Name);

}  // namespace orv::test
