#include "ui/settings/U_TrevantoSettings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/base/U_Format.h"
#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_PublishedProperties_Styles.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "ui/project_file/XmlPropertyStore.h"

namespace orv {

namespace {

// Lines of the store not understood that are named one by one; the rest are counted.
constexpr std::size_t MaxStoreProblemsLogged = 10;

std::string KnownLanguageCode(const std::string& Code) {
    // Row 0 ("Unspecified") has the empty code, so an unknown code selects it.
    return std::string(DvdLanguageByCode(Code)->Code2);
}

// A property store over one registry key. Reading goes through a view of the user's
// root as read before Load; writing through the editor of one locked change.
class TRegKeyStore : public TPropertyStore {
public:
    TRegKeyStore(const TRegView* View, TRegEditor* Editor, std::string Key)
        : View_(View), Editor_(Editor), Key_(std::move(Key)) {}

    std::optional<std::string> ReadText(std::string_view Name) override {
        std::optional<TRegValue> V = View_ ? View_->Value(Key_, Name) : Editor_->Value(Key_, Name);
        if (!V) return std::nullopt;
        if (auto N = V->Number()) return std::to_string(static_cast<std::int32_t>(*N));
        if (auto T = V->Text()) return *T;
        return std::string();  // another kind of value: no text a setter could take
    }
    void WriteText(std::string_view Name, std::string_view Text) override {
        Editor_->SetValue(Key_, Name, TRegValue::String(Text));
    }
    void WriteInteger(std::string_view Name, std::int32_t Value) override {
        Editor_->SetValue(Key_, Name, TRegValue::Dword(static_cast<std::uint32_t>(Value)));
    }
    std::unique_ptr<TPropertyStore> Child(std::string_view Name, bool Create) override {
        std::string Sub = Key_ + "\\" + std::string(Name);
        if (Create) {
            Editor_->CreateKey(Sub);
        } else if (View_ ? !View_->KeyExists(Sub) : !Editor_->KeyExists(Sub)) {
            return nullptr;
        }
        return std::make_unique<TRegKeyStore>(View_, Editor_, std::move(Sub));
    }
    std::size_t EntryCount() override {
        if (View_) return View_->ValueNames(Key_).size() + View_->SubKeyNames(Key_).size();
        return Editor_->ValueNames(Key_).size() + Editor_->SubKeyNames(Key_).size();
    }

private:
    const TRegView* View_;
    TRegEditor* Editor_;
    std::string Key_;
};

std::string SettingsKeyPath() { return std::string(SettingsRegKey) + "\\" + std::string(SettingsRegSubKey); }

// The table of one property of the settings.
TPropertyTable OnePropertyTable(const TPropertyTable& All, const TPublishedProperty& P) {
    TPropertyTable T(All.ClassName, All.Type);
    T.Properties.push_back(P);
    return T;
}

// Why the stored value of P is of a type its kind cannot hold; "" when it fits or is missing.
// Numbers and texts stand for the integer kinds (a text that is no number reads as the rules
// say); every other kind is a text.
std::string WrongType(const TRegView& View, const std::string& Key, const TPublishedProperty& P) {
    if (P.Kind == TPropertyKind::Object || P.Kind == TPropertyKind::Set) return {};
    const std::optional<TRegValue> V = View.Value(Key, P.Name);
    if (!V) return {};
    const bool IsText = V->Text().has_value(), IsNumber = V->Number().has_value();
    switch (P.Kind) {
        case TPropertyKind::Integer:
        case TPropertyKind::Char:
        case TPropertyKind::Color:
        case TPropertyKind::ColorWord:
        case TPropertyKind::Charset:
            if (IsText || IsNumber) return {};
            return "a value of type " + std::to_string(V->Type) + " where a number belongs";
        default:
            if (IsText) return {};
            return IsNumber ? std::string("a number where a text belongs")
                            : "a value of type " + std::to_string(V->Type) + " where a text belongs";
    }
}

}  // namespace

std::string ExcludeTrailingSeparator(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    return Path;
}

TTrevantoSettings::TTrevantoSettings(std::string ProgramFolder)
    : ProgramFolder_(ExcludeTrailingSeparator(std::move(ProgramFolder))),
      Menu_Title_Font_(std::make_unique<TTextFont>()),
      Menu_Font_(std::make_unique<TTextFont>()),
      Stt_TypeSettings_(std::make_unique<TTypeSettingList>()) {
    SetDefaults();
}

void TTrevantoSettings::SetChap_Duration_Ms(std::int64_t Value) {
    Chap_Duration_Ms_ = std::max(Value, MinChapterDurationMs);
}

void TTrevantoSettings::SetMenu_Entries_Per_Pages(std::int32_t Value) {
    Menu_Entries_Per_Pages_ = std::clamp(Value, MinMenuEntriesPerPage, MaxMenuEntriesPerPage);
}

void TTrevantoSettings::SetStt_default_language(const std::string& Code) {
    Stt_default_language_ = KnownLanguageCode(Code);
}

void TTrevantoSettings::SetAud_default_language(const std::string& Code) {
    Aud_default_language_ = KnownLanguageCode(Code);
}

void TTrevantoSettings::SetDefaults() {
    // Without a documents folder (none configured, or set to the home folder) the home
    // folder holds the working folder; the root folder joins without a doubled separator.
    std::string Documents = GetMyDocumentsFolder();
    if (Documents.empty()) {
        const char* Home = std::getenv("HOME");
        Documents = (Home && *Home == '/') ? Home : "/";
    }
    Documents = ExcludeTrailingSeparator(std::move(Documents));
    Gen_Workingfolder = (Documents == "/" ? Documents : Documents + "/") + "Orvandel";
    Gen_CheckForUpdate = true;
    Gen_BypassPromptForUpdateDialog = false;
    Gen_Theme = "Default";
    Gen_FlipPreview = false;
    Gen_RememberLastOpenedFolder = false;
    Chap_AutoInsertChapter = true;
    Chap_dont_insert_in_small_segments = true;
    SetChap_Duration_Ms(300000);
    Chap_Minimum_Segment_Duration_Ms = 900000;
    Auth_Auto_Start = true;
    Auth_Integrate_Menu = true;
    Auth_Sequential_Playback = true;
    Auth_Loop_Playback = true;
    Menu_Default_title = "My DVD";
    Menu_Default_Background = (ProgramFolder_ == "/" ? std::string() : ProgramFolder_) + "/background/kvu.jpg";
    SetMenu_Entries_Per_Pages(4);

    TTextFont Title;
    Title.Name = "Arial";
    Title.SetSize(24);
    Title.Style = fsBold | fsUnderline;
    Title.Color = clWhite;
    *Menu_Title_Font_ = Title;
    TTextFont Entry;
    Entry.Name = "Arial";
    Entry.SetSize(16);
    Entry.Style = fsBold;
    Entry.Color = clWhite;
    *Menu_Font_ = Entry;

    TvFmt_Video_Standard = vs_automatic;
    TvFmt_TV_Screen = tvs_automatic;
    TvFmt_Resize = r_automatic;
    Burn_On_Dvd = true;
    Burn_Writer = 0;
    Burn_AddOriginalFilesToDvd = false;
    Burn_Speed.clear();
    Burn_delete_files = true;
    Burn_Send_Stats = true;
    Burn_Dont_Eject_At_Completion = false;
    Burn_Prefer_SAO_Mode = false;
    SetStt_default_language(std::string(DefaultDvdLanguage()->Code2));
    Stt_auto_select_on_dvd = true;
    if (Stt_TypeSettings_->Count() > 0)
        Stt_TypeSettings_->GetItem(0)->SetDefaults();
    else
        Stt_TypeSettings_->Add();
    SetAud_default_language(Stt_default_language_);
    Aud_format = af_automatic;
    Aud_auto_select_on_dvd = true;
    Aud_no_fix_gaps = false;
    Enc_target_size = 4400;
    Enc_Conversion_priority = TThreadPriority::Normal;
    Enc_video_qmin = 1;
    enc_Log_Engine_Messages = false;
}

void TTrevantoSettings::Load(const TRegStore& Store) {
    Stt_TypeSettings_->Clear();
    TRegView View = Store.Read(TRegRoot::CurrentUser);
    const std::string Key = SettingsKeyPath();
    if (View.KeyExists(Key)) {
        TRegKeyStore Node(&View, nullptr, Key);
        ReadPublished(*this, Properties(), Node, std::string(SettingsRegSubKey));
    }
    if (Stt_TypeSettings_->Count() == 0) Stt_TypeSettings_->Add();
}

bool TTrevantoSettings::LoadOrReset(const TRegStore& Store, TLoggingObject& Log, std::string* Unread,
                                     std::string* Damage) {
    bool Complete = true;
    if (Unread) Unread->clear();
    if (Damage) Damage->clear();
    // The first thing that fell back names the damage; the count of the others follows it.
    std::size_t FellBack = 0;
    auto Damaged = [&](const std::string& What) {
        Complete = false;
        if (Damage && FellBack++ == 0) *Damage = What;
    };
    try {
        Stt_TypeSettings_->Clear();
        TRegView View = Store.Read(TRegRoot::CurrentUser);
        // The first lines not understood are named by file and line; the rest are counted, so
        // a badly damaged store does not flood the log.
        const std::vector<TRegProblem>& Problems = View.Problems();
        for (std::size_t I = 0; I < Problems.size() && I < MaxStoreProblemsLogged; ++I)
            Log.Log(EVT_WARNING,
                    "Settings store: a line is not understood and is ignored (" + ProblemText(Problems[I]) + ")");
        if (Problems.size() > MaxStoreProblemsLogged)
            Log.Log(EVT_WARNING, "Settings store: " + std::to_string(Problems.size() - MaxStoreProblemsLogged) +
                                     " more lines are not understood and are ignored");
        for (const TRegProblem& P : Problems) Damaged("a line is not understood: " + ProblemText(P));
        const std::string Key = SettingsKeyPath();
        if (View.KeyExists(Key)) {
            TRegKeyStore Node(&View, nullptr, Key);
            // Value by value: one that cannot be read falls back to its default alone.
            const TPropertyTable& All = Properties();
            for (const TPublishedProperty& P : All.Properties) {
                const TPropertyTable One = OnePropertyTable(All, P);
                try {
                    if (const std::string Why = WrongType(View, Key, P); !Why.empty())
                        throw EPropertyStoreError(std::string(SettingsRegSubKey) + "/" + P.Name + ": " + Why);
                    ReadProperties(this, One, Node, std::string(SettingsRegSubKey));
                } catch (const EPropertyStoreError& E) {
                    Damaged("setting \"" + P.Name + "\" cannot be read (" + E.what() + ")");
                    Log.Log(EVT_WARNING, "Setting \"" + P.Name + "\" cannot be read; its default is used (" +
                                             E.what() + ")");
                    // The default is carried over through a property tree in memory.
                    TTrevantoSettings Defaults(ProgramFolder_);
                    TXmlElement Tree;
                    TXmlPropertyStore Default(Tree);
                    WriteProperties(&Defaults, One, Default);
                    ReadProperties(this, One, Default, std::string());
                }
            }
        }
        if (Stt_TypeSettings_->Count() == 0) Stt_TypeSettings_->Add();
    } catch (const std::exception& E) {  // TRegStoreError: the store file cannot be read
        Log.Log(EVT_WARNING, "Load settings error. Reset to defaults.");
        Log.Log(EVT_INFO, E.what());
        if (Unread) *Unread = E.what();
        SetDefaults();
        return false;
    }
    // Output must never land in whatever folder the program was started in.
    if (Gen_Workingfolder.empty() || Gen_Workingfolder.front() != '/') {
        const std::string Given = Gen_Workingfolder;
        TTrevantoSettings Defaults(ProgramFolder_);
        Gen_Workingfolder = Defaults.Gen_Workingfolder;
        Log.LogFmt(EVT_WARNING,
                   "The working folder \"%s\" is no absolute folder; the default working folder \"%s\" is used", Given,
                   Gen_Workingfolder);
        Damaged(Format("the working folder \"%s\" is no absolute folder", {Given}));
    }
    if (Damage && FellBack > 1) *Damage += ", and " + std::to_string(FellBack - 1) + " more";
    return Complete;
}

void TTrevantoSettings::Save(TRegStore& Store) const {
    Store.Edit(TRegRoot::CurrentUser, [this](TRegEditor& Editor) {
        const std::string Key = SettingsKeyPath();
        Editor.CreateKey(Key);
        TRegKeyStore Node(nullptr, &Editor, Key);
        WritePublished(*this, Properties(), Node);
    });
}

}  // namespace orv
