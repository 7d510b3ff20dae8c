// The registry store: names without case, the machine part under the user's, several
// writers at once, damaged and unreadable files, and how files are replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "platform/RegStore_File.h"
#include "tests/platform/RegStoreFixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
constexpr auto CU = TRegRoot::CurrentUser;
constexpr auto LM = TRegRoot::LocalMachine;

TEST_F(RegStoreTest, NamesCompareWithoutCase) {
    Store.WriteValue(CU, "Software\\KVU\\Orvandel", "Completion_Status", TRegValue::String("one"));
    Store.WriteValue(CU, "Software\\Caf\xC3\xA9", "\xC3\x89t\xC3\xA9", TRegValue::Dword(1));

    EXPECT_EQ(Store.ReadValue(CU, "SOFTWARE\\kvu\\ORVANDEL", "completion_STATUS"), TRegValue::String("one"));
    EXPECT_EQ(Store.ReadValue(CU, "software\\CAF\xC3\x89", "\xC3\x89T\xC3\x89"), TRegValue::Dword(1));
    EXPECT_TRUE(Store.KeyExists(CU, "software\\kvu"));

    // Another spelling replaces the value and keeps the first spelling of every name.
    Store.WriteValue(CU, "software\\kvu\\orvandel", "COMPLETION_STATUS", TRegValue::String("two"));
    Store.WriteValue(CU, "SOFTWARE\\KVU\\ORVANDEL\\Settings", "x", TRegValue::Dword(2));
    const TRegView V = Store.Read(CU);
    EXPECT_EQ(V.ValueNames("Software\\KVU\\Orvandel"), std::vector<std::string>{"Completion_Status"});
    EXPECT_EQ(V.Value("Software\\KVU\\Orvandel", "Completion_Status"), TRegValue::String("two"));
    EXPECT_EQ(V.SubKeyNames("software"), (std::vector<std::string>{"KVU", "Caf\xC3\xA9"}));
    EXPECT_EQ(V.SubKeyNames("Software\\KVU\\Orvandel"), std::vector<std::string>{"Settings"});
    const std::string Text = ReadFile(Paths.UserFile);
    EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\Settings]"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("ORVANDEL"), std::string::npos) << Text;
}

TEST_F(RegStoreTest, MachineValuesShowWhereTheUserHasNone) {
    const std::string Machine =
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\KVU\\Orvandel]\n"
        "\"A\"=\"machine a\"\n"
        "\"B\"=\"machine b\"\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\KVU\\Orvandel\\settings]\n"
        "\"Gen_Theme\"=\"Default\"\n";
    WriteFile(Paths.MachineFile, Machine);
    Store.WriteValue(CU, "Software\\KVU\\Orvandel", "a", TRegValue::String("user a"));
    Store.WriteValue(CU, "Software\\KVU\\Orvandel\\Window", "C", TRegValue::Dword(3));

    const TRegView User = Store.Read(CU);
    EXPECT_EQ(User.Value("Software\\KVU\\Orvandel", "A"), TRegValue::String("user a"));
    EXPECT_EQ(User.Value("Software\\KVU\\Orvandel", "B"), TRegValue::String("machine b"));
    EXPECT_EQ(User.Value("Software\\KVU\\Orvandel\\settings", "gen_theme"), TRegValue::String("Default"));
    EXPECT_EQ(User.ValueNames("Software\\KVU\\Orvandel"), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(User.SubKeyNames("Software\\KVU\\Orvandel"), (std::vector<std::string>{"Window", "settings"}));

    // The machine root itself shows only the machine's values and is never written.
    EXPECT_EQ(Store.ReadValue(LM, "Software\\KVU\\Orvandel", "A"), TRegValue::String("machine a"));
    EXPECT_FALSE(Store.ReadValue(LM, "Software\\KVU\\Orvandel\\Window", "C"));
    EXPECT_THROW(Store.WriteValue(LM, "Software\\KVU\\Orvandel", "A", TRegValue::String("x")), TRegStoreError);
    EXPECT_THROW(Store.CreateKey(LM, "Software\\New"), TRegStoreError);
    EXPECT_FALSE(Store.CreateKey(LM, "Software\\KVU"));  // exists: nothing to write
    EXPECT_EQ(ReadFile(Paths.MachineFile), Machine);

    // Removing the user's value lets the machine's show again.
    EXPECT_TRUE(Store.DeleteValue(CU, "Software\\KVU\\Orvandel", "A"));
    EXPECT_EQ(Store.ReadValue(CU, "Software\\KVU\\Orvandel", "A"), TRegValue::String("machine a"));
    EXPECT_FALSE(Store.DeleteValue(CU, "Software\\KVU\\Orvandel", "B"));  // the machine's stays
    EXPECT_TRUE(Store.DeleteKey(CU, "Software\\KVU\\Orvandel"));
    EXPECT_FALSE(Store.KeyExists(CU, "Software\\KVU\\Orvandel\\Window"));
    EXPECT_TRUE(Store.KeyExists(CU, "Software\\KVU\\Orvandel\\settings"));
}

