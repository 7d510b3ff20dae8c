// The language pack over a tree of plain components: the scan, the choice by code and by
// locale, the reference file and applying a translation.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "components/C_LangPack.h"
#include "components/Lang_Languages.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;

// A component with the properties it is given; children are shared so the tree can be
// walked again and again.
struct TFake {
    std::string Name;
    TLangKind Kind = TLangKind::Control;
    std::map<TLangProp, std::string> Texts;
    std::map<TLangProp, std::vector<std::string>> Lines;
    std::map<TLangProp, int> Ints;
    std::optional<TLangFont> Font;
    std::vector<std::shared_ptr<TFake>> Children;
};

class TFakeComponent : public ILangComponent {
public:
    // Each wrapper points at the shared TFake, so changes made through any wrapper reach the data
    // the test checks.
    explicit TFakeComponent(std::shared_ptr<TFake> F) : F_(std::move(F)) {}
    std::string Name() const override { return F_->Name; }
    TLangKind Kind() const override { return F_->Kind; }
    // Owned builds fresh wrappers on every call over the same shared children, so the tree can be
    // walked any number of times.
    std::vector<std::unique_ptr<ILangComponent>> Owned() const override {
        std::vector<std::unique_ptr<ILangComponent>> R;
        for (auto& C : F_->Children) R.push_back(std::make_unique<TFakeComponent>(C));
        return R;
    }
    // A property counts as present when it is in any of the three maps.
    bool Has(TLangProp P) const override { return F_->Texts.count(P) || F_->Lines.count(P) || F_->Ints.count(P); }
    // The getters and setters use at(), so touching a property the fake was not given throws
    // std::out_of_range instead of adding it quietly.
    std::string GetText(TLangProp P) const override { return F_->Texts.at(P); }
    void SetText(TLangProp P, const std::string& V) override { F_->Texts.at(P) = V; }
    std::vector<std::string> GetLines(TLangProp P) const override { return F_->Lines.at(P); }
    void SetLine(TLangProp P, std::size_t I, const std::string& V) override { F_->Lines.at(P).at(I) = V; }
    int GetInt(TLangProp P) const override { return F_->Ints.at(P); }
    void SetInt(TLangProp P, int V) override { F_->Ints.at(P) = V; }
    std::optional<TLangFont> Font() const override { return F_->Font; }
    void SetFont(const TLangFont& Font) override { F_->Font = Font; }

private:
    std::shared_ptr<TFake> F_;
};

class TFakeTree : public ILangTree {
public:
    // The root has no name, and the form hangs below it.
    std::shared_ptr<TFake> RootF = std::make_shared<TFake>();
    std::unique_ptr<ILangComponent> Root() const override { return std::make_unique<TFakeComponent>(RootF); }
    // The main font is fixed at Sans 8, the same as the form and label fonts.
    std::optional<TLangFont> MainFont() const override { return TLangFont{"Sans", 8}; }
};

// Creates a named child, links it under Owner and returns it so the test can set its properties.
std::shared_ptr<TFake> Add(std::shared_ptr<TFake> Owner, std::string Name) {
    auto C = std::make_shared<TFake>();
    C->Name = std::move(Name);
    Owner->Children.push_back(C);
    return C;
}

