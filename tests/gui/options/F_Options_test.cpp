// The options dialog: every setting it shows survives the trip to the form and back, the
// lists and spinners convert as they should, and its buttons act through their seams.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_VTHelper.h"
#include "engine/subtitles/U_SttBase.h"
#include "platform/RegStore.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/options/F_Options.h"
#include "ui/options/F_Options_Seams.h"
#include "ui/widgets/U_MinSecSpinEdit.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv::test {
namespace {

// Stands in for every dialog and question the options form would open: each method records what it
// was given and returns whatever the test set beforehand, so no window ever waits for a user.
class TFakePrompts : public TOptionsPrompts {
public:
    bool Answer = true;
    std::vector<std::pair<std::string, std::string>> Asked;  // caption, text
    std::vector<std::string> Errors;
    std::optional<std::string> Folder, Picture;
    // Both start values begin as "-" so that a browse call with an empty start folder, as the
    // picture case expects, can be told apart from no call at all.
    std::string FolderStart = "-", PictureStart = "-", PictureFilter;
    // Left empty, ChangeFont reports the dialog as cancelled; when set, only the font's name
    // changes, and size, style and colour stay as they were.
    std::string FontName;  // what the font dialog picks, when set
    std::optional<std::uint32_t> Color;
    int StyleEditorCalls = 0;
    std::string StyleName;

    // Every question is kept in order as caption and text, and all of them get the same Answer,
    // which the tests switch between two clicks of a button.
    bool AskYesNo(QWidget*, const std::string& Caption, const std::string& Text) override {
        Asked.emplace_back(Caption, Text);
        return Answer;
    }
    void ShowError(QWidget*, const std::string&, const std::string& Text) override { Errors.push_back(Text); }
    std::optional<std::string> BrowseFolder(QWidget*, const std::string&, const std::string&,
                                            const std::string& Start) override {
        FolderStart = Start;
        return Folder;
    }
    std::optional<std::string> BrowsePicture(QWidget*, const std::string& Filter, const std::string& Start) override {
        PictureFilter = Filter;
        PictureStart = Start;
        return Picture;
    }
    bool ChangeFont(QWidget*, TTextFont& Font) override {
        if (FontName.empty()) return false;
        Font.Name = FontName;
        return true;
    }
    // Hands back Color as set; the untouched optional is what the font-and-colour test does not
    // rely on, since it sets a colour before triggering the menu action.
    std::optional<std::uint32_t> ChooseColor(QWidget*, std::uint32_t) override { return Color; }
    void EditSubtitleStyles(QWidget*, TTypeSettingList&, const std::string& Name) override {
        ++StyleEditorCalls;
        StyleName = Name;
    }
};

// A fixed set of three themes; Apply only records the name, so a test can see whether the dialog
// applied a theme at once and whether cancelling undid it.
class TFakeThemes : public TOptionsThemes {
public:
    std::string Applied = "Default";
    std::vector<std::string> Names() override { return {"Default", "Dark", "Office"}; }
    std::string Current() override { return Applied; }
    void Apply(const std::string& Name) override { Applied = Name; }
};

// Each test gets its own temporary folder, a registry store kept inside it, and a dialog bound to
// that store, with both fakes attached before any test opens the dialog.
class OptionsDialog : public ::testing::Test {
protected:
    OptionsDialog() {
        Dlg.SetPrompts(&Prompts);
        Dlg.SetThemes(&Themes);
    }

    // Prepares the dialog as Execute does, without its modal loop.
    void Open(TTrevantoSettings& S, TMenuStorage* Menu = nullptr, const TEngineLines* Writers = &TwoWriters) {
        Dlg.Prepare(S, nullptr, -1, Menu);
        Dlg.SetWriters(Writers);
        Dlg.AssignToForm(S);
    }