TEST_F(RegStoreTest, RootsWithoutFilesHoldNothing) {
    for (TRegRoot R : {TRegRoot::ClassesRoot, TRegRoot::Users, TRegRoot::CurrentConfig, TRegRoot::PerformanceData,
                       TRegRoot::DynData}) {
        EXPECT_FALSE(Store.KeyExists(R, "")) << RegRootName(R);
        EXPECT_THROW(Store.WriteValue(R, "Software", "A", TRegValue::Dword(1)), TRegStoreError);
    }
    EXPECT_TRUE(Store.KeyExists(CU, ""));
    EXPECT_TRUE(Store.KeyExists(LM, ""));
    EXPECT_FALSE(fs::exists(Paths.UserFile));
}

TEST_F(RegStoreTest, BadNamesAreRefusedAndFindNothing) {
    for (const char* K : {"\\Software", "Software\\", "Software\\\\KVU", "Soft\nware", "Soft\xFFware"}) {
        EXPECT_THROW(Store.WriteValue(CU, K, "A", TRegValue::Dword(1)), TRegStoreError) << K;
        EXPECT_FALSE(Store.KeyExists(CU, K)) << K;
    }
    EXPECT_THROW(Store.WriteValue(CU, "Software", "line\nbreak", TRegValue::Dword(1)), TRegStoreError);
    EXPECT_FALSE(fs::exists(Paths.UserFile));
}