// A form with a label, a list, an excluded edit with an owned button, and a text table.
struct TSampleForm {
    TFakeTree Tree;
    std::shared_ptr<TFake> Form, Label, List, Edit, Inner, Table, Deep;
    TSampleForm() {
        Form = Add(Tree.RootF, "Frm_Test");
        Form->Texts[TLangProp::Caption] = "Test form";
        Form->Font = TLangFont{"Sans", 8};
        Label = Add(Form, "Lb_Name");
        Label->Texts = {{TLangProp::Caption, "Name"}, {TLangProp::Hint, "The name"}};
        Label->Ints = {{TLangProp::ShowHint, 1}, {TLangProp::Alignment, 0}};
        Label->Font = TLangFont{"Sans", 8};
        List = Add(Form, "cb_kind");
        List->Texts = {{TLangProp::Text, "One"}, {TLangProp::Hint, " "}};
        List->Lines[TLangProp::Items] = {"One", "Two"};
        List->Ints[TLangProp::ItemIndex] = 1;
        Edit = Add(Form, "tb_value");
        Edit->Texts[TLangProp::Text] = "42";
        Inner = Add(Edit, "bt_inner");
        Inner->Texts[TLangProp::Caption] = "Go";
        // The component between the form and "Unowned" has an empty name, which breaks the dotted
        // path; Deep is collected as "Unowned" alone.
        Deep = Add(Add(Form, ""), "Unowned");
        Deep->Texts[TLangProp::Caption] = "Deep";
        Table = Add(Form, "Ts");
        // The text table has only Items lines and no caption.
        Table->Kind = TLangKind::StringTable;
        Table->Lines[TLangProp::Items] = {"File copying completed", "Cancel"};
    }
};

TEST(LangPackRecord, CollectNamesOwnersAndExclusionsIgnoringCase) {
    TSampleForm F;
    std::vector<TLangCollected> List;
    // The exclusion is upper case while the component names are mixed case, so it only matches if
    // case is ignored.
    TLanguageRecord::CollectComponents("", List, TLangNameList{"FRM_TEST.TB_VALUE"}, F.Tree.Root());
    std::vector<std::string> Names;
    for (auto& E : List) Names.push_back(E.Name);
    // Components come in depth-first child order. The excluded edit is left out, but its child
    // keeps the full dotted path. The unnamed owner breaks the path for Unowned, and the unnamed
    // root never appears.
    EXPECT_EQ(Names, (std::vector<std::string>{"Frm_Test", "Frm_Test.Lb_Name", "Frm_Test.cb_kind",
                                               "Frm_Test.tb_value.bt_inner", "Unowned", "Frm_Test.Ts"}));
}

TEST(LangPackRecord, ReferenceFileHoldsUntranslatedPartsAndApplyingItChangesNothing) {
    TempDir Dir;
    TSampleForm F;
    // The edit is excluded in the exact case of its full name here.
    TLangNameList Excl{"Frm_Test.tb_value"};
    TLanguageRecord Ref(&F.Tree, &Excl);
    Ref.Header.Version = 0x0201006E;
    ASSERT_TRUE(Ref.SaveToFile(Dir.file("TRV_ORIGINAL.SPK"))) << Ref.ErrorText();
    const auto D = ReadLanguageFile(Dir.file("TRV_ORIGINAL.SPK"));
    // A reference file is written in format 4.
    EXPECT_EQ(D.Header.Format, 4u);
    ASSERT_EQ(D.Groups.size(), 6u);
    const TLangGroup& Lb = D.Groups[1];
    EXPECT_EQ(Lb.Name, "Frm_Test.Lb_Name");
    // The label and the list have both a caption or text and a hint written, and both get 0x212.
    EXPECT_EQ(Lb.NameType, 0x212u);
    EXPECT_EQ(Lb.Parts[0], (TLangPart{1, "Name"}));
    // The hint part has type 0x12, while the caption part has type 1.
    EXPECT_EQ(Lb.Parts[1], (TLangPart{0x12, "The name"}));
    EXPECT_EQ(Lb.Parts[2], (TLangPart{0, ""}));
    const TLangGroup& Cb = D.Groups[2];
    // The list's hint is a single space, so it counts as blank and its part is not written.
    EXPECT_EQ(Cb.NameType, 0x212u);  // a blank hint is not written
    EXPECT_EQ(Cb.Parts[0], (TLangPart{1, "One"}));
    // Items are joined into one part of type 3, each line ending with CR LF.
    EXPECT_EQ(Cb.Parts[2], (TLangPart{3, "One\r\nTwo\r\n"}));
    // No part in the reference file is marked translated.
    for (const auto& G : D.Groups)
        for (const auto& P : G.Parts) EXPECT_FALSE(P.Translated());

    TLanguageRecord Apply(&F.Tree, &Excl);
    // A second record over the same tree applies the file and leaves every text as it was.
    ASSERT_TRUE(Apply.ApplyLanguageFile(Dir.file("TRV_ORIGINAL.SPK")));
    EXPECT_EQ(F.Label->Texts[TLangProp::Caption], "Name");
    EXPECT_EQ(F.List->Lines[TLangProp::Items], (std::vector<std::string>{"One", "Two"}));
}

