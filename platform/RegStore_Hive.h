// The contents of one registry store file: its keys in file order, each with its values
// and the lines kept as they were read (comments and lines not understood), so a file
// is written back without losing anything. Look-ups compare names without regard to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/RegStore.h"

namespace orv {

// One line of a key: a value, or a line written back as it stands.
struct TRegEntry {
    std::string Name;    // as first spelled
    std::string Folded;  // upper case, for look-ups
    TRegValue Value;
    std::string Kept;  // not empty: the line(s) to write back; Name and Value unused
};

struct TRegKey {
    std::string Path;    // full path with the root name, as first spelled
    std::string Folded;  // empty for a key line that was not understood
    std::string KeptHeader;  // such a key line, written back as it stands
    std::vector<TRegEntry> Entries;
    // Folded value name to its place in Entries (values only, not kept lines), so a look-up
    // takes constant time however many values the key holds. Kept by SetValue and DeleteValue;
    // whoever changes Entries otherwise calls Reindex.
    std::unordered_map<std::string, std::size_t> Index;
    void Reindex();
};

class TRegHive {
public:
    std::vector<std::string> Leading;  // kept lines before the first key
    std::vector<TRegKey> Keys;
    std::vector<TRegProblem> Problems;
    // Folded key path to its place in Keys, kept by AddKey and DeleteTree; whoever changes
    // Keys otherwise calls ReindexKeys.
    std::unordered_map<std::string, std::size_t> KeyIndex;
    void ReindexKeys();

    // Paths here are full ("HKEY_CURRENT_USER\Software\...") and valid.
    const TRegKey* FindKey(std::string_view Path) const;
    TRegKey* FindKey(std::string_view Path);
    // The key or one below it exists.
    bool HasKey(std::string_view Path) const;
    // Finds or appends the key, with Parents appending missing parents first (their
    // spelling taken from the keys that exist). True in *Added when it was appended.
    TRegKey& AddKey(std::string_view Path, bool* Added = nullptr, bool Parents = true);
    // Removes the key and every key below it; true when one was removed.
    bool DeleteTree(std::string_view Path);
    // Names of the keys directly below Path (first spelling, file order).
    std::vector<std::string> SubKeyNames(std::string_view Path) const;

    static const TRegEntry* FindValue(const TRegKey& Key, std::string_view Name);
    // False when the key already held that value.
    static bool SetValue(TRegKey& Key, std::string_view Name, const TRegValue& Value);
    static bool DeleteValue(TRegKey& Key, std::string_view Name);
};

// Key paths relative to a root: '\'-separated UTF-8 text, no empty component, no
// control character; the empty path is the root. Returns the reason when not valid.
std::optional<std::string> KeyPathProblem(std::string_view Key);
// A value name: UTF-8 text, no control character (the empty name is the key's default value).
std::optional<std::string> ValueNameProblem(std::string_view Name);
// The root name, a backslash and the path (the root name alone for the empty path).
std::string FullKeyPath(TRegRoot Root, std::string_view Key);

// The parts a root shows, the first one that has a value winning (the user's file, then
// the machine's file under its own root name).
class TRegLayers {
public:
    struct TLayer {
        const TRegHive* Hive;
        TRegRoot Root;
    };
    std::vector<TLayer> Layers;
    bool Available = false;  // the root has files at all

    bool KeyExists(std::string_view Key) const;
    std::optional<TRegValue> Value(std::string_view Key, std::string_view Name) const;
    std::vector<std::string> ValueNames(std::string_view Key) const;
    std::vector<std::string> SubKeyNames(std::string_view Key) const;
};

}  // namespace orv