TEST_F(RegStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int Count = 50;
    pid_t Children[2];
    for (int C = 0; C < 2; ++C) {
        Children[C] = fork();
        ASSERT_GE(Children[C], 0);
        if (Children[C] == 0) {
            int Status = 0;
            try {
                TRegStore Own(Paths);
                for (int I = 0; I < Count; ++I) {
                    const std::string Name = std::string(1, static_cast<char>('A' + C)) + std::to_string(I);
                    Own.Edit(CU, [&](TRegEditor& E) {
                        E.SetValue("Software\\KVU\\Orvandel\\settings", Name, TRegValue::Dword(I * 2 + C));
                        E.SetValue("Software\\KVU\\Orvandel", "Last" + std::to_string(C), TRegValue::String(Name));
                    });
                }
            } catch (...) {
                Status = 1;
            }
            _exit(Status);
        }
    }
    for (pid_t P : Children) {
        int Status = 0;
        ASSERT_EQ(waitpid(P, &Status, 0), P);
        ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    const TRegView V = Store.Read(CU);
    for (int C = 0; C < 2; ++C) {
        for (int I = 0; I < Count; ++I) {
            const std::string Name = std::string(1, static_cast<char>('A' + C)) + std::to_string(I);
            EXPECT_EQ(V.Value("Software\\KVU\\Orvandel\\settings", Name), TRegValue::Dword(I * 2 + C)) << Name;
        }
        EXPECT_EQ(V.Value("Software\\KVU\\Orvandel", "Last" + std::to_string(C)),
                  TRegValue::String(std::string(1, static_cast<char>('A' + C)) + std::to_string(Count - 1)));
    }
    EXPECT_EQ(V.ValueNames("Software\\KVU\\Orvandel\\settings").size(), 2u * Count);
    // Only the file and its lock file are left.
    int Entries = 0;
    for (const auto& E : fs::directory_iterator(fs::path(Paths.UserFile).parent_path())) {
        ++Entries;
        EXPECT_TRUE(E.path() == Paths.UserFile || E.path() == Paths.UserFile + ".lock") << E.path();
    }
    EXPECT_EQ(Entries, 2);
}

TEST_F(RegStoreTest, DamagedFileIsReadAsFarAsValidAndKeptOnWrite) {
    // Each bad line is reported with its number and written back as it stands.
    const std::vector<std::string> Bad = {
        "junk before any key",                      // 1 (no REGEDIT4 line)
        "\"Early\"=\"no key yet\"",                 // 2
        "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]",
        "\"Good\"=\"kept\"",
        "\"Dw\"=dword:zz",                          // 5
        "\"Open\"=\"no closing quote",              // 6
        "\"Hex\"=hex:1,22,333",                     // 7
        "\"NoEquals\" \"x\"",                       // 8
        "plain words",                              // 9
        "; a comment stays too",
        "\"Also\"=dword:00000010",
        "[HKEY_CURRENT_USER\\Software\\\\Broken]",  // 12: empty name in the path
        "\"InBroken\"=\"value under a broken key\"",
        "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]",
        std::string("\"Bin\x01ary\"=\"x\""),       // 15: control character in the name
        "\"Last\"=hex(2):41,00",
    };
    std::string Text;
    for (const auto& L : Bad) Text += L + "\r\n";
    Text += "\"Cut\"=\"the file ends in the middle";  // 17, no line end
    WriteFile(Paths.UserFile, Text);

    const TRegView V = Store.Read(CU);
    EXPECT_EQ(V.Value("Software\\KVU\\Orvandel", "Good"), TRegValue::String("kept"));
    EXPECT_EQ(V.Value("Software\\KVU\\Orvandel", "Also"), TRegValue::Dword(16));
    EXPECT_EQ(V.Value("Software\\KVU\\Orvandel\\settings", "Last"), (TRegValue{REG_EXPAND_SZ, std::string("A\0", 2)}));
    EXPECT_FALSE(V.Value("Software\\KVU\\Orvandel", "Dw"));
    std::vector<int> Lines;
    for (const TRegProblem& P : V.Problems()) {
        Lines.push_back(P.Line);
        EXPECT_EQ(P.File, Paths.UserFile);
        EXPECT_FALSE(P.Reason.empty());
    }
    EXPECT_EQ(Lines, (std::vector<int>{1, 1, 2, 5, 6, 7, 8, 9, 12, 15, 17}));

    Store.WriteValue(CU, "Software\\KVU\\Orvandel", "New", TRegValue::String("added"));
    const std::string After = ReadFile(Paths.UserFile);
    EXPECT_EQ(After.rfind("REGEDIT4\n", 0), 0u) << After;
    for (const auto& L : Bad) EXPECT_NE(After.find(L), std::string::npos) << L;
    EXPECT_NE(After.find("\"Cut\"=\"the file ends in the middle"), std::string::npos);
    const TRegView Again = Store.Read(CU);
    EXPECT_EQ(Again.Value("Software\\KVU\\Orvandel", "New"), TRegValue::String("added"));
    EXPECT_EQ(Again.Value("Software\\KVU\\Orvandel", "Good"), TRegValue::String("kept"));
    EXPECT_EQ(Again.Problems().size(), V.Problems().size() - 1);  // the REGEDIT4 line is there now
}

TEST_F(RegStoreTest, OtherWritersFormsAreRead) {
    // A byte-order mark, CR LF, a byte list broken over lines, typed hex and the default value.
    WriteFile(Paths.UserFile,
              "\xEF\xBB\xBFREGEDIT4\r\n\r\n"
              "[hkey_current_user\\Software\\Other]\r\n"
              "@=\"default\"\r\n"
              "\"Wrapped\"=hex:00,01,02,\\\r\n"
              "  03,04\r\n"
              "\"Multi\"=hex(7):61,00,62,00,00\r\n"
              "\"Upper\"=DWORD:0000FFFF\r\n"
              "\"Escapes\"=\"a\\tb\\\\c\\\"d\"\r\n");
    const TRegView V = Store.Read(CU);
    EXPECT_TRUE(V.Problems().empty()) << (V.Problems().empty() ? "" : ProblemText(V.Problems()[0]));
    EXPECT_EQ(V.Value("Software\\Other", ""), TRegValue::String("default"));
    EXPECT_EQ(V.Value("Software\\Other", "Wrapped"), TRegValue::Binary(std::string("\0\1\2\3\4", 5)));
    EXPECT_EQ(V.Value("Software\\Other", "Multi"), (TRegValue{REG_MULTI_SZ, std::string("a\0b\0\0", 5)}));
    EXPECT_EQ(V.Value("Software\\Other", "Upper"), TRegValue::Dword(0xFFFF));
    // An unknown escape keeps its backslash.
    EXPECT_EQ(V.Value("Software\\Other", "Escapes"), TRegValue::String("a\\tb\\c\"d"));
}

TEST_F(RegStoreTest, UnreadableFilesGiveAClearErrorAndAreNeverReplaced) {
    // A folder in the file's place.
    fs::create_directories(Paths.UserFile);
    try {
        Store.Read(CU);
        ADD_FAILURE() << "no error";
    } catch (const TRegStoreError& E) {
        EXPECT_NE(std::string(E.what()).find(Paths.UserFile), std::string::npos) << E.what();
    }
    EXPECT_THROW(Store.WriteValue(CU, "Software", "A", TRegValue::Dword(1)), TRegStoreError);
    EXPECT_TRUE(fs::is_directory(Paths.UserFile));
    fs::remove(Paths.UserFile);

    // A file too large to be a store file.
    WriteFile(Paths.UserFile, "REGEDIT4\n");
    fs::resize_file(Paths.UserFile, 17 * 1024 * 1024);
    EXPECT_THROW(Store.Read(CU), TRegStoreError);
    EXPECT_THROW(Store.WriteValue(CU, "Software", "A", TRegValue::Dword(1)), TRegStoreError);
    EXPECT_EQ(fs::file_size(Paths.UserFile), 17u * 1024 * 1024);
}

// Stores that could not be read again, or that their owner keeps as they are, are never
// written: a write that would take the file past the size it is read at, a read-only file, a
// link whose file is gone (reading it is an error too, not an empty store). Each write fails
// with its reason and leaves the file, byte for byte, as it was.
TEST_F(RegStoreTest, AWriteNeverLeavesAStoreThatCannotBeReadAgain) {
    const std::string Base = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:00000001\n\n";
    std::string Full = Base;
    while (Full.size() + 1002 <= RegFileLimit) Full += "; " + std::string(999, 'x') + "\n";
    Full += "; " + std::string(RegFileLimit - Full.size() - 3, 'y') + "\n";
    ASSERT_EQ(Full.size(), RegFileLimit);
    const struct {
        const char* Name;
        std::string Text;  // "" for a link to no file
        mode_t Mode;
        const char* Why;
    } Cases[] = {
        {"exactly the limit", Full, 0600, "larger than the 16777216 bytes"},
        {"read-only", Base, 0444, "read-only"},
        {"a link to no file", "", 0, "symbolic link to a file that does not exist"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove(Paths.UserFile);
        if (C.Text.empty()) {
            fs::create_symlink(Dir.file("gone.reg"), Paths.UserFile);
        } else {
            WriteFile(Paths.UserFile, C.Text);
            ASSERT_EQ(chmod(Paths.UserFile.c_str(), C.Mode), 0);
        }
        try {
            Store.WriteValue(CU, "Software\\KVU\\Orvandel", "Completion_Status", TRegValue::String("ok"));
            ADD_FAILURE() << "written";
        } catch (const TRegStoreError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Why), std::string::npos) << E.what();
        }
        if (C.Text.empty()) {
            EXPECT_TRUE(fs::is_symlink(Paths.UserFile));
            EXPECT_FALSE(fs::exists(Dir.file("gone.reg")));
            EXPECT_THROW(Store.Read(CU), TRegStoreError);
        } else {
            EXPECT_TRUE(ReadFile(Paths.UserFile) == C.Text);
            // Still read whole by the next run.
            EXPECT_EQ(Store.Read(CU).Value("Software", "A"), TRegValue::Dword(1));
            ASSERT_EQ(chmod(Paths.UserFile.c_str(), 0600), 0);
        }
    }
}