TEST(LangPackRecord, TranslationReachesCaptionsHintsItemsAndFonts) {
    TempDir Dir;
    TSampleForm F;
    // The exclusion is only the edit's own name, without the form's prefix.
    TLangNameList Excl{"tb_value"};
    TLangFileData D;
    D.Header.LanguageId = 0x040C;
    D.Header.LanguageName = "Français";
    D.Header.FontName = "Serif";
    D.Header.MinFontSize = 10;
    D.Groups = {
        {0x211, "frm_test", 0, {{0x21, "Formulaire"}, {0, ""}, {0, ""}}},
        {0x212, "Frm_Test.Lb_Name", 1, {{0x21, "Nom"}, {0x22, "Le nom"}, {0, ""}}},
        {0x213, "Frm_Test.cb_kind", 0, {{0x21, "Un"}, {0, ""}, {0x23, "Un\r\nDeux\r\nTrois\r\n"}}},
        {0x211, "Frm_Test.tb_value", 0, {{0x21, "excluded"}, {0, ""}, {0, ""}}},
        {0x211, "Frm_Test.tb_value.bt_inner", 0, {{0x21, "Aller"}, {0, ""}, {0, ""}}},
        {0x211, "Frm_Test.Ts", 0, {{0, ""}, {0, ""}, {0x23, "Copie des fichiers terminée\r\n"}}},
        {0x211, "Frm_Test.Nobody", 0, {{0x21, "x"}, {0, ""}, {0, ""}}},
        {0x211, "Unowned", 0, {{1, "not marked"}, {0, ""}, {0, ""}}},
    };
    WriteLanguageFile(Dir.file("fr.SPK"), D);
    TLanguageRecord R(&F.Tree, &Excl);
    // The translation file is written from plain data without a format field set, and is applied
    // through a fresh record.
    ASSERT_TRUE(R.ApplyLanguageFile(Dir.file("fr.SPK")));
    EXPECT_EQ(F.Form->Texts[TLangProp::Caption], "Formulaire");
    EXPECT_EQ(F.Label->Texts[TLangProp::Caption], "Nom");
    EXPECT_EQ(F.Label->Texts[TLangProp::Hint], "Le nom");
    // The label's group carries 1 in its third field; after applying, ShowHint is 0 and Alignment
    // is 1.
    EXPECT_EQ(F.Label->Ints[TLangProp::ShowHint], 0);
    EXPECT_EQ(F.Label->Ints[TLangProp::Alignment], 1);
    EXPECT_EQ(F.List->Texts[TLangProp::Text], "Un");
    // Lines beyond those the list has are dropped; the selection stays.
    EXPECT_EQ(F.List->Lines[TLangProp::Items], (std::vector<std::string>{"Un", "Deux"}));
    EXPECT_EQ(F.List->Ints[TLangProp::ItemIndex], 1);
    // The edit has no Caption, so its own group's caption has nothing to change, and its Text
    // stays "42".
    EXPECT_EQ(F.Edit->Texts[TLangProp::Text], "42");
    EXPECT_EQ(F.Inner->Texts[TLangProp::Caption], "Aller");
    EXPECT_EQ(F.Table->Lines[TLangProp::Items][0], "Copie des fichiers terminée");
    // The table got one translated line; its second line keeps the original text.
    EXPECT_EQ(F.Table->Lines[TLangProp::Items][1], "Cancel");
    // The Unowned group's part has type 1, not 0x21, so its text is not applied.
    EXPECT_EQ(F.Deep->Texts[TLangProp::Caption], "Deep");
    EXPECT_EQ(F.Label->Font->Name, "Serif");
    // The header's font name and minimum size of 10 replace the label's Sans 8.
    EXPECT_EQ(F.Label->Font->Size, 10);
}

