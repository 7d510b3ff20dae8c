// The settings object: defaults, clamps, registry round trip, damaged values and the
// stored text as an outside reader sees it.
#include "ui/settings/U_TrevantoSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/project/U_PublishedProperties.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "tests/support/LogCollector.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

namespace orv::test {
namespace {

// The key below the current-user root that holds the top-level settings; fonts and the style list
// use subkeys of it.
const std::string Key = "Software\\KVU\\Orvandel\\settings";

// Each test gets its own temporary folder with a user and a machine registry file path, and a
// store over those two paths, so no test sees another's values.
class SettingsTest : public ::testing::Test {
protected:
    TempDir Dir;
    TRegStorePaths Paths{Dir.file("user/KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")};
    // Store is built from Paths, so it must be declared after it; member order makes Paths ready
    // first.
    TRegStore Store{Paths};

    // Writes one value straight into the current-user part of the store, under the settings key
    // unless another subkey is given, bypassing the settings object.
    void Put(const std::string& Name, const TRegValue& Value, const std::string& Sub = Key) {
        Store.WriteValue(TRegRoot::CurrentUser, Sub, Name, Value);
    }
};

// Every non-object property of the two objects holds the same value.
void ExpectSameProperties(const TTrevantoSettings& A, const TTrevantoSettings& B) {
    // Object properties are skipped here and checked by hand below; a property with a string
    // getter is compared as text, any other by its ordinal.
    for (const TPublishedProperty& P : TTrevantoSettings::Properties().Properties) {
        if (P.Kind == TPropertyKind::Object) continue;
        if (P.GetString)
            EXPECT_EQ(P.GetString(&A), P.GetString(&B)) << P.Name;
        else
            EXPECT_EQ(P.GetOrdinal(&A), P.GetOrdinal(&B)) << P.Name;
    }
    EXPECT_EQ(A.Menu_Title_Font(), B.Menu_Title_Font());
    EXPECT_EQ(A.Menu_Font(), B.Menu_Font());
    // ASSERT stops before the loop indexes into lists of different length.
    ASSERT_EQ(A.Stt_TypeSettings().Count(), B.Stt_TypeSettings().Count());
    for (int I = 0; I < A.Stt_TypeSettings().Count(); ++I)
        EXPECT_EQ(A.Stt_TypeSettings()[I]->Name(), B.Stt_TypeSettings()[I]->Name());
}

// Pins the count of 41 and the order: the first, the entries at 17 and 32, and the last.
TEST_F(SettingsTest, TableNamesTheFortyOnePropertiesInOrder) {
    const auto& Props = TTrevantoSettings::Properties().Properties;
    ASSERT_EQ(Props.size(), 41u);
    EXPECT_EQ(Props.front().Name, "Gen_Workingfolder");
    EXPECT_EQ(Props[17].Name, "Menu_Title_Font");
    EXPECT_EQ(Props[32].Name, "Stt_TypeSettings");
    EXPECT_EQ(Props.back().Name, "enc_Log_Engine_Messages");
}

// Sets an environment variable for one test and restores it.
class TEnvGuard {
public:
    // An unset variable is remembered as absent, so the destructor can remove it rather than leave
    // an empty value behind.
    TEnvGuard(const char* Name, const std::string& Value) : Name_(Name) {
        if (const char* Old = std::getenv(Name)) Old_ = Old;
        setenv(Name, Value.c_str(), 1);
    }
    ~TEnvGuard() {
        if (Old_)
            setenv(Name_, Old_->c_str(), 1);
        else
            unsetenv(Name_);
    }

private:
    const char* Name_;
    std::optional<std::string> Old_;
};

// The tests that use this point XDG_CONFIG_HOME at Dir, so the settings find this file there and
// read its documents folder.
void WriteUserDirs(const TempDir& Dir, const std::string& Documents) {
    std::ofstream(Dir.file("user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"" << Documents << "\"\n";
}

TEST_F(SettingsTest, WorkingFolderIsBelowTheDocumentsFolderElseHome) {
    TEnvGuard Config("XDG_CONFIG_HOME", Dir.path().string());
    TEnvGuard Home("HOME", "/home/tester");
    WriteUserDirs(Dir, "$HOME/Dokumente/");
    // $HOME expands to /home/tester, the trailing separator goes and Orvandel is appended:
    // "$HOME/Dokumente/" becomes "/home/tester/Dokumente/Orvandel".
    EXPECT_EQ(TTrevantoSettings("/p").Gen_Workingfolder, "/home/tester/Dokumente/Orvandel");
    // A documents folder equal to home is none: home holds the working folder.
    WriteUserDirs(Dir, "$HOME/");
    EXPECT_EQ(TTrevantoSettings("/p").Gen_Workingfolder, "/home/tester/Orvandel");
}

// No registry file exists yet, so Load leaves every value at its default.
TEST_F(SettingsTest, FreshStoreGivesTheDefaults) {
    TEnvGuard Config("XDG_CONFIG_HOME", Dir.path().string());
    WriteUserDirs(Dir, "/data/docs");
    // The program folder ends in a separator, yet the background below comes out as
    // /opt/orvandel/background/kvu.jpg with no doubled slash.
    TTrevantoSettings S("/opt/orvandel/");
    S.Load(Store);
    EXPECT_EQ(S.Gen_Workingfolder, "/data/docs/Orvandel");
    EXPECT_TRUE(S.Gen_CheckForUpdate);
    EXPECT_FALSE(S.Gen_BypassPromptForUpdateDialog);
    EXPECT_EQ(S.Gen_Theme, "Default");
    EXPECT_FALSE(S.Gen_FlipPreview);
    EXPECT_FALSE(S.Gen_RememberLastOpenedFolder);
    EXPECT_TRUE(S.Chap_AutoInsertChapter);
    EXPECT_TRUE(S.Chap_dont_insert_in_small_segments);
    // 300000 ms is five minutes; the minimum segment length below, 900000 ms, is fifteen.
    EXPECT_EQ(S.Chap_Duration_Ms(), 300000);
    EXPECT_EQ(S.Chap_Minimum_Segment_Duration_Ms, 900000);
    EXPECT_TRUE(S.Auth_Auto_Start && S.Auth_Integrate_Menu && S.Auth_Sequential_Playback && S.Auth_Loop_Playback);
    EXPECT_EQ(S.Menu_Default_title, "My DVD");
    EXPECT_EQ(S.Menu_Default_Background, "/opt/orvandel/background/kvu.jpg");
    EXPECT_EQ(S.Menu_Entries_Per_Pages(), 4);
    EXPECT_EQ(S.Menu_Title_Font().Name, "Arial");
    EXPECT_EQ(S.Menu_Title_Font().Size(), 24);
    EXPECT_EQ(S.Menu_Title_Font().Style, fsBold | fsUnderline);
    EXPECT_EQ(S.Menu_Title_Font().Color, clWhite);
    EXPECT_EQ(S.Menu_Font().Name, "Arial");
    EXPECT_EQ(S.Menu_Font().Size(), 16);
    EXPECT_EQ(S.Menu_Font().Style, fsBold);
    EXPECT_EQ(S.Menu_Font().Color, clWhite);
    // The menu font keeps the charset a fresh TTextFont has.
    EXPECT_EQ(S.Menu_Font().Charset, TTextFont().Charset);
    EXPECT_EQ(S.Menu_Font().Pitch, fpDefault);
    EXPECT_EQ(S.TvFmt_Video_Standard, vs_automatic);
    EXPECT_EQ(S.TvFmt_TV_Screen, tvs_automatic);
    EXPECT_EQ(S.TvFmt_Resize, r_automatic);
    EXPECT_TRUE(S.Burn_On_Dvd);
    EXPECT_EQ(S.Burn_Writer, 0);
    EXPECT_FALSE(S.Burn_AddOriginalFilesToDvd);
    EXPECT_EQ(S.Burn_Speed, "");
    EXPECT_TRUE(S.Burn_delete_files);
    EXPECT_TRUE(S.Burn_Send_Stats);
    EXPECT_FALSE(S.Burn_Dont_Eject_At_Completion);
    EXPECT_FALSE(S.Burn_Prefer_SAO_Mode);
    // Both default languages follow the two-letter code of DefaultDvdLanguage, not a fixed text.
    EXPECT_EQ(S.Stt_default_language(), std::string(DefaultDvdLanguage()->Code2));
    EXPECT_TRUE(S.Stt_auto_select_on_dvd);
    EXPECT_EQ(S.Stt_TypeSettings().Count(), 1);
    EXPECT_EQ(S.Aud_default_language(), S.Stt_default_language());
    EXPECT_EQ(S.Aud_format, af_automatic);
    EXPECT_TRUE(S.Aud_auto_select_on_dvd);
    EXPECT_FALSE(S.Aud_no_fix_gaps);
    EXPECT_EQ(S.Enc_target_size, 4400);
    EXPECT_EQ(S.Enc_Conversion_priority, TThreadPriority::Normal);
    EXPECT_EQ(S.Enc_video_qmin, 1);
    EXPECT_FALSE(S.enc_Log_Engine_Messages);
}

// Every run of trailing separators goes, a path made only of separators keeps one, and the empty
// text stays empty.
TEST(SettingsFolders, TrailingSeparatorGoesButTheRootStays) {
    const std::pair<const char*, const char*> Cases[] = {
        {"/", "/"}, {"//", "/"}, {"/a/", "/a"}, {"/a//", "/a"}, {"/a", "/a"}, {"a/", "a"}, {"", ""}};
    for (const auto& [In, Out] : Cases) EXPECT_EQ(ExcludeTrailingSeparator(In), Out) << In;
    // A program in the root folder still gets a background below it, not a relative path.
    TTrevantoSettings S("/");
    EXPECT_EQ(S.ProgramFolder(), "/");
    EXPECT_EQ(S.Menu_Default_Background, "/background/kvu.jpg");
}

// 64 bits hold the negative inputs and the 32-bit maximum without wrapping.
struct TClampCase {
    std::int64_t Given, Kept;
};

TEST_F(SettingsTest, ClampsHoldBySetterAndByLoad) {
    // Durations are raised to at least 15000 ms, with no cap seen at 300001; entries per page are
    // held to 1 through 10.
    const TClampCase Durations[] = {{14999, 15000}, {0, 15000}, {-5, 15000}, {15000, 15000}, {300001, 300001}};
    const TClampCase Entries[] = {{0, 1}, {-3, 1}, {1, 1}, {10, 10}, {11, 10}, {2147483647, 10}};
    for (const auto& C : Durations) {
        TTrevantoSettings S("/p");
        S.SetChap_Duration_Ms(C.Given);
        EXPECT_EQ(S.Chap_Duration_Ms(), C.Kept) << C.Given;
        // Durations are stored as the decimal text of the number, and the loaded text must be
        // clamped as the setter clamps.
        Put("Chap_Duration_Ms", TRegValue::String(std::to_string(C.Given)));
        TTrevantoSettings L("/p");
        L.Load(Store);
        EXPECT_EQ(L.Chap_Duration_Ms(), C.Kept) << "loaded " << C.Given;
    }
    for (const auto& C : Entries) {
        TTrevantoSettings S("/p");
        S.SetMenu_Entries_Per_Pages(static_cast<std::int32_t>(C.Given));
        EXPECT_EQ(S.Menu_Entries_Per_Pages(), C.Kept) << C.Given;
        // -3 is written as the dword 4294967293. Since it loads as 1 and not 10, the dword is read
        // back as a signed 32-bit value.
        Put("Menu_Entries_Per_Pages", TRegValue::Dword(static_cast<std::uint32_t>(C.Given)));
        TTrevantoSettings L("/p");
        L.Load(Store);
        EXPECT_EQ(L.Menu_Entries_Per_Pages(), C.Kept) << "loaded " << C.Given;
    }
}

// Three kinds of bad text: not a number, not a truth value, and none of the choices.
TEST_F(SettingsTest, ABadValueFallsBackAloneAndTheLogNamesIt) {
    const struct {
        const char* Name;
        TRegValue Value;
    } Bad[] = {{"Chap_Duration_Ms", TRegValue::String("five minutes")},
               {"Burn_On_Dvd", TRegValue::String("maybe")},
               {"TvFmt_Video_Standard", TRegValue::String("SECAM")}};
    for (const auto& B : Bad) {
        SCOPED_TRACE(B.Name);
        // Removing the user file gives each bad value a fresh store that holds only the five
        // values written below.
        std::filesystem::remove(Paths.UserFile);
        // The values around the bad one are kept.
        Put("Gen_Workingfolder", TRegValue::String("/srv/dvd"));
        Put("Gen_Theme", TRegValue::String("Blue"));
        Put("Burn_On_Dvd", TRegValue::String("FALSE"));
        Put("Enc_target_size", TRegValue::Dword(700));
        Put(B.Name, B.Value);
        TTrevantoSettings S("/p");
        // Load throws on a bad value; only LoadOrReset falls back.
        EXPECT_THROW(S.Load(Store), EPropertyStoreError);  // the strict reading stays strict

        TTrevantoSettings R("/p");
        TLoggingObject Log;
        TLogCollector Lines(Log);
        // False reports that something fell back, yet the good values around it are still taken.
        EXPECT_FALSE(R.LoadOrReset(Store, Log));
        EXPECT_EQ(R.Gen_Workingfolder, "/srv/dvd");
        EXPECT_EQ(R.Gen_Theme, "Blue");
        EXPECT_EQ(R.Enc_target_size, 700);
        const TTrevantoSettings Defaults("/p");
        const TPublishedProperty* P = TTrevantoSettings::Properties().Find(B.Name);
        ASSERT_NE(P, nullptr);
        // All three bad settings are read by ordinal, so matching a fresh object's ordinal shows
        // the default came back.
        EXPECT_EQ(P->GetOrdinal(&R), P->GetOrdinal(&Defaults));
        // The stored FALSE must survive unless Burn_On_Dvd is itself the bad value.
        if (std::string(B.Name) != "Burn_On_Dvd") {
            EXPECT_FALSE(R.Burn_On_Dvd);
        }
        // One bad value does not reset the whole store: the only log line is a warning quoting the
        // setting's name.
        EXPECT_FALSE(Lines.Contains(EVT_WARNING, "Load settings error. Reset to defaults.")) << Lines.All();
        ASSERT_EQ(Lines.Lines.size(), 1u) << Lines.All();
        EXPECT_EQ(Lines.Lines[0].Severity, EVT_WARNING);
        EXPECT_NE(Lines.Lines[0].Text.find(std::string("\"") + B.Name + "\" cannot be read"), std::string::npos)
            << Lines.All();
    }
}

TEST_F(SettingsTest, ADamagedLineIsNamedAndTheOtherValuesAreKept) {
    // The folders of the user file must exist before it is written by hand.
    std::filesystem::create_directories(std::filesystem::path(Paths.UserFile).parent_path());
    std::ofstream(Paths.UserFile) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                                     "\"Gen_Workingfolder\"=\"/srv/dvd\"\n\"Burn_On_Dvd\"=\"FALSE\n"
                                     "\"Gen_Theme\"=\"Blue\"\n\n";
    TTrevantoSettings R("/p");
    TLoggingObject Log;
    TLogCollector Lines(Log);
    R.LoadOrReset(Store, Log);
    EXPECT_EQ(R.Gen_Workingfolder, "/srv/dvd");
    // The next line still reads as Gen_Theme, so the open quote does not swallow it.
    EXPECT_EQ(R.Gen_Theme, "Blue");
    EXPECT_TRUE(R.Burn_On_Dvd);  // the damaged line's value: the default
    // The warning names the file and the damaged line number.
    EXPECT_NE(Lines.All().find("registry.reg:5"), std::string::npos) << Lines.All();
}

// Every junk key line doubles its backslashes, so none of them is understood.
TEST_F(SettingsTest, ManyDamagedLinesAreNamedFirstThenCounted) {
    std::string Text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                       "\"Gen_Theme\"=\"Blue\"\n\n";
    constexpr int Bad = 20000;
    for (int k = 1; k <= Bad; ++k)
        Text += "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K" + std::to_string(k) + "]\n";
    WriteFile(Paths.UserFile, Text);
    TTrevantoSettings R("/p");
    TLoggingObject Log;
    TLogCollector Lines(Log);
    R.LoadOrReset(Store, Log);
    EXPECT_EQ(R.Gen_Theme, "Blue");
    // Ten lines are named one by one, then a single warning counts the other 20000 - 10 = 19990.
    constexpr int Named = 10;
    ASSERT_EQ(Lines.Lines.size(), Named + 1u) << Lines.Lines.size();
    EXPECT_NE(Lines.Lines[0].Text.find("registry.reg:6: "), std::string::npos) << Lines.Lines[0].Text;
    EXPECT_EQ(Lines.Lines.back().Severity, EVT_WARNING);
    EXPECT_EQ(Lines.Lines.back().Text, "Settings store: " + std::to_string(Bad - Named) +
                                           " more lines are not understood and are ignored");
}

// The folder must be an absolute path stored as text; anything else falls back.
TEST_F(SettingsTest, AWorkingFolderThatIsNoAbsoluteFolderFallsBackToTheDefault) {
    const struct {
        const char* Name;
        TRegValue Value;
    } Cases[] = {{"empty", TRegValue::String("")},
                 {"relative", TRegValue::String("dvds/out")},
                 {"a number", TRegValue::Dword(7)},
                 {"bytes", TRegValue::Binary("\x01\x02")}};
    const TTrevantoSettings Defaults("/p");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Put("Gen_Workingfolder", C.Value);
        Put("Gen_Theme", TRegValue::String("Blue"));
        TTrevantoSettings R("/p");
        TLoggingObject Log;
        TLogCollector Lines(Log);
        EXPECT_FALSE(R.LoadOrReset(Store, Log));
        EXPECT_EQ(R.Gen_Workingfolder, Defaults.Gen_Workingfolder);
        EXPECT_EQ(R.Gen_Theme, "Blue");
        // A text that is no absolute folder is named as such, a value of another type as that.
        const bool Text = C.Value.Type == REG_SZ;
        EXPECT_NE(Lines.All().find(Text ? "the default working folder"
                                        : "Setting \"Gen_Workingfolder\" cannot be read; its default is used"),
                  std::string::npos)
            << Lines.All();
    }
}

// A value of a type its setting cannot hold falls back to the default alone, with a warning
// that names it; a text stored as a number, or bytes, are not taken as a text.
TEST_F(SettingsTest, AValueOfTheWrongTypeFallsBackWithAWarningThatNamesIt) {
    const struct {
        const char* Name;
        TRegValue Value;
    } Cases[] = {{"Burn_On_Dvd", TRegValue::Dword(0)},
                 {"Burn_On_Dvd", TRegValue::String("garbage")},
                 {"Burn_Speed", TRegValue::Dword(8)},
                 {"TvFmt_Video_Standard", TRegValue::Binary("\x01")},
                 {"Enc_target_size", TRegValue::Binary("\x01\x02")}};
    // All four settings are compared with a fresh object each round, so a value left from an
    // earlier case would show.
    const TTrevantoSettings Defaults("/p");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Put(C.Name, C.Value);
        Put("Gen_Theme", TRegValue::String("Blue"));
        TTrevantoSettings R("/p");
        TLoggingObject Log;
        TLogCollector Lines(Log);
        std::string Damage;
        // The fourth argument collects a description of what was damaged, and it must name the
        // setting.
        EXPECT_FALSE(R.LoadOrReset(Store, Log, nullptr, &Damage));
        EXPECT_NE(Damage.find(C.Name), std::string::npos) << Damage;
        EXPECT_EQ(R.Burn_On_Dvd, Defaults.Burn_On_Dvd);
        EXPECT_EQ(R.Burn_Speed, Defaults.Burn_Speed);
        EXPECT_EQ(R.TvFmt_Video_Standard, Defaults.TvFmt_Video_Standard);
        EXPECT_EQ(R.Enc_target_size, Defaults.Enc_target_size);
        EXPECT_EQ(R.Gen_Theme, "Blue");
        EXPECT_NE(Lines.All().find(std::string("Setting \"") + C.Name + "\" cannot be read; its default is used"),
                  std::string::npos)
            << Lines.All();
        // Each case removes its value again, so the next case starts with that setting at its
        // default; Gen_Theme is rewritten each round and can stay.
        Store.DeleteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", C.Name);
    }
}

// A job nobody watches is refused only where the store cannot be trusted, or where the default
// of a setting that cannot be read would act on the user's files or media (the working folder,
// the burning choices). Any other setting that cannot be read falls back alone with a warning
// that names it; lines of other keys are named, counted past the first ten, and decide nothing.
TEST_F(SettingsTest, OnlyAnUntrustedStoreOrAnUnreadFolderOrBurningValueRefusesAJobNobodyWatches) {
    // Head sets two values, so each case can check that the theme and the stored FALSE survive
    // whatever follows.
    const std::string Head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                             "\"Gen_Theme\"=\"Blue\"\n\"Burn_On_Dvd\"=\"FALSE\"\n";
    // Each junk block is a key line with doubled backslashes plus one value line; the expected
    // summary counts 19990 lines beyond the ten named.
    std::string Junk = Head + "\n";
    for (int K = 1; K <= 20000; ++K)
        Junk += "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K" + std::to_string(K) + "]\n\"V\"=dword:00000001\n\n";
    // Head as UTF-16 little endian: the FF FE byte order mark, then each character followed by a
    // zero byte.
    std::string Utf16 = "\xFF\xFE";
    for (char C : Head) Utf16 += std::string{C, '\0'};
    const struct {
        const char* Name;
        std::string Text;
        const char* Refusal;  // what the refusal names; nullptr: the job runs
        const char* Warning;  // what a warning names
    } Cases[] = {
        {"a name that is none of the choices", Head + "\"TvFmt_Video_Standard\"=\"SECAM\"\n\n", nullptr,
         "Setting \"TvFmt_Video_Standard\" cannot be read; its default is used"},
        {"a size of another type", Head + "\"Enc_target_size\"=hex:01,02\n\n", nullptr,
         "Setting \"Enc_target_size\" cannot be read; its default is used"},
        {"a line of a setting not understood", Head + "Gen_FlipPreview=TRUE\n\n", nullptr,
         "Setting \"Gen_FlipPreview\" cannot be read; its default is used (" },
        {"a font's key line not understood",
         Head + "\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings\\\\Menu_Font]\n\"Size\"=dword:00000030\n\n",
         nullptr, "Setting \"Menu_Font\" cannot be read; its default is used"},
        {"20,000 lines not understood under another key", Junk, nullptr,
         "Settings store: 19990 more lines are not understood and are ignored"},
        {"a last line without its line end", Head + "\"Burn_Send_Stats\"=\"FALSE\"", nullptr, nullptr},
        {"a value named twice", Head + "\"Burn_On_Dvd\"=\"TRUE\"\n\"Burn_On_Dvd\"=\"FALSE\"\n\n", nullptr,
         "a value named twice; the later one is used"},
        {"burning on or off", Head + "\"Burn_On_Dvd\"=\"maybe\"\n\n", "setting \"Burn_On_Dvd\" cannot be read",
         "Setting \"Burn_On_Dvd\" cannot be read; its default is used"},
        {"the writer", Head + "\"Burn_Writer\"=hex:45\n\n", "setting \"Burn_Writer\" cannot be read", nullptr},
        {"deleting after the burn", Head + "\"Burn_delete_files\"=\"later\"\n\n",
         "setting \"Burn_delete_files\" cannot be read", nullptr},
        {"the originals", Head + "\"Burn_AddOriginalFilesToDvd\"=dword:00000001\n\n",
         "setting \"Burn_AddOriginalFilesToDvd\" cannot be read", nullptr},
        {"the working folder", Head + "\"Gen_Workingfolder\"=\"dvds\"\n\n", "\"dvds\" is no absolute folder", nullptr},
        {"a burning line not understood",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n\"Gen_Theme\"=\"Blue\"\n"
         "Burn_On_Dvd=FALSE\n\n",
         "setting \"Burn_On_Dvd\" cannot be read (", "Setting \"Burn_On_Dvd\" cannot be read; its default is used ("},
        {"a burning line with an open quote",
         Head + "\"Burn_delete_files\"=\"FALSE\n\"Gen_FlipPreview\"=\"TRUE\"\n\n",
         "setting \"Burn_delete_files\" cannot be read (", nullptr},
        {"the key line of the settings not understood",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\\\settings]\n\"Burn_On_Dvd\"=\"FALSE\"\n\n",
         "the key line of the settings is not understood", nullptr},
        {"cut in a value", Head + "\"Gen_CheckForUpdate\"=\"FA", "cut short", nullptr},
        {"cut after a key line", Head + "\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings\\Menu_Font]",
         "cut short", nullptr},
        {"no REGEDIT4 line", Head.substr(9), "the file does not begin with REGEDIT4", nullptr},
        {"a zero byte under another key",
         Head + "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"V\"=\"a" + std::string(1, '\0') + "\"\n\n",
         "the file is not text", nullptr},
        {"UTF-16", Utf16, "the file does not begin with REGEDIT4", nullptr},
        {"empty", "", "the file is empty", nullptr},
    };
    // Each row says what the refusal text must contain, or that it must come back empty, and which
    // warning must appear.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Paths.UserFile, C.Text);
        // A new store over the file just written, so each case is read on its own.
        TRegStore Fresh(Paths);
        TTrevantoSettings R("/p");
        TLoggingObject Log;
        TLogCollector Lines(Log);
        // Preset to a non-empty text, so the check below proves the call empties it when the job
        // may run.
        std::string Refusal = "not emptied";
        R.LoadOrReset(Fresh, Log, nullptr, nullptr, &Refusal);
        if (C.Refusal) {
            EXPECT_NE(Refusal.find(C.Refusal), std::string::npos) << Refusal;
        } else {
            EXPECT_EQ(Refusal, "");
        }
        if (C.Warning) {
            EXPECT_TRUE(Lines.Contains(EVT_WARNING, C.Warning)) << Lines.All();
        }
        // Neither refused nor warned: nothing at all may be logged.
        if (!C.Refusal && !C.Warning) {
            EXPECT_TRUE(Lines.Lines.empty()) << Lines.All();
        }
        // The values around what fell back are kept.
        if (C.Text.rfind(Head, 0) == 0) {
            EXPECT_EQ(R.Gen_Theme, "Blue");
            EXPECT_EQ(R.Burn_On_Dvd, std::string(C.Name) == "burning on or off");
        }
        // However many lines are bad, the log stays at twelve lines or fewer.
        EXPECT_LE(Lines.Lines.size(), 12u) << Lines.All();
    }
    // A last line without its line end is read as it stands.
    WriteFile(Paths.UserFile, Head + "\"Burn_Send_Stats\"=\"FALSE\"");
    TTrevantoSettings R("/p");
    TLoggingObject Log;
    // True means nothing fell back.
    EXPECT_TRUE(R.LoadOrReset(TRegStore(Paths), Log));
    EXPECT_FALSE(R.Burn_Send_Stats);
}

