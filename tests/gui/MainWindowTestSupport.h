// Helpers for the main window's tests: prompts that record every box and answer questions
// from a script, and a window made over a registry store and a log folder of a test's own.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "components/C_NetUpdater.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/project_tree/U_ProjectTree.h"

namespace orv::test {

class TRecordingMainPrompts : public TMainPrompts {
public:
    struct TBox {
        std::string Caption, Text;
        TPromptIcon Icon;
        bool IsQuestion;
        std::string Button;  // the further button of a box that has one
    };
    bool Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) override;
    void CloseQuestion() override;
    void Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) override;
    bool MessageWithButton(const std::string& Caption, const std::string& Text, TPromptIcon Icon,
                           const std::string& Button) override;
    std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                       const std::string& Folder) override;
    std::string SaveFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                         const std::string& Name) override;
    std::string OpenFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                         const std::string& Name) override;

    // Every file dialog shown: "OpenFiles", "SaveFile" or "OpenFile", with its start.
    struct TFileDialog {
        std::string Kind, Title, Folder, Name;
    };
    std::vector<TBox> Boxes;
    std::deque<bool> Answers;                        // a question without an answer fails the test
    std::deque<std::vector<std::string>> Chosen;     // the open dialogs' answers; none: cancelled
    std::deque<std::string> Saved;                   // the save dialog's answers; none: cancelled
    std::vector<TFileDialog> FileDialogs;
    int OpenDialogs = 0;
    std::deque<bool> ButtonAnswers;  // true: the further button is pressed; none left: OK
    // Runs once while the next question is open (what happens before the user answers); a
    // question closed meanwhile answers No.
    std::function<void()> WhileAsking;
    int ClosedQuestions = 0;

private:
    bool Asking_ = false, ClosedWhileAsking_ = false;
};

// The window's dialogs: each answers through its handler; one without a handler fails the test.
class TRecordingMainDialogs : public TMainDialogs {
public:
    bool Options(int Page) override;
    bool AskDuration(TAv_input_file& Input) override;
    bool ChapterTime(int& Seconds) override;
    bool Language(std::string& TwoLetterCode) override;
    bool Font(TTextFont& Font) override;
    bool SubtitleStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) override;
    void About() override;

    std::function<bool(int Page)> OnOptions;
    std::function<bool(TAv_input_file& Input)> OnDuration;
    std::function<bool(int& Seconds)> OnChapterTime;
    std::function<bool(std::string& Code)> OnLanguage;
    std::function<bool(TTextFont& Font)> OnFont;
    std::function<bool(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText)>
        OnSubtitleStyles;
    std::vector<std::string> Calls;  // "Options 2", "Duration raw.m2v", ...
};

// The texts the windows of a fixture asked a text table for and that it does not hold
// ("Table: text"); filled from any thread.
struct TUntranslatedTexts {
    std::mutex M;
    std::set<std::string> Texts;
};

class TWindowFixture {
public:
    TWindowFixture();
    // Fails the test when a window made here asked a table for a text it does not hold.
    ~TWindowFixture();
    TWindowFixture(const TWindowFixture&) = delete;
    TWindowFixture& operator=(const TWindowFixture&) = delete;
    std::unique_ptr<TFrm_TrevantoMain> Make(std::vector<std::string> Args = {}, int Instance = 0);
    std::shared_ptr<TRegStore> Store;
    TempDir Dir;
    TRecordingMainPrompts Prompts;
    TRecordingMainDialogs Dialogs;
    bool RealDialogs = false;  // the real dialogs, their modal loops run by RunModal
    TRunModal RunModal;        // with RealDialogs; nullptr fails a test that reaches one
    std::string LogFolder;
    std::function<bool(std::string&)> LoadLibraries;  // nullptr: the real loader
    // Remote control and the session lock: off unless a test turns them on over its own buses.
    bool Remote = false;
    std::optional<QDBusConnection> SessionBus, SystemBus;
    // Power-offs the windows made here asked for (the real one is never called).
    int PowerOffs = 0;
    // What the windows made here handed to the desktop, every opener of the window ("Open
    // folder", "Edit subtitles", the update site, the about box's link, the help menu); nothing
    // is really opened unless Opener is set: it is called in the window's place and the end it
    // tells is the window's (ShellOpenAsync opens for real).
    std::vector<std::string> ShellOpened;
    TDesktopOpener::TStart Opener;
    // The program's own files (lang/, update/): Dir/program unless set.
    std::string ProgramDataFolder;
    // The update question: its answers (none left: No), the "Do not ask again" box, how often it
    // was asked. The checker's adjustments; by default its server is 127.0.0.1 where nothing
    // listens, and its page goes to the window's opener (ShellOpened, Opener).
    std::deque<bool> UpdateAnswers;
    bool UpdateDontAsk = false;
    int UpdateQuestions = 0;
    std::function<void()> OnUpdateQuestion;  // called as the question is asked
    std::function<void(TNetUpdater&)> ConfigureUpdater;
    // Settings for a conversion: the working folder in Dir, no burning, no update question.
    void ConversionSettings();
    std::string WorkingFolder() const { return Dir.file("work"); }
    // A value of the key "Software\KVU\Orvandel" as text (numbers in decimal); "" when missing.
    std::string Value(const std::string& Name) const;
    // Every text a table of a window made here did not hold; the fixture's end fails on any.
    std::shared_ptr<TUntranslatedTexts> Untranslated = std::make_shared<TUntranslatedTexts>();
};

// A small film made by ffmpeg (320x240, 25 fps, a sine tone), made once per path.
// False when ffmpeg is missing or fails.
bool MakeClip(const std::string& Path, int Seconds);

// A clip of Seconds seconds in the fixture's folder ("clipN.avi"); its path.
std::string Clip(TWindowFixture& F, int Seconds);
// The project tree of a window.
TProjectTree* TreeOf(TFrm_TrevantoMain& W);

// True when the log holds an entry containing Text.
bool LogHas(TLog& Log, const std::string& Text);
// True when the log holds an entry of severity S whose text is Text.
bool LogHas(TLog& Log, TSeverity S, const std::string& Text);

}  // namespace orv::test