TEST(LangPackRecord, FormatZeroActsOnTheKindItNames) {
    TempDir Dir;
    TSampleForm F;
    TLangFileData D;
    D.Header.Format = 0;
    D.Groups = {
        {6, "Frm_Test.Lb_Name", 0, {{6, "Nom"}, {6, ""}}},
        {12, "Frm_Test.Ts", 0, {{6, "Terminé\r\nAnnuler\r\nextra\r\n"}}},
        {12, "Frm_Test.cb_kind", 0, {{6, "not a table\r\n"}}},
        {13, "Frm_Test.Lb_Name", 0, {{6, "not a menu item"}, {6, ""}}},
    };
    WriteLanguageFile(Dir.file("f0.SPK"), D);
    // A null exclusion list is accepted.
    TLanguageRecord R(&F.Tree, nullptr);
    ASSERT_TRUE(R.ApplyLanguageFile(Dir.file("f0.SPK")));
    EXPECT_EQ(F.Label->Texts[TLangProp::Caption], "Nom");
    // An empty hint part does not clear the label's hint.
    EXPECT_EQ(F.Label->Texts[TLangProp::Hint], "The name");
    // The third line has no table entry to go to and is dropped.
    EXPECT_EQ(F.Table->Lines[TLangProp::Items], (std::vector<std::string>{"Terminé", "Annuler"}));
    EXPECT_EQ(F.List->Lines[TLangProp::Items][0], "One");
}

class LangListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry files, the program folder and its language folder are all inside the
        // temporary folder, so no test touches real settings.
        Store = std::make_shared<TRegStore>(TRegStorePaths{Dir.file("reg/user.reg"), Dir.file("reg/machine.reg")});
        std::filesystem::create_directories(Dir.path() / "bin/lang");
        List = std::make_unique<TLangList>("Lng_LangId", Store, Dir.file("bin"));
        List->FilePrefix = "TRV_";
        List->SubDir = "lang";
        List->RegKey = "Software\\KVU\\Orvandel";
        List->SetTree(&Form.Tree);
        // SetTree comes before Loaded, so the list knows the component tree by the time it is
        // loaded.
        List->Loaded();
        // The lambda reads User each time it is called, so a test can change User after SetUp.
        List->UserLanguage = [this] { return User; };
    }
    void Make(std::uint32_t Code, const std::string& Name) {
        TLangFileData D;
        D.Header.LanguageId = static_cast<std::uint16_t>(Code);
        D.Header.Name1 = Name;
        D.Header.LanguageName = Name;
        D.Header.Name2 = "team";
        D.Header.Version = 0x02020001;
        // The file's only group sets the label caption to the language name, so the label shows
        // which file was applied last.
        D.Groups = {{0x211, "Frm_Test.Lb_Name", 0, {{0x21, Name}, {0, ""}, {0, ""}}}};
        // FileNameOfCode places the file where the scan looks for it.
        WriteLanguageFile(List->FileNameOfCode(Code), D);
    }
    TempDir Dir;
    TSampleForm Form;
    std::shared_ptr<TRegStore> Store;
    std::unique_ptr<TLangList> List;
    std::uint16_t User = 0x0409;
};

