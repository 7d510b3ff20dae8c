// The window's look: the themes are the installed Qt styles ("Fusion", "Windows", whatever the
// desktop adds), led by "Default", the platform's own style. Switching acts on the whole
// program at once; the style that was there first comes back when the object goes.
#pragma once

#include <string>
#include <vector>

#include "ui/options/F_Options_Seams.h"

namespace orv {

inline constexpr const char* DefaultThemeName = "Default";

class TStyleThemes : public TOptionsThemes {
public:
    TStyleThemes();
    ~TStyleThemes() override;
    TStyleThemes(const TStyleThemes&) = delete;
    TStyleThemes& operator=(const TStyleThemes&) = delete;

    // "Default", then the installed styles.
    std::vector<std::string> Names() override;
    // The name applied last ("Default" until another one is).
    std::string Current() override { return Current_; }
    // A name that is not installed keeps the look as it is.
    void Apply(const std::string& Name) override;

private:
    std::string PlatformStyle_;  // the style the program had before any switch
    std::string Current_ = DefaultThemeName;
};

}  // namespace orv