// A file cut short (within a line, or left empty) is a damaged file: reported, not silently
// read as a store that says less.
TEST_F(RegStoreTest, AFileCutShortIsReportedAsDamaged) {
    const struct {
        const char* Name;
        std::string Text;
    } Cases[] = {{"within the key line", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]"},
                 {"within a value", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:0000"},
                 {"empty", ""}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Paths.UserFile, C.Text);
        EXPECT_FALSE(Store.Read(CU).Problems().empty());
    }
    WriteFile(Paths.UserFile, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:00000001\n");
    EXPECT_TRUE(Store.Read(CU).Problems().empty());
}

// A last line without its line end (as many editors save a file) is read as it stands when it
// ends where it must; one that may be the start of a longer line was cut short, and so was the
// file. A zero byte makes the file no text. Both are problems of the file as a whole.
TEST_F(RegStoreTest, ALastLineWithoutItsLineEndIsCutShortOnlyWhenItMayGoOn) {
    const std::string Head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n";
    const struct {
        const char* Name;
        std::string Text;
        std::optional<TRegValue> Read;  // "A" as read, when the file is whole
        const char* Why;                // the one problem of a file that is not
    } Cases[] = {
        {"a quoted text", Head + "\"A\"=\"FALSE\"", TRegValue::String("FALSE"), nullptr},
        {"a dword of eight digits", Head + "\"A\"=dword:00000045", TRegValue::Dword(0x45), nullptr},
        {"a comment", Head + "\"A\"=\"x\"\n; the end", TRegValue::String("x"), nullptr},
        {"blanks after the last line end", Head + "\"A\"=\"x\"\n  ", TRegValue::String("x"), nullptr},
        {"an open quote", Head + "\"A\"=\"FAL", std::nullopt, "the text has no closing quote; the file ends within"},
        {"a shorter dword", Head + "\"A\"=dword:0000004", std::nullopt, "cut short"},
        {"a byte list", Head + "\"A\"=hex:01,02", std::nullopt, "cut short"},
        {"a byte list that goes on", Head + "\"A\"=hex:01,02,\\", std::nullopt, "cut short"},
        {"a key line", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]", std::nullopt, "cut short"},
        {"the REGEDIT4 line", "REGEDIT4", std::nullopt, "cut short"},
        {"a zero byte", Head + "\"A\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\Other]\n\"B\"=\"a" + std::string(1, '\0') +
                            "b\"\n\n",
         TRegValue::String("x"), "the file is not text: it holds a zero byte"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Paths.UserFile, C.Text);
        const TRegView V = Store.Read(CU);
        if (C.Read) {
            EXPECT_EQ(V.Value("Software", "A"), C.Read);
        }
        if (!C.Why) {
            EXPECT_TRUE(V.Problems().empty()) << ProblemText(V.Problems().front());
            continue;
        }
        ASSERT_EQ(V.Problems().size(), 1u);
        EXPECT_TRUE(V.Problems()[0].WholeFile);
        EXPECT_NE(V.Problems()[0].Reason.find(C.Why), std::string::npos) << V.Problems()[0].Reason;
    }
}

// Each problem tells where it stands: the key line it comes under as written, a key line not
// understood with its own text, and the value a line that cannot be read begins with.
TEST_F(RegStoreTest, AProblemTellsTheKeyAndTheValueItStandsIn) {
    WriteFile(Paths.UserFile, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                              "\"Burn_On_Dvd\"=\"FALSE\n"                       // 4: open quote
                              "Gen_Theme=Blue\n"                                  // 5: no quotes
                              "\"Burn_Writer=dword:00000045\n"                    // 6: the name is not closed
                              "\"Twice\"=\"1\"\n\"Twice\"=\"2\"\n"                   // 8: read, the later one counts
                              "plain words\n"                                     // 9
                              "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K1]\n"     // 10
                              "\"V\"=dword:00000001\n\n");
    const struct {
        int Line;
        const char* Key;
        const char* ValueName;
        bool KeyLine;
    } Expected[] = {
        {4, "HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings", "Burn_On_Dvd", false},
        {5, "HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings", "Gen_Theme", false},
        {6, "HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings", "Burn_Writer", false},
        {8, "HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings", "", false},
        {9, "HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings", "", false},
        {10, "HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K1", "", true},
    };
    const TRegView V = Store.Read(CU);
    ASSERT_EQ(V.Problems().size(), std::size(Expected));
    for (std::size_t I = 0; I < std::size(Expected); ++I) {
        const TRegProblem& P = V.Problems()[I];
        SCOPED_TRACE(ProblemText(P));
        EXPECT_EQ(P.Line, Expected[I].Line);
        EXPECT_EQ(P.Key, Expected[I].Key);
        EXPECT_EQ(P.ValueName, Expected[I].ValueName);
        EXPECT_EQ(P.KeyLine, Expected[I].KeyLine);
        EXPECT_FALSE(P.WholeFile);
    }
    EXPECT_EQ(V.Value("Software\\KVU\\Orvandel\\settings", "Twice"), TRegValue::String("2"));
}

TEST_F(RegStoreTest, ReplacingKeepsPermissionsAndLinksAndSkipsNoChange) {
    Store.WriteValue(CU, "Software", "A", TRegValue::Dword(1));
    ASSERT_EQ(chmod(Paths.UserFile.c_str(), 0640), 0);
    struct stat Before, After;
    ASSERT_EQ(stat(Paths.UserFile.c_str(), &Before), 0);
    Store.WriteValue(CU, "SOFTWARE", "a", TRegValue::Dword(1));  // the same value
    ASSERT_EQ(stat(Paths.UserFile.c_str(), &After), 0);
    EXPECT_EQ(Before.st_ino, After.st_ino);

    Store.WriteValue(CU, "Software", "A", TRegValue::Dword(2));
    ASSERT_EQ(stat(Paths.UserFile.c_str(), &After), 0);
    EXPECT_NE(Before.st_ino, After.st_ino);
    EXPECT_EQ(After.st_mode & 07777, 0640u);

    // A linked file is written where the link points; the link stays.
    const std::string Real = Dir.file("dotfiles/registry.reg");
    fs::create_directories(fs::path(Real).parent_path());
    fs::rename(Paths.UserFile, Real);
    fs::create_symlink(Real, Paths.UserFile);
    Store.WriteValue(CU, "Software", "B", TRegValue::Dword(3));
    EXPECT_TRUE(fs::is_symlink(Paths.UserFile));
    EXPECT_NE(ReadFile(Real).find("\"B\"=dword:00000003"), std::string::npos);
}

// A key of 20,000 values is read whole, each value found by its name (in any case), and a
// further value written: look-ups take constant time, so this completes at once.
TEST_F(RegStoreTest, AKeyOfTwentyThousandValuesIsReadAndWritten) {
    constexpr int Count = 20000;
    std::string Text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Many]\n";
    for (int I = 0; I < Count; ++I) Text += "\"Value" + std::to_string(I) + "\"=\"" + std::to_string(I * 7) + "\"\n";
    fs::create_directories(fs::path(Paths.UserFile).parent_path());
    WriteFile(Paths.UserFile, Text + "\n");
    const TRegView View = Store.Read(CU);
    EXPECT_TRUE(View.Problems().empty());
    ASSERT_EQ(View.ValueNames("Software\\Many").size(), static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; I += 997) {
        const auto V = View.Value("Software\\MANY", "value" + std::to_string(I));
        ASSERT_TRUE(V) << I;
        EXPECT_EQ(V->Text().value_or(""), std::to_string(I * 7));
    }
    Store.WriteValue(CU, "Software\\Many", "Value5", TRegValue::String("changed"));
    Store.DeleteValue(CU, "Software\\Many", "Value6");
    Store.WriteValue(CU, "Software\\Many", "Added", TRegValue::Dword(1));
    const TRegView After = Store.Read(CU);
    EXPECT_EQ(After.ValueNames("Software\\Many").size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(After.Value("Software\\Many", "Value5")->Text().value_or(""), "changed");
    EXPECT_FALSE(After.Value("Software\\Many", "Value6"));
    EXPECT_EQ(After.Value("Software\\Many", "Value7")->Text().value_or(""), "49");
    EXPECT_TRUE(After.Value("Software\\Many", "Added"));
}

TEST(RegStorePaths, UserFileFollowsTheConfigFolder) {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    const std::string Saved = Old ? Old : "";
    setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(TRegStorePaths::Default().UserFile, "/cfg/home/KVU/registry.reg");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const char* Home = std::getenv("HOME");
    if (Home && *Home) {
        EXPECT_EQ(TRegStorePaths::Default().UserFile, std::string(Home) + "/.config/KVU/registry.reg");
    }
    EXPECT_EQ(TRegStorePaths::Default().MachineFile, "/etc/xdg/KVU/registry.reg");
    if (Old) setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orv::test