TEST_F(LangListFiles, ScanFollowsTheTableAndStopsAtAMissingSubNumber) {
    Make(0x040C, "French");
    Make(0x00010409, "English 2");
    Make(0x0409, "English");
    // The scan reaches this German file only after sub-number 0, which does not exist, so 0x0407
    // stops there.
    Make(0x00020407, "German 3");  // no sub-number 0: never listed
    List->ScanLanguageFiles();
    ASSERT_EQ(List->Languages().size(), 3u);
    // The order follows the language table, not the order the files were made: English before
    // French, and sub-number 0 before sub-number 1.
    EXPECT_EQ(List->GetLanguageCode(0), 0x0409u);
    EXPECT_EQ(List->GetLanguageCode(1), 0x00010409u);
    EXPECT_EQ(List->GetLanguageCode(2), 0x040Cu);
    // The version 0x02020001 is shown as 2.2.0.1.
    EXPECT_EQ(List->Languages()[2].Text, "French [2.2.0.1] - team");
    // An index past the end gives code 0.
    EXPECT_EQ(List->GetLanguageCode(3), 0u);
}

TEST_F(LangListFiles, SavedCodeFallsBackTo16AndThen10Bits) {
    Make(0x040C, "French");
    Make(0x0409, "English");
    List->ScanLanguageFiles();
    // The saved code asks for French sub-number 1, which has no file.
    Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Lng_LangId", TRegValue::Dword(0x0001040C));
    EXPECT_TRUE(List->LoadSavedLanguage());
    // The full code fails, and its low 16 bits, 0x040C, find French at index 1.
    EXPECT_EQ(List->LanguageIndex(), 1);
    EXPECT_EQ(List->GetLanguageName(), "French");
    EXPECT_EQ(Form.Label->Texts[TLangProp::Caption], "French");
    // No row for 0x0C0C is among the files, but the low 10 bits of 0x0C0C and 0x040C are both
    // 0x00C, so French is chosen.
    EXPECT_TRUE(List->SelectLanguageByCode(0x0C0C));
    EXPECT_EQ(List->LanguageIndex(), 1);
    // No German file exists at any width, so the selection fails.
    EXPECT_FALSE(List->SelectLanguageByCode(0x0407));
}

TEST_F(LangListFiles, DefaultLanguageFromTheUserAndTheChoiceIsSaved) {
    Make(0x040C, "French");
    Make(0x0409, "English");
    List->ScanLanguageFiles();
    // No code is saved, so the user's language picks the default.
    User = 0x0C0C;  // French (Canada): the 10-bit match
    int After = 0;
    List->AfterLanguageSwitch = [&After](TLangList&) { ++After; };
    EXPECT_TRUE(List->LoadSavedLanguage());
    EXPECT_EQ(List->LanguageIndex(), 1);
    EXPECT_EQ(After, 1);
    const auto V = Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Lng_LangId");
    ASSERT_TRUE(V && V->Number());
    // The saved code is the file's code, 0x040C, not the user's 0x0C0C.
    EXPECT_EQ(*V->Number(), 0x040Cu);
}

TEST_F(LangListFiles, RefusedOrFailedSwitches) {
    Make(0x040C, "French");
    Make(0x0409, "English");
    List->ScanLanguageFiles();
    // The callback gets the old and new codes and can veto the switch; English, index 0, is
    // current here.
    List->BeforeLanguageSwitch = [](TLangList&, std::uint32_t Old, std::uint32_t New, bool& Can) {
        EXPECT_EQ(Old, 0x0409u);
        Can = New != 0x040C;
    };
    List->SetLanguageIndex(1);
    // The veto keeps the index at English.
    EXPECT_EQ(List->LanguageIndex(), 0);
    List->BeforeLanguageSwitch = nullptr;
    // With its file removed, French can still be selected but cannot be applied.
    std::filesystem::remove(List->FileNameOfCode(0x040C));
    int After = 0;
    List->AfterLanguageSwitch = [&After](TLangList&) { ++After; };
    List->SetLanguageIndex(1);
    EXPECT_EQ(List->LanguageIndex(), 1);
    // The failed apply leaves LastApplied false, skips AfterLanguageSwitch and keeps the label
    // text.
    EXPECT_FALSE(List->LastApplied());
    EXPECT_EQ(After, 0);
    EXPECT_EQ(Form.Label->Texts[TLangProp::Caption], "Name");
}

