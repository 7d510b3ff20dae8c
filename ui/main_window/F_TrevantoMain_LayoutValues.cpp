/*
 * Stores window and panel layout values as named entries under one key of the current user's root
 * in a TRegStore, and hides every store failure: reads fall back to the caller's default, and
 * writes leave what was stored. Booleans travel as integers 0 or 1. While WriteTogether's body
 * runs, writes queue in Pending_ and then go to the store in one Edit call; a nested call joins
 * the outer batch. The load and save functions map TPanelLayout and TMainLayout onto names built
 * from a prefix, and ClampToScreens fits a stored rectangle onto a screen.
 */
#include "ui/main_window/F_TrevantoMain_LayoutValues.h"

#include <algorithm>
#include <utility>

namespace orv {

// A null Store gets a fresh store of its own, so Store_ is never null and the other methods
// dereference it without checks.
TLayoutRegistry::TLayoutRegistry(std::shared_ptr<TRegStore> Store, std::string Key)
    : Store_(Store ? std::move(Store) : std::make_shared<TRegStore>()), Key_(std::move(Key)) {}

bool TLayoutRegistry::ReadRegBool(const std::string& Name, bool Default) const {
    // Any nonzero stored number reads as true, so a stored 2 gives true.
    return ReadRegInteger(Name, Default ? 1 : 0) != 0;
}

std::int32_t TLayoutRegistry::ReadRegInteger(const std::string& Name, std::int32_t Default) const {
    try {
        const auto V = Store_->ReadValue(TRegRoot::CurrentUser, Key_, Name);
        if (!V) return Default;
        // A value that exists but has no number, such as a text value, gives Default.
        if (auto N = V->Number()) return static_cast<std::int32_t>(*N);
    } catch (const std::exception&) {
        // An unreadable store gives the defaults.
    }
    return Default;
}

std::string TLayoutRegistry::ReadRegString(const std::string& Name, const std::string& Default) const {
    try {
        const auto V = Store_->ReadValue(TRegRoot::CurrentUser, Key_, Name);
        if (!V) return Default;
        // A value that exists but has no text gives Default.
        if (auto T = V->Text()) return *T;
    } catch (const std::exception&) {
    }
    return Default;
}

void TLayoutRegistry::WriteRegBool(const std::string& Name, bool Value) { WriteRegInteger(Name, Value ? 1 : 0); }

void TLayoutRegistry::WriteRegInteger(const std::string& Name, std::int32_t Value) {
    // A negative value is kept as its 32-bit pattern: Main_Left's -1 is stored as 4294967295, and
    // ReadRegInteger casts it back to std::int32_t.
    Write(Name, TRegValue::Dword(static_cast<std::uint32_t>(Value)));
}

void TLayoutRegistry::WriteRegString(const std::string& Name, const std::string& Value) {
    Write(Name, TRegValue::String(Value));
}

void TLayoutRegistry::Write(const std::string& Name, const TRegValue& Value) {
    // Inside WriteTogether, writes queue in the order they are made instead of reaching the store.
    if (Together_) {
        Pending_.emplace_back(Name, Value);
        return;
    }
    try {
        Store_->WriteValue(TRegRoot::CurrentUser, Key_, Name, Value);
    } catch (const std::exception&) {
        // Layout values are not worth a message: the stored ones stay.
    }
}

void TLayoutRegistry::WriteTogether(const std::function<void()>& Body) {
    // A nested call runs its body inside the outer batch, so its writes are committed together
    // with the outer ones.
    if (Together_) {
        Body();
        return;
    }
    Together_ = true;
    Pending_.clear();
    try {
        Body();
    } catch (...) {
        Together_ = false;
        Pending_.clear();
        throw;
    }
    Together_ = false;
    // Swapping the writes out leaves Pending_ empty before Edit runs, even when Edit throws.
    std::vector<std::pair<std::string, TRegValue>> Writes;
    Writes.swap(Pending_);
    // A batch with no writes does not call Edit at all.
    if (Writes.empty()) return;
    try {
        Store_->Edit(TRegRoot::CurrentUser, [&](TRegEditor& E) {
            for (const auto& [Name, Value] : Writes) E.SetValue(Key_, Name, Value);
        });
    } catch (const std::exception&) {
    }
}

// Visible, Floating, DockPos and CurrentDock have fixed defaults. The sizes and the floating
// position default to the values in Current. For example, P "Dkp_Log" reads "Dkp_Log_Visible"
// first.
TPanelLayout LoadPanelLayout(const TLayoutRegistry& Reg, const std::string& P, const TPanelLayout& Current) {
    TPanelLayout L;
    L.Visible = Reg.ReadRegBool(P + "_Visible", false);
    L.FloatingX = Reg.ReadRegInteger(P + "_FloatingX", Current.FloatingX);
    L.FloatingY = Reg.ReadRegInteger(P + "_FloatingY", Current.FloatingY);
    L.FloatingHeight = Reg.ReadRegInteger(P + "_FloatingHeight", Current.FloatingHeight);
    L.FloatingWidth = Reg.ReadRegInteger(P + "_FloatingWidth", Current.FloatingWidth);
    L.Floating = Reg.ReadRegBool(P + "_Floating", false);
    L.DockPos = Reg.ReadRegInteger(P + "_DockPos", 0);
    L.CurrentDock = Reg.ReadRegString(P + "_CurrentDock", "*");
    L.Height = Reg.ReadRegInteger(P + "_Height", Current.Height);
    L.Width = Reg.ReadRegInteger(P + "_Width", Current.Width);
    L.SplitHeight = Reg.ReadRegInteger(P + "_SplitHeight", Current.SplitHeight);
    L.SplitWidth = Reg.ReadRegInteger(P + "_SplitWidth", Current.SplitWidth);
    return L;
}

// Visible is never written here, so a stored "_Visible" keeps whatever value other code gave it.
void SavePanelLayout(TLayoutRegistry& Reg, const std::string& P, const TPanelLayout& L) {
    Reg.WriteRegBool(P + "_Floating", L.Floating);
    Reg.WriteRegInteger(P + "_DockPos", L.DockPos);
    Reg.WriteRegInteger(P + "_FloatingX", L.FloatingX);
    Reg.WriteRegInteger(P + "_FloatingY", L.FloatingY);
    Reg.WriteRegInteger(P + "_FloatingHeight", L.FloatingHeight);
    Reg.WriteRegInteger(P + "_FloatingWidth", L.FloatingWidth);
    Reg.WriteRegInteger(P + "_Height", L.Height);
    Reg.WriteRegInteger(P + "_Width", L.Width);
    Reg.WriteRegInteger(P + "_SplitHeight", L.SplitHeight);
    Reg.WriteRegInteger(P + "_SplitWidth", L.SplitWidth);
    Reg.WriteRegString(P + "_CurrentDock", L.CurrentDock);
}

// These defaults match TMainLayout's initializers: position -1, -1 and size 500 by 300.
TMainLayout LoadMainLayout(const TLayoutRegistry& Reg) {
    TMainLayout L;
    L.Left = Reg.ReadRegInteger("Main_Left", -1);
    L.Top = Reg.ReadRegInteger("Main_Top", -1);
    L.Height = Reg.ReadRegInteger("Main_Height", 300);
    L.Width = Reg.ReadRegInteger("Main_Width", 500);
    L.Maximized = Reg.ReadRegBool("Main_Maximized", false);
    return L;
}

void SaveMainLayout(TLayoutRegistry& Reg, const TMainLayout& L) {
    Reg.WriteRegBool("Main_Maximized", L.Maximized);
    Reg.WriteRegInteger("Main_Left", L.Left);
    Reg.WriteRegInteger("Main_Top", L.Top);
    Reg.WriteRegInteger("Main_Height", L.Height);
    Reg.WriteRegInteger("Main_Width", L.Width);
}

TLayoutRect ClampToScreens(TLayoutRect R, const std::vector<TLayoutRect>& Screens, std::int64_t MinWidth,
                           std::int64_t MinHeight) {
    // With no screens, R comes back untouched, and its size is not clamped either.
    if (Screens.empty()) return R;
    // Values stored as 32-bit numbers: their sums stay far inside 64 bits.
    auto Overlap = [&R](const TLayoutRect& S) {
        // For R {0,0,100,100} and S {50,50,200,200}: W = min(100,250) - max(0,50) = 50, and H =
        // 50, so the overlap is 2500. Disjoint rectangles give a W or H of zero or less, which
        // counts as 0.
        const std::int64_t W = std::min(R.X + R.Width, S.X + S.Width) - std::max(R.X, S.X);
        const std::int64_t H = std::min(R.Y + R.Height, S.Y + S.Height) - std::max(R.Y, S.Y);
        return W > 0 && H > 0 ? W * H : 0;
    };
    // Only a strictly larger overlap replaces the choice. So when nothing overlaps, the first
    // screen is used, and a tie keeps the earlier screen.
    const TLayoutRect* On = &Screens.front();
    std::int64_t Best = 0;
    for (const TLayoutRect& S : Screens)
        if (const std::int64_t A = Overlap(S); A > Best) {
            Best = A;
            On = &S;
        }
    const TLayoutRect& S = *On;
    // std::clamp needs MinWidth and MinHeight not above MaxLayoutExtent.
    R.Width = std::clamp(R.Width, MinWidth, MaxLayoutExtent);
    R.Height = std::clamp(R.Height, MinHeight, MaxLayoutExtent);
    // A rectangle larger than the screen starts at its corner.
    R.X = std::clamp(R.X, S.X, S.X + std::max<std::int64_t>(S.Width - R.Width, 0));
    R.Y = std::clamp(R.Y, S.Y, S.Y + std::max<std::int64_t>(S.Height - R.Height, 0));
    return R;
}

}  // namespace orv
