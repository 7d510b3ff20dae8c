#pragma once
// A fake desktop opener for the window tests: while the object lives, PATH starts with a folder
// holding an xdg-open that notes each target it is given (one a line in Dir/opened) and exits
// with the given code.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace orv::test {

class TFakeOpenerPath {
public:
    TFakeOpenerPath(const TempDir& Dir, int ExitCode) : Opened_(Dir.file("opened")) {
        WriteFile(Dir.file("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Opened_ + "'\nexit " +
                                            std::to_string(ExitCode) + "\n");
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

private:
    std::string Opened_;
    bool Had_ = false;
    std::string Saved_;
};

inline std::string TFakeOpenerPath::Opened() const {
    std::error_code E;
    return std::filesystem::exists(Opened_, E) ? ReadFile(Opened_) : std::string();
}

}  // namespace orv::test
