// The registry parameter holder over a registry store in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "components/C_ParamHolder.h"
#include "tests/support/TempDir.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class ParamHolderTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so Dir exists before Paths names files inside it,
    // and Paths is filled before Store is made from it.
    TempDir Dir;
    TRegStorePaths Paths{Dir.file("KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")};
    // Each holder in a test shares this one store, so a value one holder writes can be read by
    // another holder or straight from the store.
    std::shared_ptr<TRegStore> Store = std::make_shared<TRegStore>(Paths);

    // The holder of the main window: "Software\KVU\Orvandel" of the current user.
    std::unique_ptr<TParamHolder> MainHolder() {
        auto H = std::make_unique<TParamHolder>(Store);
        // The base key is set before activation so the holder opens once, on the full path; with
        // the default all-access mode, activation creates the key if it is missing.
        H->SetBaseKey("Software\\KVU\\Orvandel");
        H->SetActive(true);
        return H;
    }
};

// A root name is matched without regard to case at the first or second character, and any
// character may stand before it; the backslashes after it are dropped. Otherwise the whole text is
// a path whose leading backslashes are dropped: "\\\\\\Software\\KVU" keeps the root and gives
// "Software\\KVU".
TEST_F(ParamHolderTest, BaseKeySelectsARootNamedAtItsStart) {
    const struct {
        const char* Text;
        TRootKey Root;
        const char* BaseKey;
    } Cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\X", RK_LOCAL_MACHINE, "Software\\X"},
        {"\\HKEY_LOCAL_MACHINE\\Software\\X", RK_LOCAL_MACHINE, "Software\\X"},
        {"hkey_users\\A", RK_USERS, "A"},
        {"HKEY_CURRENT_CONFIG\\\\\\A", RK_CURRENT_CONFIG, "A"},
        {"xHKEY_CLASSES_ROOT\\A", RK_CLASSES_ROOT, "A"},
        {"HKEY_CURRENT_USER", RK_CURRENT_USER, ""},
        // Not at the first or second character: the previous root stays and the text is a path.
        {"\\\\HKEY_LOCAL_MACHINE\\Software\\X", RK_DYN_DATA, "HKEY_LOCAL_MACHINE\\Software\\X"},
        {"Software\\HKEY_USERS", RK_DYN_DATA, "Software\\HKEY_USERS"},
        {"\\\\\\Software\\KVU", RK_DYN_DATA, "Software\\KVU"},
    };
    // Each case starts from RK_DYN_DATA, so a case that keeps the previous root is told apart from
    // one that selects a root.
    for (const auto& C : Cases) {
        TParamHolder H(Store);
        H.SetRegRoot(RK_DYN_DATA);
        H.SetBaseKey(C.Text);
        EXPECT_EQ(H.RegRoot(), C.Root) << C.Text;
        EXPECT_EQ(H.BaseKey(), C.BaseKey) << C.Text;
    }
}

// A fresh holder uses the current-user root with all access and is inactive. The sub key loses its
// leading backslash but keeps its trailing one, and KeyPath joins "A\\" and "B\\" into "A\\B"
// without outer backslashes.
TEST_F(ParamHolderTest, KeyPathAndPropertyValues) {
    TParamHolder H(Store);
    EXPECT_EQ(H.RegRoot(), RK_CURRENT_USER);
    EXPECT_EQ(H.Access(), OM_ALLACCESS);
    EXPECT_FALSE(H.Active());
    H.SetBaseKey("A\\");
    H.SetSubKey("\\B\\");
    EXPECT_EQ(H.SubKey(), "B\\");
    EXPECT_EQ(H.KeyPath(), "A\\B");
    H.SetSubKey("");
    EXPECT_EQ(H.KeyPath(), "A");

    // An unknown root number is ignored, while an unknown access number falls back to read-only.
    H.SetRegRoot(static_cast<TRootKey>(42));
    EXPECT_EQ(H.RegRoot(), RK_CURRENT_USER);
    H.SetAccess(OM_READWRITE);
    EXPECT_EQ(H.Access(), OM_READWRITE);
    H.SetAccess(static_cast<TOpenMode>(9));
    EXPECT_EQ(H.Access(), OM_READONLY);
    EXPECT_FALSE(fs::exists(Paths.UserFile));  // nothing opened, nothing written
}

TEST_F(ParamHolderTest, WrittenTextsReadBackUnchanged) {
    auto H = MainHolder();
    ASSERT_TRUE(H->Active());
    EXPECT_TRUE(H->Created());
    // Quotes, backslashes, a line break, an empty text and UTF-8 bytes must all survive being
    // stored and read back.
    for (const std::string T : {"OK", "", "C:\\dvd \"folder\"\\", "line\nbreak", "Gr\xC3\xBC\xC3\x9F" "e"}) {
        EXPECT_TRUE(H->WriteString("Dvd_Folder", T));
        EXPECT_EQ(H->ReadString("Dvd_Folder", "default"), T);
    }
    EXPECT_EQ(H->ReadString("Missing", "default"), "default");

    // Another holder (another program) sees the values; the key is no longer new.
    auto Other = MainHolder();
    EXPECT_FALSE(Other->Created());
    // Value names are matched without regard to case, so "DVD_FOLDER" finds "Dvd_Folder".
    EXPECT_EQ(Other->ReadString("DVD_FOLDER", "default"), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Dvd_Folder"),
              TRegValue::String("Gr\xC3\xBC\xC3\x9F" "e"));
}

