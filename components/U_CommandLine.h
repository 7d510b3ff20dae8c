// The program's command-line arguments as a flat list of names and values, read by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TCmdLine {
public:
    // True when Path names something that exists (a file or a folder).
    using TPathExists = std::function<bool(const std::string& Path)>;

    // Args: the arguments after the program's own path, as the system split them. An argument
    // holding "=" that names an existing path, and one starting with "/" that names an existing
    // path, are kept whole, as paths; so is a value after "=" that starts with "/" (Exists:
    // nullptr asks the file system).
    explicit TCmdLine(std::vector<std::string> Args, const TPathExists& Exists = nullptr);
    TCmdLine(int Argc, const char* const* Argv, const TPathExists& Exists = nullptr);

    const std::vector<std::string>& Items() const { return Items_; }
    // True when an item equals Name, ignoring case.
    bool HasOption(std::string_view Name) const;
    // The item after the first item equal to Name; "" when Name is absent or last.
    std::string GetValue(std::string_view Name) const;
    // Item Index was given as a switch (it lost a first "-", "/" or "="), not as a value after
    // "=" or a plain argument.
    bool IsSwitch(std::size_t Index) const { return Index < Switches_.size() && Switches_[Index]; }
    // Item Index as it was given (trimmed), before a first switch character was taken off.
    const std::string& Given(std::size_t Index) const { return Given_.at(Index); }

    // "-", "/" and "=" start a name. A "/" does so only when no further "/" follows it, so an
    // absolute path such as /home/a/b.mkv stays a path (and the parser keeps whole a "/" item
    // that names an existing path, such as /movie.mkv).
    static bool IsSwitchStart(std::string_view Item);

private:
    void Parse(const TPathExists& Exists);
    std::vector<std::string> Items_;
    std::vector<bool> Switches_;
    std::vector<std::string> Given_;
};

}  // namespace orv
