/*
 * Keeps a registry in text files. TRegValue holds typed data in Windows byte layout. Read builds a
 * TRegView from hives layered in order: the user file, then the machine file, for CurrentUser, and
 * the machine file alone for LocalMachine. Each hive comes from a cache keyed by path and file
 * stamp. Each change goes through Edit and EditFile, which lock the user file, copy its hive, and
 * run the change on a TRegEditor that writes only to that copy. The file is replaced only when
 * something changed, and what was written becomes the cached version.
 */
#include "platform/RegStore.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/RegStore_File.h"
#include "platform/RegStore_Hive.h"
#include "platform/RegStore_Text.h"

namespace orv {

// REG_SZ data keeps its terminating NUL, which Text strips again: "ab" is stored as 3 bytes.
TRegValue TRegValue::String(std::string_view Text) {
    TRegValue V;
    V.Type = REG_SZ;
    V.Data.assign(Text);
    V.Data += '\0';
    return V;
}

// Stored little endian: 0x01020304 becomes bytes 04 03 02 01, and Number reads them back from byte
// 3 down.
TRegValue TRegValue::Dword(std::uint32_t Number) {
    TRegValue V;
    V.Type = REG_DWORD;
    for (int I = 0; I < 4; ++I) V.Data += static_cast<char>((Number >> (8 * I)) & 0xFF);
    return V;
}

TRegValue TRegValue::Binary(std::string_view Bytes) {
    TRegValue V;
    V.Type = REG_BINARY;
    V.Data.assign(Bytes);
    return V;
}

// Cuts at the first NUL, or keeps the whole data when it has none; REG_EXPAND_SZ text is returned
// without expansion.
std::optional<std::string> TRegValue::Text() const {
    if (Type != REG_SZ && Type != REG_EXPAND_SZ) return std::nullopt;
    return Data.substr(0, Data.find('\0'));
}

std::optional<std::uint32_t> TRegValue::Number() const {
    // Data of any length other than 4 gives no number, even with the REG_DWORD type.
    if (Type != REG_DWORD || Data.size() != 4) return std::nullopt;
    std::uint32_t N = 0;
    for (int I = 3; I >= 0; --I) N = (N << 8) | static_cast<unsigned char>(Data[I]);
    return N;
}

const char* RegRootName(TRegRoot Root) {
    switch (Root) {
        case TRegRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
        case TRegRoot::CurrentUser: return "HKEY_CURRENT_USER";
        case TRegRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
        case TRegRoot::Users: return "HKEY_USERS";
        case TRegRoot::CurrentConfig: return "HKEY_CURRENT_CONFIG";
        case TRegRoot::PerformanceData: return "HKEY_PERFORMANCE_DATA";
        case TRegRoot::DynData: return "HKEY_DYN_DATA";
    }
    // Reached only for a value outside the listed enumerators.
    return "HKEY_CURRENT_USER";
}

std::string ProblemText(const TRegProblem& P) { return P.File + ":" + std::to_string(P.Line) + ": " + P.Reason; }

TRegStorePaths TRegStorePaths::Default() {
    std::string Config;
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the config folder lies
    // under $HOME, or under the passwd entry's home when HOME is unset or empty.
    if (const char* X = std::getenv("XDG_CONFIG_HOME"); X && X[0] == '/') {
        Config = X;
    } else {
        std::string Home;
        if (const char* H = std::getenv("HOME"); H && H[0]) Home = H;
        else if (const passwd* Pw = ::getpwuid(::getuid()); Pw && Pw->pw_dir) Home = Pw->pw_dir;
        Config = Home + "/.config";
    }
    return {Config + "/KVU/registry.reg", "/etc/xdg/KVU/registry.reg"};
}

// ---- views

TRegView::TRegView() : Layers_(std::make_unique<TRegLayers>()) {}
TRegView::~TRegView() = default;
TRegView::TRegView(TRegView&&) noexcept = default;
TRegView& TRegView::operator=(TRegView&&) noexcept = default;

bool TRegView::KeyExists(std::string_view Key) const { return Layers_->KeyExists(Key); }
std::optional<TRegValue> TRegView::Value(std::string_view Key, std::string_view Name) const {
    return Layers_->Value(Key, Name);
}
std::vector<std::string> TRegView::ValueNames(std::string_view Key) const { return Layers_->ValueNames(Key); }
std::vector<std::string> TRegView::SubKeyNames(std::string_view Key) const { return Layers_->SubKeyNames(Key); }

// ---- editor

namespace {

// KeyPathProblem decides what is refused; the thrown message carries the key in quotes.
void CheckKey(std::string_view Key) {
    if (auto P = KeyPathProblem(Key)) throw TRegStoreError(*P + ": \"" + std::string(Key) + "\"");
}

void CheckName(std::string_view Name) {
    if (auto P = ValueNameProblem(Name)) throw TRegStoreError(*P + ": \"" + std::string(Name) + "\"");
}

}  // namespace

bool TRegEditor::KeyExists(std::string_view Key) const { return Layers_.KeyExists(Key); }
std::optional<TRegValue> TRegEditor::Value(std::string_view Key, std::string_view Name) const {
    return Layers_.Value(Key, Name);
}
std::vector<std::string> TRegEditor::ValueNames(std::string_view Key) const { return Layers_.ValueNames(Key); }
std::vector<std::string> TRegEditor::SubKeyNames(std::string_view Key) const { return Layers_.SubKeyNames(Key); }

// Returns whether the key was absent from every layer, so a key found only in the machine file
// counts as existing, yet it is still added to the user hive. Changed_ is set only when the user
// hive gained a key.
bool TRegEditor::CreateKey(std::string_view Key) {
    CheckKey(Key);
    const bool Existed = Layers_.KeyExists(Key);
    bool Added = false;
    User_.AddKey(FullKeyPath(TRegRoot::CurrentUser, Key), &Added);
    Changed_ |= Added;
    return !Existed;
}

void TRegEditor::SetValue(std::string_view Key, std::string_view Name, const TRegValue& Value) {
    CheckKey(Key);
    CheckName(Name);
    bool Added = false;
    // The key path is created in the user hive first; Changed_ also takes the result of
    // TRegHive::SetValue.
    TRegKey& K = User_.AddKey(FullKeyPath(TRegRoot::CurrentUser, Key), &Added);
    Changed_ |= Added;
    Changed_ |= TRegHive::SetValue(K, Name, Value);
}

bool TRegEditor::DeleteValue(std::string_view Key, std::string_view Name) {
    CheckKey(Key);
    CheckName(Name);
    // Deletes only from the user hive, so a value of the same name in the machine file stays
    // visible through a view.
    TRegKey* K = User_.FindKey(FullKeyPath(TRegRoot::CurrentUser, Key));
    const bool Done = K && TRegHive::DeleteValue(*K, Name);
    Changed_ |= Done;
    return Done;
}

bool TRegEditor::DeleteKey(std::string_view Key) {
    CheckKey(Key);
    // An empty key names the root, which is refused after it passes CheckKey.
    if (Key.empty()) throw TRegStoreError("the root cannot be removed");
    const bool Done = User_.DeleteTree(FullKeyPath(TRegRoot::CurrentUser, Key));
    Changed_ |= Done;
    return Done;
}

// ---- store

// Each file's keys as read last, with the stamp of the version read.
struct TRegStore::TCache {
    struct TEntry {
        TRegFileStamp Stamp;
        std::shared_ptr<const TRegHive> Hive;
        // Read within the file system's time resolution of its last change: an edit in place
        // in that same moment would leave the stamp as it is, so the file is read again.
        bool Racy = false;
    };
    // Guards Files; the hives it holds are shared as const and handed out without the lock.
    std::mutex Lock;
    std::map<std::string, TEntry> Files;
};

TRegStore::TRegStore(TRegStorePaths Paths) : Paths_(std::move(Paths)), Cache_(std::make_unique<TCache>()) {}
TRegStore::~TRegStore() = default;
TRegStore::TRegStore(TRegStore&&) noexcept = default;
TRegStore& TRegStore::operator=(TRegStore&&) noexcept = default;

// A cached hive is reused only when the file's stamp equals the one cached and the entry is not
// racy; otherwise the file is read and parsed again. The entry stores the stamp returned by
// ReadRegFile, not the one checked first, so the stamp matches the text that was parsed.
std::shared_ptr<const TRegHive> TRegStore::Hive(const std::string& Path) const {
    if (const std::optional<TRegFileStamp> Now = StampRegFile(Path)) {
        std::lock_guard<std::mutex> Hold(Cache_->Lock);
        const auto It = Cache_->Files.find(Path);
        if (It != Cache_->Files.end() && !It->second.Racy && It->second.Stamp == *Now) return It->second.Hive;
    }
    bool Exists = false;
    TRegFileStamp Read;
    const std::string Text = ReadRegFile(Path, &Exists, &Read);
    TRegHive Hive = ParseRegText(Text, Path);
    // The writer never leaves a file empty: one that is was cut short (or never written whole).
    if (Exists && Text.empty())
        Hive.Problems.push_back({.File = Path, .Line = 1, .Reason = "the file is empty", .WholeFile = true});
    auto Parsed = std::make_shared<const TRegHive>(std::move(Hive));
    struct timespec Clock {};
    ::clock_gettime(CLOCK_REALTIME, &Clock);
    const long long NowNs = static_cast<long long>(Clock.tv_sec) * 1000000000LL + Clock.tv_nsec;
    constexpr long long RacyNs = 2000000000LL;  // coarse file times (some file systems keep seconds)
    // Example: a change at 10.5 s read at 11.0 s is 0.5 s old, under 2 s, so the entry is racy and
    // the next call reads the file again; a read at 13.0 s is not racy and can be reused.
    const bool Racy = Read.Exists && NowNs - Read.ModifiedNs < RacyNs;
    std::lock_guard<std::mutex> Hold(Cache_->Lock);
    Cache_->Files[Path] = {Read, Parsed, Racy};
    return Parsed;
}

bool TRegStore::Available(TRegRoot Root) { return Root == TRegRoot::CurrentUser || Root == TRegRoot::LocalMachine; }

bool TRegStore::Writable(TRegRoot Root) { return Root == TRegRoot::CurrentUser; }

TRegView TRegStore::Read(TRegRoot Root) const {
    TRegView V;
    if (!Available(Root)) return V;
    V.Layers_->Available = true;
    // The machine hive is always pushed last, which is how the loop below tells it apart.
    if (Root == TRegRoot::CurrentUser) V.Hives_.push_back(Hive(Paths_.UserFile));
    V.Hives_.push_back(Hive(Paths_.MachineFile));
    for (size_t I = 0; I < V.Hives_.size(); ++I) {
        const bool Machine = I + 1 == V.Hives_.size();
        V.Layers_->Layers.push_back({V.Hives_[I].get(), Machine ? TRegRoot::LocalMachine : TRegRoot::CurrentUser});
        // The view carries the problems of every hive it was built from.
        V.Problems_.insert(V.Problems_.end(), V.Hives_[I]->Problems.begin(), V.Hives_[I]->Problems.end());
    }
    return V;
}

void TRegStore::Edit(TRegRoot Root, const std::function<void(TRegEditor&)>& Change) {
    if (!Available(Root)) throw TRegStoreError(std::string(RegRootName(Root)) + " is not kept on this system");
    if (!Writable(Root)) throw TRegStoreError(std::string(RegRootName(Root)) + " is read-only");
    // Errors of the change itself (a bad name) are the caller's; those of the file are reported.
    bool InChange = false;
    try {
        EditFile([&](TRegEditor& Editor) {
            InChange = true;
            Change(Editor);
            InChange = false;
        });
    } catch (const TRegStoreError& E) {
        if (!InChange && OnWriteFailure) OnWriteFailure(E.what());
        throw;
    }
}

void TRegStore::EditFile(const std::function<void(TRegEditor&)>& Change) {
    // Held until EditFile returns, across the read, the change and the replacement.
    TRegFileLock Lock(Paths_.UserFile);
    // Under the lock no other writer replaces the file, so the version read last is current
    // when its stamp still matches.
    TRegHive User = *Hive(Paths_.UserFile);
    const std::shared_ptr<const TRegHive> Machine = Hive(Paths_.MachineFile);
    TRegLayers Layers;
    Layers.Available = true;
    Layers.Layers = {{&User, TRegRoot::CurrentUser}, {Machine.get(), TRegRoot::LocalMachine}};
    TRegEditor Editor(User, Layers);
    Change(Editor);
    // Nothing is written when nothing changed, so a missing file stays missing.
    if (!Editor.Changed_) return;
    const std::string Text = FormatRegText(User);
    ReplaceRegFile(Paths_.UserFile, Text);
    // What was written is the version read last from now on (read back from the text, so its
    // problems and their line numbers are those of the new file).
    if (const std::optional<TRegFileStamp> Now = StampRegFile(Paths_.UserFile); Now && Now->Exists) {
        auto Parsed = std::make_shared<const TRegHive>(ParseRegText(Text, Paths_.UserFile));
        std::lock_guard<std::mutex> Hold(Cache_->Lock);
        // Under the lock no writer of the store changes it in place; this version is the file.
        Cache_->Files[Paths_.UserFile] = {*Now, Parsed, false};
    }
}

std::optional<TRegValue> TRegStore::ReadValue(TRegRoot Root, std::string_view Key, std::string_view Name) const {
    return Read(Root).Value(Key, Name);
}

bool TRegStore::KeyExists(TRegRoot Root, std::string_view Key) const { return Read(Root).KeyExists(Key); }

bool TRegStore::CreateKey(TRegRoot Root, std::string_view Key) {
    CheckKey(Key);
    // A key already visible returns false without taking the lock or writing; the editor checks
    // again under the lock.
    if (KeyExists(Root, Key)) return false;
    bool Created = false;
    Edit(Root, [&](TRegEditor& E) { Created = E.CreateKey(Key); });
    return Created;
}

void TRegStore::WriteValue(TRegRoot Root, std::string_view Key, std::string_view Name, const TRegValue& Value) {
    // An invalid key or name, and a failure of the file, come back as a TRegStoreError.
    Edit(Root, [&](TRegEditor& E) { E.SetValue(Key, Name, Value); });
}

bool TRegStore::DeleteValue(TRegRoot Root, std::string_view Key, std::string_view Name) {
    bool Done = false;
    Edit(Root, [&](TRegEditor& E) { Done = E.DeleteValue(Key, Name); });
    return Done;
}

bool TRegStore::DeleteKey(TRegRoot Root, std::string_view Key) {
    bool Done = false;
    Edit(Root, [&](TRegEditor& E) { Done = E.DeleteKey(Key); });
    return Done;
}

}  // namespace orv
