#include "ui/settings/U_TrevantoSettings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_PublishedProperties_Styles.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "platform/TextCase.h"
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

// Settings whose default would act on the user's files or media: the folder a job writes (and,
// told to overwrite, empties) and the burning choices. A job nobody watches does not run with
// the default of one that cannot be read.
bool DecidesTheJob(std::string_view Name) {
    static constexpr std::string_view Names[] = {"Gen_Workingfolder", "Burn_On_Dvd", "Burn_Writer",
                                                 "Burn_delete_files", "Burn_AddOriginalFilesToDvd"};
    return std::find(std::begin(Names), std::end(Names), Name) != std::end(Names);
}

// Where a line of the store that is not understood stands, as far as the settings care.
struct TProblemPlace {
    bool SettingsKeyLine = false;  // the key line of the settings themselves
    std::string Setting;           // else the setting it belongs to; "" for any other place
};

// A key path as a key line meant it: its names without the root, empty names between
// backslashes left out ("HKEY_CURRENT_USER\\Software\\Junk" means Software\Junk).
std::vector<std::string_view> MeantKeyNames(std::string_view Path) {
    std::vector<std::string_view> Names;
    std::size_t Start = 0;
    while (Start <= Path.size()) {
        std::size_t End = Path.find('\\', Start);
        if (End == std::string_view::npos) End = Path.size();
        if (End > Start) Names.push_back(Path.substr(Start, End - Start));
        Start = End + 1;
    }
    if (!Names.empty() && SameTextNoCase(Names.front().substr(0, 5), "HKEY_")) Names.erase(Names.begin());
    return Names;
}

TProblemPlace PlaceOf(const TRegProblem& P) {
    static constexpr std::string_view Settings[] = {"Software", "KVU", "Orvandel", "settings"};
    constexpr std::size_t Depth = std::size(Settings);
    const std::vector<std::string_view> Names = MeantKeyNames(P.Key);
    if (Names.size() < Depth) return {};
    for (std::size_t I = 0; I < Depth; ++I)
        if (!SameTextNoCase(Names[I], Settings[I])) return {};
    TProblemPlace Place;
    // A line below a sub-key of the settings belongs to the setting the sub-key is named after
    // (a font, the style list); a value line of the settings key to the setting it names.
    std::string_view Name;
    if (Names.size() > Depth)
        Name = Names[Depth];
    else if (P.KeyLine)
        Place.SettingsKeyLine = true;
    else
        Name = P.ValueName;
    if (const TPublishedProperty* Setting = TTrevantoSettings::Properties().Find(Name); Setting && !Name.empty())
        Place.Setting = Setting->Name;
    return Place;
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
                                     std::string* Damage, std::string* JobRefusal) {
    bool Complete = true;
    if (Unread) Unread->clear();
    if (Damage) Damage->clear();
    if (JobRefusal) JobRefusal->clear();
    // The first thing that fell back names the damage; the count of the others follows it.
    std::size_t FellBack = 0;
    auto Damaged = [&](const std::string& What, std::size_t Count = 1) {
        Complete = false;
        if (Damage && FellBack == 0) *Damage = What;
        FellBack += Count;
    };
    // The same for what an automatic job cannot run with.
    std::size_t Refusals = 0;
    auto Refuse = [&](const std::string& What) {
        if (JobRefusal && Refusals++ == 0) *JobRefusal = What;
    };
    try {
        Stt_TypeSettings_->Clear();
        TRegView View = Store.Read(TRegRoot::CurrentUser);
        const TPropertyTable& All = Properties();
        // Lines not understood: those of a setting are named with it below; the others are
        // named by file and line, the first ones, and the rest counted, so a badly damaged
        // store does not flood the log. A file that cannot be trusted as a whole, or a key line
        // of the settings not understood (every value below it is lost), refuses a job that
        // nobody watches; lines of other keys decide nothing.
        const std::vector<TRegProblem>& Problems = View.Problems();
        std::vector<const TRegProblem*> SettingLine(All.Properties.size(), nullptr);
        std::size_t Named = 0, Counted = 0;
        for (const TRegProblem& P : Problems) {
            const TProblemPlace Place = P.WholeFile ? TProblemPlace{} : PlaceOf(P);
            if (P.WholeFile) Refuse(ProblemText(P));
            if (!Place.Setting.empty()) {
                const std::size_t I = static_cast<std::size_t>(All.Find(Place.Setting) - All.Properties.data());
                if (!SettingLine[I]) SettingLine[I] = &P;
                continue;
            }
            if (Place.SettingsKeyLine) Refuse("the key line of the settings is not understood: " + ProblemText(P));
            if (Named < MaxStoreProblemsLogged) {
                ++Named;
                Log.Log(EVT_WARNING,
                        "Settings store: a line is not understood and is ignored (" + ProblemText(P) + ")");
            } else {
                ++Counted;
            }
        }
        if (Counted > 0)
            Log.Log(EVT_WARNING,
                    "Settings store: " + std::to_string(Counted) + " more lines are not understood and are ignored");
        if (!Problems.empty()) Damaged("a line is not understood: " + ProblemText(Problems.front()), Problems.size());

        const std::string Key = SettingsKeyPath();
        std::optional<TRegKeyStore> Node;
        if (View.KeyExists(Key)) Node.emplace(&View, nullptr, Key);
        // Value by value: one that cannot be read falls back to its default alone.
        for (std::size_t I = 0; I < All.Properties.size(); ++I) {
            const TPublishedProperty& P = All.Properties[I];
            const TPropertyTable One = OnePropertyTable(All, P);
            std::string Why;  // why the stored value cannot be read
            if (Node) {
                try {
                    if (const std::string Wrong = WrongType(View, Key, P); !Wrong.empty())
                        throw EPropertyStoreError(std::string(SettingsRegSubKey) + "/" + P.Name + ": " + Wrong);
                    ReadProperties(this, One, *Node, std::string(SettingsRegSubKey));
                } catch (const EPropertyStoreError& E) {
                    Why = E.what();
                }
            }
            if (!Why.empty()) {
                Damaged("setting \"" + P.Name + "\" cannot be read (" + Why + ")");
                Log.Log(EVT_WARNING, "Setting \"" + P.Name + "\" cannot be read; its default is used (" + Why + ")");
                // The default is carried over through a property tree in memory.
                TTrevantoSettings Defaults(ProgramFolder_);
                TXmlElement Tree;
                TXmlPropertyStore Default(Tree);
                WriteProperties(&Defaults, One, Default);
                ReadProperties(this, One, Default, std::string());
            } else if (SettingLine[I]) {
                // A line of it is not understood: what it held is lost, and what is read may not be
                // what the user meant.
                Why = ProblemText(*SettingLine[I]);
                const bool Stored = P.Kind == TPropertyKind::Object ? View.KeyExists(Key + "\\" + P.Name)
                                                                     : View.Value(Key, P.Name).has_value();
                Log.Log(EVT_WARNING, "Setting \"" + P.Name + "\" " +
                                         (Stored ? "has a line that is not understood and is ignored ("
                                                 : "cannot be read; its default is used (") +
                                         Why + ")");
            }
            if (!Why.empty() && DecidesTheJob(P.Name))
                Refuse("setting \"" + P.Name + "\" cannot be read (" + Why + ")");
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
        Refuse(Format("the working folder \"%s\" is no absolute folder", {Given}));
    }
    if (Damage && FellBack > 1) *Damage += ", and " + std::to_string(FellBack - 1) + " more";
    if (JobRefusal && Refusals > 1) *JobRefusal += ", and " + std::to_string(Refusals - 1) + " more";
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
