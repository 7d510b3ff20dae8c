// The registry store: typed values (text, 32-bit number, bytes) in keys, key and value
// names compared without regard to case, kept as REGEDIT4 text files.
//
// Two roots have files: the current user (read and written) and the local machine
// (read only). The current user's view shows the machine's value of the same key path
// wherever the user has none. A file is read again only when it changed (its inode, size or
// times differ from the version read last), so several programs see each other's writes;
// every change locks the user file (flock on "<file>.lock"), takes its present content,
// applies the change and, when something changed, replaces the file by a temporary file and
// a rename.
// The text layout is described in docs/ARCHITECTURE.md ("Registry store").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Value types (the numbers the text form uses in "hex(N):").
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// A value: its type and its bytes as stored (a text includes its terminating zero).
struct TRegValue {
    std::uint32_t Type = REG_NONE;
    std::string Data;

    static TRegValue String(std::string_view Text);  // REG_SZ: the bytes and a zero byte
    static TRegValue Dword(std::uint32_t Number);    // REG_DWORD: 4 bytes, low byte first
    static TRegValue Binary(std::string_view Bytes);  // REG_BINARY

    // A REG_SZ or REG_EXPAND_SZ value's bytes up to the first zero byte.
    std::optional<std::string> Text() const;
    // A REG_DWORD value of 4 bytes.
    std::optional<std::uint32_t> Number() const;

    bool operator==(const TRegValue&) const = default;
};

enum class TRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, PerformanceData, DynData };

// "HKEY_CURRENT_USER", ...
const char* RegRootName(TRegRoot Root);

// A line of a store file that was not understood (kept as it stands, see TRegStore), or what
// is wrong with the file as a whole.
struct TRegProblem {
    std::string File;
    int Line = 0;
    std::string Reason;
    // Where the line stands, so that a reader can judge it by its place: the path of the key
    // line it belongs to as written (for a key line not understood, its own text between the
    // brackets; "" before the first key line) and the value name it begins with as far as it
    // can be read ("" when none).
    std::string Key{};
    std::string ValueName{};
    bool KeyLine = false;  // the line is a key line (Key is its own text)
    // The file as a whole is not a store that can be trusted: no REGEDIT4 line, not text, cut
    // short, empty.
    bool WholeFile = false;
};
std::string ProblemText(const TRegProblem& Problem);  // "file:line: reason"

// A file that cannot be read or replaced, a write to a read-only root, a bad name.
class TRegStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRegStorePaths {
    std::string UserFile;     // the current user's file (created when first written)
    std::string MachineFile;  // the machine's file (never written)

    // $XDG_CONFIG_HOME/KVU/registry.reg (~/.config when unset) and /etc/xdg/KVU/registry.reg.
    static TRegStorePaths Default();
};

class TRegHive;
class TRegLayers;

// What one root held when it was read. Key paths are relative to the root, components
// separated by '\' ("Software\KVU\Orvandel"); the empty path is the root itself. A path
// or name that is not valid finds nothing.
class TRegView {
public:
    TRegView();
    ~TRegView();
    TRegView(TRegView&&) noexcept;
    TRegView& operator=(TRegView&&) noexcept;

    bool KeyExists(std::string_view Key) const;
    std::optional<TRegValue> Value(std::string_view Key, std::string_view Name) const;
    // Names as first spelled, user values first.
    std::vector<std::string> ValueNames(std::string_view Key) const;
    std::vector<std::string> SubKeyNames(std::string_view Key) const;
    // Lines of the files read that were not understood.
    const std::vector<TRegProblem>& Problems() const { return Problems_; }

private:
    friend class TRegStore;
    std::vector<std::shared_ptr<const TRegHive>> Hives_;
    std::unique_ptr<TRegLayers> Layers_;
    std::vector<TRegProblem> Problems_;
};

// Changes to the current user's part inside TRegStore::Edit. Reads see the changes made
// so far over the machine's part. A bad path or name throws TRegStoreError.
class TRegEditor {
public:
    bool KeyExists(std::string_view Key) const;
    std::optional<TRegValue> Value(std::string_view Key, std::string_view Name) const;
    std::vector<std::string> ValueNames(std::string_view Key) const;
    std::vector<std::string> SubKeyNames(std::string_view Key) const;

    // Creates the key and its missing parents; true when it existed in neither part.
    bool CreateKey(std::string_view Key);
    // Creates the key when needed and sets the value (a name differing only in case
    // replaces the stored one and keeps its spelling).
    void SetValue(std::string_view Key, std::string_view Name, const TRegValue& Value);
    // Removes the user's value; the machine's value of that name shows again.
    bool DeleteValue(std::string_view Key, std::string_view Name);
    // Removes the user's key with everything below it.
    bool DeleteKey(std::string_view Key);

private:
    friend class TRegStore;
    TRegEditor(TRegHive& User, const TRegLayers& Layers) : User_(User), Layers_(Layers) {}
    TRegHive& User_;
    const TRegLayers& Layers_;
    bool Changed_ = false;
};

class TRegStore {
public:
    explicit TRegStore(TRegStorePaths Paths = TRegStorePaths::Default());
    ~TRegStore();
    TRegStore(TRegStore&&) noexcept;
    TRegStore& operator=(TRegStore&&) noexcept;

    const TRegStorePaths& Paths() const { return Paths_; }
    // Roots that have a file (current user, local machine); the others hold nothing.
    static bool Available(TRegRoot Root);
    // Only the current user's part is ever written.
    static bool Writable(TRegRoot Root);

    // The root's files as they are now (each read again only when it changed since it was
    // read last). Throws TRegStoreError when a file exists but cannot be read.
    TRegView Read(TRegRoot Root) const;

    // Locks the user file, reads it, runs Change and writes the result when something
    // changed. Lines of the file that were not understood are written back as they stood.
    // Throws TRegStoreError (nothing written) for a read-only root or a failed write.
    void Edit(TRegRoot Root, const std::function<void(TRegEditor&)>& Change);

    // Shortcuts, one read or one locked change each.
    std::optional<TRegValue> ReadValue(TRegRoot Root, std::string_view Key, std::string_view Name) const;
    bool KeyExists(TRegRoot Root, std::string_view Key) const;
    // Writes only when the key exists in neither part; true when it was created.
    bool CreateKey(TRegRoot Root, std::string_view Key);
    void WriteValue(TRegRoot Root, std::string_view Key, std::string_view Name, const TRegValue& Value);
    bool DeleteValue(TRegRoot Root, std::string_view Key, std::string_view Name);
    bool DeleteKey(TRegRoot Root, std::string_view Key);

    // Called with the reason each time a change of the user's file fails (before Edit throws);
    // callers that swallow the error still learn of it here.
    std::function<void(const std::string& Why)> OnWriteFailure;

private:
    void EditFile(const std::function<void(TRegEditor&)>& Change);
    // The file's keys: the ones read last while the file is unchanged, else read anew.
    std::shared_ptr<const TRegHive> Hive(const std::string& Path) const;
    TRegStorePaths Paths_;
    struct TCache;
    std::unique_ptr<TCache> Cache_;
};

}  // namespace orv
