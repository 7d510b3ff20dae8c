// The main window's own dialogs behind one seam: the options dialog (with the subtitle style
// editor and the font dialog behind its prompts), the duration dialog of the adding, the
// chapter time and language dialogs of the project tree and the about box. Tests replace the
// whole seam, or keep the real dialogs and run their modal loop themselves (RunModal).
#pragma once

#include <functional>
#include <memory>
#include <string>

class QDialog;

namespace orv {

class TAv_input_file;
class TTextFont;
class TTypeSettingList;
class TFrm_TrevantoMain;

class TMainDialogs {
public:
    virtual ~TMainDialogs() = default;
    // The options dialog on Page (0 .. 8; negative: the page shown last); true on OK (the
    // settings are then saved).
    virtual bool Options(int Page) = 0;
    // A file of unknown length: true when Input's user duration was set.
    virtual bool AskDuration(TAv_input_file& Input) = 0;
    // The chapter time in whole seconds; true on OK.
    virtual bool ChapterTime(int& Seconds) = 0;
    // A DVD language by its two-letter code ("" for "Unspecified"); true on OK.
    virtual bool Language(std::string& TwoLetterCode) = 0;
    // The font dialog (the menu's fonts); true on OK.
    virtual bool Font(TTextFont& Font) = 0;
    // The subtitle style editor on a title's styles (the tree's subtitle frame), opened on
    // StyleName with SampleText as its sample; true on OK (Styles and StyleName then hold
    // the result).
    virtual bool SubtitleStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) = 0;
    virtual void About() = 0;
};

// Runs a prepared dialog modally; true when it was accepted.
using TRunModal = std::function<bool(QDialog& Dialog)>;

// The real dialogs over the window. RunModal (nullptr: exec) runs the modal loop of the
// dialogs that are prepared and committed around it (options, style editor, language).
class TQtMainDialogs : public TMainDialogs {
public:
    TQtMainDialogs(TFrm_TrevantoMain& Window, TRunModal RunModal);
    ~TQtMainDialogs() override;
    bool Options(int Page) override;
    bool AskDuration(TAv_input_file& Input) override;
    bool ChapterTime(int& Seconds) override;
    bool Language(std::string& TwoLetterCode) override;
    bool Font(TTextFont& Font) override;
    bool SubtitleStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) override;
    void About() override;

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace orv
