/*
 * Keeps one key of a TRegStore, named by a root, a base key and a sub key, and reads and writes
 * text values in it. Each property setter stores its value and then calls Reapply, which reopens
 * the key only while it is active and not loading. Between BeginLoading and Loaded, changes only
 * record values, and Loaded opens once if Active was asked for. Every read and write rebuilds
 * KeyPath and turns a TRegStoreError into the default or false.
 */
#include "components/C_ParamHolder.h"

#include <string_view>

#include "platform/TextCase.h"

namespace orv {

namespace {

// Root names looked for at the start of a key path, in this order.
constexpr struct {
    // Compared with the upper-cased key text, so the names are kept in upper case.
    const char* Name;
    TRegRoot Root;
} RootNames[] = {
    {"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},   {"HKEY_CURRENT_USER", TRegRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", TRegRoot::LocalMachine}, {"HKEY_USERS", TRegRoot::Users},
    {"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
};

}  // namespace

TParamHolder::TParamHolder(std::shared_ptr<TRegStore> Store)
    : Store_(Store ? std::move(Store) : std::make_shared<TRegStore>()) {}

TParamHolder::~TParamHolder() { Close(); }

void TParamHolder::Close() { Active_ = false; }

// Close runs first, so a refused or failing open always ends inactive; SetActive(true) can
// therefore leave Active() false.
void TParamHolder::Open() {
    Close();
    Created_ = false;
    // Read rights open an existing key of a read-only root; any other opening needs a
    // writable root. A missing key is created, as the platform did.
    if (Rights_ != KEY_READ && !TRegStore::Writable(Root_)) return;
    try {
        // Created_ records whether this opening made the key rather than finding it.
        Created_ = Store_->CreateKey(Root_, KeyPath());
        Active_ = true;
    } catch (const TRegStoreError&) {
        Active_ = false;
    }
}

void TParamHolder::Reapply() {
    if (!Loading_ && Active_) Open();
}

void TParamHolder::SetActive(bool Value) {
    if (Loading_) {
        Active_ = Value;
        return;
    }
    if (Value) Open();
    else Close();
}

void TParamHolder::Loaded() {
    Loading_ = false;
    if (Active_) Open();
}

// An open key counts as existing without asking the store.
bool TParamHolder::Exists() const {
    if (Active_) return true;
    try {
        return Store_->KeyExists(Root_, KeyPath());
    } catch (const TRegStoreError&) {
        return false;
    }
}

// Example: "\HKEY_LOCAL_MACHINE\Software\X" finds the name at 1, selects LocalMachine and erases 1
// + 18 characters, leaving "\Software\X" and then "Software\X". Without a root name at 0 or 1 the
// root stays as it was.
void TParamHolder::SetBaseKey(const std::string& Value) {
    BaseKey_ = Value;
    const std::string Upper = UpperCaseText(Value);
    for (const auto& R : RootNames) {
        const size_t At = Upper.find(R.Name);
        if (At == std::string::npos || At > 1) continue;
        Root_ = R.Root;
        BaseKey_.erase(0, At + std::string_view(R.Name).size());
        break;
    }
    // When the text is all backslashes, find_first_not_of gives npos and the whole text is erased.
    BaseKey_.erase(0, BaseKey_.find_first_not_of('\\'));
    Reapply();
}

void TParamHolder::SetSubKey(const std::string& Value) {
    SubKey_ = Value;
    // Only one leading backslash is removed.
    if (!SubKey_.empty() && SubKey_.front() == '\\') SubKey_.erase(0, 1);
    Reapply();
}

TRootKey TParamHolder::RegRoot() const {
    switch (Root_) {
        case TRegRoot::ClassesRoot: return RK_CLASSES_ROOT;
        case TRegRoot::CurrentConfig: return RK_CURRENT_CONFIG;
        case TRegRoot::CurrentUser: return RK_CURRENT_USER;
        case TRegRoot::LocalMachine: return RK_LOCAL_MACHINE;
        case TRegRoot::Users: return RK_USERS;
        case TRegRoot::PerformanceData: return RK_PERFORMANCE_DATA;
        case TRegRoot::DynData: return RK_DYN_DATA;
    }
    return RK_CURRENT_USER;
}

// RK_CURRENT_USER and any unlisted value both select the current user.
void TParamHolder::SetRegRoot(TRootKey Value) {
    switch (Value) {
        case RK_CLASSES_ROOT: Root_ = TRegRoot::ClassesRoot; break;
        case RK_CURRENT_CONFIG: Root_ = TRegRoot::CurrentConfig; break;
        case RK_LOCAL_MACHINE: Root_ = TRegRoot::LocalMachine; break;
        case RK_USERS: Root_ = TRegRoot::Users; break;
        case RK_PERFORMANCE_DATA: Root_ = TRegRoot::PerformanceData; break;
        case RK_DYN_DATA: Root_ = TRegRoot::DynData; break;
        default: Root_ = TRegRoot::CurrentUser; break;
    }
    Reapply();
}

TOpenMode TParamHolder::Access() const {
    if (Rights_ == KEY_READWRITE) return OM_READWRITE;
    if (Rights_ == KEY_ALL_ACCESS) return OM_ALLACCESS;
    return OM_READONLY;
}

void TParamHolder::SetAccess(TOpenMode Value) {
    switch (Value) {
        case OM_READWRITE: Rights_ = KEY_READWRITE; break;
        case OM_ALLACCESS: Rights_ = KEY_ALL_ACCESS; break;
        default: Rights_ = KEY_READ; break;  // an unknown mode never grants writing
    }
    Reapply();
}

// "Software\App" and "Jobs" give "Software\App\Jobs"; an empty SubKey gives "Software\App", and
// both empty give an empty path.
std::string TParamHolder::KeyPath() const {
    std::string P = BaseKey_;
    if (P.empty() || P.back() != '\\') P += '\\';
    P += SubKey_;
    if (!P.empty() && P.back() == '\\') P.pop_back();
    return P;
}

std::string TParamHolder::ReadString(const std::string& Name, const std::string& Default) const {
    if (!Active_) return Default;
    try {
        const auto V = Store_->ReadValue(Root_, KeyPath(), Name);
        if (!V || V->Type != REG_SZ || V->Data.empty()) return Default;
        return *V->Text();
    } catch (const TRegStoreError&) {
        return Default;
    }
}

// Rights are checked only here; ReadString reads under any rights.
bool TParamHolder::WriteString(const std::string& Name, const std::string& Text) {
    if (!Active_ || Loading_ || Rights_ == KEY_READ) return false;
    try {
        Store_->WriteValue(Root_, KeyPath(), Name, TRegValue::String(Text));
        return true;
    } catch (const TRegStoreError&) {
        return false;
    }
}

}  // namespace orv