TEST_F(LangListFiles, TheCoOptionWritesTheReferenceButAPathDoesNot) {
    int Beeps = 0;
    // Beep is counted to show the option was taken exactly once.
    List->Beep = [&Beeps] { ++Beeps; };
    List->ProgramVersion = [] { return 0x0201006Eu; };
    List->Activate({"/content/a.avi", "-config/x"});  // "-config/x" begins with "-co"
    EXPECT_EQ(Beeps, 1);
    const auto D = ReadLanguageFile(Dir.file("bin/lang/TRV_ORIGINAL.SPK"));
    EXPECT_EQ(D.Header.Version, 0x0201006Eu);
    // The input method is eight hex digits, the same as the fixture's user language 0x0409.
    EXPECT_EQ(D.Header.InputMethod, "00000409");
    EXPECT_EQ(D.Header.FontName, "Sans");
    // The reference file has language identifier 0, as it holds no translation.
    EXPECT_EQ(D.Header.LanguageId, 0);
    EXPECT_TRUE(List->Started());

    struct Case {
        const char* Arg;
        bool Taken;
    };
    // The option is "-co" or "/co" in any case, also with more letters after it, as in "-Config".
    // A value that starts with "/" and has a further "/" is a path and is not taken, while
    // "-config/x" is. Text without a leading "-" or "/", or with only "/c", is not taken.
    for (const Case& C : {Case{"/CO", true}, Case{"-co", true}, Case{"-Config", true}, Case{"/co/x", false},
                          Case{"/content/a.avi", false}, Case{"/home/co", false}, Case{"co", false},
                          Case{"/c", false}, Case{"a/co", false}})
        EXPECT_EQ(TLangList::IsWriteOriginalOption(C.Arg), C.Taken) << C.Arg;
}

// The current folder for the life of a scope.
class TCurrentFolder {
public:
    // Swaps the process's current folder for the scope and puts the old one back in the
    // destructor, even when an assertion returns early.
    explicit TCurrentFolder(const std::filesystem::path& P) : Old_(std::filesystem::current_path()) {
        std::filesystem::current_path(P);
    }
    ~TCurrentFolder() { std::filesystem::current_path(Old_); }

private:
    std::filesystem::path Old_;
};

TEST_F(LangListFiles, TheReferenceGoesBesideTheProgramAndTheLogSaysWhere) {
    namespace fs = std::filesystem;
    // The language folder is removed first, so writing the reference must create it again.
    fs::remove_all(Dir.path() / "bin/lang");
    fs::create_directories(Dir.path() / "elsewhere");
    std::vector<std::pair<TSeverity, std::string>> Lines;
    List->Log = [&Lines](TSeverity S, const std::string& T) { Lines.push_back({S, T}); };
    {
        const TCurrentFolder Cwd(Dir.path() / "elsewhere");
        // The current folder points elsewhere while the option runs, so a path taken from the
        // current folder would land in "elsewhere/lang".
        List->Activate({"-co"});
    }
    const std::string Written = Dir.file("bin/lang/TRV_ORIGINAL.SPK");
    EXPECT_TRUE(fs::exists(Written));
    EXPECT_FALSE(fs::exists(Dir.path() / "elsewhere/lang"));
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].first, EVT_INFO);
    // One info line gives the full path of the file written, in double quotes.
    EXPECT_EQ(Lines[0].second, "Language reference file written: \"" + Written + "\"");
}