TEST_F(SettingsTest, UnreadableStoreFileResetsToDefaultsWithTheWarning) {
    // A folder at the file's path makes the store unreadable as a whole.
    std::filesystem::create_directories(Paths.UserFile);  // a folder where the file should be
    TTrevantoSettings S("/p");
    S.Gen_Theme = "Blue";
    TLoggingObject Log;
    TLogCollector Lines(Log);
    EXPECT_FALSE(S.LoadOrReset(Store, Log));
    EXPECT_TRUE(Lines.Contains(EVT_WARNING, "Load settings error. Reset to defaults.")) << Lines.All();
    // A whole reset also overwrites what the object held before the call, so Blue goes back to
    // Default.
    EXPECT_EQ(S.Gen_Theme, "Default");
}

// Values away from every default, including non-ASCII text, quotes, a backslash and a percent
// sign, must come back unchanged.
TEST_F(SettingsTest, SaveThenLoadGivesBackEveryValue) {
    TTrevantoSettings S("/p");
    S.Gen_Workingfolder = "/home/ü/Vidéos";
    S.Gen_CheckForUpdate = false;
    S.Gen_Theme = "Dark";
    S.Gen_FlipPreview = true;
    // 123456789012 is above 32 bits and above the lower clamp, so it must survive as a 64-bit
    // value. The minimum segment length and the target size keep their -1.
    S.SetChap_Duration_Ms(123456789012);
    S.Chap_Minimum_Segment_Duration_Ms = -1;
    S.Auth_Loop_Playback = false;
    S.Menu_Default_title = "Ferien \"2026\" \\ 100%";
    S.SetMenu_Entries_Per_Pages(7);
    S.Menu_Title_Font().Name = "Liberation Serif";
    S.Menu_Title_Font().Style = fsItalic | fsStrikeOut;
    S.Menu_Title_Font().Color = 0x123456;
    S.Menu_Font().Charset = 204;
    S.Menu_Font().Pitch = fpFixed;
    S.TvFmt_Video_Standard = vs_forcentsc;
    S.TvFmt_TV_Screen = tvs_forcewide;
    S.TvFmt_Resize = r_panscan;
    // The writer is a character; the outside-reader test below expects it stored as a dword.
    S.Burn_Writer = 'E';
    S.Burn_Speed = "8x";
    S.SetStt_default_language("fr");
    S.SetAud_default_language("ja");
    S.Aud_format = af_pcm;
    S.Enc_target_size = -1;
    S.Enc_Conversion_priority = TThreadPriority::TimeCritical;
    S.Enc_video_qmin = 31;
    S.enc_Log_Engine_Messages = true;
    S.Stt_TypeSettings()[0]->SetName("first");
    S.Stt_TypeSettings().Add()->SetName("second");
    S.Stt_TypeSettings().Add()->SetName("third");
    S.Save(Store);

    // L is built from another program folder, so defaults that depend on it can match S only
    // through what Load read.
    TTrevantoSettings L("/other");
    L.Load(Store);
    ExpectSameProperties(S, L);

    // A later save of fewer styles leaves a stale item key that loading ignores.
    S.Stt_TypeSettings().Delete(2);
    S.Save(Store);
    EXPECT_TRUE(Store.KeyExists(TRegRoot::CurrentUser, Key + "\\Stt_TypeSettings\\Item2"));
    TTrevantoSettings L2("/other");
    L2.Load(Store);
    ExpectSameProperties(S, L2);
}

