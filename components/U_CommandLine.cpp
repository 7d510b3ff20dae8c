#include "components/U_CommandLine.h"

#include <filesystem>
#include <system_error>

namespace orv {

namespace {

// Trims blanks and control characters from both ends.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool TCmdLine::IsSwitchStart(std::string_view Item) {
    if (Item.empty()) return false;
    if (Item[0] == '-' || Item[0] == '=') return true;
    return Item[0] == '/' && Item.find('/', 1) == std::string_view::npos;
}

TCmdLine::TCmdLine(std::vector<std::string> Args, const TPathExists& Exists) : Items_(std::move(Args)) {
    Parse(Exists);
}

TCmdLine::TCmdLine(int Argc, const char* const* Argv, const TPathExists& Exists) {
    for (int i = 1; i < Argc; ++i) Items_.emplace_back(Argv[i] ? Argv[i] : "");
    Parse(Exists);
}

void TCmdLine::Parse(const TPathExists& Exists) {
    auto PathExists = [&Exists](const std::string& Path) {
        if (Exists) return Exists(Path);
        std::error_code Ec;
        return std::filesystem::exists(std::filesystem::path(Path), Ec);
    };
    // Items kept whole as paths: neither split nor stripped of a first switch character.
    std::vector<bool> Whole(Items_.size(), false);
    // Items that are the value after a name's "=".
    std::vector<bool> Value(Items_.size(), false);
    for (size_t i = 0; i < Items_.size();) {
        std::string Item = Trim(Items_[i]);
        if (Item.empty()) {
            Items_.erase(Items_.begin() + static_cast<std::ptrdiff_t>(i));
            Whole.erase(Whole.begin() + static_cast<std::ptrdiff_t>(i));
            Value.erase(Value.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        size_t Eq = Item.find('=');
        // A name before "=" splits off its value (the value whole, however long); a path that
        // happens to hold "=" is left whole: an absolute one, or any that names an existing path.
        if (Eq != std::string::npos && Eq > 0 && (Item[0] != '/' || IsSwitchStart(Item.substr(0, Eq)))) {
            if (PathExists(Item)) {
                Whole[i] = true;
            } else {
                Items_[i] = Trim(std::string_view(Item).substr(0, Eq));
                Items_.insert(Items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Item.substr(Eq + 1));
                Whole.insert(Whole.begin() + static_cast<std::ptrdiff_t>(i) + 1, false);
                Value.insert(Value.begin() + static_cast<std::ptrdiff_t>(i) + 1, true);
                i += 2;
                continue;
            }
        }
        Items_[i] = std::move(Item);
        ++i;
    }
    Switches_.assign(Items_.size(), false);
    Given_.assign(Items_.size(), std::string());
    for (size_t i = 0; i < Items_.size(); ++i) {
        std::string& Item = Items_[i];
        Item = Trim(Item);
        Given_[i] = Item;
        // A "/" name that is an existing path (a file at the root) is that path; a value after
        // "=" that starts with "/" is a full path, never a switch.
        if (!Whole[i] && !Item.empty() && Item[0] == '/' && (Value[i] || PathExists(Item))) Whole[i] = true;
        if (!Whole[i] && IsSwitchStart(Item)) {
            Item.erase(0, 1);
            Switches_[i] = !Value[i];
        }
    }
}

bool TCmdLine::HasOption(std::string_view Name) const {
    for (const auto& Item : Items_)
        if (EqualNoCase(Item, Name)) return true;
    return false;
}

std::string TCmdLine::GetValue(std::string_view Name) const {
    for (size_t i = 0; i < Items_.size(); ++i)
        if (EqualNoCase(Items_[i], Name)) return i + 1 < Items_.size() ? Items_[i + 1] : std::string();
    return {};
}

}  // namespace orv