    TempDir Dir;
    // Both the user and the system registry file lie under Dir, so saving on OK in the Execute
    // test writes only into the temporary folder.
    TRegStorePaths Paths{Dir.file("user/KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")};
    TRegStore Store{Paths};
    TFakePrompts Prompts;
    TFakeThemes Themes;
    TFrm_Options Dlg{Store};
    TTrevantoSettings Settings{"/opt/orvandel"};
    // Letters D and F: a stored writer 'F' or 'f' selects index 1, and a letter with no entry
    // selects index 0.
    static inline const TEngineLines TwoWriters = {{"D: First writer", 'D'}, {"F: Second writer", 'F'}};
};

// Non-default values for every setting the dialog shows.
void SetEverything(TTrevantoSettings& S, const std::string& Folder) {
    S.Gen_Workingfolder = Folder;
    S.Gen_CheckForUpdate = false;
    S.Gen_BypassPromptForUpdateDialog = true;
    S.Gen_Theme = "Dark";
    S.Gen_FlipPreview = true;
    S.Gen_RememberLastOpenedFolder = true;
    S.Chap_AutoInsertChapter = false;
    S.Chap_dont_insert_in_small_segments = false;
    S.SetChap_Duration_Ms(420000);
    S.Chap_Minimum_Segment_Duration_Ms = 1200000;
    S.Auth_Auto_Start = false;
    S.Auth_Integrate_Menu = false;
    S.Auth_Sequential_Playback = false;
    S.Auth_Loop_Playback = false;
    // The literal is split after the second byte escape so that the digits that follow are not
    // read as further hex digits of that escape; the non-ASCII bytes check that the form keeps the
    // encoding.
    S.Menu_Default_title = "Ferien \xC2\xAB" "2026\xC2\xBB";
    S.Menu_Default_Background = "/pictures/sea.png";
    S.SetMenu_Entries_Per_Pages(7);
    TTextFont Title;
    Title.Name = "DejaVu Serif";
    Title.SetSize(30);
    Title.Style = fsItalic;
    Title.Color = 0x123456;
    S.SetMenu_Title_Font(Title);
    TTextFont Items;
    Items.Name = "DejaVu Sans";
    Items.SetSize(12);
    Items.Style = fsStrikeOut | fsUnderline;
    Items.Color = 0x00FF00;
    S.SetMenu_Font(Items);
    S.TvFmt_Video_Standard = vs_forcentsc;
    S.TvFmt_TV_Screen = tvs_forcewide;
    S.Burn_On_Dvd = false;
    S.Burn_Writer = 'F';
    S.Burn_AddOriginalFilesToDvd = true;
    S.Burn_Speed = "2.4x";
    S.Burn_delete_files = false;
    S.Burn_Send_Stats = false;
    S.Burn_Dont_Eject_At_Completion = true;
    S.Burn_Prefer_SAO_Mode = true;
    S.SetStt_default_language("fr");
    S.Stt_auto_select_on_dvd = false;
    S.SetAud_default_language("ja");
    S.Aud_format = af_pcm;
    S.Aud_auto_select_on_dvd = false;
    S.Aud_no_fix_gaps = true;
    S.Enc_target_size = 5000;
    S.Enc_Conversion_priority = TThreadPriority::Higher;
    S.Enc_video_qmin = 3;
    S.enc_Log_Engine_Messages = true;
}

// What the dialog has no control for.
bool NotShown(const std::string& Name) { return Name == "TvFmt_Resize" || Name == "Stt_TypeSettings"; }

// Turns any published property into text that can be compared. A font becomes
// name/height/style/colour/charset, every other object kind gives the same "(object)", strings
// come from their getter, and everything else is shown as its ordinal number.
std::string ValueText(const TPublishedProperty& P, const TTrevantoSettings& S) {
    if (P.Kind == TPropertyKind::Object) {
        if (P.ObjectType != typeid(TTextFont)) return "(object)";
        // GetObject takes a non-const settings pointer; the font is only read here.
        const auto* F = static_cast<const TTextFont*>(P.GetObject(const_cast<TTrevantoSettings*>(&S)));
        return F->Name + "/" + std::to_string(F->Height) + "/" + std::to_string(F->Style) + "/" +
               std::to_string(F->Color) + "/" + std::to_string(F->Charset);
    }
    if (P.GetString) return P.GetString(&S);
    return std::to_string(P.GetOrdinal(&S));
}

// Settings go to the form and are read back into a fresh default object, so a control that fails
// to write its value leaves the default there and the comparison fails.
TEST_F(OptionsDialog, EverySettingShownSurvivesTheTripToTheFormAndBack) {
    SetEverything(Settings, Dir.str() + "work");
    const TTrevantoSettings Defaults("/opt/orvandel");
    Open(Settings);

    TTrevantoSettings Back("/opt/orvandel");
    Dlg.AssignFromForm(Back);
    for (const TPublishedProperty& P : TTrevantoSettings::Properties().Properties) {
        if (NotShown(P.Name)) continue;
        // The value differs from its default, so the trip proves something.
        EXPECT_NE(ValueText(P, Settings), ValueText(P, Defaults)) << P.Name << " is no test value";
        EXPECT_EQ(ValueText(P, Back), ValueText(P, Settings)) << P.Name;
    }
    // No counterpart: left as they were.
    EXPECT_EQ(Back.TvFmt_Resize, r_automatic);
}

TEST_F(OptionsDialog, ControlsShowTheSettingsByName) {
    SetEverything(Settings, "/");
    Open(Settings);
    EXPECT_EQ(Dlg.Gen_WorkingFolder->text(), "/");
    EXPECT_FALSE(Dlg.Gen_CheckForUpdate->isChecked());
    EXPECT_TRUE(Dlg.Burn_Prefer_SAO_Mode->isChecked());
    EXPECT_EQ(Dlg.Gen_Theme->selectedItems().value(0)->text(), "Dark");
    EXPECT_EQ(Dlg.TvFmt_video_standard->currentText(), "NTSC (US, Asia)");
    EXPECT_EQ(Dlg.TvFmt_tv_screen->currentText(), "16:9 (Widescreen)");
    EXPECT_EQ(Dlg.aud_format->currentText(), "PCM (lossless, up to 6 Ch.)");
    EXPECT_EQ(Dlg.Cb_Conv_Priority->currentText(), "Above normal");
    EXPECT_EQ(Dlg.cb_enc_quality->currentText(), "Low quality / Fast encoding");
    EXPECT_EQ(Dlg.dvd_writers_list->currentText(), "F: Second writer");
    EXPECT_EQ(Dlg.dvd_speed_list->currentText(), "2.4x");
    EXPECT_TRUE(Dlg.cb_stt_language->currentText().endsWith(" (fr)"));
    EXPECT_TRUE(Dlg.cb_aud_language->currentText().endsWith(" (ja)"));
    // The minute:second spinners show 420000 ms as 07:00 and 1200000 ms as 20:00.
    EXPECT_EQ(Dlg.sp_chap_duration->text(), "07:00");
    EXPECT_EQ(Dlg.sp_min_chap_duration->text(), "20:00");
    EXPECT_EQ(Dlg.Menu_Entries_Per_Pages->value(), 7);
    EXPECT_EQ(Dlg.CbTargetSize->currentText(), "5000 MB");
    EXPECT_EQ(Dlg.Menu_Title_Font().Name, "DejaVu Serif");
}

// One target-size case: the value stored in the settings, the text the combo box should show, and
// the value read back from the form.
struct TTargetCase {
    std::int32_t Stored;
    const char* Shown;
    std::int32_t ReadBack;
};

// 4400 and 8100 select the two disc entries, and 8100 reads back unchanged even though the entry's
// label says 8200. 5000 appears as free text, 100 is raised to the lower bound 330, and 9999 is
// lowered to the upper bound 8500.
TEST_F(OptionsDialog, TargetSizeShowsEntriesOrClampedMegabytes) {
    const TTargetCase Cases[] = {{4400, "DVD-5 (4400 MB)", 4400}, {8100, "DVD-9 (8200 MB)", 8100},
                                 {5000, "5000 MB", 5000},         {100, "330 MB", 330},
                                 {9999, "8500 MB", 8500}};
    for (const TTargetCase& C : Cases) {
        Settings.Enc_target_size = C.Stored;
        Open(Settings);
        EXPECT_EQ(Dlg.CbTargetSize->currentText().toStdString(), C.Shown) << C.Stored;
        TTrevantoSettings Back("/opt/orvandel");
        Dlg.AssignFromForm(Back);
        EXPECT_EQ(Back.Enc_target_size, C.ReadBack) << C.Stored;
    }
}

TEST_F(OptionsDialog, TypedTargetSizes) {
    // As the expected values show, characters other than digits are skipped ("12 34" reads as
    // 1234), "x12y3" gives a number below 330 and is raised to it, and text without any digit
    // falls back to 4400.
    const std::pair<const char*, std::int32_t> Cases[] = {
        {"4700 MB", 4700}, {"  700", 700}, {"12 34", 1234}, {"x12y3", 330}, {"abc", 4400}};
    Open(Settings);
    for (const auto& [Text, Value] : Cases) {
        // Typed into the combo box (its line edit passes the focus to it).
        QTest::keyClick(Dlg.CbTargetSize, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Dlg.CbTargetSize, Qt::Key_Delete);
        QTest::keyClicks(Dlg.CbTargetSize, Text);
        EXPECT_EQ(Dlg.CbTargetSize->currentText().toStdString(), Text);
        EXPECT_EQ(Dlg.Enc_target_size(), Value) << Text;
    }
}

TEST_F(OptionsDialog, ChoosingCustomSizeShows4400) {
    Settings.Enc_target_size = 8100;
    Open(Settings);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand, as a
    // user's choice would emit it; picking the custom entry puts "4400" into the edit field.
    Dlg.CbTargetSize->setCurrentIndex(2);
    emit Dlg.CbTargetSize->activated(2);
    EXPECT_EQ(Dlg.CbTargetSize->currentText(), "4400");
    EXPECT_EQ(Dlg.Enc_target_size(), 4400);
}

struct TTypedChapter {
    const char* Text;
    std::int64_t Ms;  // what the interval reads after Return
};

TEST_F(OptionsDialog, ChapterIntervalTypedCommitsWithReturnAndRefusesBelowMinimum) {
    // Each case starts from 300000 ms. "7" reads as 7 minutes (420000), "1:30" as 90000, and
    // "0:15" as exactly the 15-second minimum. "0:10" falls below the minimum and an empty field
    // gives no value, so both keep 300000.
    const TTypedChapter Cases[] = {{"7", 420000}, {"1:30", 90000}, {"0:10", 300000}, {"0:15", 15000}, {"", 300000}};
    for (const TTypedChapter& C : Cases) {
        Settings.SetChap_Duration_Ms(300000);
        Open(Settings);
        Dlg.sp_chap_duration->setFocus();
        Dlg.sp_chap_duration->selectAll();
        QTest::keyClicks(Dlg.sp_chap_duration, C.Text);
        QTest::keyClick(Dlg.sp_chap_duration, Qt::Key_Return);
        TTrevantoSettings Back("/opt/orvandel");
        Dlg.AssignFromForm(Back);
        EXPECT_EQ(Back.Chap_Duration_Ms(), C.Ms) << C.Text;
        // The spinner's value never goes below 15, matching the 15000 ms minimum.
        EXPECT_GE(Dlg.sp_chap_duration->value(), 15) << C.Text;
    }
}

// One step up from 30000 gives 45000. Three steps down would pass zero, but the spinner stops at
// 15000.
TEST_F(OptionsDialog, ChapterSpinnersStepByFifteenSeconds) {
    Settings.SetChap_Duration_Ms(30000);
    Open(Settings);
    QTest::keyClick(Dlg.sp_chap_duration, Qt::Key_Up);
    EXPECT_EQ(Dlg.Chap_Duration_Ms(), 45000);
    QTest::keyClick(Dlg.sp_chap_duration, Qt::Key_Down);
    QTest::keyClick(Dlg.sp_chap_duration, Qt::Key_Down);
    QTest::keyClick(Dlg.sp_chap_duration, Qt::Key_Down);
    EXPECT_EQ(Dlg.Chap_Duration_Ms(), 15000);  // never below the minimum
}

struct TSpeedShown {
    const char* Stored;
    const char* Shown;
    const char* ReadBack;
};

TEST_F(OptionsDialog, SpeedsSelectTheirEntry) {
    // A stored "x8" or "x16" selects the entry written with the x after the number; an unknown
    // speed such as "5x" or an empty one selects "Max". Reading back gives the entry's text, so
    // the stored spelling changes.
    const TSpeedShown Cases[] = {{"2.4x", "2.4x", "2.4x"}, {"x8", "8x", "8x"},   {"x16", "16x", "16x"},
                                 {"5x", "Max", "Max"},     {"", "Max", "Max"},   {"Max", "Max", "Max"}};
    for (const TSpeedShown& C : Cases) {
        Settings.Burn_Speed = C.Stored;
        Open(Settings);
        EXPECT_EQ(Dlg.dvd_speed_list->currentText().toStdString(), C.Shown) << C.Stored;
        TTrevantoSettings Back("/opt/orvandel");
        Dlg.AssignFromForm(Back);
        EXPECT_EQ(Back.Burn_Speed, C.ReadBack) << C.Stored;
    }
}

// A quantiser of 5 matches no entry, so the middle entry (index 1) is selected, and reading back
// stores that entry's value, 2, instead of 5.
TEST_F(OptionsDialog, QuantiserOutsideTheListReadsMedium) {
    Settings.Enc_video_qmin = 5;
    Open(Settings);
    EXPECT_EQ(Dlg.cb_enc_quality->currentIndex(), 1);
    TTrevantoSettings Back("/opt/orvandel");
    Dlg.AssignFromForm(Back);
    EXPECT_EQ(Back.Enc_video_qmin, 2);
}

TEST_F(OptionsDialog, UnknownLanguageCodeSelectsUnspecified) {
    Open(Settings);
    // An unknown code selects the entry whose code is empty, so it reads back as "".
    Dlg.SetStt_default_language("zz");
    EXPECT_EQ(Dlg.cb_stt_language->currentText(), "Unspecified ()");
    EXPECT_EQ(Dlg.Stt_default_language(), "");
    Dlg.SetAud_default_language("de");
    EXPECT_TRUE(Dlg.cb_aud_language->currentText().endsWith(" (de)"));
    EXPECT_EQ(Dlg.Aud_default_language(), "de");
}

// The stored letter is matched without regard to case; with no writer list the control is
// disabled, and reading back writes 0 over whatever letter the target held ('E' here).
TEST_F(OptionsDialog, WritersMatchTheLetterWithoutCaseAndNoEngineReadsNone) {
    Settings.Burn_Writer = 'f';
    Open(Settings);
    EXPECT_TRUE(Dlg.dvd_writers_list->isEnabled());
    EXPECT_EQ(Dlg.dvd_writers_list->currentIndex(), 1);
    Settings.Burn_Writer = 'Q';
    Open(Settings);
    EXPECT_EQ(Dlg.dvd_writers_list->currentIndex(), 0);

    Settings.Burn_Writer = 'F';
    Open(Settings, nullptr, nullptr);
    EXPECT_FALSE(Dlg.dvd_writers_list->isEnabled());
    TTrevantoSettings Back("/opt/orvandel");
    Back.Burn_Writer = 'E';
    Dlg.AssignFromForm(Back);
    EXPECT_EQ(Back.Burn_Writer, 0);
}

TEST_F(OptionsDialog, ThemeClickAppliesAtOnceAndCancelKeepsIt) {
    Open(Settings);
    // The list is only refilled by activation, so the item rectangle used for the click is taken
    // after show().
    Dlg.show();  // activation fills the list anew
    QListWidgetItem* Dark = Dlg.Gen_Theme->findItems("Dark", Qt::MatchExactly).value(0);
    ASSERT_NE(Dark, nullptr);
    QTest::mouseClick(Dlg.Gen_Theme->viewport(), Qt::LeftButton, {},
                      Dlg.Gen_Theme->visualItemRect(Dark).center());
    EXPECT_EQ(Themes.Applied, "Dark");
    // Rejecting neither restores the previous theme nor writes the clicked one into Settings.
    Dlg.reject();
    EXPECT_EQ(Themes.Applied, "Dark");
    EXPECT_EQ(Settings.Gen_Theme, "Default");
}

// A theme name missing from Names() selects nothing, and reading back then leaves the target's own
// name in place instead of clearing it.
TEST_F(OptionsDialog, ThemeNotInstalledKeepsTheStoredName) {
    Settings.Gen_Theme = "Removed";
    Open(Settings);
    EXPECT_TRUE(Dlg.Gen_Theme->selectedItems().isEmpty());
    TTrevantoSettings Back("/opt/orvandel");
    Back.Gen_Theme = "Removed";
    Dlg.AssignFromForm(Back);
    EXPECT_EQ(Back.Gen_Theme, "Removed");
}

// With a project's menu storage given, opening only shows the defaults for new projects. The check
// box and the spinner write into the project as soon as the user changes them, and rejecting the
// dialog does not undo that, while the settings themselves stay unchanged.
TEST_F(OptionsDialog, MenuControlsChangeTheProjectOnlyWhenTheUserChangesThem) {
    TMenuStorage Menu;
    Menu.Setpresent(false);
    Menu.Setentries_per_pages(3);
    Settings.Auth_Integrate_Menu = true;
    Settings.SetMenu_Entries_Per_Pages(6);
    Open(Settings, &Menu);
    // Opening shows the defaults of new projects and leaves this one alone.
    EXPECT_TRUE(Dlg.Auth_Integrate_Menu->isChecked());
    EXPECT_EQ(Dlg.Menu_Entries_Per_Pages->value(), 6);
    EXPECT_FALSE(Menu.present());
    EXPECT_EQ(Menu.entries_per_pages(), 3);

    // The first click unchecks and the second checks again, so the project sees an actual change
    // to present=true; stepping up from 6 writes 7 into the project.
    QTest::mouseClick(Dlg.Auth_Integrate_Menu, Qt::LeftButton);
    EXPECT_FALSE(Dlg.Auth_Integrate_Menu->isChecked());
    QTest::mouseClick(Dlg.Auth_Integrate_Menu, Qt::LeftButton);
    EXPECT_TRUE(Menu.present());
    QTest::keyClick(Dlg.Menu_Entries_Per_Pages, Qt::Key_Up);
    EXPECT_EQ(Menu.entries_per_pages(), 7);
    Dlg.reject();
    EXPECT_TRUE(Menu.present());
    EXPECT_TRUE(Settings.Auth_Integrate_Menu);
    EXPECT_EQ(Settings.Menu_Entries_Per_Pages(), 6);
}

TEST_F(OptionsDialog, ResetAsksThenResetsTheSettingsAndTheForm) {
    SetEverything(Settings, "/");
    Open(Settings);
    // When the answer is no, the question is still asked once and nothing changes, so the stored
    // 5000 stays; when it is yes, both the settings and the form return to their defaults and the
    // default theme is applied again.
    Prompts.Answer = false;
    Dlg.BtReset->click();
    ASSERT_EQ(Prompts.Asked.size(), 1u);
    EXPECT_EQ(Prompts.Asked[0].first, "Orvandel");
    EXPECT_EQ(Prompts.Asked[0].second,
              "This will reset all settings to their default values. Do you want to continue?");
    EXPECT_EQ(Settings.Enc_target_size, 5000);

    Prompts.Answer = true;
    Dlg.BtReset->click();
    EXPECT_EQ(Settings.Enc_target_size, 4400);
    EXPECT_EQ(Settings.Gen_Theme, "Default");
    EXPECT_EQ(Dlg.CbTargetSize->currentText(), "DVD-5 (4400 MB)");
    EXPECT_TRUE(Dlg.Gen_CheckForUpdate->isChecked());
    EXPECT_EQ(Themes.Applied, "Default");
}

TEST_F(OptionsDialog, OkOnAMissingFolderAsksAndKeepsTheDialogOpenUnlessYes) {
    const std::string Missing = Dir.str() + "new";
    Open(Settings);
    Dlg.show();
    // The trailing slashes are stripped: both the question and the stored folder use the path
    // without them.
    Dlg.Gen_WorkingFolder->setText(QString::fromStdString(Missing + "//"));
    Prompts.Answer = false;
    Dlg.BtOk->click();
    ASSERT_EQ(Prompts.Asked.size(), 1u);
    EXPECT_EQ(Prompts.Asked[0].first, "Creating folder");
    EXPECT_EQ(Prompts.Asked[0].second, "The folder \"" + Missing +
                                           "\" doesn't exist.\nIf you continue, this folder will be created.\n"
                                           "Are you sure?");
    EXPECT_TRUE(Dlg.isVisible());
    // Declining keeps the dialog open with its result still Rejected; after Yes the dialog closes
    // as Accepted, but only Commit copies the form into Settings, and the folder itself is not
    // created.
    EXPECT_EQ(Dlg.result(), QDialog::Rejected);

    Prompts.Answer = true;
    Dlg.BtOk->click();
    EXPECT_FALSE(Dlg.isVisible());
    EXPECT_EQ(Dlg.result(), QDialog::Accepted);
    Dlg.Commit();
    EXPECT_EQ(Settings.Gen_Workingfolder, Missing);
    EXPECT_FALSE(std::filesystem::exists(Missing));  // made later, when used
}

TEST_F(OptionsDialog, RootFolderStaysRootAndEmptyFolderIsRefused) {
    Open(Settings);
    Dlg.show();
    Dlg.Gen_WorkingFolder->setText("/");
    // "/" is not stripped down to an empty path, and since the folder exists no question is asked.
    Dlg.BtOk->click();
    EXPECT_TRUE(Prompts.Asked.empty());
    EXPECT_EQ(Dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Dlg.Gen_WorkingFolder->text(), "/");

    // The result is reset and the dialog shown again, so that refusing the empty folder shows up
    // as the dialog staying visible.
    Dlg.setResult(QDialog::Rejected);
    Dlg.show();
    Dlg.Gen_WorkingFolder->setText("");
    Dlg.BtOk->click();
    EXPECT_EQ(Prompts.Errors.size(), 1u);
    EXPECT_TRUE(Dlg.isVisible());
}

TEST_F(OptionsDialog, ExecuteOpensThePageAndSavesOnOk) {
    SetEverything(Settings, Dir.str());
    TMenuStorage Menu;
    SetModalExpected(true);
    int ShownPage = -1;
    // Execute runs its own modal loop; a zero-delay timer fires inside that loop to read the page
    // shown, change a box and press OK.
    QTimer::singleShot(0, [&] {
        ShownPage = Dlg.PageControl->currentIndex();
        Dlg.Aud_no_fix_gaps->setChecked(false);
        Dlg.BtOk->click();
    });
    EXPECT_TRUE(Dlg.Execute(Settings, nullptr, opBurning, &Menu));
    EXPECT_EQ(ShownPage, opBurning);
    EXPECT_FALSE(Settings.Aud_no_fix_gaps);

    TTrevantoSettings Loaded("/opt/orvandel");
    Loaded.Load(Store);
    // Every property read back from the store must match, which proves that OK saved all of them
    // and not only the changed one.
    for (const TPublishedProperty& P : TTrevantoSettings::Properties().Properties)
        EXPECT_EQ(ValueText(P, Loaded), ValueText(P, Settings)) << P.Name;

    // A negative page keeps the page shown last; Cancel neither copies nor saves.
    QTimer::singleShot(0, [&] {
        ShownPage = Dlg.PageControl->currentIndex();
        Dlg.Aud_no_fix_gaps->setChecked(true);
        QTest::keyClick(&Dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(Dlg.Execute(Settings, nullptr, -1, &Menu));
    EXPECT_EQ(ShownPage, opBurning);
    EXPECT_FALSE(Settings.Aud_no_fix_gaps);
    TTrevantoSettings Again("/opt/orvandel");
    Again.Load(Store);
    EXPECT_FALSE(Again.Aud_no_fix_gaps);
}

TEST_F(OptionsDialog, BrowseButtonsAndStyleEditorGoThroughTheirSeams) {
    Open(Settings);
    Prompts.Folder = Dir.str() + "chosen";
    // The folder browse starts from the field's current text and writes the chosen folder back
    // into it.
    Dlg.Gen_WorkingFolder->setText(QString::fromStdString(Dir.str()));
    Dlg.Bt_Browse_Working_Folder->click();
    EXPECT_EQ(Prompts.FolderStart, Dir.str());
    EXPECT_EQ(Dlg.Gen_WorkingFolder->text().toStdString(), Dir.str() + "chosen");

    Dlg.Menu_Default_Background->setText("/no/such/picture.jpg");
    Prompts.Picture = "/pictures/new.png";
    Dlg.Bt_BrowsePict->click();
    // The picture browse starts from "", not from the field's text, because that picture path does
    // not exist.
    EXPECT_EQ(Prompts.PictureStart, "");
    EXPECT_EQ(Prompts.PictureFilter, "Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp);;All files (*)");
    EXPECT_EQ(Dlg.Menu_Default_Background->text(), "/pictures/new.png");

    // The style editor receives the name of the first subtitle style, as renamed here.
    Settings.Stt_TypeSettings().GetItem(0)->SetName("Big yellow");
    Dlg.BtStt_Rendering_Settings->click();
    EXPECT_EQ(Prompts.StyleEditorCalls, 1);
    EXPECT_EQ(Prompts.StyleName, "Big yellow");
}

TEST_F(OptionsDialog, FontAndColourChangesReachTheSettingsOnlyThroughTheForm) {
    Open(Settings);
    Prompts.FontName = "DejaVu Sans Mono";
    // Choosing a font and a colour changes only the form and the menu icon. Settings keep "Arial"
    // until AssignFromForm copies the form into them, and the items font keeps its name because
    // only its colour was chosen.
    Dlg.Mnu_Menu_Title_Font->trigger();
    Prompts.Color = 0x0000FF;
    const QImage Before = Dlg.Mnu_Menu_Items_Color->icon().pixmap(16, 16).toImage();
    Dlg.Mnu_Menu_Items_Color->trigger();
    const QImage After = Dlg.Mnu_Menu_Items_Color->icon().pixmap(16, 16).toImage();
    EXPECT_NE(Before, After);
    EXPECT_EQ(After.pixelColor(8, 13), QColor(255, 0, 0));  // 0x00BBGGRR: red
    EXPECT_EQ(Settings.Menu_Title_Font().Name, "Arial");

    Dlg.AssignFromForm(Settings);
    EXPECT_EQ(Settings.Menu_Title_Font().Name, "DejaVu Sans Mono");
    EXPECT_EQ(Settings.Menu_Font().Color, 0x0000FFu);
    EXPECT_EQ(Settings.Menu_Font().Name, "Arial");
}

}  // namespace
}  // namespace orv::test
