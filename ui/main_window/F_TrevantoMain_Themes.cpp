/*
 * Switches the whole application's Qt style among the styles listed by QStyleFactory. The
 * constructor records the style active at creation, and "Default" maps back to that recorded
 * style. The destructor restores it if another theme is current. Names are matched to factory keys
 * ignoring case, and SetStyle skips empty keys and the style already active.
 */
#include "ui/main_window/F_TrevantoMain_Themes.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace orv {

namespace {

// Empty when the application has no style yet.
std::string StyleName() { return QApplication::style() ? QApplication::style()->name().toStdString() : std::string(); }

// The installed style's key spelt as the factory lists it; "" when none is named so.
QString InstalledKey(const std::string& Name) {
    for (const QString& K : QStyleFactory::keys())
        if (K.compare(QString::fromStdString(Name), Qt::CaseInsensitive) == 0) return K;
    return QString();
}

void SetStyle(const QString& Key) {
    // The style's name and the factory key may differ only in letter case, so they are compared
    // ignoring case.
    if (Key.isEmpty() || Key.compare(QString::fromStdString(StyleName()), Qt::CaseInsensitive) == 0) return;
    QApplication::setStyle(Key);
}

}  // namespace

TStyleThemes::TStyleThemes() : PlatformStyle_(StyleName()) {}

TStyleThemes::~TStyleThemes() {
    if (Current_ != DefaultThemeName) SetStyle(InstalledKey(PlatformStyle_));
}

std::vector<std::string> TStyleThemes::Names() {
    std::vector<std::string> R{DefaultThemeName};
    for (const QString& K : QStyleFactory::keys()) R.push_back(K.toStdString());
    return R;
}

void TStyleThemes::Apply(const std::string& Name) {
    if (Name == DefaultThemeName) {
        SetStyle(InstalledKey(PlatformStyle_));
        Current_ = DefaultThemeName;
        return;
    }
    const QString Key = InstalledKey(Name);
    // An unknown name leaves both the style and Current_ unchanged.
    if (Key.isEmpty()) return;
    SetStyle(Key);
    // Current_ takes the factory's spelling: Apply("fusion") stores "Fusion" when the factory
    // lists "Fusion".
    Current_ = Key.toStdString();
}

}  // namespace orv