// Only REG_SZ values are read. One trailing zero is removed, so a lone zero reads as "". An empty
// value, "abc" with no zero at its end and every other type behave differently, as the cases show.
TEST_F(ParamHolderTest, OnlyNonEmptyTextValuesAreRead) {
    const std::string Key = "Software\\KVU\\Orvandel";
    const struct {
        const char* Name;
        TRegValue Value;
        std::string Read;
    } Cases[] = {
        {"Number", TRegValue::Dword(5), "default"},
        {"Bytes", TRegValue::Binary("ab"), "default"},
        {"SizeZero", {REG_SZ, ""}, "default"},
        {"OnlyZero", {REG_SZ, std::string(1, '\0')}, ""},
        {"NoZero", {REG_SZ, "abc"}, "abc"},  // kept whole: the last character is no terminator
        {"Expand", {REG_EXPAND_SZ, std::string("x\0", 2)}, "default"},
    };
    for (const auto& C : Cases) Store->WriteValue(TRegRoot::CurrentUser, Key, C.Name, C.Value);
    auto H = MainHolder();
    for (const auto& C : Cases) EXPECT_EQ(H->ReadString(C.Name, "default"), C.Read) << C.Name;
}

TEST_F(ParamHolderTest, InactiveAndReadOnlyHoldersNeverWrite) {
    TParamHolder Idle(Store);
    Idle.SetBaseKey("Software\\KVU\\Orvandel");
    // An inactive holder refuses writes and returns the default; Exists is false here only because
    // nothing has created the key yet.
    EXPECT_FALSE(Idle.WriteString("Completion_Status", "x"));
    EXPECT_EQ(Idle.ReadString("Completion_Status", "d"), "d");
    EXPECT_FALSE(Idle.Exists());
    EXPECT_FALSE(fs::exists(Paths.UserFile));

    MainHolder()->WriteString("Completion_Status", "kept");
    EXPECT_TRUE(Idle.Exists());  // can be opened for reading; still inactive
    EXPECT_FALSE(Idle.Active());

    TParamHolder Reader(Store);
    Reader.SetAccess(OM_READONLY);
    Reader.SetBaseKey("Software\\KVU\\Orvandel");
    Reader.SetActive(true);
    ASSERT_TRUE(Reader.Active());
    EXPECT_FALSE(Reader.WriteString("Completion_Status", "changed"));
    EXPECT_EQ(Reader.ReadString("Completion_Status", "d"), "kept");
}

// With all access, the machine part refuses to open. Read-only opens it and never creates
// anything, so switching to a missing machine key leaves the holder closed.
TEST_F(ParamHolderTest, MachineKeysOpenOnlyForReading) {
    WriteFile(Paths.MachineFile,
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"Path\"=\"/opt/x\"\n");
    TParamHolder H(Store);
    H.SetBaseKey("HKEY_LOCAL_MACHINE\\Software\\X");
    H.SetActive(true);
    EXPECT_FALSE(H.Active());  // all access to the machine part is refused
    EXPECT_TRUE(H.Exists());
    H.SetAccess(OM_READONLY);
    H.SetActive(true);
    ASSERT_TRUE(H.Active());
    EXPECT_FALSE(H.Created());
    EXPECT_EQ(H.ReadString("path", ""), "/opt/x");
    H.SetBaseKey("HKEY_LOCAL_MACHINE\\Software\\Missing");  // reopens; cannot be created
    EXPECT_FALSE(H.Active());
    EXPECT_FALSE(fs::exists(Paths.UserFile));
}

// A changed sub key reopens the holder only while it is active; an inactive holder opens and
// creates nothing.
TEST_F(ParamHolderTest, ChangesReopenAnActiveHolderOnly) {
    auto H = MainHolder();
    H->SetSubKey("Jobs");  // active: reopened below
    ASSERT_TRUE(H->Active());
    EXPECT_TRUE(H->WriteString("A", "1"));
    EXPECT_EQ(Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\Jobs", "A"), TRegValue::String("1"));

    H->SetActive(false);
    H->SetSubKey("Other");  // inactive: stays closed, makes nothing
    EXPECT_FALSE(H->Active());
    EXPECT_FALSE(Store->KeyExists(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\Other"));

    // A path with an empty name cannot be opened.
    TParamHolder Bad(Store);
    // The key path of an empty base key and sub key "X" is "\X", whose first name is empty, so
    // activation fails.
    Bad.SetSubKey("X");  // empty base key: "\X"
    Bad.SetActive(true);
    EXPECT_FALSE(Bad.Active());
}

// Between BeginLoading and Loaded, setters only store their values. Active reports true, but
// nothing is opened and writes fail; Loaded then opens the key once.
TEST_F(ParamHolderTest, LoadingStoresValuesAndOpensOnceAfterwards) {
    TParamHolder H(Store);
    H.BeginLoading();
    H.SetActive(true);
    H.SetBaseKey("Software\\KVU\\Orvandel");
    H.SetAccess(OM_READWRITE);
    EXPECT_TRUE(H.Active());
    EXPECT_FALSE(H.WriteString("A", "x"));
    EXPECT_FALSE(fs::exists(Paths.UserFile));
    H.Loaded();
    EXPECT_TRUE(H.Active());
    EXPECT_TRUE(H.Created());
    EXPECT_TRUE(H.WriteString("A", "x"));
}

TEST_F(ParamHolderTest, AStoreThatCannotBeReadLeavesTheHolderClosed) {
    // A folder stands where the user file belongs, so the store cannot be read and the holder
    // stays closed.
    fs::create_directories(Paths.UserFile);  // a folder where the file belongs
    auto H = MainHolder();
    EXPECT_FALSE(H->Active());
    EXPECT_FALSE(H->Exists());
    EXPECT_EQ(H->ReadString("A", "d"), "d");
    EXPECT_FALSE(H->WriteString("A", "x"));
}

}  // namespace
}  // namespace orv::test
