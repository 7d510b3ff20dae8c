/*
 * Checks key paths and value names, keeps one hive's keys and values under upper-cased names for
 * lookup without regard to case, and answers reads over stacked layers. TRegHive keeps Keys in
 * file order with KeyIndex mapping a folded path to its position. Each TRegKey keeps Entries with
 * Index mapping a folded value name. Entries whose Kept is non-empty are left out of the index and
 * of name lists, and a key whose Folded is empty is never indexed, found, listed or deleted.
 * TRegLayers asks each layer in order under its root's name, so an earlier layer wins and names
 * merge without case duplicates.
 */
#include "platform/RegStore_Hive.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/U_CodePageText.h"
#include "platform/TextCase.h"

namespace orv {

namespace {

// Bytes 0x80 and above pass here and are judged by the UTF-8 check.
bool IsControl(char C) { return static_cast<unsigned char>(C) < 0x20 || C == 0x7F; }

// "A\B\C" lies below "A\B", but "A\BC" does not, because the next character must be '\'; an equal
// path is not below.
bool StartsBelow(const std::string& Folded, const std::string& Parent) {
    return Folded.size() > Parent.size() && Folded.compare(0, Parent.size(), Parent) == 0 &&
           Folded[Parent.size()] == '\\';
}

// Adds F to the names seen; false when it was there already.
bool FirstSeen(std::unordered_set<std::string>& Seen, const std::string& F) { return Seen.insert(F).second; }

}  // namespace

// The empty path is the root and is valid; "\A", "A\" and "A\\B" each hold an empty name.
std::optional<std::string> KeyPathProblem(std::string_view Key) {
    if (Key.empty()) return std::nullopt;
    if (std::any_of(Key.begin(), Key.end(), IsControl)) return "a key name holds a control character";
    if (!IsValidUtf8(Key)) return "a key name is not UTF-8 text";
    if (Key.front() == '\\' || Key.back() == '\\' || Key.find("\\\\") != std::string_view::npos)
        return "a key path has an empty name in it";
    return std::nullopt;
}

// Unlike a key path, the empty name is accepted.
std::optional<std::string> ValueNameProblem(std::string_view Name) {
    if (std::any_of(Name.begin(), Name.end(), IsControl)) return "a value name holds a control character";
    if (!IsValidUtf8(Name)) return "a value name is not UTF-8 text";
    return std::nullopt;
}

// E.g. (CurrentUser, "Software") gives "HKEY_CURRENT_USER\Software"; an empty Key gives the root's
// name alone.
std::string FullKeyPath(TRegRoot Root, std::string_view Key) {
    std::string P = RegRootName(Root);
    if (!Key.empty()) {
        P += '\\';
        P += Key;
    }
    return P;
}

// emplace never replaces a present name, so later duplicates stay in Entries but cannot be looked
// up.
void TRegKey::Reindex() {
    Index.clear();
    for (std::size_t I = 0; I < Entries.size(); ++I)
        if (Entries[I].Kept.empty()) Index.emplace(Entries[I].Folded, I);  // the first one counts
}

// Needed after every erase, since the positions of the remaining keys shift.
void TRegHive::ReindexKeys() {
    KeyIndex.clear();
    for (std::size_t I = 0; I < Keys.size(); ++I)
        if (!Keys[I].Folded.empty()) KeyIndex.emplace(Keys[I].Folded, I);
}

// Matches only a key with its own line; HasKey also counts keys below.
const TRegKey* TRegHive::FindKey(std::string_view Path) const {
    const auto It = KeyIndex.find(UpperCaseText(Path));
    return It == KeyIndex.end() ? nullptr : &Keys[It->second];
}

TRegKey* TRegHive::FindKey(std::string_view Path) {
    return const_cast<TRegKey*>(static_cast<const TRegHive*>(this)->FindKey(Path));
}

// A linear scan. A key exists when a stored key lies below it, e.g. only "R\A\B" stored makes
// "R\A" exist.
bool TRegHive::HasKey(std::string_view Path) const {
    const std::string F = UpperCaseText(Path);
    for (const TRegKey& K : Keys)
        if (!K.Folded.empty() && (K.Folded == F || StartsBelow(K.Folded, F))) return true;
    return false;
}

// Without Parents only Path is added. With Parents each prefix is walked: a stored prefix supplies
// its spelling, and each missing one is added spelled as far as known. E.g. with
// "HKEY_CURRENT_USER\Software" stored, "hkey_current_user\software\kvu" adds
// "HKEY_CURRENT_USER\Software\kvu". Added reports whether any key was added.
TRegKey& TRegHive::AddKey(std::string_view Path, bool* Added, bool Parents) {
    if (Added) *Added = false;
    if (TRegKey* K = FindKey(Path)) return *K;
    if (!Parents) {
        TRegKey N;
        N.Path = std::string(Path);
        N.Folded = UpperCaseText(Path);
        KeyIndex.emplace(N.Folded, Keys.size());
        Keys.push_back(std::move(N));
        if (Added) *Added = true;
        return Keys.back();
    }
    // The parents first: each takes the spelling of a key that exists.
    std::string Spelled;
    size_t Start = 0;
    TRegKey* Last = nullptr;
    while (Start <= Path.size()) {
        size_t End = Path.find('\\', Start);
        if (End == std::string_view::npos) End = Path.size();
        const std::string_view Prefix = Path.substr(0, End);
        if (TRegKey* K = FindKey(Prefix)) {
            Spelled = K->Path;
            Last = K;
        } else if (Start == 0 && End < Path.size()) {
            Spelled = std::string(Prefix);  // the root gets no key line of its own
        } else {
            if (!Spelled.empty()) Spelled += '\\';
            Spelled += Path.substr(Start, End - Start);
            TRegKey N;
            N.Path = Spelled;
            N.Folded = UpperCaseText(Spelled);
            KeyIndex.emplace(N.Folded, Keys.size());
            Keys.push_back(std::move(N));
            // Reset after each push_back, so a push that moves the vector leaves no stale pointer.
            Last = &Keys.back();
            if (Added) *Added = true;
        }
        Start = End + 1;
    }
    return *Last;
}

// Removes the key and every key below it; the others keep their order.
bool TRegHive::DeleteTree(std::string_view Path) {
    const std::string F = UpperCaseText(Path);
    const auto Before = Keys.size();
    std::erase_if(Keys, [&](const TRegKey& K) {
        return !K.Folded.empty() && (K.Folded == F || StartsBelow(K.Folded, F));
    });
    if (Keys.size() == Before) return false;
    ReindexKeys();
    return true;
}

// Each child is listed once, spelled as in the first stored key below it in file order.
std::vector<std::string> TRegHive::SubKeyNames(std::string_view Path) const {
    const std::string F = UpperCaseText(Path);
    std::vector<std::string> Names;
    std::unordered_set<std::string> Folded;
    for (const TRegKey& K : Keys) {
        if (K.Folded.empty() || !StartsBelow(K.Folded, F)) continue;
        // The spelling of the child's name in this key's path. Folding keeps the
        // number of names, so the component index is the same in both.
        const size_t Depth = std::count(F.begin(), F.end(), '\\') + 1;
        // With F "R\A" the depth is 2, and "R\a\B\C" yields its third name, "B".
        auto Component = [Depth](const std::string& P) {
            size_t Pos = 0;
            for (size_t I = 0; I < Depth; ++I) Pos = P.find('\\', Pos) + 1;
            const size_t End = P.find('\\', Pos);
            return P.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
        };
        if (!FirstSeen(Folded, Component(K.Folded))) continue;
        Names.push_back(Component(K.Path));
    }
    return Names;
}

const TRegEntry* TRegHive::FindValue(const TRegKey& Key, std::string_view Name) {
    const auto It = Key.Index.find(UpperCaseText(Name));
    return It == Key.Index.end() ? nullptr : &Key.Entries[It->second];
}

// Returns false when the same value is already stored, so an unchanged edit writes nothing.
bool TRegHive::SetValue(TRegKey& Key, std::string_view Name, const TRegValue& Value) {
    if (auto* E = const_cast<TRegEntry*>(FindValue(Key, Name))) {
        if (E->Value == Value) return false;
        E->Value = Value;
        return true;
    }
    TRegEntry E;
    E.Name = std::string(Name);
    E.Folded = UpperCaseText(Name);
    E.Value = Value;
    Key.Index.emplace(E.Folded, Key.Entries.size());
    Key.Entries.push_back(std::move(E));
    return true;
}

bool TRegHive::DeleteValue(TRegKey& Key, std::string_view Name) {
    const std::string F = UpperCaseText(Name);
    const auto Before = Key.Entries.size();
    // Removes every unkept entry of that folded name, including duplicates the index ignored.
    std::erase_if(Key.Entries, [&](const TRegEntry& E) { return E.Kept.empty() && E.Folded == F; });
    if (Key.Entries.size() == Before) return false;
    Key.Reindex();
    return true;
}

// When available, the root itself exists even with empty files.
bool TRegLayers::KeyExists(std::string_view Key) const {
    if (!Available || KeyPathProblem(Key)) return false;
    if (Key.empty()) return true;
    for (const TLayer& L : Layers)
        if (L.Hive->HasKey(FullKeyPath(L.Root, Key))) return true;
    return false;
}

std::optional<TRegValue> TRegLayers::Value(std::string_view Key, std::string_view Name) const {
    if (!Available || KeyPathProblem(Key) || ValueNameProblem(Name)) return std::nullopt;
    // The first layer holding both the key and the name wins; a user key without the name falls
    // through to the machine's value.
    for (const TLayer& L : Layers)
        if (const TRegKey* K = L.Hive->FindKey(FullKeyPath(L.Root, Key)))
            if (const TRegEntry* E = TRegHive::FindValue(*K, Name)) return E->Value;
    return std::nullopt;
}

std::vector<std::string> TRegLayers::ValueNames(std::string_view Key) const {
    std::vector<std::string> Names;
    std::unordered_set<std::string> Folded;
    if (!Available || KeyPathProblem(Key)) return Names;
    for (const TLayer& L : Layers) {
        const TRegKey* K = L.Hive->FindKey(FullKeyPath(L.Root, Key));
        if (!K) continue;
        for (const TRegEntry& E : K->Entries) {
            // The spelling and position come from the first layer and entry that hold the name.
            if (!E.Kept.empty() || !FirstSeen(Folded, E.Folded)) continue;
            Names.push_back(E.Name);
        }
    }
    return Names;
}

std::vector<std::string> TRegLayers::SubKeyNames(std::string_view Key) const {
    std::vector<std::string> Names;
    std::unordered_set<std::string> Folded;
    if (!Available || KeyPathProblem(Key)) return Names;
    for (const TLayer& L : Layers)
        for (std::string& N : L.Hive->SubKeyNames(FullKeyPath(L.Root, Key))) {
            // Folded again, since the hive returns names as spelled.
            if (!FirstSeen(Folded, UpperCaseText(N))) continue;
            Names.push_back(std::move(N));
        }
    return Names;
}

}  // namespace orv
