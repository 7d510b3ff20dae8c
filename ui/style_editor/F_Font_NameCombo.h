// A list of the installed font faces, each drawn in its own face. A face that is not
// installed can still be shown: it is listed first, so the name it carries is kept (the
// text engine draws it with a substitute).
#pragma once

#include <QComboBox>

#include <string>

namespace orv {

class TFontNameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TFontNameCombo(QWidget* Parent = nullptr);

    // Selects the face Name (its spelling in the list when it differs only in case); a face
    // the list lacks is added as the first item. An empty name selects nothing.
    void SetFontName(const std::string& Name);
    // The selected face; empty when none.
    std::string FontName() const;
    // Whether the face is installed (compared without regard to case).
    static bool IsInstalled(const std::string& Name);

private:
    bool Extra_ = false;  // the first item is a face that is not installed

};

}  // namespace orv
