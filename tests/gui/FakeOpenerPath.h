#pragma once
// A fake desktop opener for the window tests: while the object lives, PATH starts with a folder
// holding an xdg-open that notes each target it is given (one a line in Dir/opened), keeps a
// copy of what the target held when it was given (Dir/seen), waits DelaySeconds and exits with
// the given code.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace orv::test {

class TFakeOpenerPath {
public:
    TFakeOpenerPath(const TempDir& Dir, int ExitCode, int DelaySeconds = 0)
        : Opened_(Dir.file("opened")), Seen_(Dir.file("seen")) {
        WriteFile(Dir.file("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Opened_ + "'\ncat \"$1\" > '" +
                                            Seen_ + "' 2>/dev/null\n" +
                                            (DelaySeconds > 0 ? "sleep " + std::to_string(DelaySeconds) + "\n" : "") +
                                            "exit " + std::to_string(ExitCode) + "\n");
        chmod(Dir.file("xdg-open").c_str(), 0755);
        const char* Old = std::getenv("PATH");
        Had_ = Old != nullptr;
        Saved_ = Old ? Old : "";
        setenv("PATH", (Dir.str() + ":/usr/bin:/bin").c_str(), 1);
    }
    ~TFakeOpenerPath() {
        if (Had_) setenv("PATH", Saved_.c_str(), 1); else unsetenv("PATH");
    }
    TFakeOpenerPath(const TFakeOpenerPath&) = delete;
    TFakeOpenerPath& operator=(const TFakeOpenerPath&) = delete;

    // The targets the opener was given, one a line ("" when none).
    std::string Opened() const;
    // What the last target held when the opener was given it ("" when it could not be read).
    std::string Seen() const;

private:
    std::string Opened_, Seen_;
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
