// A holder of one registry key, open for reading and writing text values. It is set up
// by its properties (root, key path, access rights, active flag) and publishes job
// status values for other programs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/RegStore.h"

namespace orv {

enum TRootKey : int {
    RK_CLASSES_ROOT,
    RK_CURRENT_CONFIG,
    RK_CURRENT_USER,
    RK_LOCAL_MACHINE,
    RK_USERS,
    RK_PERFORMANCE_DATA,
    RK_DYN_DATA
};

enum TOpenMode : int { OM_READONLY, OM_READWRITE, OM_ALLACCESS };

// The access rights each open mode asks for.
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_READWRITE = 0x2001F;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

class TParamHolder {
public:
    // Current user, all access, inactive; Store defaults to the user's store.
    explicit TParamHolder(std::shared_ptr<TRegStore> Store = nullptr);
    virtual ~TParamHolder();
    TParamHolder(const TParamHolder&) = delete;
    TParamHolder& operator=(const TParamHolder&) = delete;

    bool Created() const { return Created_; }
    // True when the key is open or can be opened for reading.
    bool Exists() const;
    bool Active() const { return Active_; }
    void SetActive(bool Value);
    const std::string& BaseKey() const { return BaseKey_; }
    // A root name at the first or second character ("HKEY_LOCAL_MACHINE\...") selects
    // that root and is taken away; leading backslashes are removed.
    void SetBaseKey(const std::string& Value);
    TRootKey RegRoot() const;
    void SetRegRoot(TRootKey Value);
    const std::string& SubKey() const { return SubKey_; }
    void SetSubKey(const std::string& Value);
    TOpenMode Access() const;
    void SetAccess(TOpenMode Value);

    // BaseKey, a backslash, SubKey, without a trailing backslash.
    std::string KeyPath() const;

    // The text of a REG_SZ value of non-zero size (up to its first zero byte); Default
    // when inactive, missing, of another type, empty or unreadable.
    std::string ReadString(const std::string& Name, const std::string& Default) const;
    // Writes a REG_SZ value; false when inactive, read-only, loading or the write fails.
    virtual bool WriteString(const std::string& Name, const std::string& Text);

    // While loading, property changes only store their values; Loaded applies Active once.
    void BeginLoading() { Loading_ = true; }
    void Loaded();

    TRegStore& Store() const { return *Store_; }

private:
    void Open();
    void Close();
    void Reapply();

    std::shared_ptr<TRegStore> Store_;
    TRegRoot Root_ = TRegRoot::CurrentUser;
    std::uint32_t Rights_ = KEY_ALL_ACCESS;
    std::string BaseKey_, SubKey_;
    bool Active_ = false;
    bool Created_ = false;
    bool Loading_ = false;
};

}  // namespace orv
