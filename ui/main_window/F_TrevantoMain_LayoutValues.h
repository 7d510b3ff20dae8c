// The window's layout values in the current user's key "Software\KVU\Orvandel": typed reads
// with defaults and writes that never report failure (a store that cannot be read gives the
// defaults, one that cannot be written keeps what it held), and the values of one dockable
// panel, read and written in their fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/RegStore.h"

namespace orv {

inline constexpr const char* LayoutRegKey = "Software\\KVU\\Orvandel";

class TLayoutRegistry {
public:
    explicit TLayoutRegistry(std::shared_ptr<TRegStore> Store, std::string Key = LayoutRegKey);

    bool ReadRegBool(const std::string& Name, bool Default) const;
    std::int32_t ReadRegInteger(const std::string& Name, std::int32_t Default) const;
    std::string ReadRegString(const std::string& Name, const std::string& Default) const;
    void WriteRegBool(const std::string& Name, bool Value);
    void WriteRegInteger(const std::string& Name, std::int32_t Value);
    void WriteRegString(const std::string& Name, const std::string& Value);

    // The writes Body makes reach the store in one change (one write of the file at most),
    // in the order they were made.
    void WriteTogether(const std::function<void()>& Body);

    TRegStore& Store() const { return *Store_; }

private:
    void Write(const std::string& Name, const TRegValue& Value);
    std::shared_ptr<TRegStore> Store_;
    std::string Key_;
    bool Together_ = false;
    std::vector<std::pair<std::string, TRegValue>> Pending_;
};

// One dockable panel's stored layout. CurrentDock: "*" for the panel's default dock, the
// name of a dock ("MdLeft", "Mdright", "MdTop", "MdBottom", "DockLeft", ...), or empty when
// the panel floats.
struct TPanelLayout {
    bool Visible = false;
    std::int32_t FloatingX = 0, FloatingY = 0, FloatingHeight = 0, FloatingWidth = 0;
    bool Floating = false;
    std::int32_t DockPos = 0;
    std::string CurrentDock = "*";
    std::int32_t Height = 0, Width = 0, SplitHeight = 0, SplitWidth = 0;
    bool operator==(const TPanelLayout&) const = default;
};

// Reads Name + "_Visible", "_FloatingX", ... in that order; Current gives the defaults of
// the values whose default is the panel's current value (sizes, floating position).
TPanelLayout LoadPanelLayout(const TLayoutRegistry& Reg, const std::string& Name, const TPanelLayout& Current);
// Writes everything but "_Visible", in the order Floating, DockPos, FloatingX, FloatingY,
// FloatingHeight, FloatingWidth, Height, Width, SplitHeight, SplitWidth, CurrentDock.
void SavePanelLayout(TLayoutRegistry& Reg, const std::string& Name, const TPanelLayout& Layout);

// The main window's own values.
struct TMainLayout {
    std::int32_t Left = -1, Top = -1, Height = 300, Width = 500;
    bool Maximized = false;
    bool operator==(const TMainLayout&) const = default;
};
TMainLayout LoadMainLayout(const TLayoutRegistry& Reg);
void SaveMainLayout(TLayoutRegistry& Reg, const TMainLayout& Layout);

// A stored rectangle made fit for the screens (their available areas): the size kept between
// the least size and MaxLayoutExtent, the place moved onto the screen it overlaps most (else
// the first) so that it lies wholly on it, or starts at its corner when it is larger. Stored
// values of any size give a rectangle whose corners cannot overflow.
inline constexpr std::int64_t MaxLayoutExtent = 32767;
struct TLayoutRect {
    std::int64_t X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TLayoutRect&) const = default;
};
TLayoutRect ClampToScreens(TLayoutRect Wanted, const std::vector<TLayoutRect>& Screens, std::int64_t MinWidth,
                           std::int64_t MinHeight);

}  // namespace orv
