#pragma once
// A fake desktop opener for the window tests: while the object lives, PATH starts with a folder
// holding an xdg-open that notes each target it is given (one a line in Dir/opened), keeps a
// copy of what the target held when it was given (Dir/seen), and then ends as told: it exits
// with a code or is killed by a signal, after a delay or when the test releases it. A missing
// opener leaves PATH with nothing but that folder, so it cannot be started.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace orv::test {

// How the fake opener ends.
struct TFakeOpener {
    enum TKind { Exits, Killed, Missing };
    TKind Kind = Exits;
    int Code = 0;           // the exit code, or the signal that kills it
    int DelaySeconds = 0;   // how long it runs before it ends
    bool Held = false;      // runs until Release() (two minutes at most) before it ends
};

class TFakeOpenerPath {
public:
    TFakeOpenerPath(const TempDir& Dir, int ExitCode, int DelaySeconds = 0)
        : TFakeOpenerPath(Dir, TFakeOpener{TFakeOpener::Exits, ExitCode, DelaySeconds, false}) {}

    TFakeOpenerPath(const TempDir& Dir, const TFakeOpener& How)
        : Opened_(Dir.file("opened")), Seen_(Dir.file("seen")), Release_(Dir.file("release")) {
        if (How.Kind != TFakeOpener::Missing) {
            std::string Script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Opened_ + "'\ncat \"$1\" > '" + Seen_ +
                                 "' 2>/dev/null\n";
            if (How.DelaySeconds > 0) Script += "sleep " + std::to_string(How.DelaySeconds) + "\n";
            if (How.Held)
                Script += "n=0\nwhile [ ! -e '" + Release_ + "' ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n+1)); done\n";
            Script += How.Kind == TFakeOpener::Killed ? "kill -" + std::to_string(How.Code) + " $$\nsleep 60\n"
                                                      : "exit " + std::to_string(How.Code) + "\n";
            WriteFile(Dir.file("xdg-open"), Script);
            chmod(Dir.file("xdg-open").c_str(), 0755);
        }
        const char* Old = std::getenv("PATH");
        Had_ = Old != nullptr;
        Saved_ = Old ? Old : "";
        setenv("PATH", (How.Kind == TFakeOpener::Missing ? Dir.str() : Dir.str() + ":/usr/bin:/bin").c_str(), 1);
    }
    ~TFakeOpenerPath() {
        Release();
        if (Had_) setenv("PATH", Saved_.c_str(), 1); else unsetenv("PATH");
    }
    TFakeOpenerPath(const TFakeOpenerPath&) = delete;
    TFakeOpenerPath& operator=(const TFakeOpenerPath&) = delete;

    // Lets a held opener end.
    void Release() const { std::ofstream(Release_).flush(); }
    // The targets the opener was given, one a line ("" when none).
    std::string Opened() const;
    // What the last target held when the opener was given it ("" when it could not be read).
    std::string Seen() const;

private:
    std::string Opened_, Seen_, Release_;
    bool Had_ = false;
    std::string Saved_;
};

inline std::string TFakeOpenerPath::Opened() const {
    std::error_code E;
    return std::filesystem::exists(Opened_, E) ? ReadFile(Opened_) : std::string();
}

inline std::string TFakeOpenerPath::Seen() const {
    std::error_code E;
    return std::filesystem::exists(Seen_, E) ? ReadFile(Seen_) : std::string();
}

}  // namespace orv::test
