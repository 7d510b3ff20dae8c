/*
 * Stands in for the main window's prompts and dialogs: each call is recorded and answered from
 * queues the test fills beforehand. TWindowFixture::Make builds the window from a setup whose
 * registry, log and program folders live in the temp folder, and whose power-off and shell opener
 * are fakes. The fixture's destructor fails the test if any text reached a table that lacks it.
 * The free helpers make test clips with ffmpeg and search the log.
 */
#include "tests/gui/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QDialog>

#include "engine/files/U_UnicodeUtils.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "engine/inputs/U_av_inputs.h"
#include "platform/TextFont.h"
#include "tests/support/RunTool.h"

namespace orv::test {

namespace {

// Counts the power-offs asked for.
class TCountingPowerOff : public TPowerOff {
public:
    // Holds a reference to the fixture's PowerOffs counter, so the counter must outlive the window
    // that owns this object.
    explicit TCountingPowerOff(int& Count) : Count_(Count) {}
    // Always reports success with an empty error; nothing is powered off, only counted.
    bool PowerOff(std::string& Error) override {
        Error.clear();
        ++Count_;
        return true;
    }

private:
    int& Count_;
};

// Writes under the current user's settings subkey, which is where ConversionSettings puts its
// values.
void PutSetting(const std::shared_ptr<TRegStore>& Store, const std::string& Name, const TRegValue& V) {
    Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", Name, V);
}

}  // namespace

// Records the box, then takes the next queued answer; an empty queue fails the test and declines.
// If WhileAsking is set it runs once while the question is "open", and a CloseQuestion call during
// it turns the answer into false.
bool TRecordingMainPrompts::Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    Boxes.push_back({Caption, Text, Icon, true, {}});
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << Text;
        return false;
    }
    const bool A = Answers.front();
    Answers.pop_front();
    if (WhileAsking) {
        // The hook is moved out and cleared before it runs, so a question asked from inside it
        // does not run it a second time.
        const std::function<void()> During = std::move(WhileAsking);
        WhileAsking = nullptr;
        Asking_ = true;
        ClosedWhileAsking_ = false;
        During();
        Asking_ = false;
        if (ClosedWhileAsking_) return false;
    }
    return A;
}

// Every close is counted, but only a close during the WhileAsking hook changes the pending answer.
void TRecordingMainPrompts::CloseQuestion() {
    ++ClosedQuestions;
    if (Asking_) ClosedWhileAsking_ = true;
}

void TRecordingMainPrompts::Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    Boxes.push_back({Caption, Text, Icon, false, {}});
}

// With no queued answer the button counts as not pressed, without failing the test as Question
// does.
bool TRecordingMainPrompts::MessageWithButton(const std::string& Caption, const std::string& Text, TPromptIcon Icon,
                                              const std::string& Button) {
    Boxes.push_back({Caption, Text, Icon, false, Button});
    if (ButtonAnswers.empty()) return false;
    const bool A = ButtonAnswers.front();
    ButtonAnswers.pop_front();
    return A;
}

// Each queued list answers one dialog; an empty queue means the dialog was cancelled.
std::vector<std::string> TRecordingMainPrompts::OpenFiles(const std::string& Title, const std::string&,
                                                          const std::string& Folder) {
    ++OpenDialogs;
    FileDialogs.push_back({"OpenFiles", Title, Folder, ""});
    if (Chosen.empty()) return {};
    auto R = Chosen.front();
    Chosen.pop_front();
    return R;
}

std::string TRecordingMainPrompts::SaveFile(const std::string& Title, const std::string&, const std::string& Folder,
                                            const std::string& Name) {
    FileDialogs.push_back({"SaveFile", Title, Folder, Name});
    if (Saved.empty()) return {};
    std::string R = Saved.front();
    Saved.pop_front();
    return R;
}

// Takes only the first path of the next queued list. An empty list is still consumed and counts as
// a cancel, so a test can cancel one dialog and answer the next.
std::string TRecordingMainPrompts::OpenFile(const std::string& Title, const std::string&, const std::string& Folder,
                                            const std::string& Name) {
    ++OpenDialogs;
    FileDialogs.push_back({"OpenFile", Title, Folder, Name});
    if (Chosen.empty() || Chosen.front().empty()) {
        if (!Chosen.empty()) Chosen.pop_front();
        return {};
    }
    std::string R = Chosen.front().front();
    Chosen.pop_front();
    return R;
}