TEST_F(LangListFiles, AReferenceThatCannotBeWrittenSaysWhereAndWhy) {
    // The reference file's place is taken by a folder with something in it.
    std::filesystem::create_directories(Dir.path() / "bin/lang/TRV_ORIGINAL.SPK/keep");
    std::vector<std::pair<TSeverity, std::string>> Lines;
    std::vector<std::string> Shown;
    List->Log = [&Lines](TSeverity S, const std::string& T) { Lines.push_back({S, T}); };
    List->ShowMessage = [&Shown](const std::string& T) { Shown.push_back(T); };
    // The format text is swapped for "[%s] %s", so the test can see that the first argument is the
    // path and the second the reason.
    List->Translate = [](const std::string& T) { return T == "The language reference file \"%s\" could not be written: %s" ? "[%s] %s" : T; };
    List->Activate({"-co"});
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].first, EVT_ERROR);
    const std::string Start = "[" + Dir.file("bin/lang/TRV_ORIGINAL.SPK") + "] ";
    EXPECT_EQ(Lines[0].second.rfind(Start, 0), 0u) << Lines[0].second;
    EXPECT_NE(Lines[0].second.find("it is a folder"), std::string::npos) << Lines[0].second;  // why
    // The same text is logged as an error and shown to the user.
    EXPECT_EQ(Shown, std::vector<std::string>{Lines[0].second});
    // Startup still completes after the failed write.
    EXPECT_TRUE(List->Started());
}

TEST_F(LangListFiles, ADamagedLanguageFileIsNamedInTheLogOnce) {
    Make(0x040C, "French");
    Make(0x0409, "English");
    const std::string Damaged = List->FileNameOfCode(0x0409);
    // Cutting 3 bytes off the end makes the English file unreadable.
    std::filesystem::resize_file(Damaged, std::filesystem::file_size(Damaged) - 3);
    std::vector<std::pair<TSeverity, std::string>> Lines;
    List->Log = [&Lines](TSeverity S, const std::string& T) { Lines.push_back({S, T}); };
    List->ScanLanguageFiles();
    // The second scan must not log the same damaged file again.
    List->ScanLanguageFiles();
    ASSERT_EQ(List->Languages().size(), 1u);
    EXPECT_EQ(List->GetLanguageCode(0), 0x040Cu);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].first, EVT_WARNING);
    EXPECT_EQ(Lines[0].second.rfind("Language file \"" + Damaged + "\" skipped: ", 0), 0u) << Lines[0].second;
}

TEST_F(LangListFiles, FlagComesFromTheSubNumberZeroFile) {
    TLangFileData D;
    D.Header.LanguageId = 0x040C;
    D.Header.Flag = "BMflag";
    // The flag is written only in the sub-number 0 file; BuildFileName with "0000" gives that name
    // for the code.
    WriteLanguageFile(List->BuildFileName(0x0001040C, "0000"), D);
    std::string Pic = "old";
    // Asking for sub-number 1 reads the flag from the sub-number 0 file and replaces the old text
    // in Pic.
    EXPECT_TRUE(List->LoadLanguageFlag(0x0001040C, Pic));
    EXPECT_EQ(Pic, "BMflag");
    EXPECT_FALSE(List->LoadLanguageFlag(0x0407, Pic));
    // A failed load clears Pic.
    EXPECT_TRUE(Pic.empty());
}