// Values in forms Save does not write: a number for the writer, short and mixed-case truth words,
// an uppercase language code, and a priority by its enum name.
TEST_F(SettingsTest, StoredValuesReadAsTheirKinds) {
    Put("Burn_Writer", TRegValue::Dword(69));
    Put("Gen_CheckForUpdate", TRegValue::String("n"));
    Put("Burn_On_Dvd", TRegValue::String("No"));
    Put("Gen_FlipPreview", TRegValue::String("Y"));
    Put("Stt_default_language", TRegValue::String("DE"));
    Put("Aud_default_language", TRegValue::String("zz"));
    Put("Enc_Conversion_priority", TRegValue::String("tpIdle"));
    // A Count of 0 under the style-list subkey.
    Put("Count", TRegValue::Dword(0), Key + "\\Stt_TypeSettings");
    TTrevantoSettings S("/p");
    // With this entry S holds two styles before Load, so the count of 1 below cannot be the
    // untouched list.
    S.Stt_TypeSettings().Add();
    S.Load(Store);
    EXPECT_EQ(S.Burn_Writer, 'E');
    EXPECT_FALSE(S.Gen_CheckForUpdate);
    EXPECT_FALSE(S.Burn_On_Dvd);
    EXPECT_TRUE(S.Gen_FlipPreview);
    // The language code is lowercased on load.
    EXPECT_EQ(S.Stt_default_language(), "de");
    EXPECT_EQ(S.Aud_default_language(), "");  // no row has it: Unspecified
    EXPECT_EQ(S.Enc_Conversion_priority, TThreadPriority::Idle);
    EXPECT_EQ(S.Stt_TypeSettings().Count(), 1);  // Count 0: emptied, then one default entry
}