// The user and machine registry files sit in the temp folder, so the window never reads or writes
// the real configuration.
TWindowFixture::TWindowFixture() {
    TRegStorePaths P;
    P.UserFile = Dir.file("config/KVU/registry.reg");
    P.MachineFile = Dir.file("machine/registry.reg");
    Store = std::make_shared<TRegStore>(P);
    LogFolder = Dir.file("log");
}

// Takes the same lock as the OnUntranslated callback, which holds its own copy of the shared
// record.
TWindowFixture::~TWindowFixture() {
    std::lock_guard<std::mutex> L(Untranslated->M);
    std::string List;
    for (const std::string& T : Untranslated->Texts) List += "\n  " + T;
    EXPECT_TRUE(Untranslated->Texts.empty()) << "texts handed to a text table that does not hold them (a "
                                                "French user reads them in English):" << List;
}

std::unique_ptr<TFrm_TrevantoMain> TWindowFixture::Make(std::vector<std::string> Args, int Instance) {
    TMainWindowSetup S;
    S.Store = Store;
    S.LogFolder = LogFolder;
    S.Arguments = std::move(Args);
    S.InstanceIndex = Instance;
    S.LoadLibraries = LoadLibraries;
    S.Prompts = &Prompts;
    S.Remote.Enabled = Remote;
    S.Remote.SessionBus = SessionBus;
    S.Remote.SystemBus = SystemBus;
    S.Remote.PowerOff = std::make_unique<TCountingPowerOff>(PowerOffs);
    // Every address is recorded. Without a test Opener, the done callback, when given, hears at
    // once that the opener ran with exit code 0.
    S.ShellOpen = [this](const std::string& Address, TShellOpenDone Done) {
        ShellOpened.push_back(Address);
        if (Opener)
            Opener(Address, std::move(Done));
        else if (Done)
            Done(TShellOpenExit{TShellOpenExit::seOpened, 0});
    };
    // Captures the shared record by value rather than this, so the callback keeps the record alive
    // on its own.
    S.OnUntranslated = [R = Untranslated](const std::string& Table, const std::string& English) {
        std::lock_guard<std::mutex> L(R->M);
        R->Texts.insert(Table + ": " + English);
    };
    S.ProgramDataFolder = ProgramDataFolder.empty() ? Dir.file("program") : ProgramDataFolder;
    // Counts the question and runs the test's hook first. It then sets DontAsk from UpdateDontAsk
    // and answers from the queue, declining when the queue is empty.
    S.AskUpdateQuestion = [this](bool& DontAsk) {
        ++UpdateQuestions;
        if (OnUpdateQuestion) OnUpdateQuestion();
        DontAsk = UpdateDontAsk;
        if (UpdateAnswers.empty()) return false;
        const bool A = UpdateAnswers.front();
        UpdateAnswers.pop_front();
        return A;
    };
    // Points the updater at port 1 on the loopback address so no update check reaches the network;
    // the test's own ConfigureUpdater runs afterwards and can override this.
    S.ConfigureUpdater = [this](TNetUpdater& U) {
        U.WebBaseForUpdateFiles = "http://127.0.0.1:1";
        U.DownloadPage = "http://127.0.0.1:1/download";
        if (ConfigureUpdater) ConfigureUpdater(U);
    };

    // With real dialogs, each modal dialog goes through RunModal. Without a test handler, any
    // dialog fails the test and counts as cancelled. Otherwise the recording dialogs below answer.
    if (RealDialogs)
        S.RunModal = RunModal ? RunModal : TRunModal([](QDialog& D) {
            ADD_FAILURE() << "unexpected modal dialog " << D.objectName().toStdString();
            return false;
        });
    else
        S.Dialogs = &Dialogs;
    return std::make_unique<TFrm_TrevantoMain>(std::move(S));
}

// The working folder must exist before it is stored; burning and the update check are switched off
// so a conversion ends at the files.
void TWindowFixture::ConversionSettings() {
    std::filesystem::create_directories(WorkingFolder());
    PutSetting(Store, "Gen_Workingfolder", TRegValue::String(WorkingFolder()));
    PutSetting(Store, "Burn_On_Dvd", TRegValue::String("FALSE"));
    PutSetting(Store, "Gen_CheckForUpdate", TRegValue::String("FALSE"));
}

