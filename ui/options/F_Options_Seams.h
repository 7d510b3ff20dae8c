// What the options dialog asks of the outside: questions and messages, file, folder, font
// and colour choosers, the subtitle style editor, and the toolbar themes. The window gives
// its own; tests give fakes. TOptionsDialogs is the desktop's implementation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace orv {

class TTextFont;
class TTypeSettingList;

class TOptionsPrompts {
public:
    virtual ~TOptionsPrompts() = default;
    // A question with Yes and No (question icon); true for Yes.
    virtual bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text) = 0;
    virtual void ShowError(QWidget* Parent, const std::string& Caption, const std::string& Text) = 0;
    // A folder (Start when it exists); nothing when cancelled.
    virtual std::optional<std::string> BrowseFolder(QWidget* Parent, const std::string& Caption,
                                                    const std::string& Text, const std::string& Start) = 0;
    // A picture file (Filter: the dialog's name filters, "Caption (*.x *.y);;..." in the dialog's
    // language; Start: the current file, when it exists); nothing when cancelled.
    virtual std::optional<std::string> BrowsePicture(QWidget* Parent, const std::string& Filter,
                                                     const std::string& Start) = 0;
    // The font dialog on Font; true when Font was changed.
    virtual bool ChangeFont(QWidget* Parent, TTextFont& Font) = 0;
    // The colour dialog started with Initial (0x00BBGGRR); nothing when cancelled.
    virtual std::optional<std::uint32_t> ChooseColor(QWidget* Parent, std::uint32_t Initial) = 0;
    // The subtitle style editor on Styles, opened on the style named StyleName.
    virtual void EditSubtitleStyles(QWidget* Parent, TTypeSettingList& Styles, const std::string& StyleName) = 0;
};

// Message boxes, file and folder dialogs, the font and colour dialogs of the desktop.
// The subtitle style editor belongs to the window: EditSubtitleStyles does nothing here.
class TOptionsDialogs : public TOptionsPrompts {
public:
    bool AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text) override;
    void ShowError(QWidget* Parent, const std::string& Caption, const std::string& Text) override;
    std::optional<std::string> BrowseFolder(QWidget* Parent, const std::string& Caption, const std::string& Text,
                                            const std::string& Start) override;
    std::optional<std::string> BrowsePicture(QWidget* Parent, const std::string& Filter,
                                             const std::string& Start) override;
    bool ChangeFont(QWidget* Parent, TTextFont& Font) override;
    std::optional<std::uint32_t> ChooseColor(QWidget* Parent, std::uint32_t Initial) override;
    void EditSubtitleStyles(QWidget* Parent, TTypeSettingList& Styles, const std::string& StyleName) override;
};

// The installed toolbar themes and the one applied.
class TOptionsThemes {
public:
    virtual ~TOptionsThemes() = default;
    virtual std::vector<std::string> Names() = 0;
    virtual std::string Current() = 0;
    // Switches the application's theme at once.
    virtual void Apply(const std::string& Name) = 0;
};

}  // namespace orv