// SetDefaults resets only the first style; the added styles keep their names and the count stays
// 3.
TEST_F(SettingsTest, SetDefaultsResetsTheFirstStyleAndKeepsTheOthers) {
    TTrevantoSettings S("/p");
    const std::string DefaultName = S.Stt_TypeSettings()[0]->Name();
    S.Stt_TypeSettings()[0]->SetName("changed");
    S.Stt_TypeSettings().Add()->SetName("two");
    S.Stt_TypeSettings().Add()->SetName("three");
    S.SetDefaults();
    ASSERT_EQ(S.Stt_TypeSettings().Count(), 3);
    EXPECT_NE(S.Stt_TypeSettings()[0]->Name(), "changed");
    EXPECT_EQ(S.Stt_TypeSettings()[1]->Name(), "two");
    EXPECT_EQ(S.Stt_TypeSettings()[2]->Name(), "three");
}

// Two lowercase hex digits per byte, high half first: "E" gives "45".
std::string Hex(const std::string& Bytes) {
    static const char* Digits = "0123456789abcdef";
    std::string S;
    for (unsigned char C : Bytes) {
        S += Digits[C >> 4];
        S += Digits[C & 15];
    }
    return S;
}

TEST_F(SettingsTest, OutsideReaderSeesTheStoredForms) {
    // The outside reader is a Python script, so python3 must be on the path.
    if (!ProgramOnPath("python3")) ORV_MISSING((::testing::Message() << "python3 is missing").GetString());
    TTrevantoSettings S("/p");
    S.Burn_Writer = 'E';
    S.Menu_Default_title = "Fête";
    S.Save(Store);

    // The script under tests/platform reads the user file the store just wrote.
    const std::string Reader =
        (std::filesystem::path(ORV_SOURCE_DIR) / "tests/platform/regstore_read.py").string();
    std::string Out;
    ASSERT_EQ(RunForOutput({"python3", Reader, Paths.UserFile}, &Out, TToolStream::Inherit), 0);
    const std::string Root = "HKEY_CURRENT_USER\\" + Key;
    // One expected output line: the key, the hex of the name, the type number and the hex of the
    // data, tab separated. Types 1 and 4 are the registry's REG_SZ and REG_DWORD.
    auto Line = [](const std::string& K, const std::string& Name, int Type, const std::string& Data) {
        return K + "\t" + Hex(Name) + "\t" + std::to_string(Type) + "\t" + Hex(Data) + "\n";
    };
    // Texts end in a zero byte, and dwords are four little-endian bytes ('E' becomes 45 00 00 00).
    // Enum values and the color are stored by name, and each set style flag is a TRUE value in a
    // subkey of the font.
    const std::string Expected[] = {
        Line(Root, "Gen_CheckForUpdate", 1, std::string("TRUE") + '\0'),
        Line(Root, "Chap_Duration_Ms", 1, std::string("300000") + '\0'),
        Line(Root, "Menu_Default_title", 1, std::string("Fête") + '\0'),
        Line(Root, "Menu_Entries_Per_Pages", 4, std::string("\x04\x00\x00\x00", 4)),
        Line(Root, "Burn_Writer", 4, std::string("E\x00\x00\x00", 4)),
        Line(Root, "Enc_Conversion_priority", 1, std::string("tpNormal") + '\0'),
        Line(Root + "\\Menu_Title_Font", "Color", 1, std::string("clWhite") + '\0'),
        Line(Root + "\\Menu_Title_Font\\Style", "fsUnderline", 1, std::string("TRUE") + '\0'),
        Line(Root + "\\Stt_TypeSettings", "Count", 4, std::string("\x01\x00\x00\x00", 4)),
    };
    // Each line is searched anywhere in the output, so order and extra lines do not matter.
    for (const std::string& E : Expected) EXPECT_NE(Out.find(E), std::string::npos) << E << "in\n" << Out;
}

}  // namespace
}  // namespace orv::test