// Like every recording dialog below, this notes the call, fails the test when no handler is set,
// and then returns the handler's result or false.
bool TRecordingMainDialogs::Options(int Page) {
    Calls.push_back("Options " + std::to_string(Page));
    if (!OnOptions) ADD_FAILURE() << "unexpected options dialog";
    return OnOptions && OnOptions(Page);
}

bool TRecordingMainDialogs::AskDuration(TAv_input_file& Input) {
    // An input with no files is recorded with an empty name.
    const std::string First = Input.Files.Count() > 0 ? Input.Files.GetItem(0).FileName : std::string();
    Calls.push_back("Duration " + UniExtractFileName(First));
    if (!OnDuration) ADD_FAILURE() << "unexpected duration dialog";
    return OnDuration && OnDuration(Input);
}

bool TRecordingMainDialogs::ChapterTime(int& Seconds) {
    Calls.push_back("ChapterTime " + std::to_string(Seconds));
    if (!OnChapterTime) ADD_FAILURE() << "unexpected chapter time dialog";
    return OnChapterTime && OnChapterTime(Seconds);
}

bool TRecordingMainDialogs::Language(std::string& Code) {
    Calls.push_back("Language " + Code);
    if (!OnLanguage) ADD_FAILURE() << "unexpected language dialog";
    return OnLanguage && OnLanguage(Code);
}

bool TRecordingMainDialogs::Font(TTextFont& Font) {
    Calls.push_back("Font " + Font.Name);
    if (!OnFont) ADD_FAILURE() << "unexpected font dialog";
    return OnFont && OnFont(Font);
}

bool TRecordingMainDialogs::SubtitleStyles(TTypeSettingList& Styles, std::string& StyleName,
                                           const std::string& SampleText) {
    Calls.push_back("Styles " + StyleName);
    if (!OnSubtitleStyles) ADD_FAILURE() << "unexpected style editor";
    return OnSubtitleStyles && OnSubtitleStyles(Styles, StyleName, SampleText);
}

void TRecordingMainDialogs::About() { Calls.push_back("About"); }

// An existing file is reused as it is. Otherwise ffmpeg writes a 320x240, 25 fps test picture with
// a 440 Hz tone lasting Seconds. The result is true only when ffmpeg exited normally with code 0.
bool MakeClip(const std::string& Path, int Seconds) {
    if (std::filesystem::exists(Path)) return true;
    const std::string D = std::to_string(Seconds);
    const TToolRun R = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=size=320x240:rate=25:duration=" + D, "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=" + D, "-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2",
                                   "-shortest", Path});
    return R.Exited && R.ExitCode == 0;
}

// Reads the key above the settings subkey. Numbers are cast to a signed 32-bit value, so a stored
// 0xFFFFFFFF reads as "-1"; a missing value gives "".
std::string TWindowFixture::Value(const std::string& Name) const {
    const auto V = Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", Name);
    if (!V) return "";
    if (auto N = V->Number()) return std::to_string(static_cast<std::int32_t>(*N));
    return V->Text().value_or("");
}

// Matches any severity and any entry that contains Text.
bool LogHas(TLog& Log, const std::string& Text) {
    for (int i = 0; i < Log.EntryCount(); ++i)
        if (Log.GetEntry(i).Text().find(Text) != std::string::npos) return true;
    return false;
}

// Here both the severity and the whole text must match exactly.
bool LogHas(TLog& Log, TSeverity S, const std::string& Text) {
    for (int i = 0; i < Log.EntryCount(); ++i)
        if (Log.GetEntry(i).Severity() == S && Log.GetEntry(i).Text() == Text) return true;
    return false;
}

// The length is part of the file name, so clips of equal length share one file and MakeClip reuses
// it.
std::string Clip(TWindowFixture& F, int Seconds) {
    const std::string Path = F.Dir.file("clip" + std::to_string(Seconds) + ".avi");
    EXPECT_TRUE(MakeClip(Path, Seconds));
    return Path;
}

// qobject_cast gives null when the tree widget is not a TProjectTree.
TProjectTree* TreeOf(TFrm_TrevantoMain& W) { return qobject_cast<TProjectTree*>(W.Pieces().Tree()); }

}  // namespace orv::test