TEST(LangLanguages, TableAndLocales) {
    EXPECT_EQ(TLAnguage::RowCount(), 146);
    EXPECT_EQ(TLAnguage::Name(57), "French (Standard)");
    // The table has rows 0 to 145, so row 146 has an empty name.
    EXPECT_EQ(TLAnguage::Name(146), "");
    TLAnguage L;
    EXPECT_TRUE(L.Find(0x0C0C));
    EXPECT_TRUE(L.Exact());
    // With no exact row, Find falls back to the first row of the same primary language and Exact
    // becomes false.
    EXPECT_TRUE(L.Find(0x1C0C));  // no such row: the first French row
    EXPECT_FALSE(L.Exact());
    EXPECT_EQ(TLAnguage::Name(L.Index()), "French (Standard)");
    EXPECT_FALSE(L.Find(0x007F));
    // When nothing is found, Index is -1.
    EXPECT_EQ(L.Index(), -1);
    // 0x040C is 1036 in decimal; the text shows both forms and the row's name.
    EXPECT_EQ(TLAnguage::LanguageText(0x040C), "1036 (0x040Ch) - French (Standard)");

    struct Case {
        const char* Locale;
        std::uint16_t Id;
    };
    // A known region picks its row; an unknown region such as CI falls back to the first French
    // row; an @ modifier picks the script; C, POSIX, an empty locale and an unknown language all
    // give 0x0409.
    const Case Cases[] = {
        {"fr_FR.UTF-8", 0x040C}, {"fr_CA.UTF-8", 0x0C0C}, {"fr_CI.UTF-8", 0x040C}, {"fr", 0x040C},
        {"de_AT", 0x0C07},       {"en_GB.UTF-8", 0x0809}, {"pt_BR.UTF-8", 0x0416}, {"pt_PT", 0x0816},
        {"zh_TW.UTF-8", 0x0404}, {"sr_RS@latin", 0x081A}, {"sr_RS.UTF-8", 0x0C1A}, {"uz_UZ.UTF-8@cyrillic", 0x0843},
        {"es_ES.UTF-8", 0x0C0A}, {"nb_NO.UTF-8", 0x0414}, {"C", 0x0409},           {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},     {"", 0x0409},            {"eo.UTF-8", 0x0409},    {"ja_JP.eucJP", 0x0411},
    };
    for (const auto& C : Cases) EXPECT_EQ(LangIdFromLocale(C.Locale), C.Id) << C.Locale;

    // Back to a locale (Qt's own translation is chosen by it): the identifier's row, else the
    // first row of its primary language, else none.
    const Case Back[] = {
        {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C}, {"fr_FR", 0x3C0C}, {"en_US", 0x0409},
        {"sr_RS@latin", 0x081A}, {"pt_BR", 0x0416}, {"", 0x007F},
    };
    for (const auto& C : Back) EXPECT_EQ(LocaleFromLangId(C.Id), C.Locale) << std::hex << C.Id;
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(LangPackMainWindow, InstanceSettings) {
    // The registry and program paths do not exist; setting up the list and building names do not
    // need them.
    TLangList L("Lng_LangId", std::make_shared<TRegStore>(TRegStorePaths{"/nonexistent/u.reg", "/nonexistent/m.reg"}),
                "/nonexistent/bin/");
    SetupMainWindowLangList(L);
    // The main window setup installs 67 excluded names; Frm_Options itself is not among them, only
    // some of its controls.
    EXPECT_EQ(L.ExcludedComps.Count(), 67u);
    EXPECT_TRUE(L.ExcludedComps.Contains("frm_options.SP_CHAP_DURATION"));
    EXPECT_FALSE(L.ExcludedComps.Contains("Frm_Options"));
    EXPECT_EQ(L.FileNameOfCode(0x0001040C).substr(L.GetLanguageDir().size()), "TRV_0001040C.SPK");
    // BuildFileName with "0000" puts those four digits in place of the sub-number, giving the name
    // of the sub-number 0 file.
    EXPECT_EQ(L.BuildFileName(0x0001040C, "0000").substr(L.GetLanguageDir().size()), "TRV_0000040C.SPK");
    // The reference file goes beside the program, even before its language folder exists.
    EXPECT_EQ(L.GetReferenceDir(), "/nonexistent/bin/lang/");
    EXPECT_EQ(L.OriginalFileName(), "/nonexistent/bin/lang/TRV_ORIGINAL.SPK");
}

}  // namespace
}  // namespace orv
