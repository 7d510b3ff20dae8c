// The program's command-line arguments as a flat list of names and values, read by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TCmdLine {
public:
    // Args: the arguments after the program's own path, as the system split them.
    explicit TCmdLine(std::vector<std::string> Args);
    TCmdLine(int Argc, const char* const* Argv);

    const std::vector<std::string>& Items() const { return Items_; }
    // True when an item equals Name, ignoring case.
    bool HasOption(std::string_view Name) const;
    // The item after the first item equal to Name; "" when Name is absent or last.
    std::string GetValue(std::string_view Name) const;

    // "-", "/" and "=" start a name. A "/" does so only when no further "/" follows it, so an
    // absolute path such as /home/a/b.mkv stays a path.
    static bool IsSwitchStart(std::string_view Item);

private:
    void Parse();
    std::vector<std::string> Items_;
};

}  // namespace orv
