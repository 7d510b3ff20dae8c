// The subtitle settings frame the project tree edits a stream of a text subtitle file with:
// its language, its rendering style (the title's styles by display name, "..." opening the
// style editor on them with the file's first lines as sample text), "Save changes", and a
// balloon with an excerpt of the file read in the chosen style's code page.
#pragma once

#include <QFrame>

#include <functional>
#include <string>

#include "components/U_ExtensionFilter_Known.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace orv {

class TExternal_Subt;
class TTypeSettingEntry;
class TTypeSettingList;

class TFrame_SetSttFont : public QFrame {
    Q_OBJECT
public:
    explicit TFrame_SetSttFont(QWidget* Parent = nullptr);
    ~TFrame_SetSttFont() override;

    // The texts in the window's language.
    void SetTranslate(TTranslate Translate);
    // The subtitle file whose styles the frame lists and edits, looked up whenever it is
    // needed (it returns nullptr once the file is gone), and the stream's number in the file.
    void SetSubtitle(std::function<TExternal_Subt*()> File, int StreamNumber);
    // Lists the file's styles by display name and selects the one named Name (the first when
    // none has that name).
    void FillStyles(const std::string& Name);
    // The style at the list's index in the file's styles (nullptr when none).
    TTypeSettingEntry* SelectedStyle() const;
    std::string SelectedStyleName() const;
    // The excerpt shown last (empty before any).
    const std::string& Excerpt() const { return Excerpt_; }

    // Seams: the style editor on a list (true on OK, StyleName then the style shown), and
    // the balloon next to a control.
    std::function<bool(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText)> EditStyles;
    std::function<void(QWidget* Anchor, const std::string& Title, const std::string& Text, int Ms)> ShowBalloon;

    // Handlers.
    void Stt_StyleChange();       // a style chosen: the excerpt in its code page
    void bt_browseStylesClick();  // "...": the style editor
    void bt_closeClick();         // "Save changes"

    QLabel* lb_lang = nullptr;
    QComboBox* Stt_lang = nullptr;
    QLabel* lb_style = nullptr;
    QComboBox* Stt_Style = nullptr;
    QToolButton* bt_browseStyles = nullptr;
    QToolButton* bt_close = nullptr;

signals:
    // "Save changes": the editing ends and the choices are stored.
    void Changed();
    // The title's style list was edited.
    void StylesEdited();

private:
    std::string T(const char* English) const;
    void Retranslate();
    void ShowExcerpt();
    // The subtitle file now (nullptr when none is set or it is gone).
    TExternal_Subt* File() const;

    TTranslate Translate_;
    std::function<TExternal_Subt*()> File_;
    int Stream_ = 0;
    bool Filling_ = false;
    std::string Excerpt_;
};

}  // namespace orv
